#include <gtest/gtest.h>

#include <functional>

#include "../../Support/LogCapture.hpp"
#include "../../Support/TemporaryFolder.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsConstants.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsTokenizer.hpp"

namespace teglo {
namespace luxtts_vocabulary_tests {

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const LuxTtsError& error) {
        return error.errorDescription();
    } catch (const std::exception&) {
        return "other";
    }
    return "ok";
}

TEST(LuxTtsConstants, PromptAndFrameSizesAgree) {
    EXPECT_EQ(LuxTtsConstants::maxPromptSamples,
              static_cast<int64_t>(LuxTtsConstants::maxPromptSeconds * LuxTtsConstants::melSampleRate));
    EXPECT_EQ(LuxTtsConstants::hop48k, 2 * LuxTtsConstants::hopLength);
    EXPECT_EQ(LuxTtsConstants::outputSampleRate, 2 * LuxTtsConstants::melSampleRate);
}

TEST(LuxTtsError, DescriptionsCarryTheirPayloads) {
    struct Case { LuxTtsError error; std::string description; };
    const Case cases[] = {
        {LuxTtsError::downloadFailed("timeout"), "LuxTTS model download failed: timeout"},
        {LuxTtsError::modelFileNotFound("tokens.txt"), "LuxTTS model file not found: tokens.txt"},
        {LuxTtsError::corruptedModel("TextEncoder", "bad header"), "LuxTTS model TextEncoder failed to load: bad header"},
        {LuxTtsError::tokenizerFailed("x"), "LuxTTS tokenizer failure: x"},
        {LuxTtsError::invalidPromptAudio("empty"), "LuxTTS prompt audio invalid: empty"},
        {LuxTtsError::inputTooLong("300 tokens"), "LuxTTS input exceeds the fixed CoreML shape bucket: 300 tokens"},
        {LuxTtsError::degenerateDuration(3, 5),
         "LuxTTS duration estimate is degenerate: features length 3 < token count 5 yields < 1 frame per token, "
         "which would collapse every frame onto the pad slot (prompt too short or too many tokens)"},
        {LuxTtsError::inferenceFailed("fm_decoder", "shape"), "LuxTTS inference failed at fm_decoder: shape"},
        {LuxTtsError::notInitialized(), "LuxTTS is not initialized. Call initialize() first."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.description);
    EXPECT_EQ(LuxTtsError::degenerateDuration(1234567, 0).as<LuxTtsError::DegenerateDuration>()->featuresLength,
              1234567);
}

class LuxTtsTokenizerTest : public ::testing::Test {
protected:
    LuxTtsTokenizer make(const std::string& text) { return LuxTtsTokenizer(folder.write("tokens.txt", text)); }
    testing::TemporaryFolder folder{"luxtts-tokenizer"};
};

TEST_F(LuxTtsTokenizerTest, ReadsTokensAndSkipsUnknownPhonemesWithOneWarning) {
    testing::LogCapture capture;
    const auto tokenizer = make("_\t0\na\t1\n");
    EXPECT_EQ(tokenizer.padId(), 0);
    EXPECT_EQ(tokenizer.vocabSize(), 2);
    EXPECT_EQ(tokenizer.tokenIds(std::string_view("aab")), (std::vector<int64_t>{1, 1}));
    const auto warnings = capture.log->messagesContaining("Skipped OOV phoneme tokens");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Skipped OOV phoneme tokens: b");
    EXPECT_EQ(capture.log->entries().back().category, "LuxTtsTokenizer");
}

TEST_F(LuxTtsTokenizerTest, UnknownScalarsAreNamedOnceInOrderAndMultiScalarTokensAreNeverProduced) {
    testing::LogCapture capture;
    const auto tokenizer = make("_\t7\n\xC9\x99\t2\nab\t9\n \t4\n");
    EXPECT_EQ(tokenizer.padId(), 7);
    EXPECT_EQ(tokenizer.tokenIds(std::string_view("z\xC9\x99 ab\xCA\x83z")), (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(capture.log->messagesContaining("Skipped OOV"),
              (std::vector<std::string>{"Skipped OOV phoneme tokens: a b z \xCA\x83"}));
    EXPECT_EQ(tokenizer.tokenIds(std::vector<std::string>{"ab", "zz", "_", "\xC9\x99"}),
              (std::vector<int64_t>{9, 7, 2}));
    EXPECT_TRUE(capture.log->messagesContaining("Skipped OOV").size() == 1u);
}

TEST_F(LuxTtsTokenizerTest, LineForms) {
    // A line is a token, the first TAB and a whole base-10 id; ids need be neither contiguous nor unique.
    const auto tokenizer = make("\n_\t+3\n\t3\nq\t-12\n\n r\t0012\n");
    EXPECT_EQ(tokenizer.vocabSize(), 4);
    EXPECT_EQ(tokenizer.padId(), 3);
    EXPECT_EQ(tokenizer.tokenToId().at(""), 3);
    EXPECT_EQ(tokenizer.tokenToId().at("q"), -12);
    EXPECT_EQ(tokenizer.tokenToId().at(" r"), 12);
}

TEST_F(LuxTtsTokenizerTest, FailuresWhileReading) {
    struct Case { std::string text, failure; };
    const Case cases[] = {
        {"_\t0\nx\t 5\n", "LuxTTS tokenizer failure: malformed tokens.txt line: x\t 5"},
        {"_\t0\nx\t5 \n", "LuxTTS tokenizer failure: malformed tokens.txt line: x\t5 "},
        {"_\t0\nx\t5\t6\n", "LuxTTS tokenizer failure: malformed tokens.txt line: x\t5\t6"},
        {"_\t0\nx\n", "LuxTTS tokenizer failure: malformed tokens.txt line: x"},
        {"_\t0\nx\t\n", "LuxTTS tokenizer failure: malformed tokens.txt line: x\t"},
        {"_\t0\nx\t+\n", "LuxTTS tokenizer failure: malformed tokens.txt line: x\t+"},
        {"_\t0\nx\t99999999999999999999\n", "LuxTTS tokenizer failure: malformed tokens.txt line: x\t99999999999999999999"},
        // Without a lone line feed a carriage-return file is one line, whose id ends in "\r".
        {"_\t0\r\na\t1\r\n", "LuxTTS tokenizer failure: malformed tokens.txt line: _\t0\r"},
        {"_\t0\na\t1\na\t1\n", "LuxTTS tokenizer failure: duplicate token: a"},
        {"a\t1\nb\t2", "LuxTTS tokenizer failure: tokens.txt has no pad token '_'"},
        {"", "LuxTTS tokenizer failure: tokens.txt has no pad token '_'"},
        // The first bad line ends the reading, before the missing pad is noticed.
        {"a\t1\nb\tx\na\t1\n", "LuxTTS tokenizer failure: malformed tokens.txt line: b\tx"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { make(c.text); }), c.failure) << c.text;
}

TEST_F(LuxTtsTokenizerTest, AnUnreadableFileNamesItsPath) {
    const auto missing = folder.path / "absent.txt";
    EXPECT_EQ(failureOf([&] { LuxTtsTokenizer{missing}; }),
              "LuxTTS tokenizer failure: cannot read " + missing.string() + ": No such file or directory");
    EXPECT_EQ(failureOf([&] { make("_\t0\n\xFF\t1\n"); }),
              "LuxTTS tokenizer failure: cannot read " + (folder.path / "tokens.txt").string() +
                  ": the file is not UTF-8 text");
}

}  // namespace luxtts_vocabulary_tests
}  // namespace teglo
