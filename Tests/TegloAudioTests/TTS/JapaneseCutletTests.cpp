#include <gtest/gtest.h>

#include <string>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"

namespace teglo {
namespace {

TEST(JapaneseNumberReaderTest, ReadsNumbersWithPlaceWordsAndSoundChanges) {
    struct Case {
        const char* digits;
        const char* reading;
    };
    const Case cases[] = {
        {"0", "ゼロ"},
        {"007", "なな"},                      // leading zeros dropped
        {"10", "じゅう"},
        {"15", "じゅうご"},
        {"40", "よんじゅう"},
        {"99", "きゅうじゅうきゅう"},
        {"100", "ひゃく"},
        {"300", "さんびゃく"},
        {"610", "ろっぴゃくじゅう"},
        {"805", "はっぴゃくご"},
        {"250", "にひゃくごじゅう"},
        {"1000", "せん"},                     // a thousand standing alone
        {"2024", "にせんにじゅうよん"},
        {"3000", "さんぜん"},
        {"8001", "はっせんいち"},
        {"1234", "せんにひゃくさんじゅうよん"},
        {"10000", "いちまん"},
        {"11000", "いちまんいっせん"},        // the thousand inside a larger number
        {"120000", "じゅうにまん"},
        {"10000000", "いっせんまん"},
        {"100000000", "いちおく"},            // no まん when the ten-thousands are all zero
        {"100010000", "いちおくいちまん"},
        {"210001000", "におくいっせんまんいっせん"},
        {"1,000", "せん"},                    // commas ignored
        {",", ""},
        {"", ""},
        {"1234567890", "いちにさんよんごろくななはちきゅうゼロ"},  // 10 or more: digit by digit
        {"0000000001", "ゼロゼロゼロゼロゼロゼロゼロゼロゼロいち"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JapaneseNumberReader::hiragana(c.digits), c.reading) << c.digits;
    }
}

TEST(JapaneseCutletTest, FoldsOnlyTheHalfWidthKatakanaBlock) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"ｶﾞｯｺｳ", "ガッコウ"},          // letter + voiced mark: one full-width letter
        {"ﾊﾟﾝ｡", "パン。"},             // semi-voiced mark and half-width full stop
        {"ＡＢＣ abc ｶ", "ＡＢＣ abc カ"},  // full-width Latin and ASCII stay
        {"5～10", "5〜10"},             // a tilde before a digit becomes the wave dash
        {"～５", "〜５"},               // also before a full-width digit
        {"あ～い～", "あ～い～"},        // elsewhere it stays
        {"①", "①"},
    };
    for (const Case& c : cases) EXPECT_EQ(JapaneseCutlet::foldingHalfWidthForms(c.text), c.folded) << c.text;
}

TEST(JapaneseCutletTest, NormalizesRangesExtensionLettersAndDigitRuns) {
    struct Case {
        const char* text;
        const char* normalized;
    };
    const Case cases[] = {
        {"10〜20", " じゅうから にじゅう"},        // the range sign replaced before the digits are read
        {"10～20", " じゅうから にじゅう"},
        {"東京〜", "東京〜"},                       // not before a digit: NFKC leaves the wave dash
        {"ㇰㇱㇲ", "クシス"},
        {"ｶﾞｷﾞ", "ガギ"},                          // NFKC alone
        {"２０２４年", " にせんにじゅうよん年"},     // full-width digits become ASCII, then are read
        {"1,000円", " いち, ゼロ円"},               // a comma ends the run
        {"٣", "٣"},                                 // a decimal digit that NFKC keeps is not read
        {"第3章", "第 さん章"},
        {"12345678901", " いちにさんよんごろくななはちきゅうゼロいち"},
    };
    for (const Case& c : cases) EXPECT_EQ(JapaneseCutlet::normalize(c.text), c.normalized) << c.text;
}

TEST(JapaneseCutletTest, DecimalDigitIsOneScalarOfDecimalType) {
    EXPECT_TRUE(JapaneseCutlet::isDecimalDigit("7"));
    EXPECT_TRUE(JapaneseCutlet::isDecimalDigit("７"));
    EXPECT_TRUE(JapaneseCutlet::isDecimalDigit("٣"));
    EXPECT_FALSE(JapaneseCutlet::isDecimalDigit("三")) << "a numeral, not a decimal digit";
    EXPECT_FALSE(JapaneseCutlet::isDecimalDigit("①"));
    EXPECT_FALSE(JapaneseCutlet::isDecimalDigit("7\u20E3")) << "two scalars";
    EXPECT_FALSE(JapaneseCutlet::isDecimalDigit("77"));
}

}  // namespace
}  // namespace teglo
