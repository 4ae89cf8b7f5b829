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

bool spelledCharacter(std::string_view word) {
    return word.size() == 1 && (isAsciiLetter(word[0]) || (word[0] >= '0' && word[0] <= '9'));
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
    // A name is read at the start and after a symbol; a word after a name is no part of the
    // address ("docs dot org now" ends at "org").
    bool expectName = true;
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
                expectName = true;
                continue;
            }
        }
        const bool singleCharacter = w.size() == 1 && (isAsciiLetter(w[0]) || (w[0] >= '0' && w[0] <= '9'));
        const auto digit = digitOf(word, false);
        if (singleCharacter || digit) {
            // Spelled letters and digits run together into one name.
            const bool spelled = i > 0 && !expectName && spelledCharacter(list[i - 1]);
            if (!expectName && !spelled) {
                appendRest(out, list, i);
                break;
            }
            const char c = digit ? *digit : w[0];
            expectName = false;
            if (isAsciiLetter(c) && i + 1 < list.size() && list[i + 1].size() >= 2 && allAsciiLetters(list[i + 1])) {
                const std::string next = words::lower(list[i + 1]);
                if (!symbolOf(next) && !isStopWord(next)) {
                    out += static_cast<char>(c | 0x20);
                    out += list[i + 1];
                    ++i;
                    continue;
                }
            }
            out += c;
            continue;
        }
        if (several && allAsciiLetters(w) && expectName) {
            out += w;
            expectName = false;
            continue;
        }
        appendRest(out, list, i);
        break;
    }
    return out;
}

namespace {

/// Whether a written address part is whole: it does not end in a symbol ("a." of "a dot on").
bool endsInName(std::string_view address) {
    const std::string_view written = address.substr(0, address.find(' '));
    if (written.empty()) return false;
    const char last = written.back();
    return last != '.' && last != '-' && last != '/' && last != ':';
}

/// Where the spoken name before words[end] begins: the one word before it, a run of spelled
/// letters and digits, or a spelled letter before a word ("g mail").
std::size_t nameStart(const std::vector<std::string_view>& list, std::size_t end, bool local) {
    if (end == 0) return end;
    std::size_t start = end - 1;
    const std::string last = words::lower(list[start]);
    if (spelledCharacter(list[start]) || (local && digitOf(last, true))) {
        while (start > 0 && (spelledCharacter(list[start - 1]) || (local && digitOf(words::lower(list[start - 1]), true))))
            --start;
        return start;
    }
    if (start > 0 && list[start].size() >= 2 && allAsciiLetters(list[start]) && !local &&
        list[start - 1].size() == 1 && isAsciiLetter(list[start - 1][0]))
        return start - 1;
    return start;
}

/// Where the spoken address that ends before words[end] begins: names joined by the symbol
/// words, walked back from `end`.
std::size_t addressStart(const std::vector<std::string_view>& list, std::size_t end, bool local) {
    std::size_t start = nameStart(list, end, local);
    while (start >= 2) {
        const std::string joiner = words::lower(list[start - 1]);
        const bool symbol = joiner == "dot" || joiner == "dash" || joiner == "hyphen" || (local && joiner == "underscore");
        if (!symbol || isStopWord(words::lower(list[start - 2]))) break;
        const std::size_t before = nameStart(list, start - 1, local);
        if (before == start - 1) break;
        start = before;
    }
    return start;
}

/// The words before the spoken address, as written, with a space after them.
std::string prefixOf(const std::vector<std::string_view>& list, std::size_t start) {
    return start == 0 ? std::string() : words::join(list, 0, start) + " ";
}

/// The input from word `from` on.
std::string_view fromWord(std::string_view input, const std::vector<std::string_view>& list, std::size_t from) {
    return input.substr(static_cast<std::size_t>(list[from].data() - input.data()));
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string_view input = words::trim(text);
    const std::string lowered = words::lower(input);
    const std::string_view lower = lowered;
    // Every form but a web address with its scheme or prefix has a spoken "dot".
    const bool dotted = lower.find(" dot ") != std::string_view::npos;
    if (!dotted && lower.find("h t t p") == std::string_view::npos && lower.find("http") == std::string_view::npos &&
        lower.find("w w w") == std::string_view::npos)
        return std::nullopt;
    const auto list = words::split(input);
    // Lower-casing changes no white space, so the lower-cased words stand where the words do.
    const auto lowerList = words::split(lower);
    if (lowerList.size() != list.size()) return std::nullopt;
    // E-mail address: the spelled name before the first "at" that a domain with a "dot" follows.
    for (std::size_t at = 1; dotted && at + 1 < list.size(); ++at) {
        if (lowerList[at] != "at") continue;
        bool dot = false;
        for (std::size_t k = at + 1; k < list.size(); ++k) dot = dot || lowerList[k] == "dot";
        if (!dot) break;
        const std::size_t start = addressStart(list, at, true);
        const std::string domain = parse_domain_part_with_case(fromWord(input, list, at + 1));
        if (start == at || !endsInName(domain) || domain.find('.') == std::string::npos) break;
        const std::string local = localPart(words::join(list, start, at));
        return prefixOf(list, start) + local + "@" + domain;
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSchemes{{
        {"h t t p s colon slash slash ", "https://"}, {"h t t p colon slash slash ", "http://"},
        {"https colon slash slash ", "https://"},     {"http colon slash slash ", "http://"},
    }};
    // A scheme or a web prefix begins the address wherever it stands; the words before it stay.
    const auto wordStart = [&](std::string_view spoken) -> std::optional<std::size_t> {
        for (std::size_t at = lower.find(spoken); at != std::string_view::npos; at = lower.find(spoken, at + 1))
            if (at == 0 || lower[at - 1] == ' ') return at;
        return std::nullopt;
    };
    const auto wordsBefore = [&](std::size_t at) {
        return at == 0 ? std::string() : std::string(words::trim(input.substr(0, words::inputOffset(input, at)))) + " ";
    };
    for (const auto& [spoken, scheme] : kSchemes)
        if (const auto at = wordStart(spoken))
            return wordsBefore(*at) + std::string(scheme) + parse_domain_part_with_case(after(input, *at + spoken.size()));
    for (const std::string_view prefix : {"w w w dot ", "w w w. ", "w w w . "})
        if (const auto at = wordStart(prefix))
            return wordsBefore(*at) + "www." + parse_domain_part_with_case(after(input, *at + prefix.size()));
    // A bare domain: the name before the first "dot" and what the symbols join to it.
    for (std::size_t dot = 1; dotted && dot + 1 < list.size(); ++dot) {
        if (lowerList[dot] != "dot") continue;
        const std::size_t start = nameStart(list, dot, false);
        if (isStopWord(lowerList[start]) && list[start].size() >= 2) break;
        std::string domain = parse_domain_part_with_case(fromWord(input, list, start));
        if (domain.find('.') == std::string::npos || !endsInName(domain)) return std::nullopt;
        return prefixOf(list, start) + domain;
    }
    return std::nullopt;
}

std::optional<std::string> parse_address(std::string_view text) {
    auto written = parse(text);
    if (!written || written->find(' ') != std::string::npos) return std::nullopt;
    return written;
}

}  // namespace textnorm::itn::en::electronic
