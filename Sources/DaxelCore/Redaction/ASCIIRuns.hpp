#pragma once
// Fast walks over UTF-16 text for the redactor's own matchers and start hints: whether a text is
// all ASCII, where a run of ASCII characters of one class ends, and where a match may start (a test
// of the units around eight places at once, or of bit masks of digits 64 units at once).
// Adversarial texts are long runs of one class (20,000 digits, a key alphabet without a break), and
// these walks take eight units at a time where the processor allows it, the rest one by one.

#include <cstddef>
#include <bit>
#include <cstdint>
#include <cstring>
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
/// The sixteen units from `at` as bytes: an ASCII unit as itself, one beyond ASCII as a byte at
/// or above 0x80 (a unit above 0xFF as 0xFF).
[[gnu::always_inline]] inline __m128i bytes(const char16_t* at) {
    const auto clamped = [](__m128i units) { return _mm_sub_epi16(units, _mm_subs_epu16(units, _mm_set1_epi16(0xFF))); };
    return _mm_packus_epi16(clamped(load(at)), clamped(load(at + 8)));
}
/// The bytes between `first` and `last` (inclusive).
[[gnu::always_inline]] inline __m128i bytesBetween(__m128i bytes, char first, char last) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(first)), _mm_set1_epi8(static_cast<char>(last - first))),
                          _mm_setzero_si128());
}
}  // namespace detail
#endif

/// Whether every byte is below 0x80: eight at a time, a stretch at a time, so that text beyond
/// ASCII is told early.
inline bool isASCII(std::string_view bytes) {
    constexpr std::size_t stretch = 256;
    const char* const data = bytes.data();
    std::size_t p = 0;
    for (; p + stretch <= bytes.size(); p += stretch) {
        std::uint64_t seen = 0;
        for (std::size_t k = 0; k < stretch; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + p + k, sizeof word);
            seen |= word;
        }
        if ((seen & 0x8080808080808080u) != 0) return false;
    }
    unsigned char rest = 0;
    for (; p < bytes.size(); ++p) rest |= static_cast<unsigned char>(data[p]);
    return rest < 0x80;
}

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
    // Fewer than eight units left in a text of eight or more: the text's last eight, those
    // before `p` counted in.
    if (p < text.size() && text.size() >= 8) {
        const std::size_t last = text.size() - 8;
        const unsigned in = static_cast<unsigned>(_mm_movemask_epi8(detail::members(detail::load(text.data() + last), set))) |
                            ((1u << (2 * (p - last))) - 1);
        if (in != 0xFFFFu) return last + static_cast<std::size_t>(__builtin_ctz(~in & 0xFFFFu)) / 2;
        return text.size();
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

#if defined(__SSE2__)
/// The first position at or after `p` where a test of the units around it may hold: where
/// `before` units before the position and `after` units after it stand in the text, `test`
/// decides eight positions at a time, and elsewhere (near the text's edges) every position may
/// be one, which its caller judges as it judges any other. `test` takes a function that gives
/// the eight units at an offset from the eight positions and returns all bits set in the lanes
/// of the positions where it may hold. Always inlined, as `runEnd`. (Without the lanes a caller
/// judges every position.)
template <std::size_t before, std::size_t after, typename Test>
[[gnu::always_inline]] inline std::size_t nextMaybe(std::u16string_view text, std::size_t p, const Test& test) {
    if (p < before) return p;
    for (; p + 8 + after <= text.size(); p += 8) {
        const char16_t* const at = text.data() + p;
        const int found = _mm_movemask_epi8(test([at](std::ptrdiff_t offset) { return detail::load(at + offset); }));
        if (found != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found))) / 2;
    }
    return p;
}

/// As `nextMaybe`, but passing over sixteen positions at a time where a rougher test holds at
/// none of them. `rough` takes the bytes of the sixteen units from a place and of the sixteen
/// after them (a unit below 0x100 as itself, one up to 0x7FFF as 0xFF, one from 0x8000 as 0, so
/// an ASCII byte tells its unit exactly) and gives bytes with the top bit set at the places where
/// `test` may hold; it must hold wherever `test` does. Where it holds, `test` decides as in
/// `nextMaybe`, so both give the same place.
template <std::size_t before, std::size_t after, typename Rough, typename Test>
[[gnu::always_inline]] inline std::size_t nextMaybeRoughly(std::u16string_view text, std::size_t p, const Rough& rough, const Test& test) {
    static_assert(after <= 8, "the exact test reads no further than the next block");
    if (p < before) return p;
    const auto packed = [&](std::size_t at) { return _mm_packus_epi16(detail::load(text.data() + at), detail::load(text.data() + at + 8)); };
    if (p + 32 <= text.size()) {
        __m128i here = packed(p);
        for (; p + 32 <= text.size(); p += 16) {
            const __m128i next = packed(p + 16);
            if (_mm_movemask_epi8(rough(here, next)) != 0) {
                for (std::size_t k = 0; k < 16; k += 8) {
                    const char16_t* const at = text.data() + p + k;
                    const int found = _mm_movemask_epi8(test([at](std::ptrdiff_t offset) { return detail::load(at + offset); }));
                    if (found != 0) return p + k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found))) / 2;
                }
            }
            here = next;
        }
    }
    return nextMaybe<before, after>(text, p, test);
}

namespace bytes {
/// The sixteen bytes `k` places on from the start of `here`, which `next` follows.
template <int k>
[[gnu::always_inline]] inline __m128i ahead(__m128i here, __m128i next) {
    return _mm_or_si128(_mm_srli_si128(here, k), _mm_slli_si128(next, 16 - k));
}
/// The bytes that are the ASCII letter (given in lower case) in either case.
[[gnu::always_inline]] inline __m128i isLetter(__m128i bytes, char lower) {
    return _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8(lower));
}
}  // namespace bytes

namespace lanes {
/// The lanes whose unit is `c`.
[[gnu::always_inline]] inline __m128i is(__m128i units, char16_t c) { return _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(c))); }
/// The lanes whose unit is the ASCII letter (given in lower case) in either case.
[[gnu::always_inline]] inline __m128i isLetter(__m128i units, char16_t lower) { return is(_mm_or_si128(units, _mm_set1_epi16(0x20)), lower); }
/// The lanes whose unit lies between `first` and `last` (inclusive).
[[gnu::always_inline]] inline __m128i in(__m128i units, char16_t first, char16_t last) { return detail::between(units, first, last); }
/// The lanes whose unit is 0x80 or above.
[[gnu::always_inline]] inline __m128i beyondASCII(__m128i units) {
    return _mm_xor_si128(in(units, 0, 0x7F), _mm_set1_epi16(-1));
}
/// The lanes whose unit is an ASCII digit or beyond ASCII (where a digit of another script may stand).
[[gnu::always_inline]] inline __m128i mayBeDigit(__m128i units) { return _mm_or_si128(in(units, u'0', u'9'), beyondASCII(units)); }
/// The lanes whose unit the class holds.
[[gnu::always_inline]] inline __m128i members(__m128i units, const CharacterClass& set) { return detail::members(units, set); }
/// The lanes whose unit is an ASCII letter, digit or underscore.
[[gnu::always_inline]] inline __m128i wordUnits(__m128i units) { return detail::members(units, word); }
}  // namespace lanes
#endif

/// Bit masks of the 64 units from a place (bit k for the unit k after it; none past the text's
/// end): the ASCII digits, and the units beyond ASCII, where a digit of another script may stand.
struct DigitBits {
    std::uint64_t digits = 0;
    std::uint64_t beyond = 0;

    std::uint64_t mayBeDigits() const { return digits | beyond; }

    static DigitBits at(std::u16string_view text, std::size_t p) {
        DigitBits bits;
        std::size_t k = 0;
#if defined(__SSE2__)
        // Sixteen units at a time as bytes, whose top bit tells a unit beyond ASCII.
        for (; k < 64 && p + k + 16 <= text.size(); k += 16) {
            const __m128i bytes = detail::bytes(text.data() + p + k);
            bits.digits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(detail::bytesBetween(bytes, '0', '9')))) << k;
            bits.beyond |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << k;
        }
        const __m128i beyondASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
        for (; k < 64 && p + k + 8 <= text.size(); k += 8) {
            const __m128i units = detail::load(text.data() + p + k);
            const __m128i digit = detail::between(units, u'0', u'9');
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, beyondASCII), _mm_setzero_si128());
            const auto both = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(digit, ascii)));
            bits.digits |= static_cast<std::uint64_t>(both & 0xFFu) << k;
            bits.beyond |= static_cast<std::uint64_t>(~both >> 8 & 0xFFu) << k;
        }
#endif
        for (; k < 64 && p + k < text.size(); ++k) {
            const char16_t c = text[p + k];
            bits.digits |= std::uint64_t{c >= u'0' && c <= u'9'} << k;
            bits.beyond |= std::uint64_t{c >= 0x80} << k;
        }
        return bits;
    }
};

/// The bits of `here` shifted down by `k` (below 64), the bits of `after` filling in from above:
/// bit j for the unit k + j places after the stretch's start.
inline std::uint64_t shiftedIn(std::uint64_t here, std::uint64_t after, unsigned k) { return k == 0 ? here : here >> k | after << (64 - k); }

/// The places of a text where a test on the digit bits around them may hold, 64 at a time. The
/// test takes the bits of a stretch of 64 units and of the 64 after it, and whether an ASCII digit
/// stands right before the stretch, and gives the bits of the stretch's places where it may hold.
/// Asked for places from left to right, each stretch is read once.
template <typename Test>
class DigitBitWalk {
public:
    DigitBitWalk(std::u16string_view text, const Test& test) : text_(text), test_(test) {}

    /// The first place at or after `p` where the test may hold, or the text's size.
    std::size_t next(std::size_t p) {
        if (p >= text_.size()) return text_.size();
        if (!read_ || p < start_ || p - start_ >= 64) {
            start_ = p;
            here_ = DigitBits::at(text_, p);
            digitBefore_ = p > 0 && text_[p - 1] >= u'0' && text_[p - 1] <= u'9';
            read();
        }
        const std::uint64_t from = bits_ & (~std::uint64_t{0} << (p - start_));
        if (from != 0) return start_ + static_cast<std::size_t>(std::countr_zero(from));
        // The stretches after it, read into locals and kept only where the walk stops: a copy of
        // the masks just stored, read back from memory, would wait for the stores at every
        // stretch.
        std::size_t start = start_;
        DigitBits here = here_, after = after_;
        for (;;) {
            start += 64;
            if (start >= text_.size()) {
                keep(start, here, after, false, 0);
                return text_.size();
            }
            const bool digitBefore = (here.digits >> 63) != 0;
            here = after;
            after = DigitBits::at(text_, start + 64);
            if (const std::uint64_t bits = test_(here, after, digitBefore); bits != 0) {
                keep(start, here, after, digitBefore, bits);
                return start + static_cast<std::size_t>(std::countr_zero(bits));
            }
        }
    }

private:
    void read() {
        after_ = DigitBits::at(text_, start_ + 64);
        bits_ = test_(here_, after_, digitBefore_);
        read_ = true;
    }

    void keep(std::size_t start, const DigitBits& here, const DigitBits& after, bool digitBefore, std::uint64_t bits) {
        start_ = start;
        here_ = here;
        after_ = after;
        digitBefore_ = digitBefore;
        bits_ = bits;
    }

    std::u16string_view text_;
    const Test& test_;
    bool read_ = false;
    std::size_t start_ = 0;
    DigitBits here_, after_;
    bool digitBefore_ = false;
    std::uint64_t bits_ = 0;
};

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
