// Spoken e-mail and web addresses: "john dot smith at mail dot box" gives "john.smith@mail.box",
// "h t t p s colon slash slash docs dot site dot org" gives "https://docs.site.org".

#include <array>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::electronic {
namespace {

constexpr std::array<std::string_view, 39> kStopWords{
    "or",   "an",   "is",   "in",   "on",   "at",   "to",    "of",    "by",    "as",    "it",    "be",    "do",
    "and",  "the",  "for",  "but",  "not",  "are",  "was",   "has",   "had",   "did",   "may",   "can",   "with",
    "from", "this", "that", "were", "been", "have", "does",  "will",  "would", "could", "might", "shall", "should",
};

bool isStopWord(std::string_view word) {
    for (const std::string_view stop : kStopWords)
        if (stop == word) return true;
    return false;
}

std::optional<std::string_view> symbolOf(std::string_view word) {
    if (word == "dot") return ".";
    if (word == "dash" || word == "hyphen") return "-";
    if (word == "slash") return "/";
    if (word == "colon") return ":";
    return std::nullopt;
}

/// The digit of "zero", "oh" and "one" to "nine" (and of "o" in the local part).
std::optional<char> digitOf(std::string_view word, bool local) {
    if (word == "o" && !local) return std::nullopt;
    return words::digitOf(word);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool allAsciiLetters(std::string_view word) {
    for (const char c : word)
        if (!isAsciiLetter(c)) return false;
    return !word.empty();
}

/// Words from `from` on, as written, after one space unless `out` is empty.
void appendRest(std::string& out, const std::vector<std::string_view>& list, std::size_t from) {
    if (!out.empty()) out += ' ';
    out += words::join(list, from);
}

std::string localPart(std::string_view text) {
    const auto list = words::split(text);
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string word = words::lower(list[i]);
        if (word == "dot" && i == 0) {
            out += std::string(list[i]) + " ";
            continue;
        }
        if (word == "dot" || word == "dash" || word == "hyphen" || word == "underscore") {
            out += word == "dot" ? "." : word == "underscore" ? "_" : "-";
            space = false;
            continue;
        }
        if (space) out += ' ';
        if (const auto digit = digitOf(word, true)) out += *digit;
        else out += list[i];
        space = list[i].size() >= 2 && list[i].find('.') != std::string_view::npos;
    }
    return out;
}

/// The part of `input` after the spoken `prefix` that its lower-cased copy begins with.
std::string_view after(std::string_view input, std::size_t lowerBytes) {
    return input.substr(words::inputOffset(input, lowerBytes));
}

}  // namespace

std::string parse_domain_part_with_case(std::string_view text) {
    const auto list = words::split(text);
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view w = list[i];
        const std::string word = words::lower(w);
        const bool several = word.size() >= 2;
        if (several && isStopWord(word)) {
            appendRest(out, list, i);
            break;
        }
        if (several) {
            if (const auto symbol = symbolOf(word)) {
                out += *symbol;
                continue;
            }
        }
        const bool singleCharacter = w.size() == 1 && (isAsciiLetter(w[0]) || (w[0] >= '0' && w[0] <= '9'));
        const auto digit = digitOf(word, false);
        if (singleCharacter || digit) {
            const char c = digit ? *digit : w[0];
            if (isAsciiLetter(c) && i + 1 < list.size() && list[i + 1].size() >= 2 && allAsciiLetters(list[i + 1])) {
                const std::string next = words::lower(list[i + 1]);
                if (!symbolOf(next)) {
                    out += static_cast<char>(c | 0x20);
                    out += list[i + 1];
                    ++i;
                    continue;
                }
            }
            out += c;
            continue;
        }
        if (several && allAsciiLetters(w)) {
            out += w;
            continue;
        }
        appendRest(out, list, i);
        break;
    }
    return out;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string_view input = words::trim(text);
    const std::string lowered = words::lower(input);
    const std::string_view lower = lowered;
    if (const auto at = lower.find(" at ");
        at != std::string_view::npos && lower.substr(at + 4).find(" dot ") != std::string_view::npos) {
        const std::size_t cut = words::inputOffset(input, at);
        return localPart(input.substr(0, cut)) + "@" + parse_domain_part_with_case(after(input, at + 4));
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSchemes{{
        {"h t t p s colon slash slash ", "https://"}, {"h t t p colon slash slash ", "http://"},
        {"https colon slash slash ", "https://"},     {"http colon slash slash ", "http://"},
    }};
    for (const auto& [spoken, scheme] : kSchemes)
        if (lower.starts_with(spoken)) return std::string(scheme) + parse_domain_part_with_case(after(input, spoken.size()));
    for (const std::string_view prefix : {"w w w dot ", "w w w. ", "w w w . "})
        if (lower.starts_with(prefix)) return "www." + parse_domain_part_with_case(after(input, prefix.size()));
    if (lower.find(" dot ") != std::string_view::npos) {
        std::string domain = parse_domain_part_with_case(input);
        if (domain.find('.') != std::string::npos) return domain;
    }
    return std::nullopt;
}

}  // namespace textnorm::itn::en::electronic
