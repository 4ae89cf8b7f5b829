// Number words and the cardinal class of spoken-form normalisation.

#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/Reading.hpp"
#include "tn/en/NumberWords.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::string_view, 20> kOnes = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};

constexpr std::array<std::string_view, 10> kTens = {
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Scale {
    std::uint64_t value;
    std::string_view word;
};

constexpr std::array<Scale, 6> kScales = {{{1'000'000'000'000'000'000ULL, "quintillion"},
                                           {1'000'000'000'000'000ULL, "quadrillion"},
                                           {1'000'000'000'000ULL, "trillion"},
                                           {1'000'000'000ULL, "billion"},
                                           {1'000'000ULL, "million"},
                                           {1'000ULL, "thousand"}}};

void append_piece(std::string& out, std::string_view piece) {
    if (piece.empty()) return;
    if (!out.empty()) out += ' ';
    out += piece;
}

std::string magnitude_words(std::uint64_t v) {
    if (v == 0) return "zero";
    std::string out;
    for (const Scale& scale : kScales) {
        if (v >= scale.value) {
            append_piece(out, chunk_to_words(static_cast<std::uint32_t>(v / scale.value)));
            append_piece(out, scale.word);
            v %= scale.value;
        }
    }
    if (v != 0) append_piece(out, chunk_to_words(static_cast<std::uint32_t>(v)));
    return out;
}

}  // namespace

std::string chunk_to_words(std::uint32_t n) {
    std::string out;
    if (n >= 100) {
        append_piece(out, kOnes[n / 100]);
        append_piece(out, "hundred");
    }
    const std::uint32_t r = n % 100;
    if (r < 20) {
        if (r != 0) append_piece(out, kOnes[r]);
    } else {
        append_piece(out, kTens[r / 10]);
        if (r % 10 != 0) append_piece(out, kOnes[r % 10]);
    }
    return out;
}

std::string number_to_words(std::int64_t n) {
    if (n < 0) {
        // The magnitude through unsigned arithmetic, so the most negative value needs no negation.
        const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(n);
        return "minus " + magnitude_words(magnitude);
    }
    return magnitude_words(static_cast<std::uint64_t>(n));
}

bool fits_and_reading(UInt128 n) {
    constexpr UInt128 limit = UInt128{2'000} * UInt128{1'000'000'000'000'000'000ULL};
    return n < limit;
}

std::string number_to_words_and(UInt128 n) {
    if (n == 0) return "zero";
    UInt128 v = n;
    std::string out;
    for (const Scale& scale : kScales) {
        if (v >= scale.value) {
            const UInt128 q = v / scale.value;
            // Only the quintillion multiplier can leave one group; callers check fits_and_reading.
            append_piece(out, chunk_to_words(static_cast<std::uint32_t>(q < 2000 ? q : 1999)));
            append_piece(out, scale.word);
            v -= q * scale.value;
        }
    }
    if (v != 0) {
        const auto rest = static_cast<std::uint32_t>(v);
        if (rest >= 100) {
            append_piece(out, kOnes[rest / 100]);
            append_piece(out, "hundred");
            if (rest % 100 != 0) {
                append_piece(out, "and");
                append_piece(out, chunk_to_words(rest % 100));
            }
        } else {
            append_piece(out, chunk_to_words(rest));
        }
    }
    return out;
}

std::string spell_digits(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= '0' && c <= '9') append_piece(out, kOnes[static_cast<std::size_t>(c - '0')]);
    }
    return out;
}

std::string spell_telephone_digits(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '0') append_piece(out, "oh");
        else if (c >= '1' && c <= '9') append_piece(out, kOnes[static_cast<std::size_t>(c - '0')]);
    }
    return out;
}

namespace cardinal {

std::optional<std::string> parse(std::string_view text) {
    std::string_view rest = trim(text);
    if (rest.empty()) return std::nullopt;
    const bool negative = rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    std::string digits;
    bool had_comma = false;
    for (const char c : rest) {
        if (c == ',') {
            had_comma = true;
        } else if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    // A count of any length is a number; a leading zero makes the digits a code, said one by
    // one, as does a run longer than the number words reach. (Telephone numbers, serials and the
    // digits after "dial" are other classes'.)
    const bool plain = !had_comma && !negative;
    if (plain && digits.size() >= 2 && digits.front() == '0') return spell_digits(digits);
    const std::optional<UInt128> value = parse_uint128(digits);
    if (plain && digits.size() >= 2 && (!value || !fits_and_reading(*value))) return spell_digits(digits);
    // From 2 × 10^21 the quintillion group would leave the word lists: such values are no
    // cardinal here and stay for the later classes.
    if (!value || !fits_and_reading(*value)) return std::nullopt;
    std::string words = number_to_words_and(*value);
    return negative ? "minus " + words : words;
}

}  // namespace cardinal
}  // namespace textnorm::tn::en
