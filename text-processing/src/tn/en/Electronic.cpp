// The electronic class of spoken-form normalisation: e-mail and web addresses, bare domains,
// dotted IPv4 addresses and slash-joined words ("john.smith@mail.com" → "john dot smith at
// mail dot com").

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

using WordSet = std::unordered_set<std::string_view>;

const WordSet& protocol_upper() {
    static const WordSet set{"http", "https", "www", "ftp"};
    return set;
}

// "com" is a generic domain like the others: without it "mail.com" would end in capitals.
const WordSet& gtld() {
    static const WordSet set{"com", "vud", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "io"};
    return set;
}

const WordSet& cctld() {
    static const WordSet set{"de", "fr", "it", "sm", "uk", "us", "ca", "au", "jp", "cn", "ru", "es",
                             "nl", "se", "no", "fi", "dk", "pl", "br", "in", "mx", "kr", "ch", "at",
                             "be", "pt", "gr", "ie", "cz", "hu", "ro", "tr", "za", "nz", "sg", "hk"};
    return set;
}

const WordSet& brand() {
    static const WordSet set{"nvidia", "cuda", "dgx", "rtx", "basepod"};
    return set;
}

const WordSet& ext_upper() {
    static const WordSet set{"html", "htm", "xml", "css", "json", "php", "asp", "sql"};
    return set;
}

const WordSet& compound_words() {
    static const WordSet set{"drive",   "sim",        "early",    "access", "program", "rtx",
                             "developer", "basepod",  "cuda",     "cv",     "enterprise", "services",
                             "nvidia",  "dgx",        "pro",      "help"};
    return set;
}

bool all_letters(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), ascii_letter);
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += separator;
        out += words[i];
    }
    return out;
}

std::string_view symbol_word(char c) {
    switch (c) {
        case '&': return "ampersand";
        case '+': return "plus";
        case '-': return "dash";
        case '_': return "underscore";
        case '~': return "tilde";
        default: return {};
    }
}

/// Known words covering the whole label, the longest prefix taken each time (no backtracking).
std::optional<std::vector<std::string_view>> compound_split(std::string_view lower) {
    std::vector<std::string_view> parts;
    while (!lower.empty()) {
        std::size_t length = lower.size();
        while (length > 0 && !compound_words().contains(lower.substr(0, length))) --length;
        if (length == 0) return std::nullopt;
        parts.push_back(lower.substr(0, length));
        lower.remove_prefix(length);
    }
    return parts;
}

std::string case_word(std::string_view word, bool link_context, bool is_tld) {
    const std::string lower = ascii_lower(word);
    if (link_context && !is_tld) {
        if (const auto parts = compound_split(lower); parts && parts->size() >= 2) {
            std::vector<std::string> words;
            for (const std::string_view part : *parts)
                words.push_back(brand().contains(part) ? ascii_upper(part) : std::string(part));
            return joined(words, " ");
        }
    }
    if (lower == "jpg") return "jpeg";
    if (protocol_upper().contains(lower)) return ascii_upper(lower);
    if (link_context && brand().contains(lower)) return ascii_upper(lower);
    if (cctld().contains(lower)) return link_context || is_tld ? ascii_upper(lower) : lower;
    if (is_tld) return gtld().contains(lower) || !link_context ? lower : ascii_upper(lower);
    return lower;
}

std::string render_label(std::string_view label, bool link_context, bool is_tld) {
    if (label.empty()) return {};
    if (all_letters(label)) return case_word(label, link_context, is_tld);
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < label.size();) {
        if (ascii_letter(label[i])) {
            const std::size_t start = i;
            while (i < label.size() && ascii_letter(label[i])) ++i;
            pieces.push_back(case_word(label.substr(start, i - start), link_context, false));
            continue;
        }
        if (ascii_digit(label[i])) {
            pieces.push_back(spell_digits(label.substr(i, 1)));
        } else if (const std::string_view symbol = symbol_word(label[i]); !symbol.empty()) {
            pieces.emplace_back(symbol);
        }
        ++i;
    }
    return joined(pieces, " ");
}

std::string render_remainder(std::string_view text, bool link_context) {
    std::vector<std::string> words;
    std::string buffer;
    const auto flush = [&] {
        if (!buffer.empty()) words.push_back(render_label(buffer, link_context, false));
        buffer.clear();
    };
    for (const char c : text) {
        const std::string_view separator = c == '.' ? "dot" : c == '/' ? "slash" : c == ':' ? "colon" : "";
        if (separator.empty()) {
            buffer += c;
            continue;
        }
        flush();
        words.emplace_back(separator);
    }
    flush();
    if (words.size() >= 2 && words[words.size() - 2] == "dot") {
        std::string last = ascii_lower(words.back());
        words.back() = ext_upper().contains(last) ? ascii_upper(last) : last;
    }
    return joined(words, " ");
}

std::string render_domain_path(std::string_view text, bool link_context) {
    const std::size_t slash = text.find('/');
    const std::vector<std::string_view> labels = split_at(text.substr(0, slash), '.');
    std::vector<std::string> words;
    for (std::size_t i = 0; i < labels.size(); ++i)
        words.push_back(render_label(labels[i], link_context, i + 1 == labels.size()));
    std::string host = joined(words, " dot ");
    if (slash == std::string_view::npos) return host;
    return host + " slash " + render_remainder(text.substr(slash + 1), link_context);
}

bool is_bare_domain(std::string_view text) {
    const std::vector<std::string_view> labels = split_at(text.substr(0, text.find('/')), '.');
    if (labels.size() < 2) return false;
    if (std::any_of(labels.begin(), labels.end(), [](std::string_view label) { return label.empty(); })) return false;
    const std::string_view last = labels.back();
    if (last.size() < 2 || last.size() > 4 || !all_letters(last)) return false;
    return std::any_of(labels.begin(), labels.end() - 1, [](std::string_view label) {
        return std::any_of(label.begin(), label.end(), ascii_letter);
    });
}

std::optional<std::string> parse_email(std::string_view text) {
    const std::size_t at = text.find('@');
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.find('@') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> pieces;
    for (const std::string_view piece : split_at(local, '.')) pieces.push_back(render_label(piece, true, false));
    return joined(pieces, " dot ") + " at " + render_domain_path(domain, true);
}

std::optional<std::string> parse_slash_words(std::string_view text) {
    if (text.find('/') == std::string_view::npos || text.find_first_of(".@") != std::string_view::npos ||
        ascii_lower(text) == "and/or") {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = split_at(text, '/');
    if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), all_letters)) return std::nullopt;
    std::vector<std::string> words;
    for (const std::string_view part : parts) words.push_back(ascii_lower(part));
    return joined(words, " slash ");
}

std::optional<std::string> parse_ipv4(std::string_view text) {
    const std::vector<std::string_view> parts = split_at(text, '.');
    if (parts.size() != 4) return std::nullopt;
    std::vector<std::string> words;
    for (const std::string_view part : parts) {
        if (part.size() > 3 || !all_ascii_digits(part)) return std::nullopt;
        words.push_back(spell_digits(part));
    }
    return joined(words, " dot ");
}

struct Protocol {
    std::string_view written;
    std::string_view word;
};

constexpr std::array<Protocol, 4> kProtocols = {
    {{"https", "HTTPS"}, {"http", "HTTP"}, {"ftp", "FTP"}, {"file", "file"}}};

}  // namespace

namespace electronic {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    const bool opens = ascii_letter(t.front()) || ascii_digit(t.front());
    const bool closes = ascii_letter(t.back()) || ascii_digit(t.back()) || t.back() == '/';
    if (!opens || !closes) return std::nullopt;
    if (auto words = parse_slash_words(t)) return words;
    if (split_words(t).size() != 1) return std::nullopt;
    if (auto address = parse_ipv4(t)) return address;
    if (t.find('@') != std::string_view::npos) return parse_email(t);
    const std::string lower = ascii_lower(t);
    for (const Protocol& protocol : kProtocols) {
        if (lower.starts_with(protocol.written) && lower.size() > protocol.written.size() &&
            lower[protocol.written.size()] == ':') {
            return std::string(protocol.word) + " " + render_remainder(t.substr(protocol.written.size()), true);
        }
    }
    if (lower.starts_with("www.")) return render_remainder(t, true);
    if (is_bare_domain(t)) return render_domain_path(t, false);
    return std::nullopt;
}

}  // namespace electronic
}  // namespace textnorm::tn::en
