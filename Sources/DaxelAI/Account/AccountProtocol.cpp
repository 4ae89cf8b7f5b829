#include "DaxelAI/Account/AccountProtocol.hpp"

#include <cmath>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel::AccountProtocol {

std::optional<std::string> endpointURL(std::string_view baseURL, std::string_view path) {
    auto base = URLComponents::parse(baseURL);
    if (!base || !base->scheme() || !base->percentEncodedHost() || base->percentEncodedHost()->empty()) {
        return std::nullopt;
    }
    URLComponents resolved;
    resolved.setScheme(base->scheme());
    resolved.setPercentEncodedUser(base->percentEncodedUser());
    resolved.setPercentEncodedPassword(base->percentEncodedPassword());
    resolved.setPercentEncodedHost(base->percentEncodedHost());
    resolved.setPort(base->port());
    resolved.setPercentEncodedPath(path);
    return resolved.string();
}

std::string percentEncodedSegment(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::optional<JSONValue> jsonBody(std::string_view body) {
    try {
        return JSONValue::parse(body);
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

/// The text at "error" → "message", when both are there and it is a string.
std::optional<std::string> errorMessage(std::string_view body) {
    auto json = jsonBody(body);
    if (!json) return std::nullopt;
    const JSONValue* error = json->find("error");
    const JSONValue* message = error ? error->find("message") : nullptr;
    if (!message || !message->stringValue()) return std::nullopt;
    return *message->stringValue();
}

}  // namespace

std::optional<AccountError> failure(const HTTPResponse& response, bool signingIn) {
    if (response.isSuccess()) return std::nullopt;
    auto message = errorMessage(response.body);
    switch (response.status) {
        case 400: return AccountError::weakInput(message.value_or("Check what you entered."));
        case 401: return AccountError::invalidCredentials();
        case 403:
            if (signingIn) return AccountError::emailNotVerified();
            return AccountError::server(message.value_or("Not allowed."));
        case 409: return AccountError::emailTaken();
        case 502:
        case 503:
        case 504: return AccountError::offline();
        default:
            return AccountError::server(
                message.value_or("Something went wrong (" + std::to_string(response.status) + ")."));
    }
}

std::optional<Tokens> tokenPair(const JSONValue& body) {
    const JSONValue* access = body.find("accessToken");
    const JSONValue* refresh = body.find("refreshToken");
    if (!access || !refresh || !access->stringValue() || !refresh->stringValue()) return std::nullopt;
    return Tokens{*access->stringValue(), *refresh->stringValue()};
}

Tokens tokens(const HTTPResponse& response) {
    auto json = jsonBody(response.body);
    std::optional<Tokens> pair = json ? tokenPair(*json) : std::nullopt;
    if (!pair) throw AccountError::server("The sign-in answer wasn't what we expected.");
    return *pair;
}

std::optional<Date> expiry(std::string_view accessToken) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= accessToken.size();) {
        size_t dot = accessToken.find('.', start);
        if (dot == std::string_view::npos) dot = accessToken.size();
        if (dot > start) pieces.push_back(accessToken.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    std::string middle(pieces[1]);
    for (char& c : middle) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (middle.size() % 4 != 0) middle += '=';
    auto bytes = base64Decode(middle);
    if (!bytes) return std::nullopt;
    auto claims = jsonBody(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    const JSONValue* exp = claims ? claims->find("exp") : nullptr;
    std::optional<double> seconds = exp ? exp->doubleValue() : std::nullopt;
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    return Date::fromUnixSeconds(*seconds);
}

bool looksLikeEmail(std::string_view text) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    if (at == 0) return false;
    if (text.substr(at + 1).find('.') == std::string_view::npos) return false;
    if (text.find(' ') != std::string_view::npos) return false;
    return Text::graphemeCount(text) < 255;
}

std::string normalizedEmail(std::string_view email) { return Text::lowercased(Text::trimmingWhiteSpace(email)); }

Credentials validated(std::string_view email, std::string_view password) {
    std::string normalized = normalizedEmail(email);
    if (!looksLikeEmail(normalized)) throw AccountError::weakInput("Enter a valid email address.");
    if (Text::graphemeCount(password) < 8) throw AccountError::weakInput("Use at least 8 characters for the password.");
    return {std::move(normalized), std::string(password)};
}

}  // namespace daxel::AccountProtocol
