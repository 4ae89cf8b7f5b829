#include "DaxelAI/Services/FieldFill/FieldGrounder.hpp"

#include <algorithm>
#include <set>

#include "DaxelAI/Services/FieldFill/FieldEvidence.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::FieldGrounder {

namespace {

const Regex& emailRegex() {
    static const Regex regex(emailPattern);
    return regex;
}
const Regex& phoneRegex() {
    static const Regex regex(phonePattern);
    return regex;
}
const Regex& urlRegex() {
    static const Regex regex(urlPattern);
    return regex;
}
const Regex& postalRegex() {
    static const Regex regex(postalPattern);
    return regex;
}
const Regex& streetRegex() {
    static const Regex regex(streetPattern);
    return regex;
}
const Regex& organizationRegex() {
    static const Regex regex(organizationCue, RegexFlags::caseInsensitive);
    return regex;
}
const Regex& thousandsSeparator() {
    static const Regex regex("(?<=\\d)[,](?=\\d{3}\\b)");
    return regex;
}
const Regex& numberRegex() {
    static const Regex regex("\\d+");
    return regex;
}

constexpr double addressShare = 0.8;
constexpr std::size_t minimumPhoneDigits = 7;

bool isWordCharacter(char32_t c) { return Text::isAlphabetic(c) || Text::isNumber(c); }

bool isSentenceTerminator(std::string_view character) {
    return character == "." || character == "!" || character == "?" || character == "\n" || character == ":" ||
           character == ";" || character == "\u2026";
}

std::set<std::string> wordSet(std::string_view text) {
    auto list = words(text);
    return std::set<std::string>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

/// The verbatim and address result over the supporting entries.
Verdict perEntry(std::string_view value, const std::vector<std::pair<std::optional<int64_t>, std::string>>& entries,
                 const std::function<bool(const std::string&)>& supports) {
    Verdict verdict;
    for (const auto& [number, text] : entries) {
        if (!supports(text)) continue;
        verdict.isGrounded = true;
        if (number) verdict.numbers.push_back(*number);
    }
    if (!verdict.isGrounded) verdict.unsupported = {std::string(value)};
    return verdict;
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
    const std::string folded = FieldText::folded(text);
    std::vector<std::string> out;
    std::string current;
    FieldText::forEachCharacter(folded, [&](std::string_view character, char32_t first) {
        if (isWordCharacter(first)) {
            current.append(character);
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    });
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string spaced(const std::vector<std::string>& list) {
    std::string out = " ";
    for (const auto& w : list) {
        out.append(w);
        out.push_back(' ');
    }
    return out;
}

bool containsWords(const std::vector<std::string>& phraseWords, std::string_view joinedTextWords) {
    if (phraseWords.empty()) return false;
    return joinedTextWords.find(spaced(phraseWords)) != std::string_view::npos;
}

bool containsWords(std::string_view phrase, std::string_view text) {
    const auto phraseWords = words(phrase);
    if (phraseWords.empty()) return false;
    return containsWords(phraseWords, spaced(words(text)));
}

std::size_t digitCount(std::string_view text) {
    std::size_t count = 0;
    FieldText::forEachCharacter(text, [&](std::string_view, char32_t first) {
        if (Text::isNumber(first)) ++count;
    });
    return count;
}

std::string digits(std::string_view text) {
    std::string out;
    FieldText::forEachCharacter(text, [&](std::string_view character, char32_t first) {
        if (Text::isNumber(first)) out.append(character);
    });
    return out;
}

std::vector<std::string> candidates(FieldFactKind kind, std::string_view text) {
    switch (kind) {
        case FieldFactKind::email: return FieldText::matches(emailRegex(), text);
        case FieldFactKind::phone: {
            std::vector<std::string> out;
            for (auto& match : FieldText::matches(phoneRegex(), text)) {
                const std::size_t count = digitCount(match);
                if (count >= 7 && count <= 15) out.push_back(std::move(match));
            }
            return out;
        }
        case FieldFactKind::url: return FieldText::matches(urlRegex(), Text::lowercased(text));
        case FieldFactKind::postalCode: return FieldText::matches(postalRegex(), text);
        case FieldFactKind::address: return FieldText::matches(streetRegex(), text);
        case FieldFactKind::personName:
        case FieldFactKind::organization: return {};
    }
    return {};
}

std::string urlKey(std::string_view value) {
    std::string key = Text::lowercased(value);
    for (std::string_view prefix : {"https://", "http://", "www."})
        if (key.starts_with(prefix)) key.erase(0, prefix.size());
    if (key.starts_with("www.")) key.erase(0, 4);
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

bool mentionsOrganization(std::string_view text) { return FieldText::isMatch(organizationRegex(), text); }

// MARK: - Grounding checks

const std::unordered_set<std::string>& commonCapitalized() {
    static const std::unordered_set<std::string> set = {
        "i",       "i'm",      "i'll",    "i've",     "i'd",      "i\u2019m", "i\u2019ll", "i\u2019ve", "i\u2019d",
        "ok",      "okay",     "hi",      "hello",    "hey",      "dear",     "thanks",    "thank",     "best",
        "regards", "cheers",   "sure",    "yes",      "no",       "please",   "sorry",     "great",     "sounds",
        "monday",  "tuesday",  "wednesday", "thursday", "friday", "saturday", "sunday",    "january",   "february",
        "march",   "april",    "may",     "june",     "july",     "august",   "september", "october",   "november",
        "december", "jan",     "feb",     "mar",      "apr",      "jun",      "jul",       "aug",       "sep",
        "sept",    "oct",      "nov",     "dec",      "am",       "pm",       "re",        "fyi",       "asap",
        "eod",     "eta",      "tbd",     "q1",       "q2",       "q3",       "q4",        "english",   "team",
        "all",     "everyone",
    };
    return set;
}

std::vector<std::string> numberTokens(std::string_view text) {
    if (text.find(',') == std::string_view::npos) return FieldText::matches(numberRegex(), text);
    return FieldText::matches(numberRegex(), FieldText::replacing(thousandsSeparator(), text, ""));
}

std::string canonicalNumber(std::string_view token) {
    const std::size_t first = token.find_first_not_of('0');
    if (first == std::string_view::npos) return "0";
    return std::string(token.substr(first));
}

std::vector<std::string> unsupportedNumbers(std::string_view value, std::string_view corpus, bool allowMonthNumbers,
                                            bool ignoreSingleDigits) {
    const auto valueTokens = numberTokens(value);
    if (valueTokens.empty()) return {};
    std::set<std::string> supported;
    for (const auto& token : numberTokens(corpus)) supported.insert(canonicalNumber(token));
    std::vector<std::string> out;
    for (const std::string& token : valueTokens) {
        if (supported.contains(canonicalNumber(token))) continue;
        const std::size_t length = FieldText::length(token);
        if (length == 4 && (token.starts_with("19") || token.starts_with("20"))) continue;
        if (ignoreSingleDigits && length == 1) continue;
        if (allowMonthNumbers) {
            const std::string canonical = canonicalNumber(token);
            bool ascii = canonical.size() <= 2 && std::all_of(canonical.begin(), canonical.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            if (ascii) {
                const int month = std::stoi(canonical);
                if (month >= 1 && month <= 12) continue;
            }
        }
        out.push_back(token);
    }
    return out;
}

std::vector<std::string> unsupportedNames(std::string_view value, std::string_view corpus) {
    std::optional<std::set<std::string>> corpusWords;
    std::vector<std::string> out;
    std::set<std::string> listed;
    bool startsSentence = true;
    std::string token;
    bool tokenStartsSentence = true;

    auto examine = [&] {
        std::size_t offset = 0;
        const char32_t first = Text::decodeCodePoint(token, offset);
        if (!Text::isUppercase(first) || !Text::isLetter(first) || tokenStartsSentence) return;
        if (commonCapitalized().contains(Text::lowercased(token))) return;
        if (FieldText::length(token) <= 3) {
            bool acronym = true;
            FieldText::forEachCharacter(token, [&](std::string_view, char32_t c) {
                if (!((Text::isUppercase(c) && Text::isLetter(c)) || Text::isNumber(c))) acronym = false;
            });
            if (acronym) return;
        }
        const auto tokenWords = words(token);
        if (tokenWords.empty()) return;
        if (!corpusWords) corpusWords = wordSet(corpus);
        const bool missing = corpusWords->empty() || std::any_of(tokenWords.begin(), tokenWords.end(), [&](const auto& w) {
                                 return !corpusWords->contains(w);
                             });
        if (missing && listed.insert(token).second) out.push_back(token);
    };

    FieldText::forEachCharacter(value, [&](std::string_view character, char32_t first) {
        const bool partOfToken = Text::isLetter(first) || Text::isNumber(first) || Text::isAlphabetic(first) ||
                                 first == U'\'' || first == U'\u2019';
        if (partOfToken) {
            if (token.empty()) tokenStartsSentence = startsSentence;
            token.append(character);
            return;
        }
        if (!token.empty()) {
            examine();
            token.clear();
            startsSentence = false;
        }
        if (isSentenceTerminator(character)) startsSentence = true;
    });
    if (!token.empty()) examine();
    return out;
}

bool contains(std::string_view value, std::string_view text, FieldInputType type) {
    switch (type) {
        case FieldInputType::email: {
            const std::string wanted = Text::lowercased(value);
            for (const auto& candidate : FieldText::matches(emailRegex(), text))
                if (Text::lowercased(candidate) == wanted) return true;
            return false;
        }
        case FieldInputType::phone: {
            const std::string valueDigits = digits(value);
            if (FieldText::length(valueDigits) < minimumPhoneDigits) return false;
            for (const auto& candidate : candidates(FieldFactKind::phone, text)) {
                const std::string candidateDigits = digits(candidate);
                if (FieldText::length(candidateDigits) < minimumPhoneDigits) continue;
                if (candidateDigits.ends_with(valueDigits) || valueDigits.ends_with(candidateDigits)) return true;
            }
            return false;
        }
        case FieldInputType::url: {
            const std::string key = urlKey(value);
            if (key.empty()) return false;
            return FieldText::folded(text).find(key) != std::string::npos;
        }
        case FieldInputType::personName: {
            const auto valueWords = words(value);
            if (valueWords.empty()) return false;
            const auto textWords = words(text);
            if (containsWords(valueWords, spaced(textWords))) return true;
            if (valueWords.size() < 2) return false;
            const std::set<std::string> present(textWords.begin(), textWords.end());
            return std::all_of(valueWords.begin(), valueWords.end(), [&](const auto& w) { return present.contains(w); });
        }
        default: return containsWords(value, text);
    }
}

Verdict check(std::string_view value, const FieldQueryPlan& plan, const FieldEvidence& evidence,
              const std::vector<std::string>& context) {
    const auto entries = evidence.allTexts();
    auto corpus = [&] {
        std::string joined;
        bool first = true;
        for (const auto& [number, text] : entries) {
            if (!first) joined.push_back('\n');
            joined.append(text);
            first = false;
        }
        for (const auto& text : context) {
            if (!first) joined.push_back('\n');
            joined.append(text);
            first = false;
        }
        return joined;
    };

    switch (plan.grounding) {
        case FieldGrounding::verbatim:
            return perEntry(value, entries, [&](const std::string& text) { return contains(value, text, plan.inputType); });
        case FieldGrounding::address: {
            std::vector<std::string> significant;
            for (auto& w : words(value)) {
                std::size_t offset = 0;
                const bool singleDigit = FieldText::length(w) == 1 && Text::isNumber(Text::decodeCodePoint(w, offset));
                if (FieldText::length(w) > 1 || singleDigit) significant.push_back(std::move(w));
            }
            if (significant.empty()) return Verdict{false, {}, {std::string(value)}};
            return perEntry(value, entries, [&](const std::string& text) {
                const auto present = wordSet(text);
                const auto found = std::count_if(significant.begin(), significant.end(),
                                                 [&](const auto& w) { return present.contains(w); });
                const double share = static_cast<double>(found) / static_cast<double>(significant.size());
                return share >= addressShare && unsupportedNumbers(value, text, false, false).empty();
            });
        }
        case FieldGrounding::numbers: {
            Verdict verdict;
            verdict.unsupported = unsupportedNumbers(value, corpus(), plan.inputType == FieldInputType::date, false);
            verdict.isGrounded = verdict.unsupported.empty();
            for (const auto& [number, text] : entries) {
                if (!number || numberTokens(text).empty()) continue;
                if (unsupportedNumbers(value, text, true, false).empty()) verdict.numbers.push_back(*number);
            }
            return verdict;
        }
        case FieldGrounding::prose: {
            Verdict verdict;
            const std::string all = corpus();
            verdict.unsupported = unsupportedNumbers(value, all, false, true);
            for (auto& name : unsupportedNames(value, all)) verdict.unsupported.push_back(std::move(name));
            verdict.isGrounded = verdict.unsupported.empty();
            return verdict;
        }
    }
    return {};
}

}  // namespace daxel::FieldGrounder
