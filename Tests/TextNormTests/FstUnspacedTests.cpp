// Japanese and Chinese texts, which have no spaces to cut them at: long texts are read in pieces
// cut after their sentences' ends, and full-width digits read as the ASCII digits do. The texts
// are written for this project from its authors' own knowledge of the two languages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextNormTesting.hpp"

namespace {

using textnorm::testing::taken;

std::string fst(const std::string& text, const char* language) {
    return taken(textnorm_tn_fst(text.c_str(), language)).value_or("<null>");
}

/// The text with its ASCII digits written full-width.
std::string wide(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out += "\xEF\xBC";
            out += static_cast<char>(0x90 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

struct Sentences {
    const char* language;
    std::vector<std::string> sentences;
};

const std::vector<Sentences>& corpus() {
    static const std::vector<Sentences> all = {
        {"ja",
         {"猫が3匹と犬が2匹います。", "会議は10:00からです。", "東京まで500kmあります。", "電話番号は090-1234-5678です。",
          "気温は-3℃でした！", "予算は1,280,000円ですか？"}},
        {"zh",
         {"我有3只猫。", "会议10:00开始。", "北京到上海约1200km。", "请拨打13812345678联系。", "今天气温-3℃！",
          "一共花了58.5元吗？"}},
    };
    return all;
}

TEST(FstUnspaced, FullWidthDigitsReadAsASCIIDigits) {
    for (const Sentences& c : corpus()) {
        for (const std::string& sentence : c.sentences) {
            EXPECT_EQ(fst(wide(sentence), c.language), fst(sentence, c.language)) << c.language << ": " << sentence;
        }
        // The white space around them stays where it was.
        EXPECT_EQ(fst(wide("a\u3000 12\n\n"), c.language), fst("a\u3000 12\n\n", c.language)) << c.language;
    }
}

TEST(FstUnspaced, ALongTextWithoutSpacesReadsAsItsSentencesDo) {
    for (const Sentences& c : corpus()) {
        std::vector<std::string> spoken;
        for (const std::string& sentence : c.sentences) spoken.push_back(fst(sentence, c.language));
        std::string text;
        std::string expected;
        for (std::size_t i = 0; text.size() < 40'000; ++i) {
            text += c.sentences[i % c.sentences.size()];
            expected += spoken[i % c.sentences.size()];
        }
        EXPECT_EQ(fst(text, c.language), expected) << c.language;
    }
}

TEST(FstUnspaced, ARunOfDigitsLongerThanAPieceIsReadWhole) {
    // 34,000 digits and nothing else, more than the longest piece the driver reads at once:
    // read piece by piece, every digit said, full-width ones as ASCII ones.
    std::string digits;
    while (digits.size() < 34'000) digits += "1234567890";
    const std::string spoken = fst(digits, "zh");
    EXPECT_EQ(spoken.find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(fst(wide(digits), "zh"), spoken);
}

}  // namespace
