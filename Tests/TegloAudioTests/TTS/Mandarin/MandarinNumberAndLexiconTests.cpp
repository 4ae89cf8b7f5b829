#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinCustomLexicon.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinNumberNormalizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace mandarin_numberandlexicon_tests {

TEST(MandarinNumberNormalizer, RewritePasses) {
    struct Case { std::string input, expected; };
    const std::vector<Case> cases{
        {"2024年3月5日", "二零二四年三月五日"},
        {"2024年3月5号", "二零二四年三月五日"},
        {"2024-03-05", "二零二四年三月五日"},
        {"2024/3/5", "二零二四年三月五日"},
        {"2024年", "二零二四年"},
        {"2024年12月", "二零二四年十二月"},
        {"10:30", "十点三十分"},
        {"10:05", "十点五分"},
        {"8:00:09", "八点零分九秒"},
        {"¥12.50", "十二点五元"},
        {"￥12.50", "十二点五元"},
        {"$3", "三美元"},
        {"€0.5", "零点五欧元"},
        {"£100", "一百英镑"},
        {"50%", "百分之五十"},
        {"12.5%", "百分之十二点五"},
        {"3/4", "四分之三"},
        {"3.0", "三"},
        {"3.00", "三"},
        {"12.05", "十二点零五"},
        {"0.5", "零点五"},
        {"007", "七"},
        {"13801380000", "一百三十八亿零一百三十八万"},
        {"12345678901234567", "一二三四五六七八九零一二三四五六七"},
        {"9223372036854775807", "九二二三三七二零三六八五四七七五八零七"},
        {"12345678901234567890", "12345678901234567890"},
        {"２０２４年", "二零二四年"},
        {"２０２４", "２０２４"},
        {"￥１２.５", "一二点五元"},
        {"１２.５０", "一二点五零"},  // only ASCII zeros are trimmed from the fraction
        {"2024-03-05T10:00", "二千零二十四-三-五T十点零分"},
        {"2024年13月45日", "二零二四年十三月四十五日"},
        {"25:99", "二十五点九十九分"},
        {"今天天气很好。", "今天天气很好。"},
        {"我有3个苹果，花了¥12.5。", "我有三个苹果，花了十二点五元。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MandarinNumberNormalizer::normalize(c.input), c.expected) << c.input;
        EXPECT_EQ(MandarinNumberNormalizer::normalizeCompilingEachCall(c.input), c.expected) << c.input;
    }
}

// Runs of digits of any length are read by the same rules, in time that grows with their length
// alone: no pass can fail on them.
TEST(MandarinNumberNormalizer, LongDigitRuns) {
    const std::string sevens(100000, '7');
    std::string spokenSevens;
    for (int i = 0; i < 100000; ++i) spokenSevens += "七";
    struct Case { std::string input, expected; };
    const std::vector<Case> cases{
        // beyond 64 bits: the whole-number pass leaves the run as it is
        {sevens, sevens},
        {"共" + sevens + "个", "共" + sevens + "个"},
        // a percentage, a fraction and a decimal take the whole run
        {sevens + "%", "百分之" + spokenSevens},
        {sevens + ".5", spokenSevens + "点五"},
        {sevens + "/4", "四分之" + sevens},
        // a year takes the last four digits of a run
        {sevens + "年", sevens.substr(4) + "七七七七年"},
        // leading zeros do not count: a long run can still be a small number
        {std::string(100000, '0') + "5", "五"},
        {sevens + ":30", sevens.substr(2) + "七十七点三十分"},
    };
    for (const auto& c : cases) EXPECT_EQ(MandarinNumberNormalizer::normalize(c.input), c.expected) << c.input.substr(0, 20);
}

// The scans find what the passes' regular expressions find, on every short text of a small
// alphabet that mixes digits with the characters the patterns look for.
TEST(MandarinNumberNormalizer, ScansAgreeWithThePatterns) {
    const std::vector<std::string> alphabet{"0", "1", "2", "5", "9", ".", "%", "/", ":", "-", "年", "月", "日",
                                            "号", "$", "¥", "€", "£", "a", " ", "_", "\u0665", "\uFF15", "T"};
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % static_cast<std::uint32_t>(alphabet.size());
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = 1 + round % 24;
        for (int k = 0; k < length; ++k) {
            // digits most of the time, so the patterns have something to match
            const std::uint32_t pick = next();
            text += pick % 3 == 0 ? alphabet[next()] : alphabet[pick % 5];
        }
        EXPECT_EQ(MandarinNumberNormalizer::normalize(text), MandarinNumberNormalizer::normalizeCompilingEachCall(text))
            << text;
    }
}

TEST(MandarinNumberNormalizer, Cardinals) {
    struct Case { std::int64_t n; std::string expected; };
    const std::vector<Case> cases{
        {0, "零"},          {10, "十"},           {11, "十一"},          {20, "二十"},
        {101, "一百零一"},  {110, "一百一十"},    {115, "一百一十五"},    {1001, "一千零一"},
        {1010, "一千零一十"}, {2000, "二千"},     {2222, "二千二百二十二"}, {10001, "一万零一"},
        {10015, "一万零一十五"}, {100000, "十万"}, {100010, "十万零一十"}, {12345, "一万二千三百四十五"},
        {20000, "二万"},    {100000001, "一亿零一"}, {100001000, "一亿一千"}, {100000100, "一亿零一百"},
        {1000000000000, "一兆"}, {-25, "负二十五"}, {9999999999999999, "九千九百九十九兆九千九百九十九亿九千九百九十九万九千九百九十九"},
        {10000000000000000, "一零零零零零零零零零零零零零零零零"},
        {std::numeric_limits<std::int64_t>::min(), "负九二二三三七二零三六八五四七七五八零八"},
    };
    for (const auto& c : cases) EXPECT_EQ(MandarinNumberNormalizer::cardinal(c.n), c.expected) << c.n;
    EXPECT_EQ(MandarinNumberNormalizer::decimal("12.340"), "十二点三四");
    EXPECT_EQ(MandarinNumberNormalizer::decimal("99999999999999999999.5"), "九九九九九九九九九九九九九九九九九九九九点五");
    EXPECT_EQ(MandarinNumberNormalizer::digitString("-1.5a٣"), "负一点五三");
}

using Token = MandarinCustomLexicon::Token;
using Syllable = MandarinPinyinNormalizer::Syllable;

Token syl(const std::string& base, int tone) { return Token::syllable(Syllable{base, tone, false, false}); }

std::string failure(const std::string& text) {
    try {
        MandarinCustomLexicon::parse(text);
    } catch (const ZivuvoDuzError& e) {
        return e.as<ZivuvoDuzError::InputProcessingFailed>() ? e.as<ZivuvoDuzError::InputProcessingFailed>()->reason : "(other case)";
    }
    return "(no failure)";
}

TEST(MandarinCustomLexicon, ParsesFiles) {
    EXPECT_TRUE(MandarinCustomLexicon::parse("\n  \n# only comments\n\t# more\n").isEmpty());
    const auto lexicon = MandarinCustomLexicon::parse("中国 zhong1 guo2\n  绿 lü4\n律 lv4\n你 @ㄋㄧ3\n大 ZHONG1 @ㄋㄧ3\n");
    EXPECT_EQ(lexicon.count(), 5u);
    EXPECT_EQ(lexicon.entries().at("中国"), (std::vector<Token>{syl("zhong", 1), syl("guo", 2)}));
    EXPECT_EQ(lexicon.entries().at("绿"), std::vector<Token>{syl("lv", 4)});
    EXPECT_EQ(lexicon.entries().at("律"), std::vector<Token>{syl("lv", 4)});
    EXPECT_EQ(lexicon.entries().at("你"), std::vector<Token>{Token::bopomofo("ㄋㄧ3")});
    EXPECT_EQ(lexicon.entries().at("大"), (std::vector<Token>{syl("zhong", 1), Token::bopomofo("ㄋㄧ3")}));
    EXPECT_EQ(lexicon.maxKeyCharCount(), 2u);
    EXPECT_EQ(MandarinCustomLexicon::empty().maxKeyCharCount(), 0u);
    // CRLF line ends read as their LF twins.
    EXPECT_EQ(MandarinCustomLexicon::parse("中 zhong1\r\n国 guo2\r\n"), MandarinCustomLexicon::parse("中 zhong1\n国 guo2\n"));
}

TEST(MandarinCustomLexicon, EveryFailureMessage) {
    const std::string p = "MandarinCustomLexicon: ";
    struct Case { std::string text, message; };
    const std::vector<Case> cases{
        {"中 zhong1\n国", p + "line 2 has no tokens: '国'"},
        {"\n\n中 zhong1\n\n\n\n中 zhong4", p + "duplicate word '中' on line 7"},
        {"中 @", p + "'中' has a bare '@' token"},
        {"中 @abc", p + "'中' bopomofo token contains char 'a' that is not in the v1.1-zh vocab"},
        {"中 zi0", p + "'中' has invalid pinyin token 'zi0' (expected base+tone-digit, e.g. 'zi4')"},
        {"中 zi6", p + "'中' has invalid pinyin token 'zi6' (expected base+tone-digit, e.g. 'zi4')"},
        {"中 zi", p + "'中' has invalid pinyin token 'zi' (expected base+tone-digit, e.g. 'zi4')"},
        {"中 你好", p + "'中' has invalid pinyin token '你好' (expected base+tone-digit, e.g. 'zi4')"},
        {"中 zhong1 # note", p + "'中' has invalid pinyin token '#' (expected base+tone-digit, e.g. 'zi4')"},
        {"嗯 ng2", p + "'嗯' token 'ng2' parsed but MandarinBopomofoMap can't encode it"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.message) << c.text;

    const auto mapFailure = [](const std::map<std::string, std::vector<std::string>>& entries) {
        try {
            MandarinCustomLexicon lexicon(entries);
        } catch (const ZivuvoDuzError& e) {
            return std::string(e.what());
        }
        return std::string("(no failure)");
    };
    const std::string q = "ZivuvoDuz input processing failed: " + p;
    EXPECT_EQ(mapFailure({{"", {"zhong1"}}}), q + "empty word");
    EXPECT_EQ(mapFailure({{"中", {}}}), q + "'中' has no tokens");
    EXPECT_EQ(mapFailure({{"中", {""}}}), q + "'中' has an empty token");

    testing::TemporaryFolder folder("mandarin-lexicon");
    std::ofstream(folder.path / "bad.txt", std::ios::binary) << "\xC3\x28 zhong1\n";
    try {
        MandarinCustomLexicon::load(folder.path / "bad.txt");
        ADD_FAILURE() << "no failure";
    } catch (const ZivuvoDuzError& e) {
        EXPECT_EQ(std::string(e.what()), q + "file is not valid UTF-8 at " + (folder.path / "bad.txt").string());
    }
    std::ofstream(folder.path / "good.txt", std::ios::binary) << "行 hang2\n";
    EXPECT_EQ(MandarinCustomLexicon::load(folder.path / "good.txt").count(), 1u);
    EXPECT_ANY_THROW(MandarinCustomLexicon::load(folder.path / "missing.txt"));
}

TEST(MandarinCustomLexicon, LongestMatchAndMerge) {
    const auto lexicon = MandarinCustomLexicon::parse("中 zhong4\n中国 zhong1 guo2\n");
    const std::vector<std::string_view> chars{"中", "国", "人"};
    const auto match = lexicon.longestMatch(chars, 0);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, 2u);
    EXPECT_EQ(lexicon.longestMatch(chars, 1), std::nullopt);
    EXPECT_EQ(lexicon.longestMatch(chars, 3), std::nullopt);
    EXPECT_EQ(lexicon.longestMatch({"中"}, 0)->length, 1u);
    EXPECT_EQ(MandarinCustomLexicon::empty().longestMatch(chars, 0), std::nullopt);
    // Words compare by canonical equivalence.
    const auto accented = MandarinCustomLexicon::parse("e\u0301 e2\n");
    EXPECT_EQ(accented.longestMatch({"\u00E9"}, 0)->length, 1u);

    const auto merged = MandarinCustomLexicon::parse("行 xing2\n中 zhong1\n").merged(MandarinCustomLexicon::parse("行 hang2\n"));
    EXPECT_EQ(merged.entries().at("行"), std::vector<Token>{syl("hang", 2)});
    EXPECT_EQ(merged.count(), 2u);
    EXPECT_EQ(merged.maxKeyCharCount(), 1u);
}

}  // namespace mandarin_numberandlexicon_tests
}  // namespace teglo
