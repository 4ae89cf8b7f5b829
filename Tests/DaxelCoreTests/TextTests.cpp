#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

using Views = std::vector<std::string_view>;

// "é" written as e + combining acute, a flag (two regional indicators), a family emoji joined by
// zero-width joiners, and a thumbs-up with a skin-tone modifier.
const std::string kDecomposedE = "e\u0301";
const std::string kFlag = "\U0001F1E9\U0001F1EA";
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string kThumb = "\U0001F44D\U0001F3FD";

TEST(Text, ValidatesAndRepairsUTF8) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    const std::vector<Case> cases = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\xFF" "b", false, "a\uFFFD" "b"},
        {"\xC0\xAF", false, "\uFFFD\uFFFD"},                // overlong "/"
        {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"ab\xE2\x82", false, "ab\uFFFD"},                  // cut-off sequence: one replacement
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::isValidUTF8(c.bytes), c.valid) << c.repaired;
        EXPECT_EQ(Text::repairingUTF8(c.bytes), c.repaired);
        EXPECT_TRUE(Text::isValidUTF8(Text::repairingUTF8(c.bytes)));
    }
}

TEST(Text, ConvertsBetweenUTF8AndUTF16) {
    const std::string text = "a\u00E9\u20AC\U0001F600z";
    const std::u16string utf16 = Text::toUTF16(text);
    EXPECT_EQ(utf16, u"a\u00E9\u20AC\U0001F600z");
    EXPECT_EQ(utf16.size(), 6u);
    EXPECT_EQ(Text::utf16Length(text), 6u);
    EXPECT_EQ(Text::toUTF8(utf16), text);
    // An unpaired surrogate cannot be written in UTF-8.
    EXPECT_EQ(Text::toUTF8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\uFFFD" "b");
    // Ill-formed UTF-8 reads as one replacement character.
    EXPECT_EQ(Text::toUTF16("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(Text::utf16Length("a\xFF"), 2u);
}

TEST(Text, ConvertsUTF8IntoAStringThatHeldOtherText) {
    // What the string held, longer or shorter than the text, empty or not, never shows through.
    const std::vector<std::u16string> held = {u"", u"x", std::u16string(3000, u'\u0416'), std::u16string(700, u'y')};
    const std::vector<std::string> texts = {"", "a", "\u041F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028\n",
                                            std::string(1500, 'b') + "\xC3", std::string(2000, 'c')};
    for (const std::u16string& before : held) {
        for (const std::string& text : texts) {
            std::u16string out = before;
            Text::toUTF16(text, out);
            EXPECT_EQ(out, Text::toUTF16(text)) << before.size() << " " << text.size();
        }
    }
}

TEST(Text, ConvertsUTF16ToUTF8WhateverLengthTheCallerExpects) {
    // The length a caller expects only sizes the room: too short, exact or too long, the text
    // is the same, across several stretches of units too.
    const std::vector<std::u16string> texts = {u"", u"a", u"\u041F\u0430\u0440\u043E\u043B\u044C: [REDACTED:password]\n",
                                               std::u16string(1800, u'\u0416') + u"\u20AC", std::u16string(2000, u'c'),
                                               std::u16string{u'a', char16_t(0xD800), u'b'}};
    for (const std::u16string& text : texts) {
        const std::string whole = Text::toUTF8(text);
        for (const std::size_t expected : {std::size_t{0}, std::size_t{1}, whole.size() / 2, whole.size(), whole.size() + 1, 4 * whole.size() + 4096}) {
            EXPECT_EQ(Text::toUTF8(text, expected), whole) << text.size() << " " << expected;
        }
    }
}

TEST(Text, ConvertsUTF8ToUTF16AsICUDoesWhereverASequenceStands) {
    // Well-formed sequences of every length and ill-formed ones (overlong, truncated, a lone
    // continuation byte, an encoded surrogate, beyond U+10FFFF), each at the text's start and
    // end, at every place of a block of sixteen and across the edges of the stretches the text
    // is converted by.
    const std::vector<std::string> sequences = {"\u00E9", "\u07FF", "\u0080", "\u20AC", "\U0001F600", "\xFF",
                                                "\xC0\xAF", "\xC1\xBF", "\xC2", "\xE2\x82", "\xE0\x80\x80", "\xED\xA0\x80",
                                                "\xF4\x90\x80\x80", "\x80", "\xC2\xC3\xA9", "\xF0\x9F\x98"};
    const auto reference = [](const std::string& bytes) {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
        return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
    };
    EXPECT_EQ(Text::toUTF16(""), u"");
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at <= 40; ++at) places.push_back(at);
    for (std::size_t at = 500; at <= 516; ++at) places.push_back(at);
    for (const std::string& sequence : sequences) {
        for (const std::size_t at : places) {
            for (const std::string& text : {std::string(at, 'a') + sequence, std::string(at, 'b') + sequence + std::string(40, 'c'),
                                            std::string(at, 'd') + sequence + "e" + sequence + sequence + std::string(600, 'f')}) {
                EXPECT_EQ(Text::toUTF16(text), reference(text)) << at << " " << sequence.size();
            }
        }
    }
}

TEST(Text, ConvertsUTF16ToUTF8AsICUDoesWhereverAUnitStands) {
    // Units of one, two and three bytes (the first beyond ASCII, and those whose low byte is
    // ASCII), pairs, and lone surrogates (the replacement character), each at the text's start
    // and end, at every place of a block of eight or sixteen and across the edges of the
    // stretches the text is converted by.
    const std::vector<std::u16string> sequences = {u"\u0080", u"\u0100", u"\u017F", u"\u00E9", u"\u07FF", u"\u0800", u"\uFFFF", u"\U0001F600", u"\U0010FFFF",
                                                   std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
                                                   std::u16string{char16_t(0xDBFF), u'x'}, std::u16string{char16_t(0xDC00), char16_t(0xD800)}};
    const auto reference = [](const std::u16string& units) {
        std::string out;
        icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
        return out;
    };
    for (const std::u16string& sequence : sequences) {
        for (std::size_t at = 0; at <= 520; at = at == 24 ? 500 : at + 1) {
            for (const std::u16string& text : {std::u16string(at, u'a') + sequence, std::u16string(at, u'b') + sequence + std::u16string(20, u'c'),
                                               std::u16string(at, u'd') + sequence + u"e" + sequence + sequence + std::u16string(600, u'f')}) {
                EXPECT_EQ(Text::toUTF8(text), reference(text)) << at << " " << sequence.size();
            }
        }
    }
}

TEST(Text, ConvertsGeneratedTextsAsICUDoes) {
    // Texts of ASCII with lead, continuation and stray bytes (or units of every kind) strewn in,
    // long enough to cross several stretches.
    std::mt19937 random(20261231);
    const std::vector<unsigned char> bytes = {0x80, 0xA9, 0xBF, 0xC0, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    const std::vector<char16_t> units = {0x00E9, 0x07FF, 0x0800, 0x20AC, 0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFFFD, 0xFFFF};
    for (int round = 0; round < 200; ++round) {
        const std::size_t length = random() % 1600;
        const unsigned strewn = 1 + random() % 40;
        std::string utf8;
        std::u16string utf16;
        for (std::size_t k = 0; k < length; ++k) {
            const bool ascii = random() % 100 >= strewn;
            utf8.push_back(static_cast<char>(ascii ? 'a' + random() % 26 : bytes[random() % bytes.size()]));
            utf16.push_back(ascii ? static_cast<char16_t>('a' + random() % 26) : units[random() % units.size()]);
        }
        const icu::UnicodeString fromUTF8 = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
        EXPECT_EQ(Text::toUTF16(utf8), std::u16string(fromUTF8.getBuffer(), static_cast<std::size_t>(fromUTF8.length()))) << round;
        std::string toUTF8;
        icu::UnicodeString(utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(toUTF8);
        EXPECT_EQ(Text::toUTF8(utf16), toUTF8) << round;
    }
}

// A reading of one code point at a time, with the replacement character for ill-formed bytes
// (one per maximal ill-formed subpart) and for an unpaired surrogate.
std::u16string utf16ReadOneAtATime(const std::string& utf8) {
    std::u16string out;
    for (std::size_t offset = 0; offset < utf8.size();) {
        const char32_t c = Text::decodeCodePoint(utf8, offset);
        if (c > 0xFFFF) {
            out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string utf8WrittenOneAtATime(const std::u16string& utf16) {
    std::string out;
    for (std::size_t k = 0; k < utf16.size(); ++k) {
        char32_t c = utf16[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < utf16.size() && utf16[k + 1] >= 0xDC00 && utf16[k + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[k + 1] - 0xDC00);
            ++k;
        }
        Text::appendCodePoint(out, c);
    }
    return out;
}

TEST(Text, ConvertsLettersOfTwoBytesAmongBrokenOnesAsAReadingOfOneAtATime) {
    // Words of two-byte letters (Cyrillic, Greek, Latin beyond ASCII) between ASCII, with one
    // sequence of another kind put at every place of a block of sixteen bytes (or eight units):
    // a longer letter, a lead with its continuation missing or cut off by the text's end, a stray
    // continuation, an overlong lead, a lone surrogate.
    const std::string words = "\u041F\u0430\u0440\u043E\u043B\u044C: \u03BB\u03AC\u03B8\u03BF\u03C2 gir\u00E1s\u00F3l \u07FF\u0080";
    const std::vector<std::string> intruders = {"", "\u20AC", "\U0001F600", "\xC3", "\xC3z", "\xD0\xD0\xB0", "\xB0", "\xB0\xB0",
                                                "\xC0\xAF", "\xC1\x81", "\xE0\xA0", "\xED\xA0\x80", "\xFF", "\xC2\xC2"};
    const std::vector<std::u16string> unitIntruders = {u"", u"\u0800", u"\u20AC", u"\U0001F600", std::u16string(1, char16_t(0xD800)),
                                                       std::u16string(1, char16_t(0xDFFF)), std::u16string{char16_t(0xDBFF), u'\u00E9'}};
    for (std::size_t at = 0; at <= 40; ++at) {
        for (const std::string& intruder : intruders) {
            std::string text = words + words + words;
            text.insert(at, intruder);
            for (const std::string& whole : {text, text.substr(0, at + intruder.size()), text + std::string(20, 'x')}) {
                EXPECT_EQ(Text::toUTF16(whole), utf16ReadOneAtATime(whole)) << at << " " << intruder.size();
            }
        }
        const std::u16string units = utf16ReadOneAtATime(words + words + words);
        for (const std::u16string& intruder : unitIntruders) {
            std::u16string text = units;
            text.insert(at, intruder);
            for (const std::u16string& whole : {text, text.substr(0, at + intruder.size()), text + std::u16string(20, u'x')}) {
                EXPECT_EQ(Text::toUTF8(whole), utf8WrittenOneAtATime(whole)) << at << " " << intruder.size();
            }
        }
    }
}

TEST(Text, ConvertsGeneratedTextsOfTwoByteLettersAsAReadingOfOneAtATime) {
    // Texts mostly of two-byte letters and spaces, with now and then a byte or unit of any
    // kind, long enough to cross several stretches.
    std::mt19937 random(20270102);
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = random() % 2400;
        const unsigned strewn = random() % 12;
        std::string utf8;
        std::u16string utf16;
        for (std::size_t k = 0; k < length; ++k) {
            const unsigned kind = random() % 100;
            if (kind < strewn) {
                utf8.push_back(static_cast<char>(random() % 256));
                utf16.push_back(static_cast<char16_t>(random() % 0x10000));
            } else if (kind < 20) {
                utf8.push_back(kind % 2 == 0 ? ' ' : static_cast<char>('a' + random() % 26));
                utf16.push_back(kind % 2 == 0 ? u' ' : static_cast<char16_t>('a' + random() % 26));
            } else {
                const auto letter = static_cast<char16_t>(0x80 + random() % (0x800 - 0x80));
                Text::appendCodePoint(utf8, letter);
                utf16.push_back(letter);
            }
        }
        EXPECT_EQ(Text::toUTF16(utf8), utf16ReadOneAtATime(utf8)) << round;
        EXPECT_EQ(Text::toUTF8(utf16), utf8WrittenOneAtATime(utf16)) << round;
    }
}

TEST(Text, ConvertsASCIIMixedWithTwoByteLettersInAnyShareAsAReadingOfOneAtATime) {
    // Each character ASCII or a letter of two bytes, the share of the letters from none to all
    // and the length of their runs from one to a few words, so that a letter's lead falls on
    // every byte of a block; now and then a byte or unit of any kind.
    std::mt19937 random(20270103);
    for (int round = 0; round < 400; ++round) {
        const std::size_t length = random() % 1200;
        const unsigned lettersShare = random() % 101;
        const unsigned runLength = 1 + random() % 12;
        const unsigned strewn = round % 4 == 0 ? 1 + random() % 3 : 0;
        std::string utf8;
        std::u16string utf16;
        bool inLetters = false;
        for (std::size_t k = 0; k < length; ++k) {
            if (random() % runLength == 0) inLetters = random() % 100 < lettersShare;
            if (random() % 200 < strewn) {
                utf8.push_back(static_cast<char>(random() % 256));
                utf16.push_back(static_cast<char16_t>(random() % 0x10000));
            } else if (inLetters) {
                const auto letter = static_cast<char16_t>(0x80 + random() % (0x800 - 0x80));
                Text::appendCodePoint(utf8, letter);
                utf16.push_back(letter);
            } else {
                const auto ascii = static_cast<char>(random() % 0x80);
                utf8.push_back(ascii);
                utf16.push_back(static_cast<char16_t>(ascii));
            }
        }
        EXPECT_EQ(Text::toUTF16(utf8), utf16ReadOneAtATime(utf8)) << round;
        EXPECT_EQ(Text::toUTF8(utf16), utf8WrittenOneAtATime(utf16)) << round;
    }
}

TEST(Text, ConvertsOffsets) {
    // Bytes: a(0) é(1-2) €(3-5) 😀(6-9) z(10); UTF-16: a0 é1 €2 😀3-4 z5.
    const std::string text = "a\u00E9\u20AC\U0001F600z";
    struct Case {
        std::size_t utf16;
        std::optional<std::size_t> utf8;
    };
    const std::vector<Case> cases = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, std::nullopt}, {5, 10}, {6, 11}, {7, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(Text::utf8Offset(text, c.utf16), c.utf8) << c.utf16;

    struct Back {
        std::size_t utf8;
        std::optional<std::size_t> utf16;
    };
    const std::vector<Back> back = {{0, 0}, {1, 1}, {2, std::nullopt}, {3, 2}, {6, 3}, {7, std::nullopt}, {10, 5}, {11, 6}, {12, std::nullopt}};
    for (const Back& c : back) EXPECT_EQ(Text::utf16Offset(text, c.utf8), c.utf16) << c.utf8;
}

TEST(Text, DecodesAndEncodesCodePoints) {
    const std::string text = "a\u00E9\U0001F600\xFF";
    EXPECT_EQ(Text::codePoints(text), (std::u32string{U'a', U'\u00E9', U'\U0001F600', U'\uFFFD'}));
    std::string out;
    for (char32_t c : {U'a', U'\u00E9', U'\U0001F600', char32_t(0xD800), char32_t(0x110000)}) Text::appendCodePoint(out, c);
    EXPECT_EQ(out, "a\u00E9\U0001F600\uFFFD\uFFFD");
}

TEST(Text, CountsAndSlicesGraphemes) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},
        {"a\r\nb\n\r\tc\r", 8},
        {kDecomposedE, 1},
        {kFlag, 1},
        {kFamily, 1},
        {kThumb, 1},
        {"x" + kFlag + kDecomposedE + kFamily + "y", 5},
        {"\u0915\u094D\u0937", 1},  // a Devanagari conjunct
        {"\uAC01", 1},              // one Hangul syllable
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::graphemeCount(c.text), c.count) << c.text;
        EXPECT_EQ(Text::graphemes(c.text).size(), c.count) << c.text;
    }

    const std::string mixed = "x" + kFlag + kDecomposedE + kFamily + "y";
    EXPECT_EQ(Text::graphemes(mixed), (Views{"x", kFlag, kDecomposedE, kFamily, "y"}));
    EXPECT_EQ(Text::graphemePrefix(mixed, 0), "");
    EXPECT_EQ(Text::graphemePrefix(mixed, 2), "x" + kFlag);
    EXPECT_EQ(Text::graphemePrefix(mixed, 3), "x" + kFlag + kDecomposedE);
    EXPECT_EQ(Text::graphemePrefix(mixed, 5), mixed);
    EXPECT_EQ(Text::graphemePrefix(mixed, 99), mixed);
    // Counts about the text's length in bytes, where a byte is not a character.
    EXPECT_EQ(Text::graphemePrefix(mixed, mixed.size()), mixed);
    EXPECT_EQ(Text::graphemePrefix("abc", 3), "abc");
    EXPECT_EQ(Text::graphemePrefix("abc", 2), "ab");
    EXPECT_EQ(Text::graphemePrefix("x\u00e9y", 3), "x\u00e9y");
    EXPECT_EQ(Text::graphemePrefix("x\u00e9y", 2), "x\u00e9");
}

TEST(Text, GraphemesWorkOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(4);
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            std::size_t total = 0;
            for (int i = 0; i < 200; ++i) total += Text::graphemeCount(kFamily + kFlag + "ab");
            counts[t] = total;
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t c : counts) EXPECT_EQ(c, 800u);
}

TEST(Text, WhiteSpace) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u1680', U'\u2003', U'\u2028',
                       U'\u2029', U'\u202F', U'\u3000'}) {
        EXPECT_TRUE(Text::isWhiteSpace(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_', U'\u180E'}) EXPECT_FALSE(Text::isWhiteSpace(c)) << static_cast<unsigned>(c);

    EXPECT_EQ(Text::trimmingWhiteSpace(" \t\u00A0 hello  world\u3000\n"), "hello  world");
    EXPECT_EQ(Text::trimmingWhiteSpace("\u2028 \n"), "");
    EXPECT_EQ(Text::trimmingWhiteSpace(""), "");
    EXPECT_EQ(Text::trimmedNonEmpty(std::string(" \n key \t")), "key");
    EXPECT_EQ(Text::trimmedNonEmpty(std::string(" \n\u00A0")), std::nullopt);
    EXPECT_EQ(Text::trimmedNonEmpty(std::nullopt), std::nullopt);
    EXPECT_EQ(Text::trimmingWhiteSpace("x"), "x");

    EXPECT_EQ(Text::splitOnWhiteSpace("  one\ttwo\u00A0three\r\nfour\u3000 "), (Views{"one", "two", "three", "four"}));
    EXPECT_EQ(Text::splitOnWhiteSpace(" \n\t "), Views{});
    // A combining mark after a space belongs to the space's character, so it goes with it.
    EXPECT_EQ(Text::splitOnWhiteSpace("a \u0301b"), (Views{"a", "b"}));
    EXPECT_EQ(Text::splitOnWhiteSpace(kFamily + " " + kDecomposedE), (Views{kFamily, kDecomposedE}));
}

TEST(Text, CaseMappingIsFullAndLocaleIndependent) {
    struct Case {
        std::string text, lower, upper, folded;
    };
    const std::vector<Case> cases = {
        {"Hello World", "hello world", "HELLO WORLD", "hello world"},
        {"Straße", "straße", "STRASSE", "strasse"},
        {"İstanbul", "i\u0307stanbul", "İSTANBUL", "i\u0307stanbul"},  // not Turkish rules
        {"ΣΊΣΥΦΟΣ", "σίσυφος", "ΣΊΣΥΦΟΣ", "σίσυφοσ"},                 // final sigma when lower-casing
        {"ﬁ", "ﬁ", "FI", "fi"},
        {"ǅ", "ǆ", "Ǆ", "ǆ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::lowercased(c.text), c.lower) << c.text;
        EXPECT_EQ(Text::uppercased(c.text), c.upper) << c.text;
        EXPECT_EQ(Text::caseFolded(c.text), c.folded) << c.text;
    }
}

TEST(Text, Normalisation) {
    const std::string composed = "Caf\u00E9 \uFB01 \u2460";
    EXPECT_EQ(Text::normalized("Cafe\u0301 \uFB01 \u2460", Text::NormalizationForm::nfc), composed);
    EXPECT_EQ(Text::normalized(composed, Text::NormalizationForm::nfd), "Cafe\u0301 \uFB01 \u2460");
    EXPECT_EQ(Text::normalized(composed, Text::NormalizationForm::nfkc), "Caf\u00E9 fi 1");
    EXPECT_EQ(Text::normalized(composed, Text::NormalizationForm::nfkd), "Cafe\u0301 fi 1");
    EXPECT_EQ(Text::normalized("\uAC01", Text::NormalizationForm::nfd), "\u1100\u1161\u11A8");
    EXPECT_EQ(Text::normalized("plain", Text::NormalizationForm::nfkd), "plain");
}

TEST(Text, FoldsDiacritics) {
    struct Case {
        std::string text, folded;
    };
    const std::vector<Case> cases = {
        {"Café-Crème", "Cafe-Creme"},
        {"Ana López", "Ana Lopez"},
        {"naïve résumé", "naive resume"},
        {"Cafe\u0301", "Cafe"},
        {"Ærøskøbing", "Ærøskøbing"},  // letters without a decomposition stay
        {"Ångström", "Angstrom"},
        {"\uAC01", "\uAC01"},            // Hangul is recomposed, not left as jamo
        {"ﬁ", "ﬁ"},                      // compatibility forms are not folded
        {"1\u20E3", "1\u20E3"},          // an enclosing mark is not a nonspacing mark
    };
    for (const Case& c : cases) EXPECT_EQ(Text::foldingDiacritics(c.text), c.folded) << c.text;
}

TEST(Text, FoldsWidth) {
    struct Case {
        std::string text, folded;
    };
    const std::vector<Case> cases = {
        {"plain ascii", "plain ascii"},
        {"\uFF21\uFF43\uFF4D\uFF45 \uFF11\uFF12", "Acme 12"},  // full-width Latin letters and digits
        {"\u3000", " "},                                    // the ideographic space
        {"\uFF76\uFF9E", "\u30AC"},                        // half-width katakana and its mark compose
        {"\uFFE1", "\u00A3"},                               // a full-width sign
        {"\uFB01 \u2460 Caf\u00E9", "\uFB01 \u2460 Caf\u00E9"},  // other compatibility forms and accents stay
    };
    for (const Case& c : cases) EXPECT_EQ(Text::foldingWidth(c.text), c.folded) << c.text;
}

TEST(Text, CharacterProperties) {
    struct Case {
        char32_t c;
        bool letter, alphabetic, digit, numeric, punctuation, symbol, upper, lower, emoji, emojiPresentation, pictographic;
    };
    //                      let  alpha digit num  punct sym  upper lower emoji pres  pict
    const std::vector<Case> cases = {
        {U'A',              true, true, false, false, false, false, true, false, false, false, false},
        {U'\u00E9',         true, true, false, false, false, false, false, true, false, false, false},
        {U'\u65E5',         true, true, false, false, false, false, false, false, false, false, false},
        {U'7',              false, false, true, true, false, false, false, false, true, false, false},
        {U'\u0663',         false, false, true, true, false, false, false, false, false, false, false},  // Arabic-Indic 3
        {U'\u00BD',         false, false, false, true, false, false, false, false, false, false, false},  // ½
        {U'\u2167',         false, true, false, true, false, false, true, false, false, false, false},   // Roman VIII
        {U'!',              false, false, false, false, true, false, false, false, false, false, false},
        {U'\u201C',         false, false, false, false, true, false, false, false, false, false, false},
        {U'+',              false, false, false, false, false, true, false, false, false, false, false},
        {U'\u0301',         false, false, false, false, false, false, false, false, false, false, false},
        {U'\U0001F600',     false, false, false, false, false, true, false, false, true, true, true},
        {U'\u00A9',         false, false, false, false, false, true, false, false, true, false, true},
        {U'\U0001F3FD',     false, false, false, false, false, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const auto cp = static_cast<unsigned>(c.c);
        EXPECT_EQ(Text::isLetter(c.c), c.letter) << cp;
        EXPECT_EQ(Text::isAlphabetic(c.c), c.alphabetic) << cp;
        EXPECT_EQ(Text::isDecimalDigit(c.c), c.digit) << cp;
        EXPECT_EQ(Text::isNumeric(c.c), c.numeric) << cp;
        EXPECT_EQ(Text::isAlphanumeric(c.c), c.alphabetic || c.numeric) << cp;
        EXPECT_EQ(Text::isPunctuation(c.c), c.punctuation) << cp;
        EXPECT_EQ(Text::isSymbol(c.c), c.symbol) << cp;
        EXPECT_EQ(Text::isUppercase(c.c), c.upper) << cp;
        EXPECT_EQ(Text::isLowercase(c.c), c.lower) << cp;
        EXPECT_EQ(Text::isEmoji(c.c), c.emoji) << cp;
        EXPECT_EQ(Text::isEmojiPresentation(c.c), c.emojiPresentation) << cp;
        EXPECT_EQ(Text::isExtendedPictographic(c.c), c.pictographic) << cp;
    }
    EXPECT_TRUE(Text::isNonspacingMark(U'\u0301'));
    EXPECT_FALSE(Text::isNonspacingMark(U'\u20DD'));  // enclosing
    // Diacritic is its own set: the combining cedilla and the spacing circumflex are in it, a
    // nonspacing mark that is not an accent (the Devanagari vowel sign U+0941) and plain letters
    // are not.
    EXPECT_TRUE(Text::isDiacritic(U'\u0327'));
    EXPECT_TRUE(Text::isDiacritic(U'^'));
    EXPECT_FALSE(Text::isNonspacingMark(U'^'));
    EXPECT_FALSE(Text::isDiacritic(U'\u0941'));
    EXPECT_TRUE(Text::isNonspacingMark(U'\u0941'));
    EXPECT_FALSE(Text::isDiacritic(U'a'));
    // General categories: marks of every kind, numbers of every kind, upper- and title-case letters.
    EXPECT_TRUE(Text::isMark(U'\u0301'));
    EXPECT_TRUE(Text::isMark(U'\u20DD'));
    EXPECT_TRUE(Text::isMark(U'\u0903'));  // spacing combining
    EXPECT_FALSE(Text::isMark(U'a'));
    EXPECT_TRUE(Text::isNumber(U'\u0663'));
    EXPECT_TRUE(Text::isNumber(U'\u00BD'));
    EXPECT_TRUE(Text::isNumber(U'\u2167'));  // Roman numeral eight, a letter number
    EXPECT_FALSE(Text::isNumber(U'\u4E09'));  // the ideograph for three is a letter
    EXPECT_TRUE(Text::isUppercaseLetter(U'\u00C9'));
    EXPECT_FALSE(Text::isUppercaseLetter(U'\u24B6'));  // circled A is upper case, but a symbol
    EXPECT_FALSE(Text::isUppercaseLetter(U'\u01C5'));
    EXPECT_TRUE(Text::isTitlecaseLetter(U'\u01C5'));
    EXPECT_EQ(Text::numericValue(U'7'), 7.0);
    EXPECT_EQ(Text::numericValue(U'\u0663'), 3.0);
    EXPECT_EQ(Text::numericValue(U'\u00BD'), 0.5);
    EXPECT_EQ(Text::numericValue(U'\u2469'), 10.0);  // circled ten
    EXPECT_EQ(Text::numericValue(U'x'), std::nullopt);
}

TEST(Text, WordBreaks) {
    EXPECT_EQ(Text::words("Hello, world! It's 3.14 now."), (Views{"Hello", "world", "It's", "3.14", "now"}));
    EXPECT_EQ(Text::words(""), Views{});
    EXPECT_EQ(Text::words("  ...  "), Views{});
    const auto segments = Text::wordSegments("a, b");
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0], (Text::WordSegment{"a", true}));
    EXPECT_EQ(segments[1], (Text::WordSegment{",", false}));
    EXPECT_EQ(segments[2], (Text::WordSegment{" ", false}));
    EXPECT_EQ(segments[3], (Text::WordSegment{"b", true}));
    // The pieces always make up the whole text, also around emoji and combining marks.
    const std::string text = "Caf" + kDecomposedE + " " + kFamily + " ok";
    std::string joined;
    for (const auto& s : Text::wordSegments(text)) joined += s.text;
    EXPECT_EQ(joined, text);
    EXPECT_EQ(Text::words(text).front(), "Caf" + kDecomposedE);
}

TEST(Text, SentenceBreaks) {
    EXPECT_EQ(Text::sentences("First one. Second? Third!"), (Views{"First one. ", "Second? ", "Third!"}));
    EXPECT_EQ(Text::sentences(""), Views{});
    EXPECT_EQ(Text::sentences("no end"), Views{"no end"});
}

TEST(TextLocaleOrder, IgnoresCaseCountsAccentsAndTheStandardOrderReadsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int standard;
        int caseInsensitive;
    };
    const Case cases[] = {
        {"alpha", "Beta", -1, -1},
        {"ALPHA", "alpha", 0, 0},
        {"Item 2", "Item 10", -1, 1},
        {"resume", "résumé", -1, -1},
        {"", "a", -1, -1},
    };
    for (const auto& c : cases) {
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        EXPECT_EQ(sign(Text::localizedStandardCompare(c.a, c.b)), c.standard) << c.a << " / " << c.b;
        EXPECT_EQ(sign(Text::localizedStandardCompare(c.b, c.a)), -c.standard) << c.b << " / " << c.a;
        EXPECT_EQ(sign(Text::localizedCaseInsensitiveCompare(c.a, c.b)), c.caseInsensitive) << c.a << " / " << c.b;
    }
}

}  // namespace
}  // namespace daxel
