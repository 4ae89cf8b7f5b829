#include <gtest/gtest.h>

#include <cmath>

#include "ScriptedMultilingualRecogniser.hpp"
#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo::multilingual_intake_tests {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;

// The scripted variant's chunks are 56 mel frames: 8960 samples, 7 encoder frames.
constexpr size_t chunk = 56 * 160;

using testing::tone;

class MultilingualIntakeTest : public testing::ScriptedMultilingualTest {};

TEST_F(MultilingualIntakeTest, AudioBeforeModelsIsRefusedAndNotKept) {
    Manager recogniser;
    for (const auto& call : std::vector<std::function<void()>>{[&] { recogniser.process(tone(chunk)); }, [&] { recogniser.finish(); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRError::Kind::notInitialized);
        }
    }
    EXPECT_TRUE(recogniser.snapshot().audioBuffer.empty());
    EXPECT_EQ(recogniser.getPartialTranscript(), "");
    EXPECT_FALSE(recogniser.snapshot().firstDetectedLanguage);
}

TEST_F(MultilingualIntakeTest, WholeChunksAreDecodedAsTheyArriveWithTheFollowingOneAsLookAhead) {
    auto recogniser = load({"decoder", "joint"});
    EXPECT_EQ(recogniser->process(tone(chunk - 1)), "");
    EXPECT_EQ(recogniser->snapshot().processedChunks, 0);
    EXPECT_EQ(models.calls("encoder"), 1) << "only the warm-up";
    recogniser->process(tone(1));
    auto state = recogniser->snapshot();
    EXPECT_EQ(state.processedChunks, 1);
    EXPECT_EQ(state.audioBufferOffset, static_cast<int64_t>(chunk));
    EXPECT_FALSE(state.prefetchedEncoded) << "no look-ahead was buffered";

    // Two chunks in one call: the first is decoded with the second encoded beside it, and the
    // second from that result without another encoder call.
    const int before = models.calls("encoder");
    recogniser->process(tone(2 * chunk));
    state = recogniser->snapshot();
    EXPECT_EQ(state.processedChunks, 3);
    EXPECT_EQ(models.calls("encoder") - before, 2);
    EXPECT_FALSE(state.prefetchedEncoded);
    EXPECT_EQ(state.accumulatedTokenIds.size(), 21u);
}

TEST_F(MultilingualIntakeTest, TheConsumedHeadIsDroppedOnlyAfterMoreThanSixteenChunks) {
    auto recogniser = load({"decoder", "joint"});
    for (int i = 1; i <= 17; ++i) {
        recogniser->process(std::vector<float>(chunk, 0));
        const auto state = recogniser->snapshot();
        if (i <= 16) {
            EXPECT_EQ(state.audioBufferOffset, static_cast<int64_t>(i * chunk)) << i;
            EXPECT_EQ(state.audioBuffer.size(), i * chunk) << i;
        } else {
            EXPECT_EQ(state.audioBufferOffset, 0);
            EXPECT_TRUE(state.audioBuffer.empty());
        }
    }
}

TEST_F(MultilingualIntakeTest, AChunkThatFailsStaysToBeDecodedByTheNextCall) {
    Models::Options options;
    options.droppedOutputs["encoder"] = {"encoded"};
    auto recogniser = load({"decoder", "joint"}, options);
    EXPECT_THROW(recogniser->process(tone(chunk + 100)), ASRError);
    const auto state = recogniser->snapshot();
    EXPECT_EQ(state.audioBufferOffset, 0);
    EXPECT_EQ(state.audioBuffer.size(), chunk + 100);
}

TEST_F(MultilingualIntakeTest, FinishPadsTheRestDecodesItAndHandsOverTheSegment) {
    auto recogniser = load({"decoder", "joint"});
    recogniser->process(tone(5000));
    const auto [text, timings] = recogniser->finishWithTokenTimings();
    auto state = recogniser->snapshot();
    EXPECT_EQ(state.processedChunks, 1);
    EXPECT_TRUE(state.audioBuffer.empty());
    EXPECT_EQ(state.audioBufferOffset, 0);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(timings, state.lastFinishTokenTimings);
    EXPECT_TRUE(recogniser->getTokenTimings().empty());
    EXPECT_EQ(recogniser->getPartialTranscript(), "");
    const auto stats = recogniser->lastDecodeStats();
    EXPECT_EQ(stats.tokenCount, static_cast<int64_t>(timings.size()));
    EXPECT_EQ(stats.processedChunks, 1);

    // A second finish with no new audio decodes nothing.
    EXPECT_EQ(recogniser->finish(), "");
    EXPECT_EQ(recogniser->lastDecodeStats(), (Manager::DecodeStats{0, stats.detectedLanguage, 1}));
    EXPECT_TRUE(recogniser->snapshot().lastFinishTokenTimings.empty());
    // The stream goes on: the padding counted as audio time.
    EXPECT_EQ(recogniser->snapshot().absoluteFrameBase, 7);
}

TEST_F(MultilingualIntakeTest, FinishDecodesEveryWholeChunkThatWasOnlyAppended) {
    auto recogniser = load({"decoder", "joint"});
    const auto samples = tone(2 * chunk + 3000);
    auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), static_cast<uint32_t>(samples.size()));
    ASSERT_TRUE(buffer);
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData(0));
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    recogniser->appendAudio(*buffer);
    EXPECT_EQ(recogniser->snapshot().processedChunks, 0);
    recogniser->finish();
    EXPECT_EQ(recogniser->lastDecodeStats().processedChunks, 3) << "two whole chunks and the padded rest";
    EXPECT_EQ(recogniser->lastDecodeStats().tokenCount, 7 + 7 + 3) << "the rest holds two and a bit loud frames";
}

TEST_F(MultilingualIntakeTest, TheSegmentsLanguageIsItsFirstTagAndStaysForTheNextSegment) {
    // The first loud frame of the stream gives the French tag, then its word.
    models.frameCode = [](const MLArrayMap&, int64_t t, bool loud) {
        if (!loud) return 0.0;
        return t == 0 ? 1.0 + Models::tagFr + 100.0 * (11.0 + static_cast<double>(t)) : 11.0 + static_cast<double>(t);
    };
    auto recogniser = load({"decoder", "joint"});
    recogniser->setAppendTerminalPunctuation(true);
    recogniser->process(tone(chunk));
    EXPECT_EQ(recogniser->getPartialTranscript(), "w10 w11 w12 w13 w14 w15 w16");
    EXPECT_EQ(recogniser->finish(), "W10 w11 w12 w13 w14 w15 w16.");
    EXPECT_EQ(recogniser->lastDecodeStats().detectedLanguage, "fr");
    EXPECT_EQ(recogniser->lastDecodeStats().tokenCount, 8) << "the tag is an id of the segment";
    EXPECT_EQ(recogniser->snapshot().lastFinishTokenTimings.size(), 7u) << "but has no timing";
    EXPECT_EQ(recogniser->finish(), "");
    EXPECT_EQ(recogniser->detectedLanguage(), "fr");
}

TEST(MultilingualTidying, TheEndMarkAndTheFirstLetterAreTidied) {
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases{
        {"hello world", std::nullopt, "Hello world."},
        {"  hello world \n", "en", "Hello world."},
        {"is it?", std::nullopt, "Is it?"},
        {"wow!", "de", "Wow!"},
        {"\u4f60\u597d", "zh-Hans", "\u4f60\u597d\u3002"},
        {"\u3053\u3093\u306b\u3061\u306f", "ja", "\u3053\u3093\u306b\u3061\u306f\u3002"},
        {"hola", "Zh", "Hola."},
        {"and then\u2026", std::nullopt, "And then\u2026"},
        {"\u3059\u3054\u3044\uff01", "ja", "\u3059\u3054\u3044\uff01"},
        {"   ", std::nullopt, "   "},
        {"", "zh", ""},
        {"\u00e9t\u00e9", "fr", "\u00c9t\u00e9."},
        {"\u00dfe", std::nullopt, "SSe."},
    };
    for (const auto& [text, language, tidied] : cases) EXPECT_EQ(Manager::tidyTerminalPunctuation(text, language), tidied) << text;
}

}  // namespace
}  // namespace teglo::multilingual_intake_tests
