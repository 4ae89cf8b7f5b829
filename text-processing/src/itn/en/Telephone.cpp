// Spoken digit strings: telephone numbers ("five five five one two three four" gives "555-1234"),
// dotted numbers, social security numbers and letter-and-number codes ("r t x four zero nine
// zero" gives "RTX 4090").

#include <array>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::telephone {
namespace {

template <std::size_t N>
bool isIn(const std::array<std::string_view, N>& list, std::string_view word) {
    for (const std::string_view entry : list)
        if (entry == word) return true;
    return false;
}

constexpr std::array<std::string_view, 10> kTeens{"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 8> kTens{"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr std::array<std::string_view, 10> kMagnitudes{"hundred",  "thousand", "million",     "billion",    "trillion",
                                                       "lakh",     "crore",    "quadrillion", "quintillion", "sextillion"};

std::optional<std::string> numberDigits(std::string_view text) {
    const auto value = cardinal::words_to_number(text);
    if (!value) return std::nullopt;
    return words::decimal(*value);
}

/// The digits of spoken digit words; a dotted part knows no "triple" and always joins two words
/// that read as one number.
std::optional<std::string> digitSequence(std::string_view text, bool dotted) {
    const auto list = words::split(text);
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view word = list[i];
        const bool hasNext = i + 1 < list.size();
        if (word == "double" && hasNext) {
            std::optional<std::string> repeated;
            if (const auto digit = word_to_digit(list[i + 1])) repeated = std::string(1, *digit);
            else repeated = numberDigits(list[i + 1]);
            if (repeated) {
                out += *repeated + *repeated;
                ++i;
                continue;
            }
        }
        if (!dotted && word == "triple" && hasNext) {
            if (const auto digit = word_to_digit(list[i + 1])) {
                out += std::string(3, *digit);
                ++i;
                continue;
            }
        }
        if (const auto digit = word_to_digit(word)) {
            out += *digit;
            continue;
        }
        const auto value = cardinal::words_to_number(word);
        if (!value) continue;
        if (hasNext) {
            const auto joined = cardinal::words_to_number(std::string(word) + " " + std::string(list[i + 1]));
            if (joined && (dotted || *joined != *value)) {
                out += words::decimal(*joined);
                ++i;
                continue;
            }
        }
        out += words::decimal(*value);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string grouped(const std::string& d, bool plus) {
    const std::size_t n = d.size();
    if (n == 3 || (plus && n < 3)) return d;
    if (n == 7) return d.substr(0, 3) + "-" + d.substr(3);
    if (n == 10) return d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6);
    if (n == 11) return d.substr(0, 1) + " " + d.substr(1, 3) + "-" + d.substr(4, 3) + "-" + d.substr(7);
    if (n >= 12) return d.substr(0, 3) + " " + d.substr(3, 4) + " " + d.substr(7, n - 11) + " " + d.substr(n - 4);
    return d.substr(0, 3) + "-" + d.substr(3);
}

/// Whether the digit reader takes a word as part of a number; every other word it would pass over.
bool readsAsDigits(std::string_view word) {
    return word == "double" || word == "triple" || word_to_digit(word) || cardinal::words_to_number(word);
}

/// Words the speaker said around a number stay as said, before and after it: `first` and `last`
/// bound the number's own words in `t`, and none of the words between them may be a plain word.
std::string withWordsAround(std::string_view input, std::size_t first, std::size_t last, const std::string& number) {
    const auto said = words::split(input);
    std::string out = words::join(said, 0, first);
    if (!out.empty()) out += ' ';
    out += number;
    if (last + 1 < said.size()) out += ' ' + words::join(said, last + 1);
    return out;
}

std::optional<std::string> dotted(std::string_view input, std::string_view t) {
    const auto list = words::split(t);
    const auto numberWord = [&](std::size_t i) { return list[i] == "dot" || readsAsDigits(list[i]); };
    std::size_t first = 0;
    while (first < list.size() && !numberWord(first)) ++first;
    std::size_t last = list.size();
    while (last > first && !numberWord(last - 1)) --last;
    if (first == last || list[first] == "dot" || list[last - 1] == "dot") return std::nullopt;
    for (std::size_t i = first; i < last; ++i)
        if (!numberWord(i)) return std::nullopt;
    const std::string core = words::join(list, first, last);
    const auto parts = words::splitAt(core, " dot ");
    if (parts.size() < 2) return std::nullopt;
    std::string out;
    for (const std::string_view part : parts) {
        const auto digits = digitSequence(part, true);
        if (!digits) return std::nullopt;
        out += (out.empty() ? "" : ".") + *digits;
    }
    return withWordsAround(input, first, last - 1, out);
}

std::optional<std::string> socialSecurity(std::string_view input, std::string_view t) {
    const auto at = t.find("ssn");
    const std::size_t from = words::inputOffset(input, at);
    const std::string keyword(input.substr(from, words::inputOffset(input, at + 3) - from));
    std::string_view rest = words::trim(t.substr(at + 3));
    if (rest.starts_with("is ")) rest.remove_prefix(3);
    // The number's words come first; the words after them stay as said ("... nine thanks"), and
    // a plain word among the digits makes the phrase no social security number.
    const auto list = words::split(rest);
    std::size_t count = 0;
    while (count < list.size() && readsAsDigits(list[count])) ++count;
    for (std::size_t i = count; i < list.size(); ++i)
        if (readsAsDigits(list[i])) return std::nullopt;
    // A social security number is exactly nine digits: with more or fewer the speaker said
    // something else, which is no number of this shape, and no digit said is dropped.
    const auto digits = parse_digit_sequence_with_double(words::join(list, 0, count));
    if (!digits || digits->size() != 9) return std::nullopt;
    std::string number = digits->substr(0, 3) + "-" + digits->substr(3, 2) + "-" + digits->substr(5, 4);
    if (count < list.size()) {
        const auto said = words::split(input);
        number += ' ' + words::join(said, said.size() - (list.size() - count));
    }
    if (at == 0) return keyword + " is " + number;
    return std::string(words::trim(t.substr(0, at))) + " " + keyword + " is " + number;
}

bool isSingleLetter(std::string_view word) {
    return word.size() == 1 && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'));
}

bool isNumberWord(std::string_view lower) { return word_to_digit(lower) || is_teen_word(lower) || is_tens_word(lower); }

std::optional<std::string> letterCode(std::string_view text, std::string_view input) {
    const auto list = words::split(input);
    if (list.size() < 2) return std::nullopt;
    std::vector<std::string> lowered;
    bool letter = false;
    bool number = false;
    for (const std::string_view word : list) {
        lowered.push_back(words::lower(word));
        letter = letter || (isSingleLetter(word) && word != "o" && word != "O");
        number = number || isNumberWord(lowered.back());
    }
    if (!letter || !number) return std::nullopt;
    bool compact = word_to_digit(lowered[0]).has_value();
    for (std::size_t i = 0; compact && i < list.size(); ++i)
        compact = isSingleLetter(list[i]) || isNumberWord(lowered[i]);

    std::string out;
    std::string pending;
    bool afterNumber = false;
    // A number never joins a plain word before it ("have two" is "have 2", not "have2").
    bool afterWord = false;
    // Among plain words, letters never join the number before them either ("two p m").
    bool sawWord = false;
    const auto spaceAfterWord = [&] {
        if (afterWord && !out.empty() && out.back() != ' ') out += ' ';
        afterWord = false;
    };
    const auto writePending = [&](bool spaced) {
        if (pending.empty()) return;
        if (spaced && !out.empty() && out.back() != ' ') out += ' ';
        out += should_uppercase_abbrev(pending) ? words::upper(pending) : pending;
        if (spaced && pending != "x") out += ' ';
        pending.clear();
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& word = lowered[i];
        if (isSingleLetter(list[i]) && word != "o") {
            pending += word;
            continue;
        }
        writePending(!compact && (!afterNumber || sawWord));
        if (i + 1 < list.size()) {
            const std::string& next = lowered[i + 1];
            std::optional<Int128> pair;
            const auto first = cardinal::words_to_number(word);
            const auto second = cardinal::words_to_number(next);
            if (is_tens_word(word) && is_tens_word(next)) {
                pair = *first / 10 * 1000 + *second;
            } else if (is_teen_word(word) && is_tens_word(next)) {
                pair = *first * 100 + *second;
            } else if (is_tens_word(word)) {
                const auto joined = cardinal::words_to_number(word + " " + next);
                if (joined && *joined > *first) pair = joined;
            }
            if (pair) {
                spaceAfterWord();
                out += words::decimal(*pair);
                afterNumber = true;
                ++i;
                continue;
            }
        }
        if (const auto digit = word_to_digit(word)) {
            spaceAfterWord();
            out += *digit;
            afterNumber = true;
        } else if (const auto value = cardinal::words_to_number(word); value && *value >= 10 && *value <= 99) {
            spaceAfterWord();
            out += words::decimal(*value);
            afterNumber = true;
        } else {
            if (!out.empty() && out.back() != ' ') out += ' ';
            out += list[i];
            afterNumber = false;
            afterWord = sawWord = true;
        }
    }
    if (sawWord && !pending.empty() && !out.empty() && out.back() != ' ') out += ' ';
    writePending(false);
    if (out.empty() || out == text) return std::nullopt;
    return out;
}

bool passesGate(std::string_view t) {
    bool numberWord = false;
    for (const std::string_view word : words::split(t)) {
        if (isIn(kMagnitudes, word)) return false;
        numberWord = numberWord || isNumberWord(word) || word == "double" || word == "triple";
    }
    return numberWord;
}

/// A telephone number spoken after other words ("call me at five five five one two three
/// four"): the words stay as they are, before the number; a word among the number's own words
/// makes the phrase no telephone number, so that no word is lost.
std::optional<std::string> spokenNumberAfterWords(std::string_view input, std::string_view t) {
    const auto list = words::split(t);
    const auto numberLike = [&](std::size_t i) {
        const std::string_view word = list[i];
        return isNumberWord(word) || word == "double" || word == "triple" ||
               (word == "plus" && i + 1 < list.size() && isNumberWord(list[i + 1]));
    };
    std::size_t first = 0;
    while (first < list.size() && !numberLike(first)) ++first;
    for (std::size_t i = first; i < list.size(); ++i) {
        if (!numberLike(i) && list[i] != "plus") return std::nullopt;
        // After other words only digit words say a telephone number: "in nineteen forty five"
        // is a year, not 595.
        if (first > 0 && (is_teen_word(list[i]) || is_tens_word(list[i]))) return std::nullopt;
    }
    const auto number = parse_phone_number(words::join(list, first));
    if (!number || first == 0) return number;
    return words::join(words::split(input), 0, first) + " " + *number;
}

}  // namespace

std::optional<char> word_to_digit(std::string_view word) { return words::digitOf(word); }

bool is_teen_word(std::string_view word) { return isIn(kTeens, word); }

bool is_tens_word(std::string_view word) { return isIn(kTens, word); }

bool should_uppercase_abbrev(std::string_view letters) {
    constexpr std::array<std::string_view, 8> kAbbreviations{"rx", "rtx", "gtx", "amd", "cpu", "gpu", "usb", "hdmi"};
    return isIn(kAbbreviations, letters);
}

std::optional<std::string> parse_digit_sequence_with_double(std::string_view text) { return digitSequence(text, false); }

std::optional<std::string> parse_phone_number(std::string_view t) {
    bool plus = false;
    std::string prefix;
    std::string_view toRead = t;
    if (t.size() > 4 && t.starts_with("plus ")) {
        plus = true;
        const auto list = words::split(t.substr(5));
        std::string code;
        std::size_t used = 0;
        if (list.size() >= 2 && is_tens_word(list[0])) {
            const auto value = cardinal::words_to_number(words::join(list, 0, 2));
            if (value && *value >= 10 && *value <= 999) {
                code = words::decimal(*value);
                used = 2;
            }
        }
        if (used == 0 && !list.empty()) {
            if (const auto digit = word_to_digit(list[0])) {
                code = std::string(1, *digit);
                used = 1;
                if (list.size() >= 2)
                    if (const auto second = word_to_digit(list[1])) {
                        code += *second;
                        used = 2;
                    }
            } else if (is_tens_word(list[0])) {
                const auto value = cardinal::words_to_number(list[0]);
                if (value && *value >= 10 && *value <= 99) {
                    code = words::decimal(*value);
                    used = 1;
                }
            }
        }
        if (used > 0) {
            prefix = "+" + code;
            const std::string remainder = words::join(list, used);
            const auto at = remainder.empty() ? std::string_view::npos : t.find(remainder);
            toRead = at == std::string_view::npos ? std::string_view() : t.substr(at);
        }
    }
    const auto digits = parse_digit_sequence_with_double(toRead);
    if (!digits || (!plus && digits->size() < 3)) return std::nullopt;
    const std::string number = grouped(*digits, plus);
    if (prefix.empty()) return number;
    return prefix + " " + number;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string_view input = words::trim(text);
    const std::string lowered = words::lower(input);
    const std::string_view t = lowered;
    if (t.find(',') != std::string_view::npos || t.find(" point ") != std::string_view::npos) return std::nullopt;
    if (t.find(" dot ") != std::string_view::npos) return dotted(input, t);
    if (t.find("ssn") != std::string_view::npos) return socialSecurity(input, t);
    if (auto code = letterCode(text, input)) return code;
    if (passesGate(t)) return spokenNumberAfterWords(input, t);
    return std::nullopt;
}

}  // namespace textnorm::itn::en::telephone
