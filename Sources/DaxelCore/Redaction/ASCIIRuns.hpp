#pragma once
// Fast walks over UTF-16 text for the redactor's own matchers and start hints: whether a text is
// all ASCII, and where a run of ASCII characters of one class ends. Adversarial texts are long
// runs of one class (20,000 digits, a key alphabet without a break), and these walks take eight
// units at a time where the processor allows it, the rest one by one.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace daxel::ASCIIRuns {

/// An ASCII character class: the letters of both cases or none, ranges (pairs of the first and
/// last character of each) and single characters.
struct CharacterClass {
    bool letters = false;
    std::u16string_view ranges;
    std::u16string_view singles;

    constexpr bool contains(char16_t c) const {
        if (letters && (c | 0x20) >= u'a' && (c | 0x20) <= u'z') return true;
        for (std::size_t k = 0; k + 1 < ranges.size(); k += 2)
            if (c >= ranges[k] && c <= ranges[k + 1]) return true;
        return singles.find(c) != std::u16string_view::npos;
    }
};

/// Letters, digits and the underscore: what joins characters into one word for `\b`.
inline constexpr CharacterClass word{true, u"09", u"_"};

#if defined(__SSE2__)
namespace detail {
// Always inlined, as the walks below: the class is a constant at every call, which the compiler
// folds into the lane tests only there.

/// All bits set in the lanes of `units` between `first` and `last` (inclusive).
[[gnu::always_inline]] inline __m128i between(__m128i units, char16_t first, char16_t last) {
    const __m128i shifted = _mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(first)));
    return _mm_cmpeq_epi16(_mm_subs_epu16(shifted, _mm_set1_epi16(static_cast<short>(last - first))), _mm_setzero_si128());
}

[[gnu::always_inline]] inline __m128i members(__m128i units, const CharacterClass& set) {
    // Setting the bit that tells the cases apart puts both ranges of letters in one, and nothing
    // else in it.
    __m128i in = set.letters ? between(_mm_or_si128(units, _mm_set1_epi16(0x20)), u'a', u'z') : _mm_setzero_si128();
    for (std::size_t k = 0; k + 1 < set.ranges.size(); k += 2) in = _mm_or_si128(in, between(units, set.ranges[k], set.ranges[k + 1]));
    for (const char16_t c : set.singles) in = _mm_or_si128(in, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(c))));
    return in;
}

[[gnu::always_inline]] inline __m128i load(const char16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
}  // namespace detail
#endif

/// Whether every unit of the text is below 0x80.
inline bool isASCII(std::u16string_view text) {
    std::size_t p = 0;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    for (; p + 8 <= text.size(); p += 8) seen = _mm_or_si128(seen, detail::load(text.data() + p));
    // A unit of 0x80 or more has a bit set above the lowest seven.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }
#endif
    char16_t rest = 0;
    for (; p < text.size(); ++p) rest |= text[p];
    return rest < 0x80;
}

/// The first position at or after `p` whose unit the class does not hold (the text's size when
/// there is none). Always inlined: the class is a constant at every call, which the compiler
/// folds into the walk only there.
[[gnu::always_inline]] inline std::size_t runEnd(std::u16string_view text, std::size_t p, const CharacterClass& set) {
#if defined(__SSE2__)
    for (; p + 8 <= text.size(); p += 8) {
        const int in = _mm_movemask_epi8(detail::members(detail::load(text.data() + p), set));
        if (in != 0xFFFF) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(~in) & 0xFFFFu)) / 2;
    }
#endif
    while (p < text.size() && set.contains(text[p])) ++p;
    return p;
}

/// The first position at or after `p` whose unit is one of the letters (given in lower case) in
/// either case, or one of `others` (the text's size when there is none). Always inlined, as
/// `runEnd`; a few letters cost fewer lane tests here than the ranges of a class around them.
[[gnu::always_inline]] inline std::size_t nextOf(std::u16string_view text, std::size_t p, std::u16string_view letters,
                                                 std::u16string_view others) {
#if defined(__SSE2__)
    for (; p + 8 <= text.size(); p += 8) {
        const __m128i units = detail::load(text.data() + p);
        // Setting the bit that tells the cases apart makes an upper-case letter its lower case,
        // and nothing else one.
        const __m128i folded = _mm_or_si128(units, _mm_set1_epi16(0x20));
        __m128i in = _mm_setzero_si128();
        for (const char16_t c : letters) in = _mm_or_si128(in, _mm_cmpeq_epi16(folded, _mm_set1_epi16(static_cast<short>(c))));
        for (const char16_t c : others) in = _mm_or_si128(in, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(c))));
        const int found = _mm_movemask_epi8(in);
        if (found != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found))) / 2;
    }
#endif
    for (; p < text.size(); ++p) {
        const char16_t c = text[p];
        if ((c < 0x80 && letters.find(static_cast<char16_t>(c | 0x20)) != std::u16string_view::npos) || others.find(c) != std::u16string_view::npos) {
            return p;
        }
    }
    return p;
}

/// Where the run of units that the class holds and that ends right before `p` begins (0 when it
/// reaches the text's start).
[[gnu::always_inline]] inline std::size_t runBegin(std::u16string_view text, std::size_t p, const CharacterClass& set) {
#if defined(__SSE2__)
    for (; p >= 8; p -= 8) {
        const int in = _mm_movemask_epi8(detail::members(detail::load(text.data() + p - 8), set));
        if (in != 0xFFFF) return p - 8 + static_cast<std::size_t>(31 - __builtin_clz(static_cast<unsigned>(~in) & 0xFFFFu)) / 2 + 1;
    }
#endif
    while (p > 0 && set.contains(text[p - 1])) --p;
    return p;
}

/// The units of a stretch of at most 64 that the class holds, as a mask: bit k for unit k.
inline std::uint64_t members(std::u16string_view stretch, const CharacterClass& set) {
    std::uint64_t bits = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= stretch.size(); k += 8) {
        const __m128i lanes = _mm_packs_epi16(detail::members(detail::load(stretch.data() + k), set), _mm_setzero_si128());
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes))) << k;
    }
#endif
    for (; k < stretch.size(); ++k) bits |= std::uint64_t{set.contains(stretch[k])} << k;
    return bits;
}

}  // namespace daxel::ASCIIRuns
