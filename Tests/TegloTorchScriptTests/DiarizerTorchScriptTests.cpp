#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Support/TorchScriptDiarizer.hpp"
#include "TegloAudio/Diarizer/DiarizationDER.hpp"
#include "TegloAudio/Diarizer/DiarizerManager.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"
#include "TegloAudioTests/Diarizer/AmplitudeTurnsFixture.hpp"
#include "TegloAudioTests/Diarizer/OfflineDiarizerBundles.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"
#include "TegloTorchScriptTests/DemoProgram.hpp"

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

// The whole-file fixture's turns ("offline-turns-60s.csv"), each speaker a square wave of its level.
std::vector<DERSpeakerSegment> offlineFixtureTurns() {
    std::ifstream in(std::filesystem::path(DAXEL_FIXTURES_DIR) / "diarization" / "offline-turns-60s.csv");
    std::vector<DERSpeakerSegment> turns;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        std::string speaker, start, end;
        std::getline(fields, speaker, ',');
        std::getline(fields, start, ',');
        std::getline(fields, end);
        turns.push_back({speaker, std::stod(start), std::stod(end)});
    }
    return turns;
}

std::vector<float> offlineFixtureAudio(const std::vector<DERSpeakerSegment>& turns) {
    const std::map<std::string, float> levels{{"A", 0.1f}, {"B", 0.2f}, {"C", 0.3f}};
    std::vector<float> audio(60 * 16000, 0.0f);
    for (const auto& turn : turns)
        for (auto i = static_cast<size_t>(std::lround(turn.start * 16000)); i < static_cast<size_t>(std::lround(turn.end * 16000)); ++i)
            audio[i] = (i % 2 == 0 ? 1.0f : -1.0f) * levels.at(turn.speaker);
    return audio;
}

// The four whole-file networks from the fake hub, a WAV file of the fixture through
// process(file): the turns come back as S1, S2, S3 in order of first appearance, with the
// speaker database and the stage timings, and the error rate against the turns is 0 once
// 50 ms either side of each reference boundary (a frame is 17 ms) are left out.
TEST(OfflineDiarizerTorchScript, ThreeSpeakerFixtureFromTheHubScoresZero) {
    TorchScript::install();
    testing::ModelHubFixture f;
    testing::writeTorchScriptOfflineDiarizerBundles(f.hubRepository(Repo::diarizer));
    f.publish(Repo::diarizer, "plda-parameters.json", testing::offlinePsiJSON(testing::offlinePsiBase64(std::vector<float>(128, 0.01f))));
    const auto turns = offlineFixtureTurns();
    ASSERT_EQ(turns.size(), 8u);
    testing::TestAudioFolder folder;
    const auto wav = folder.path() / "three-speakers.wav";
    testing::writeFloatWav(wav, offlineFixtureAudio(turns));

    OfflineDiarizerManager manager;
    f.run([&] { manager.prepareModels(f.models(), std::nullopt, false, f.options()); });
    ASSERT_TRUE(manager.models());
    const auto result = manager.process(wav);

    std::vector<std::string> speakers;
    for (const auto& s : result.segments) speakers.push_back(s.speakerId());
    EXPECT_EQ(speakers, (std::vector<std::string>{"S1", "S2", "S3", "S1", "S2", "S3", "S2", "S1"}));
    const auto hypothesis = testing::hypothesisOf(result);
    const DERResult score = DiarizationDER::compute(turns, hypothesis, 0.01, 0.1);
    EXPECT_EQ(score.der, 0.0) << "miss " << score.miss << ", false alarm " << score.falseAlarm << ", confusion "
                              << score.confusion;
    EXPECT_EQ(score.mapping, (std::map<std::string, std::string>{{"S1", "A"}, {"S2", "B"}, {"S3", "C"}}));
    EXPECT_GT(score.totalRefSpeech, 50.0);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 3u);
    ASSERT_TRUE(result.timings);
    EXPECT_GT(result.timings->segmentationSeconds, 0);
    EXPECT_GT(result.timings->embeddingExtractionSeconds, 0);
}

}  // namespace
}  // namespace teglo
