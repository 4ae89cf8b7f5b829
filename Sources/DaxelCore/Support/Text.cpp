#include "DaxelCore/Support/Text.hpp"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Byte shuffles are asked of the processor at run time (the build's baseline has none).
#define DAXEL_TEXT_SHUFFLES 1
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace daxel::Text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

/// Reads one code point with ICU's rules for ill-formed input (maximal subparts); -1 when ill-formed.
UChar32 next(std::string_view text, std::size_t& offset) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    offset = static_cast<std::size_t>(i);
    return c;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

#if defined(__SSE2__)
/// The bytes, from the block's start, of the two-byte sequences (U+0080 to U+07FF, the letters
/// of most alphabets beyond ASCII) that follow each other there: an even number, 0 to 16.
std::size_t twoByteSequencesBegun(__m128i block) {
    // As signed bytes, continuations (0x80 to 0xBF) are below -64 and the leads that are not
    // overlong (0xC2 to 0xDF) lie between -63 and -32: a run is a lead at every even place and
    // a continuation at every odd one.
    const auto leads = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-63)), _mm_cmplt_epi8(block, _mm_set1_epi8(-32)))));
    const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
    const unsigned outOfStep = (leads ^ 0x5555u) | (continuations ^ 0xAAAAu) | 0x10000u;
    return static_cast<std::size_t>(__builtin_ctz(outOfStep)) & ~std::size_t{1};
}

/// The units of the block read as eight two-byte sequences: a lead's five bits and its
/// continuation's six.
__m128i unitsOfTwoByteSequences(__m128i block) {
    // Each sequence is one 16-bit lane: the lead in its low byte, the continuation in its high.
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(block, _mm_set1_epi16(0x1F)), 6),
                        _mm_and_si128(_mm_srli_epi16(block, 8), _mm_set1_epi16(0x3F)));
}

/// The units, from the block's start, that are past ASCII and below U+0800 (two bytes each in
/// UTF-8): 0 to 8.
std::size_t unitsOfTwoBytes(__m128i block) {
    const auto inASCII = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, _mm_set1_epi16(0x7F)), _mm_setzero_si128())));
    const auto belowThreeBytes = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, _mm_set1_epi16(0x7FF)), _mm_setzero_si128())));
    const unsigned otherThanTwoBytes = inASCII | ~belowThreeBytes;
    return static_cast<std::size_t>(__builtin_ctz(otherThanTwoBytes | 0x10000u)) / 2;
}

/// The block's eight units below U+0800 as two-byte sequences, sixteen bytes: a lead of 0xC0
/// and the unit's five high bits, then a continuation of 0x80 and its six low bits.
__m128i twoByteSequencesOf(__m128i block) {
    const __m128i lead = _mm_srli_epi16(block, 6);
    const __m128i continuation = _mm_slli_epi16(_mm_and_si128(block, _mm_set1_epi16(0x3F)), 8);
    return _mm_or_si128(_mm_set1_epi16(static_cast<short>(0x80C0)), _mm_or_si128(lead, continuation));
}
#endif

/// The conversion's step over a block of units that mixes ASCII and letters of two bytes, where
/// the processor cannot shuffle bytes: there is none, and the conversion goes a run at a time.
struct NoMixedBlocks {
    static constexpr bool takesASCII = false;
#if defined(__SSE2__)
    static bool toUTF8(__m128i, char*, std::size_t&, std::size_t&) { return false; }
#endif
};

#if defined(DAXEL_TEXT_SHUFFLES)
/// For each set of ASCII units among eight (a bit each), each unit written as the two bytes of
/// its lane: the shuffle that keeps an ASCII unit's low byte alone and both bytes of the others,
/// in order, and the number of bytes kept.
struct ByteCompactions {
    alignas(16) std::uint8_t shuffle[256][16];
    std::uint8_t count[256];
};
constexpr ByteCompactions byteCompactions = [] {
    ByteCompactions out{};
    for (unsigned ascii = 0; ascii < 256; ++ascii) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            out.shuffle[ascii][kept++] = static_cast<std::uint8_t>(2 * lane);
            if ((ascii >> lane & 1) == 0) out.shuffle[ascii][kept++] = static_cast<std::uint8_t>(2 * lane + 1);
        }
        out.count[ascii] = static_cast<std::uint8_t>(kept);
        for (unsigned k = kept; k < 16; ++k) out.shuffle[ascii][k] = 0x80;
    }
    return out;
}();

/// The conversion's step over a block of units that mixes ASCII with letters of two bytes in
/// UTF-8 (the words of most alphabets beyond ASCII, and Latin letters with accents among ASCII),
/// with no branch on where the one gives way to the other.
struct ShuffledMixedBlocks {
    static constexpr bool takesASCII = true;
    /// The eight units of `block` (units `i` on), where every one of them is below U+0800:
    /// written as UTF-8 at `to + n`, `i` and `n` moved past them. False, and nothing moved,
    /// where one is not.
    [[gnu::target("ssse3")]] static bool toUTF8(__m128i block, char* to, std::size_t& i, std::size_t& n) {
        const auto belowThreeBytes = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, _mm_set1_epi16(0x7FF)), _mm_setzero_si128())));
        if (belowThreeBytes != 0xFFFFu) return false;
        const __m128i asciiLanes = _mm_cmpeq_epi16(_mm_subs_epu16(block, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
        const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(asciiLanes, _mm_setzero_si128())));
        const __m128i lanes = _mm_or_si128(_mm_and_si128(asciiLanes, block), _mm_andnot_si128(asciiLanes, twoByteSequencesOf(block)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n),
                         _mm_shuffle_epi8(lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(byteCompactions.shuffle[ascii]))));
        n += byteCompactions.count[ascii];
        i += 8;
        return true;
    }
};

/// Whether the processor shuffles bytes (SSSE3).
bool shufflesBytes() {
    static const bool shuffles = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return shuffles;
}
#endif

// MARK: Break iterators

enum class BreakKind { character, word, sentence };

/// A break iterator of the root locale, one per thread and kind (making one loads its rules).
icu::BreakIterator& breakIterator(BreakKind kind) {
    thread_local std::unique_ptr<icu::BreakIterator> iterators[3];
    auto& slot = iterators[static_cast<int>(kind)];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale& root = icu::Locale::getRoot();
        switch (kind) {
            case BreakKind::character: slot.reset(icu::BreakIterator::createCharacterInstance(root, status)); break;
            case BreakKind::word: slot.reset(icu::BreakIterator::createWordInstance(root, status)); break;
            case BreakKind::sentence: slot.reset(icu::BreakIterator::createSentenceInstance(root, status)); break;
        }
        if (U_FAILURE(status) || !slot) {
            slot.reset();
            throw std::runtime_error(std::string("ICU break iterator unavailable: ") + u_errorName(status));
        }
    }
    return *slot;
}

/// Runs `use(iterator)` with the thread's break iterator of the kind set on the text (UTF-8 byte
/// offsets), detaching it from the text afterwards.
template <typename Use>
void withBreakIterator(BreakKind kind, std::string_view text, Use&& use) {
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU text unavailable: ") + u_errorName(status));
    struct Closer {
        UText* ut;
        icu::BreakIterator& bi;
        ~Closer() {
            // Detach the iterator from the caller's bytes before they go away.
            static const icu::UnicodeString empty;
            bi.setText(empty);
            utext_close(ut);
        }
    };
    icu::BreakIterator& bi = breakIterator(kind);
    Closer closer{&ut, bi};
    bi.setText(&ut, status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU break iterator failed: ") + u_errorName(status));
    use(bi);
}

/// Runs `visit(start, end, ruleStatus)` over the pieces between the boundaries of the text, in
/// byte offsets, until it returns false. The iterator is the thread's own, so `visit` must not
/// break text of the same kind itself.
template <typename Visit>
void forEachSegment(BreakKind kind, std::string_view text, Visit&& visit) {
    if (text.empty()) return;
    withBreakIterator(kind, text, [&](icu::BreakIterator& bi) {
        int32_t start = bi.first();
        for (int32_t end = bi.next(); end != icu::BreakIterator::DONE; start = end, end = bi.next()) {
            if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end), bi.getRuleStatus())) return;
        }
    });
}

}  // namespace

// MARK: - Encodings and offsets

bool isValidUTF8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (next(bytes, i) < 0) return false;
    }
    return true;
}

std::string repairingUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        const UChar32 c = next(bytes, i);
        if (c < 0) {
            appendCodePoint(out, kReplacement);
        } else {
            out.append(bytes.substr(start, i - start));
        }
    }
    return out;
}

std::u16string toUTF16(std::string_view utf8) {
    std::u16string out;
    toUTF16(utf8, out);
    return out;
}

void toUTF16(std::string_view utf8, std::u16string& out) {
    // Never more units than bytes: written in place, a stretch of bytes at a time (which keeps
    // each fill of the room small; what `out` held is written over with no fill, and room it
    // holds already is not cut first), then cut to the units written. A sequence that begins in
    // a stretch may end up to three bytes after it.
    constexpr std::size_t stretch = 512;
    out.reserve(utf8.size() + 3);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t end = std::min(size, i + stretch);
        if (out.size() < n + (end - i) + 3) out.resize(n + (end - i) + 3);
        char16_t* const to = out.data();
        while (i < end) {
#if defined(__SSE2__)
            if (i + 16 <= end) {
                // Sixteen bytes at once, each widened to a unit, up to the first that is not
                // ASCII. The units written past it have room and are written over by what follows.
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), _mm_unpacklo_epi8(block, _mm_setzero_si128()));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n + 8), _mm_unpackhi_epi8(block, _mm_setzero_si128()));
                const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
                if (high == 0) {
                    i += 16;
                    n += 16;
                    continue;
                }
                const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
                i += ascii;
                n += ascii;
            } else
#endif
            {
                while (i < end && bytes[i] < 0x80) to[n++] = bytes[i++];
                if (i == end) break;
            }
            // Two bytes (U+0080 to U+07FF, the letters of most alphabets beyond ASCII) are read here.
            const unsigned lead = bytes[i];
            if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
                to[n++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
                i += 2;
#if defined(__SSE2__)
                if (i + 16 <= end && bytes[i] - 0xC2u <= 0xDFu - 0xC2u) {
                    // More such letters after it (a word of an alphabet beyond ASCII): as many
                    // as sixteen bytes hold, eight units at once.
                    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                    const std::size_t twoByteRun = twoByteSequencesBegun(block);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), unitsOfTwoByteSequences(block));
                    i += twoByteRun;
                    n += twoByteRun / 2;
                }
#endif
                continue;
            }
            UChar32 c = next(utf8, i);
            if (c < 0) c = kReplacement;
            if (c <= 0xFFFF) {
                to[n++] = static_cast<char16_t>(c);
            } else {
                to[n++] = static_cast<char16_t>(U16_LEAD(c));
                to[n++] = static_cast<char16_t>(U16_TRAIL(c));
            }
        }
    }
    out.resize(n);
}

namespace {

/// UTF-16 to UTF-8, blocks of units below U+0800 that are not all ASCII taken by `MixedBlocks`.
template <typename MixedBlocks>
std::string convertToUTF8(std::u16string_view utf16, std::size_t expectedBytes) {
    // At most three bytes for each unit (a pair's four for its two): written in place, a stretch
    // of units at a time (which keeps each fill of the room small), then cut to the bytes
    // written. A pair that begins in a stretch may end one unit after it.
    constexpr std::size_t stretch = 512;
    std::string out;
    out.reserve(std::max(utf16.size(), expectedBytes) + 3 * stretch + 3);
    const char16_t* const units = utf16.data();
    const std::size_t size = utf16.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t end = std::min(size, i + stretch);
        out.resize(n + 3 * (end - i) + 3);
        char* const to = out.data();
        while (i < end) {
#if defined(__SSE2__)
            if (i + 16 <= end) {
                // Sixteen ASCII units at once, where all of them are.
                const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
                const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
                const __m128i beyond = _mm_subs_epu16(_mm_or_si128(low, high), _mm_set1_epi16(0x7F));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) == 0xFFFF) [[likely]] {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), _mm_packus_epi16(low, high));
                    i += 16;
                    n += 16;
                    continue;
                }
            }
            // Where blocks that mix ASCII and letters of two bytes take any such block, eight
            // units of ASCII among them too, no test tells the one from the other first.
            if (MixedBlocks::takesASCII && i + 8 <= end &&
                MixedBlocks::toUTF8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)), to, i, n)) {
                continue;
            }
            if (i + 8 <= end) {
                // Eight units at once, each narrowed to a byte, up to the first that is not
                // ASCII. The bytes written past it have room and are written over by what follows.
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), _mm_packus_epi16(block, block));
                const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(block, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
                const auto inASCII = static_cast<unsigned>(_mm_movemask_epi8(ascii));
                if (inASCII == 0xFFFF) {
                    i += 8;
                    n += 8;
                    continue;
                }
                if (!MixedBlocks::takesASCII && MixedBlocks::toUTF8(block, to, i, n)) continue;
                const auto run = static_cast<std::size_t>(__builtin_ctz(~inASCII & 0xFFFFu)) / 2;
                i += run;
                n += run;
            } else
#endif
            {
                while (i < end && units[i] < 0x80) to[n++] = static_cast<char>(units[i++]);
                if (i == end) break;
            }
            UChar32 c = 0;
            U16_NEXT(units, i, size, c);
            if (U_IS_SURROGATE(c)) c = kReplacement;
            U8_APPEND_UNSAFE(to, n, c);
#if defined(__SSE2__)
            if (c < 0x800 && i + 8 <= end && units[i] - 0x80u < 0x800u - 0x80u) {
                // More letters of two bytes after it (a word of an alphabet beyond ASCII): as
                // many as eight units hold, at once.
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
                const std::size_t twoByteRun = unitsOfTwoBytes(block);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), twoByteSequencesOf(block));
                i += twoByteRun;
                n += 2 * twoByteRun;
            }
#endif
        }
    }
    out.resize(n);
    return out;
}

#if defined(DAXEL_TEXT_SHUFFLES)
// Built for processors that shuffle bytes, with the whole conversion inlined into it.
[[gnu::target("ssse3"), gnu::flatten]] std::string toUTF8Shuffling(std::u16string_view utf16, std::size_t expectedBytes) {
    return convertToUTF8<ShuffledMixedBlocks>(utf16, expectedBytes);
}
#endif

}  // namespace

std::string toUTF8(std::u16string_view utf16) { return toUTF8(utf16, 0); }

std::string toUTF8(std::u16string_view utf16, std::size_t expectedBytes) {
#if defined(DAXEL_TEXT_SHUFFLES)
    if (shufflesBytes()) return toUTF8Shuffling(utf16, expectedBytes);
#endif
    return convertToUTF8<NoMixedBlocks>(utf16, expectedBytes);
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            ++count;
            continue;
        }
        const UChar32 c = next(utf8, i);
        count += c > 0xFFFF ? 2 : 1;
    }
    return count;
}

namespace {
/// Walks the text a code point at a time while `before(bytes, units)` holds; returns the byte
/// and UTF-16 offsets where it stopped.
template <typename Before>
std::pair<std::size_t, std::size_t> walk(std::string_view utf8, Before&& before) {
    std::size_t bytes = 0;
    std::size_t units = 0;
    while (bytes < utf8.size() && before(bytes, units)) units += next(utf8, bytes) > 0xFFFF ? 2 : 1;
    return {bytes, units};
}
}  // namespace

std::optional<std::size_t> utf8Offset(std::string_view utf8, std::size_t utf16Offset) {
    const auto [bytes, units] = walk(utf8, [&](std::size_t, std::size_t u) { return u < utf16Offset; });
    if (units != utf16Offset) return std::nullopt;
    return bytes;
}

std::optional<std::size_t> utf16Offset(std::string_view utf8, std::size_t utf8Offset) {
    const auto [bytes, units] = walk(utf8, [&](std::size_t b, std::size_t) { return b < utf8Offset; });
    if (bytes != utf8Offset) return std::nullopt;
    return units;
}

char32_t decodeCodePoint(std::string_view text, std::size_t& offset) {
    const UChar32 c = next(text, offset);
    return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

void appendCodePoint(std::string& out, char32_t codePoint) {
    if (codePoint > 0x10FFFF || U_IS_SURROGATE(codePoint)) codePoint = kReplacement;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out.push_back(decodeCodePoint(text, i));
    return out;
}

// MARK: - Characters

std::size_t graphemeCount(std::string_view text) {
    // ASCII text breaks between every two characters but a carriage return and its line feed.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::size_t ascii = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == '\r' && text[i] == '\n') --ascii;
        return ascii;
    }
    std::size_t count = 0;
    forEachSegment(BreakKind::character, text, [&](std::size_t, std::size_t, int32_t) {
        ++count;
        return true;
    });
    return count;
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> out;
    forEachSegment(BreakKind::character, text, [&](std::size_t start, std::size_t end, int32_t) {
        out.push_back(text.substr(start, end - start));
        return true;
    });
    return out;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0) return text.substr(0, 0);
    // Every character takes at least one byte: a text of no more bytes than `count` is whole.
    if (text.size() <= count) return text;
    std::size_t seen = 0;
    std::size_t cut = text.size();
    forEachSegment(BreakKind::character, text, [&](std::size_t, std::size_t end, int32_t) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return text.substr(0, cut);
}

bool isGraphemeBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset == text.size()) return true;
    if (offset > text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) return false;
    bool boundary = false;
    withBreakIterator(BreakKind::character, text,
                      [&](icu::BreakIterator& bi) { boundary = bi.isBoundary(static_cast<int32_t>(offset)) != 0; });
    return boundary;
}

std::size_t graphemeOffset(std::string_view text, std::size_t offset, std::ptrdiff_t count) {
    offset = std::min(offset, text.size());
    if (count == 0 || text.empty()) return offset;
    std::size_t out = offset;
    withBreakIterator(BreakKind::character, text, [&](icu::BreakIterator& bi) {
        const bool forward = count > 0;
        int32_t at = forward ? bi.following(static_cast<int32_t>(offset)) : bi.preceding(static_cast<int32_t>(offset));
        for (std::ptrdiff_t moved = 1; at != icu::BreakIterator::DONE && moved < (forward ? count : -count); ++moved) {
            const int32_t step = forward ? bi.next() : bi.previous();
            if (step == icu::BreakIterator::DONE) break;
            at = step;
        }
        out = at == icu::BreakIterator::DONE ? (forward ? text.size() : 0) : static_cast<std::size_t>(at);
    });
    return out;
}

// MARK: - White space

bool isWhiteSpace(char32_t codePoint) {
    if (codePoint < 0x80) return codePoint == ' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_WHITE_SPACE) != 0;
}

namespace {

template <class Trimmed>
std::string_view trimming(std::string_view text, Trimmed trimmed) {
    std::size_t start = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        if (trimmed(decodeCodePoint(text, i))) continue;
        if (start == text.size()) start = at;
        end = i;
    }
    if (start >= end) return text.substr(0, 0);
    return text.substr(start, end - start);
}

}  // namespace

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string_view trimmingWhiteSpace(std::string_view text) { return trimming(text, isWhiteSpace); }

std::string_view trimmingSpacesAndTabs(std::string_view text) {
    return trimming(text, [](char32_t c) { return isWhiteSpace(c) && !isLineBreak(c); });
}

std::vector<std::string_view> splitOnWhiteSpace(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t wordStart = 0;
    bool inWord = false;
    const auto visit = [&](std::size_t start, std::size_t end, int32_t) {
        std::size_t i = start;
        const bool white = isWhiteSpace(decodeCodePoint(text, i));
        if (white && inWord) {
            out.push_back(text.substr(wordStart, start - wordStart));
            inWord = false;
        } else if (!white && !inWord) {
            wordStart = start;
            inWord = true;
        }
        (void)end;
        return true;
    };
    if (isASCII(text)) {
        // ASCII has one character per byte except CR LF, which is white space either way.
        for (std::size_t i = 0; i < text.size(); ++i) visit(i, i + 1, 0);
    } else {
        forEachSegment(BreakKind::character, text, visit);
    }
    if (inWord) out.push_back(text.substr(wordStart));
    return out;
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = trimmingWhiteSpace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// MARK: - Case

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    }
    icu::UnicodeString u = unicode(text);
    u.toLower(icu::Locale::getRoot());
    return utf8(u);
}

std::string uppercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return out;
    }
    icu::UnicodeString u = unicode(text);
    u.toUpper(icu::Locale::getRoot());
    return utf8(u);
}

std::string caseFolded(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    icu::UnicodeString u = unicode(text);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return utf8(u);
}

// MARK: - Normalisation

namespace {

const icu::Normalizer2& normalizer(NormalizationForm form) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = nullptr;
    switch (form) {
        case NormalizationForm::nfc: n = icu::Normalizer2::getNFCInstance(status); break;
        case NormalizationForm::nfd: n = icu::Normalizer2::getNFDInstance(status); break;
        case NormalizationForm::nfkc: n = icu::Normalizer2::getNFKCInstance(status); break;
        case NormalizationForm::nfkd: n = icu::Normalizer2::getNFKDInstance(status); break;
    }
    if (U_FAILURE(status) || n == nullptr) {
        throw std::runtime_error(std::string("ICU normaliser unavailable: ") + u_errorName(status));
    }
    return *n;
}

icu::UnicodeString normalizedUnicode(const icu::UnicodeString& text, NormalizationForm form) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer(form).normalize(text, status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU normalisation failed: ") + u_errorName(status));
    return out;
}

}  // namespace

std::string normalized(std::string_view text, NormalizationForm form) {
    if (isASCII(text)) return std::string(text);
    return utf8(normalizedUnicode(unicode(text), form));
}

std::string foldingDiacritics(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    const icu::UnicodeString decomposed = normalizedUnicode(unicode(text), NormalizationForm::nfd);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    return utf8(normalizedUnicode(bare, NormalizationForm::nfc));
}

std::string foldingWidth(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatibility = icu::Normalizer2::getNFKDInstance(status);
    const icu::UnicodeString source = unicode(text);
    icu::UnicodeString folded;
    bool changed = false;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString mapping;
        if (U_SUCCESS(status) && (type == U_DT_WIDE || type == U_DT_NARROW) &&
            compatibility->getDecomposition(c, mapping)) {
            folded.append(mapping);
            changed = true;
        } else {
            folded.append(c);
        }
        i += U16_LENGTH(c);
    }
    if (!changed) return std::string(text);
    return utf8(normalizedUnicode(folded, NormalizationForm::nfc));
}

// MARK: - Character properties

namespace {
int8_t category(char32_t c) { return u_charType(static_cast<UChar32>(c)); }
bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0; }
}  // namespace

bool isLetter(char32_t codePoint) { return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_L_MASK) != 0; }
bool isAlphabetic(char32_t codePoint) { return has(codePoint, UCHAR_ALPHABETIC); }
bool isDecimalDigit(char32_t codePoint) { return category(codePoint) == U_DECIMAL_DIGIT_NUMBER; }

bool isNumeric(char32_t codePoint) {
    return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<double> numericValue(char32_t codePoint) {
    const double value = u_getNumericValue(static_cast<UChar32>(codePoint));
    if (value == U_NO_NUMERIC_VALUE) return std::nullopt;
    return value;
}

bool isAlphanumeric(char32_t codePoint) { return isAlphabetic(codePoint) || isNumeric(codePoint); }
bool isPunctuation(char32_t codePoint) { return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_P_MASK) != 0; }
bool isSymbol(char32_t codePoint) { return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_S_MASK) != 0; }
bool isNonspacingMark(char32_t codePoint) { return category(codePoint) == U_NON_SPACING_MARK; }
bool isDiacritic(char32_t codePoint) { return has(codePoint, UCHAR_DIACRITIC); }
bool isMark(char32_t codePoint) { return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_M_MASK) != 0; }
bool isNumber(char32_t codePoint) { return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_N_MASK) != 0; }
bool isUppercaseLetter(char32_t codePoint) { return category(codePoint) == U_UPPERCASE_LETTER; }
bool isTitlecaseLetter(char32_t codePoint) { return category(codePoint) == U_TITLECASE_LETTER; }
bool isUppercase(char32_t codePoint) { return has(codePoint, UCHAR_UPPERCASE); }
bool isLowercase(char32_t codePoint) { return has(codePoint, UCHAR_LOWERCASE); }
bool isEmoji(char32_t codePoint) { return has(codePoint, UCHAR_EMOJI); }
bool isEmojiPresentation(char32_t codePoint) { return has(codePoint, UCHAR_EMOJI_PRESENTATION); }
bool isExtendedPictographic(char32_t codePoint) { return has(codePoint, UCHAR_EXTENDED_PICTOGRAPHIC); }

// MARK: - Word and sentence breaks

std::vector<WordSegment> wordSegments(std::string_view text) {
    std::vector<WordSegment> out;
    forEachSegment(BreakKind::word, text, [&](std::size_t start, std::size_t end, int32_t status) {
        out.push_back({text.substr(start, end - start), status >= UBRK_WORD_NONE_LIMIT});
        return true;
    });
    return out;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (const WordSegment& segment : wordSegments(text)) {
        if (segment.isWordLike) out.push_back(segment.text);
    }
    return out;
}

std::vector<std::string_view> sentences(std::string_view text) {
    std::vector<std::string_view> out;
    forEachSegment(BreakKind::sentence, text, [&](std::size_t start, std::size_t end, int32_t) {
        out.push_back(text.substr(start, end - start));
        return true;
    });
    return out;
}

// MARK: - Order in the user's locale

namespace {

/// One collator per thread and kind (ICU collators are cheap to compare with but not to make);
/// null when ICU cannot make one, and the code-point order stands in.
const icu::Collator* localeCollator(bool numeric) {
    thread_local std::unique_ptr<icu::Collator> plain, digits;
    thread_local bool made = false;
    if (!made) {
        made = true;
        // The "C" and "POSIX" locales name no language; ICU maps them to en_US_POSIX, whose
        // collation is the code-point order (every capital before every small letter), so
        // they get the root order instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        for (bool n : {false, true}) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
            if (U_FAILURE(status) || !c) continue;
            c->setStrength(icu::Collator::SECONDARY);
            if (n) c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            if (U_FAILURE(status)) continue;
            (n ? digits : plain) = std::move(c);
        }
    }
    return numeric ? digits.get() : plain.get();
}

int localeCompare(std::string_view a, std::string_view b, bool numeric) {
    const icu::Collator* collator = localeCollator(numeric);
    if (!collator) {
        const int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) { return localeCompare(a, b, true); }
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) { return localeCompare(a, b, false); }

}  // namespace daxel::Text
