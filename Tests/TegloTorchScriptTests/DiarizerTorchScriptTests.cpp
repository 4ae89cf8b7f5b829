#include <gtest/gtest.h>

#include "Support/TorchScriptDiarizer.hpp"
#include "TegloAudio/Diarizer/DiarizationDER.hpp"
#include "TegloAudio/Diarizer/DiarizerManager.hpp"
#include "TegloAudioTests/Diarizer/AmplitudeTurnsFixture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"

namespace teglo {
namespace {

// The 60 s fixture through the chunked diarizer on the TorchScript backend: every turn comes
// back with a stable identifier, and the error rate against the reference is exactly 0.
TEST(DiarizerTorchScript, SixtySecondFixtureScoresZero) {
    testing::TestAudioFolder folder;
    const auto models = testing::loadTorchScriptDiarizer(folder.path());
    const auto turns = testing::fixtureTurns();
    std::vector<float> audio(static_cast<size_t>(6 * testing::kTurnChunkSamples), 0.0f);
    for (const auto& turn : turns) testing::paint(audio, turn);
    const auto reference = testing::referenceOf(turns, 6);

    DiarizerManager manager;
    manager.initialize(models);
    const auto result = manager.performCompleteDiarization(audio);
    const auto hypothesis = testing::hypothesisOf(result);
    EXPECT_EQ(hypothesis.size(), reference.size());
    const DERResult score = DiarizationDER::compute(reference, hypothesis, 0.01, 0.0);
    EXPECT_EQ(score.der, 0.0);
    EXPECT_EQ(score.mapping, (std::map<std::string, std::string>{{"1", "A"}, {"2", "B"}, {"3", "C"}}));
    EXPECT_GT(score.totalRefSpeech, 45.0);

    // One clip of speaker C embeds to C's voice print.
    std::vector<float> clip(static_cast<size_t>(testing::kTurnChunkSamples), 0.0f);
    testing::paint(clip, {0, 0, testing::kTurnFrames, "C"});
    const auto embedding = manager.extractSpeakerEmbedding(clip);
    ASSERT_EQ(embedding.size(), 256u);
    EXPECT_EQ(embedding[2], 1.0f);
    EXPECT_EQ(embedding[0] + embedding[1], 0.0f);
}

}  // namespace
}  // namespace teglo
