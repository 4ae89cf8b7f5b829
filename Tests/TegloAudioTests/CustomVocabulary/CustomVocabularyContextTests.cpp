#include <gtest/gtest.h>

#include <filesystem>

#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using Aliases = std::optional<std::vector<std::string>>;

class CustomVocabularyContextTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder{"vocabulary"};
    const fs::path& dir = folder.path;
    fs::path write(const std::string& bytes, const std::string& name = "vocabulary.txt") const {
        return folder.write(name, bytes);
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& e : capture.log->entries())
            if (e.category == "CustomVocabulary") out.push_back(e.message);
        return out;
    }
    testing::LogCapture capture;
};

void expectDefaults(const CustomVocabularyContext& v) {
    EXPECT_FLOAT_EQ(v.alpha(), 0.5f);
    EXPECT_FLOAT_EQ(v.minCtcScore(), -12.0f);
    EXPECT_FLOAT_EQ(v.minSimilarity(), 0.52f);
    EXPECT_FLOAT_EQ(v.minCombinedConfidence(), 0.54f);
    EXPECT_EQ(v.minTermLength(), 3);
}

TEST(CustomVocabularyTerm, ClampsItsSimilarityAndLowerCasesItsText) {
    const std::pair<std::optional<float>, std::optional<float>> cases[] = {
        {1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {std::nanf(""), 0.0f}, {std::nullopt, std::nullopt}};
    for (const auto& [given, stored] : cases)
        EXPECT_EQ(CustomVocabularyTerm("x", std::nullopt, std::nullopt, std::nullopt, std::nullopt, given).minSimilarity(),
                  stored);
    EXPECT_EQ(CustomVocabularyTerm("ÉCOLE Straße").textLowercased(), "école straße");
}

TEST(CustomVocabularyTerm, EncodesWithoutTheLowerCasedTextAndDecodesTheSame) {
    const CustomVocabularyTerm term("Teglo", 2.5f, std::vector<std::string>{"tegglo"}, std::nullopt,
                                    std::vector<int64_t>{5, 7}, 0.5f);
    const std::string json = daxel::encodeToString(term);
    EXPECT_EQ(json.find("textLowercased"), std::string::npos);
    EXPECT_EQ(json.find("\"tokenIds\""), std::string::npos);
    EXPECT_NE(json.find("\"ctcTokenIds\""), std::string::npos);
    EXPECT_EQ(daxel::decodeFromString<CustomVocabularyTerm>(json), term);
}

TEST(CustomVocabularyContext, SanitiserWarnings) {
    struct Case {
        std::string text;
        std::string sanitized;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"Teglo", "Teglo", {}},
        {"O'Brien-Smith", "O'Brien-Smith", {}},
        {"GPT4", "GPT4", {"contains numbers", "contains unusual characters"}},
        {"café", "café", {"contains diacritics - consider adding ASCII alias"}},
        {"foo\tbar", "foobar", {"contains control characters"}},
        {"line\n", "line", {"contains control characters"}},
        {"a\u200Bb", "a\u200Bb", {"contains control characters", "contains unusual characters"}},
        {"in\tside", "inside", {"contains control characters"}},
        {"a.b", "a.b", {"contains unusual characters"}},
        {"   ", "   ", {}},
    };
    for (const auto& c : cases) {
        const auto result = CustomVocabularyContext::sanitizeVocabularyTerm(c.text);
        EXPECT_EQ(result.sanitized, c.sanitized) << c.text;
        EXPECT_EQ(result.warnings, c.warnings) << c.text;
    }
}

TEST_F(CustomVocabularyContextTest, JsonFileKeepsThresholdsSanitisesTermsAndLogs) {
    const auto v = CustomVocabularyContext::load(write(R"({
      "alpha": 0.7, "minCtcScore": -9, "minTermLength": 2, "unknown": true,
      "terms": [
        {"text": "Teglo", "weight": 3, "aliases": ["teg lo", "", "\t"], "tokenIds": [1, 2], "minSimilarity": 1.7},
        {"text": "GPT4"},
        {"text": ""},
        {"text": " spaced "},
        {"text": "foo\tbar", "aliases": ["\n"]},
        {"text": "\n"}
      ]})", "v.json"));
    EXPECT_FLOAT_EQ(v.alpha(), 0.7f);
    EXPECT_FLOAT_EQ(v.minCtcScore(), -9.0f);
    EXPECT_FLOAT_EQ(v.minSimilarity(), 0.52f);
    EXPECT_EQ(v.minTermLength(), 2);
    ASSERT_EQ(v.terms().size(), 4u);
    EXPECT_EQ(v.terms()[0], CustomVocabularyTerm("Teglo", 3.0f, std::vector<std::string>{"teg lo"},
                                                 std::vector<int64_t>{1, 2}, std::nullopt, 1.0f));
    EXPECT_EQ(v.terms()[1].text(), "GPT4");
    EXPECT_EQ(v.terms()[2].text(), " spaced ");
    EXPECT_EQ(v.terms()[3].text(), "foobar");
    EXPECT_EQ(v.terms()[3].aliases(), Aliases());
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "Term 'GPT4': contains numbers, contains unusual characters",
                              "Term '' is empty after sanitization, skipping",
                              "Term 'foo\tbar': contains control characters",
                              "Term '\n': contains control characters",
                              "Term '\n' is empty after sanitization, skipping",
                          }));
}

TEST_F(CustomVocabularyContextTest, BrokenJsonFailsToLoad) {
    for (const char* text : {R"({"alpha": 1})", R"({"terms": [{"weight": 1}]})", R"({"terms": [{"text": 5}]})",
                             R"({"terms": [)"})
        EXPECT_ANY_THROW(CustomVocabularyContext::load(write(text, "bad.json"))) << text;
    EXPECT_ANY_THROW(CustomVocabularyContext::load(dir / "missing.json"));
}

TEST_F(CustomVocabularyContextTest, SimpleFormatLinesAliasesAndComments) {
    const auto v = CustomVocabularyContext::loadFromSimpleFormat(write(
        "# people\n"
        "  Teglo  \r\n"
        "Daxel: dax el, ,daxxel,,\n"
        "Only:\n"
        ": orphan\n"
        "Time: half: past\n"
        "C#\n"
        "tab\tinside: a\tb\n"
        "\u2028Teglo\n"));
    struct Expected {
        std::string text;
        Aliases aliases;
    };
    const Expected expected[] = {
        {"Teglo", std::nullopt},
        {"Daxel", std::vector<std::string>{"dax el", "daxxel"}},
        {"Only", std::nullopt},
        {"Time", std::vector<std::string>{"half: past"}},
        {"C#", std::nullopt},
        {"tabinside", std::vector<std::string>{"ab"}},
        {"Teglo", std::nullopt},
    };
    ASSERT_EQ(v.terms().size(), std::size(expected));
    for (size_t i = 0; i < v.terms().size(); ++i) {
        EXPECT_EQ(v.terms()[i].text(), expected[i].text) << i;
        EXPECT_EQ(v.terms()[i].aliases(), expected[i].aliases) << i;
        EXPECT_EQ(v.terms()[i].weight(), 10.0f) << i;
    }
    expectDefaults(v);
    EXPECT_TRUE(warnings().empty());
    EXPECT_ANY_THROW(CustomVocabularyContext::loadFromSimpleFormat(write("ok\n\xFF\xFE\n")));
}

TEST_F(CustomVocabularyContextTest, FormatIsChosenByTheFirstMeaningfulByte) {
    const std::string json = R"({"terms": [{"text": "Teglo"}], "alpha": 0.9})";
    struct Case {
        std::string bytes;
        std::vector<std::string> texts;
        float alpha;
    };
    const Case cases[] = {
        {"", {}, 0.5f},
        {" \t\r\n", {}, 0.5f},
        {json, {"Teglo"}, 0.9f},
        {"\n\t  " + json, {"Teglo"}, 0.9f},
        // A byte-order mark before the object still reads as JSON, not as lines of braces.
        {"\xEF\xBB\xBF" + json, {"Teglo"}, 0.9f},
        {"\xEF\xBB\xBF" "Teglo\nDaxel", {"Teglo", "Daxel"}, 0.5f},
        {"Teglo\n{not json", {"Teglo", "{not json"}, 0.5f},
    };
    for (const auto& c : cases) {
        const auto v = CustomVocabularyContext::loadVocabularyFile(write(c.bytes));
        std::vector<std::string> texts;
        for (const auto& t : v.terms()) texts.push_back(t.text());
        EXPECT_EQ(texts, c.texts) << c.bytes;
        EXPECT_FLOAT_EQ(v.alpha(), c.alpha) << c.bytes;
    }
}

}  // namespace
}  // namespace teglo
