#include "DaxelCore/Support/URLComponents.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace daxel {

namespace {

/// What a component may hold unencoded, besides "%XX" escapes.
/// The query-item parts are for names and values set in plain form, which also encode "+" (a
/// space to form decoders); the encoded ones are for names and values given encoded.
enum class Part {
    user, password, host, ipLiteral, path, pathSegment, query, fragment,
    queryName, queryValue, encodedQueryName, encodedQueryValue,
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelimiter(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

bool allowed(Part part, char c) {
    const bool base = isUnreserved(c) || isSubDelimiter(c);
    switch (part) {
        case Part::user:
        case Part::host: return base;
        case Part::password: return base || c == ':';
        case Part::ipLiteral: return base || c == ':';
        case Part::path: return base || c == ':' || c == '@' || c == '/';
        case Part::pathSegment: return base || c == ':' || c == '@';
        case Part::query:
        case Part::fragment: return base || c == ':' || c == '@' || c == '/' || c == '?';
        case Part::queryName: return allowed(Part::encodedQueryName, c) && c != '+';
        case Part::queryValue: return allowed(Part::encodedQueryValue, c) && c != '+';
        case Part::encodedQueryName: return allowed(Part::query, c) && c != '&' && c != '=';
        case Part::encodedQueryValue: return allowed(Part::query, c) && c != '&';
    }
    return false;
}

void appendEscape(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

/// Percent-encodes every byte the part may not hold; with `keepEscapes`, valid "%XX" escapes
/// stay as they are (encoded input), otherwise "%" is encoded too (plain input).
std::string encoded(std::string_view text, Part part, bool keepEscapes) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (keepEscapes && c == '%' && i + 2 < text.size() && isHex(text[i + 1]) &&
            isHex(text[i + 2])) {
            out.append(text.substr(i, 3));
            i += 2;
        } else if (allowed(part, c)) {
            out.push_back(c);
        } else {
            appendEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::optional<std::string> encodedOptional(const std::optional<std::string>& text, Part part, bool keepEscapes) {
    if (!text) return std::nullopt;
    return encoded(*text, part, keepEscapes);
}

std::optional<std::string> decodedOptional(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return URLComponents::percentDecoded(*text);
}

bool isValidScheme(std::string_view scheme) {
    if (scheme.empty() || !isAlpha(scheme.front())) return false;
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

/// The host text of an IP literal. (Built by appending: GCC 12 warns falsely about
/// `"[" + std::string`.)
std::string bracketed(std::string_view inside) {
    std::string out;
    out.reserve(inside.size() + 2);
    out.push_back('[');
    out.append(inside);
    out.push_back(']');
    return out;
}

/// An IP literal's host with its brackets, its inside cleaned; absent when malformed.
std::optional<std::string> ipLiteral(std::string_view inside) {
    if (inside.empty()) return std::nullopt;
    for (char c : inside) {
        if (!allowed(Part::ipLiteral, c) && c != '%') return std::nullopt;
    }
    return bracketed(encoded(inside, Part::ipLiteral, true));
}

std::optional<int> parsedPort(std::string_view digits, bool& ok) {
    ok = true;
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c)) {
            ok = false;
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > 65535) {
            ok = false;
            return std::nullopt;
        }
    }
    return value;
}

/// The query that holds the items, each name and value encoded as its part requires.
std::optional<std::string> joinedItems(const std::optional<std::vector<URLQueryItem>>& items, Part namePart,
                                       Part valuePart, bool keepEscapes) {
    if (!items) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const URLQueryItem& item = (*items)[i];
        if (i > 0) out.push_back('&');
        out += encoded(item.name, namePart, keepEscapes);
        if (item.value) {
            out.push_back('=');
            out += encoded(*item.value, valuePart, keepEscapes);
        }
    }
    return out;
}

}  // namespace

std::string URLComponents::percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto hexValue = [](char c) {
        if (isDigit(c)) return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return c - 'A' + 10;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) &&
            isHex(text[i + 2])) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<URLComponents> URLComponents::parse(std::string_view address) {
    URLComponents c;
    std::string_view rest = address;

    // Scheme: the text before the first ":" when no "/", "?" or "#" comes earlier.
    const std::size_t colon = rest.find(':');
    const std::size_t delimiter = rest.find_first_of("/?#");
    if (colon != std::string_view::npos && (delimiter == std::string_view::npos || colon < delimiter)) {
        const std::string_view scheme = rest.substr(0, colon);
        // Without a valid scheme the ":" would sit in the first segment of a relative path,
        // which RFC 3986 does not allow.
        if (!isValidScheme(scheme)) return std::nullopt;
        c.scheme_ = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }

    // Authority.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end);

        // The last "@" ends the user information: "a@b@host" has the user "a@b" (encoded).
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            const std::string_view userInfo = authority.substr(0, at);
            const std::size_t split = userInfo.find(':');
            c.user_ = encoded(userInfo.substr(0, split), Part::user, true);
            if (split != std::string_view::npos) c.password_ = encoded(userInfo.substr(split + 1), Part::password, true);
            authority.remove_prefix(at + 1);
        }

        std::string_view portText;
        bool hasPort = false;
        if (!authority.empty() && authority.front() == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            auto literal = ipLiteral(authority.substr(1, close - 1));
            if (!literal) return std::nullopt;
            c.host_ = std::move(*literal);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                portText = after.substr(1);
                hasPort = true;
            }
        } else {
            const std::size_t portColon = authority.find(':');
            c.host_ = encoded(authority.substr(0, portColon), Part::host, true);
            if (portColon != std::string_view::npos) {
                portText = authority.substr(portColon + 1);
                hasPort = true;
            }
        }
        if (hasPort) {
            bool ok = true;
            c.port_ = parsedPort(portText, ok);
            if (!ok) return std::nullopt;
        }
    }

    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        c.fragment_ = encoded(rest.substr(hash + 1), Part::fragment, true);
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        c.query_ = encoded(rest.substr(question + 1), Part::query, true);
        rest = rest.substr(0, question);
    }
    c.path_ = encoded(rest, Part::path, true);
    return c;
}

std::optional<std::string> URLComponents::string() const {
    std::string out;
    if (scheme_) {
        if (!isValidScheme(*scheme_)) return std::nullopt;
        out += *scheme_;
        out.push_back(':');
    }
    const bool hasAuthority = host_ || user_ || password_ || port_;
    if (hasAuthority) {
        if (!path_.empty() && path_.front() != '/') return std::nullopt;
        if (port_ && (*port_ < 0 || *port_ > 65535)) return std::nullopt;
        out += "//";
        if (user_ || password_) {
            if (user_) out += *user_;
            if (password_) {
                out.push_back(':');
                out += *password_;
            }
            out.push_back('@');
        }
        if (host_) out += *host_;
        if (port_) {
            out.push_back(':');
            out += std::to_string(*port_);
        }
    } else {
        if (path_.substr(0, 2) == "//") return std::nullopt;
        if (!scheme_) {
            const std::string_view firstSegment = std::string_view(path_).substr(0, path_.find('/'));
            if (firstSegment.find(':') != std::string_view::npos) return std::nullopt;
        }
    }
    out += path_;
    if (query_) {
        out.push_back('?');
        out += *query_;
    }
    if (fragment_) {
        out.push_back('#');
        out += *fragment_;
    }
    return out;
}

// MARK: Decoded components

std::optional<std::string> URLComponents::user() const { return decodedOptional(user_); }
std::optional<std::string> URLComponents::password() const { return decodedOptional(password_); }

std::optional<std::string> URLComponents::host() const {
    if (!host_) return std::nullopt;
    std::string_view h = *host_;
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return percentDecoded(h);
}

std::string URLComponents::path() const { return percentDecoded(path_); }
std::optional<std::string> URLComponents::query() const { return decodedOptional(query_); }
std::optional<std::string> URLComponents::fragment() const { return decodedOptional(fragment_); }

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    auto items = percentEncodedQueryItems();
    if (!items) return std::nullopt;
    for (URLQueryItem& item : *items) {
        item.name = percentDecoded(item.name);
        if (item.value) item.value = percentDecoded(*item.value);
    }
    return items;
}

void URLComponents::setUser(const std::optional<std::string>& user) { user_ = encodedOptional(user, Part::user, false); }

void URLComponents::setPassword(const std::optional<std::string>& password) {
    password_ = encodedOptional(password, Part::password, false);
}

void URLComponents::setHost(const std::optional<std::string>& host) {
    if (host && host->find(':') != std::string::npos) {
        host_ = bracketed(encoded(*host, Part::ipLiteral, false));
    } else {
        host_ = encodedOptional(host, Part::host, false);
    }
}

void URLComponents::setPath(std::string_view path) { path_ = encoded(path, Part::path, false); }

void URLComponents::appendPathComponent(std::string_view component) {
    if (!path_.ends_with('/')) path_ += '/';
    if (component == "." || component == "..") {
        // A dot segment would be resolved away (or climb a level) instead of naming a resource.
        for (std::size_t i = 0; i < component.size(); ++i) path_ += "%2E";
        return;
    }
    path_ += encoded(component, Part::pathSegment, false);
}
void URLComponents::setQuery(const std::optional<std::string>& query) { query_ = encodedOptional(query, Part::query, false); }

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    query_ = joinedItems(items, Part::queryName, Part::queryValue, false);
}

void URLComponents::setFragment(const std::optional<std::string>& fragment) {
    fragment_ = encodedOptional(fragment, Part::fragment, false);
}

// MARK: Percent-encoded components

std::optional<std::vector<URLQueryItem>> URLComponents::percentEncodedQueryItems() const {
    if (!query_) return std::nullopt;
    std::vector<URLQueryItem> items;
    if (query_->empty()) return items;
    std::string_view rest = *query_;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        const std::size_t eq = piece.find('=');
        URLQueryItem item{std::string(piece.substr(0, eq)), std::nullopt};
        if (eq != std::string_view::npos) item.value = std::string(piece.substr(eq + 1));
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

void URLComponents::setPercentEncodedUser(const std::optional<std::string>& user) {
    user_ = encodedOptional(user, Part::user, true);
}

void URLComponents::setPercentEncodedPassword(const std::optional<std::string>& password) {
    password_ = encodedOptional(password, Part::password, true);
}

void URLComponents::setPercentEncodedHost(const std::optional<std::string>& host) {
    if (host && host->size() >= 2 && host->front() == '[' && host->back() == ']') {
        host_ = bracketed(encoded(std::string_view(*host).substr(1, host->size() - 2), Part::ipLiteral, true));
    } else {
        host_ = encodedOptional(host, Part::host, true);
    }
}

void URLComponents::setPercentEncodedPath(std::string_view path) { path_ = encoded(path, Part::path, true); }

void URLComponents::setPercentEncodedQuery(const std::optional<std::string>& query) {
    query_ = encodedOptional(query, Part::query, true);
}

void URLComponents::setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    query_ = joinedItems(items, Part::encodedQueryName, Part::encodedQueryValue, true);
}

void URLComponents::setPercentEncodedFragment(const std::optional<std::string>& fragment) {
    fragment_ = encodedOptional(fragment, Part::fragment, true);
}

namespace {

bool isIPv4Loopback(std::string_view host) {
    // Four decimal parts of 0...255, the first 127.
    std::array<int, 4> parts{};
    size_t part = 0;
    size_t digits = 0;
    for (char c : host) {
        if (c == '.') {
            if (digits == 0 || ++part == parts.size()) return false;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            if (++digits > 3 || parts[part] > 255) return false;
        } else {
            return false;
        }
    }
    return part == 3 && digits > 0 && parts[0] == 127;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    const std::string lower = Text::lowercased(host);
    return lower == "localhost" || lower == "::1" || lower == "[::1]" || isIPv4Loopback(lower);
}

}  // namespace daxel
