#include <gtest/gtest.h>

#include <filesystem>

#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/ARPALanguageModel.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;

class ARPALanguageModelTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder{"arpa"};
    const fs::path& dir = folder.path;
    fs::path write(const std::string& bytes) const { return folder.write("lm.arpa", bytes); }
    testing::LogCapture capture;
};

constexpr float ln10 = 2.3025851f;

TEST_F(ARPALanguageModelTest, ReadsUnigramsAndBigramsInNaturalLogsUpToTheEndMarker) {
    const auto model = ARPALanguageModel::load(write(
        "\\data\\\n"
        "ngram 1=3\n"
        "ngram 2=2\n"
        "\n"
        "\\1-grams:\n"
        "-1\thello\t-0.5\n"
        "-2\tworld\n"
        "-0.25\tthere\t\t\n"
        "-3\tbad\tnotanumber\n"
        "\\2-grams:\n"
        "-0.1\thello\tworld\n"
        "-0.2\thello\tthere\t-0.3\n"
        "-0.3\tshort\n"
        "\\3-grams:\n"
        "-0.4\thello\tworld\tagain\n"
        "\\end\\\n"
        "-9\tafter\n"));
    ASSERT_EQ(model.unigrams.size(), 4u);
    EXPECT_FLOAT_EQ(model.unigrams.at("hello").logProb, -2.3025851f);
    EXPECT_FLOAT_EQ(model.unigrams.at("hello").backoff, -0.5f * ln10);
    EXPECT_FLOAT_EQ(model.unigrams.at("world").backoff, 0);
    EXPECT_FLOAT_EQ(model.unigrams.at("there").backoff, 0);  // the trailing tabs are trimmed away
    EXPECT_FLOAT_EQ(model.unigrams.at("bad").backoff, 0);
    EXPECT_EQ(model.unigrams.count("after"), 0u);
    ASSERT_EQ(model.bigrams.size(), 1u);
    EXPECT_FLOAT_EQ(model.bigrams.at("hello").at("world").logProb, -0.1f * ln10);
    EXPECT_FLOAT_EQ(model.bigrams.at("hello").at("there").backoff, -0.3f * ln10);
    EXPECT_TRUE(capture.log->messagesContaining("Skipping malformed").empty());
}

TEST_F(ARPALanguageModelTest, ScoresBackOffToTheUnigramAndToTheUnknownWord) {
    const auto model = ARPALanguageModel::load(write(
        "\\1-grams:\n-1\ta\t-0.5\n-2\tb\n\\2-grams:\n-0.1\ta\tb\n"));
    struct Case {
        const char* word;
        std::optional<std::string> prev;
        float expected;
    };
    const Case cases[] = {
        {"zzz", std::nullopt, -23.026f},
        {"zzz", "a", -0.5f * ln10 - 23.026f},
        {"b", "a", -0.1f * ln10},
        {"a", "b", -1 * ln10},                      // b has no back-off
        {"b", "zzz", -2 * ln10},                    // an unknown previous word adds nothing
        {"a", std::nullopt, -1 * ln10},
        {"A", std::nullopt, -23.026f},              // words are not case-folded
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(model.score(c.word, c.prev), c.expected) << c.word;
}

TEST_F(ARPALanguageModelTest, ReadsAFileWithoutEndMarkerToItsLastLineAndSkipsMalformedLines) {
    const auto model = ARPALanguageModel::load(write(
        "\\1-grams:\r\n-1\tfirst\r\n-1 spaced out\n\t-1\tindented\n-1.5e0\tlast"));
    EXPECT_EQ(model.unigrams.count("first"), 1u);
    ASSERT_EQ(model.unigrams.count("last"), 1u);
    EXPECT_FLOAT_EQ(model.unigrams.at("last").logProb, -1.5f * ln10);
    EXPECT_EQ(model.unigrams.count("spaced"), 0u);
    EXPECT_EQ(capture.log->messagesContaining("Skipping malformed ARPA line: -1 spaced out").size(), 1u);
}

TEST_F(ARPALanguageModelTest, ALineThatIsNotUtf8EndsTheReading) {
    const auto model = ARPALanguageModel::load(write("\\1-grams:\n-1\tbefore\n-1\t\xFF\xFE\n-1\tafter\n"));
    EXPECT_EQ(model.unigrams.count("before"), 1u);
    EXPECT_EQ(model.unigrams.count("after"), 0u);
}

TEST_F(ARPALanguageModelTest, ALongFileIsReadAcrossChunks) {
    std::string text = "\\1-grams:\n";
    for (int i = 0; i < 10000; ++i) text += "-1\tword" + std::to_string(i) + "\n";
    EXPECT_EQ(ARPALanguageModel::load(write(text)).unigrams.size(), 10000u);
}

TEST_F(ARPALanguageModelTest, AMissingFileCannotBeOpened) {
    try {
        ARPALanguageModel::load(dir / "missing.arpa");
        FAIL();
    } catch (const ARPAError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open ARPA file: " + (dir / "missing.arpa").string());
    }
}

}  // namespace
}  // namespace teglo
