#include <gtest/gtest.h>

#include <algorithm>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "../Support/VoicedRunParakeet.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace teglo {
namespace {

using testing::VoicedRunParakeet;

/// Three minutes of espeak-ng sentences, each followed by a 1.3 s pause, at 16 kHz.
class RecordingWithPauses {
public:
    RecordingWithPauses() {
        const char* subjects[] = {"The old miller", "A quiet neighbour", "My younger sister", "The night porter",
                                  "Every sailor",   "The tired baker",   "Our new teacher",   "A careful driver"};
        const char* endings[] = {"walked to the market before dawn", "painted the garden fence green",
                                 "forgot the keys on the kitchen table", "sang a song about the northern hills",
                                 "counted the boats in the harbour", "found a letter under the door"};
        std::string files;
        int count = 0;
        for (const char* ending : endings)
            for (const char* subject : subjects) {
                const std::string n = std::to_string(count++);
                folder.run("espeak-ng -w s" + n + ".wav '" + subject + " " + ending + ".'");
                folder.run("sox s" + n + ".wav p" + n + ".wav pad 0 1.3");
                files += " p" + n + ".wav";
            }
        folder.run("sox" + files + " long.wav rate 16000");
        path = folder.file("long.wav");
        auto converted = AudioSourceFactory().makeDiskBackedSource(path, 16000);
        samples.resize(static_cast<size_t>(converted.source.sampleCount()));
        converted.source.copySamples(samples.data(), 0, converted.source.sampleCount());
        converted.source.cleanup();
    }
    testing::TestAudioFolder folder;
    std::string path;
    std::vector<float> samples;
};

class LongAudioRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { recording = new RecordingWithPauses(); }
    static void TearDownTestSuite() {
        delete recording;
        recording = nullptr;
    }
    void SetUp() override { environment.set("TMPDIR", temporary.path().c_str()); }

    bool streamingFilesLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
            if (entry.path().filename().string().starts_with("tegloaudio-streaming-")) return true;
        return false;
    }
    static std::vector<int64_t> ids(const ASRResult& result) {
        std::vector<int64_t> out;
        for (const auto& t : *result.tokenTimings) out.push_back(t.tokenId);
        return out;
    }
    static std::vector<int64_t> ids(const std::vector<WindowToken>& tokens) {
        std::vector<int64_t> out;
        for (const auto& t : tokens) out.push_back(t.token);
        return out;
    }
    ASRResult transcribe(bool repair) {
        ASRConfig config = ASRConfig::defaultConfig();
        config.seamGapRepair = repair;
        AsrManager manager(config, set.models());
        TdtDecoderState state = TdtDecoderState::make(2);
        return manager.transcribe(std::filesystem::path(recording->path), state);
    }

    static RecordingWithPauses* recording;
    testing::TestAudioFolder temporary;
    testing::ScopedEnvironment environment;
    testing::LogCapture capture;
    VoicedRunParakeet set;
};

RecordingWithPauses* LongAudioRoadTest::recording = nullptr;

TEST_F(LongAudioRoadTest, EveryWordOnceInOrderFromADiskBackedFile) {
    const double seconds = static_cast<double>(recording->samples.size()) / 16000;
    ASSERT_GT(seconds, 170);
    ASSERT_LT(seconds, 260);
    const auto reference = set.reference(recording->samples);
    ASSERT_GT(reference.size(), 100u);

    const ASRResult result = transcribe(true);
    EXPECT_EQ(capture.log->messagesContaining("Streaming audio total samples=").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("ChunkProcessor using worker pool of size 4").size(), 1u);
    EXPECT_EQ(ids(result), ids(reference));
    ASSERT_EQ(result.tokenTimings->size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_DOUBLE_EQ((*result.tokenTimings)[i].startTime, static_cast<double>(reference[i].timestamp - 1) * 0.08) << i;
    EXPECT_DOUBLE_EQ(result.duration, seconds);
    EXPECT_FALSE(streamingFilesLeft());
}

TEST_F(LongAudioRoadTest, AWordLostAtASeamComesBackThroughGapRepair) {
    const auto reference = set.reference(recording->samples);
    ChunkProcessor layout = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(recording->samples));
    const auto starts = layout.silenceAlignedChunkStarts(239360, 207360, false);
    ASSERT_GE(starts.size(), 2u);
    // The word in the first seam's overlap with the longest pause around it.
    std::optional<size_t> victim;
    for (size_t i = 1; i + 1 < reference.size(); ++i) {
        if (reference[i].timestamp < starts[1].start / 1280 || reference[i].timestamp >= 187) continue;
        const auto span = [&](size_t k) { return reference[k + 1].timestamp - reference[k - 1].timestamp; };
        if (!victim || span(i) > span(*victim)) victim = i;
    }
    ASSERT_TRUE(victim.has_value());
    const int lost = static_cast<int>(reference[*victim].token);

    transcribe(false);
    const int windows = static_cast<int>(set.calls().size());
    set.dropIds({lost}, windows);
    const ASRResult without = transcribe(false);
    const auto withoutIds = ids(without);
    EXPECT_EQ(std::count(withoutIds.begin(), withoutIds.end(), lost), 0);

    set.dropIds({lost}, windows);
    const ASRResult repaired = transcribe(true);
    EXPECT_EQ(ids(repaired), ids(reference));
    EXPECT_FALSE(capture.log->messagesContaining("Seam-gap repair: recovered").empty());
    EXPECT_FALSE(streamingFilesLeft());
}

}  // namespace
}  // namespace teglo
