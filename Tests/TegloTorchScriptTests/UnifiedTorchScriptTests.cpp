#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Support/TorchScriptStreaming.hpp"
#include "Support/TorchScriptUnified.hpp"
#include "TegloTorchScriptTests/DemoProgram.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManagerFactory.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedAsrManager.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"

namespace teglo {
namespace unified_torchscript_tests {

namespace fs = std::filesystem;
using testing::TorchScriptStreaming;
using testing::TorchScriptUnified;

/// espeak-ng speech at 16 kHz with 1 s of silence on either side, cut to whole 80 ms frames.
const std::vector<float>& speech() {
    static const std::vector<float> samples = [] {
        testing::TestAudioFolder folder;
        std::vector<float> s(16000, 0.0f);
        const std::vector<float> spoken = AudioConverter().resampleAudioFile(folder.speech());
        s.insert(s.end(), spoken.begin(), spoken.end());
        s.resize((s.size() + 16000 + 1279) / 1280 * 1280, 0.0f);
        return s;
    }();
    return samples;
}

std::string unifiedTextOf(const std::vector<std::pair<int64_t, int64_t>>& words) {
    std::string text;
    for (const auto& [frame, id] : words) text += (text.empty() ? "w" : " w") + std::to_string(id);
    return text;
}

class UnifiedTorchScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    void SetUp() override {
        f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
        TorchScriptUnified::writeFolder(f.hubRepository(Repo::parakeetUnified));
    }
    /// Feeds 20 ms buffers, decoding after each, and finishes.
    static std::string transcribe(StreamingAsrManager& recogniser) {
        const auto& samples = speech();
        for (size_t at = 0; at < samples.size(); at += 320) {
            recogniser.appendAudio(testing::bufferOf(std::span(samples).subspan(at, std::min<size_t>(320, samples.size() - at))));
            recogniser.processBufferedAudio();
        }
        return recogniser.finish();
    }
    testing::ModelHubFixture f;
};

TEST_F(UnifiedTorchScriptTest, EveryUnifiedVariantTranscribesSpeechToTheWordsOfItsRunsEachOnce) {
    const auto expected = TorchScriptUnified::reference(speech());
    ASSERT_GE(expected.size(), 5u) << "the speech should hold several words";
    for (const StreamingModelVariant variant : StreamingModelVariants::allCases()) {
        if (StreamingModelVariants::engineFamily(variant) != StreamingModelVariants::EngineFamily::parakeetUnified) continue;
        SCOPED_TRACE(std::string(StreamingModelVariants::rawValue(variant)));
        auto recogniser = StreamingModelVariants::createManager(variant);
        recogniser->loadModels();
        std::vector<std::string> partials;
        recogniser->setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
        EXPECT_EQ(transcribe(*recogniser), unifiedTextOf(expected));
        ASSERT_FALSE(partials.empty());
        EXPECT_EQ(partials.back(), unifiedTextOf(expected));
        if (auto* streaming = dynamic_cast<StreamingUnifiedAsrManager*>(recogniser.get())) {
            const auto timings = streaming->consumeTokenTimings();
            ASSERT_EQ(timings.size(), expected.size());
            for (size_t i = 0; i < timings.size(); ++i) EXPECT_NEAR(timings[i].startTime, 0.08 * double(expected[i].first), 1e-9) << i;
            // The recogniser's own work and the networks' forward time are both counted.
            const auto stats = streaming->decodeStats();
            EXPECT_GT(stats.modelSeconds, 0);
            EXPECT_GE(stats.chunkSeconds, stats.modelSeconds);
            EXPECT_EQ(stats.audioSamples, int64_t(speech().size()));
        }
    }
    // Loaded from the hub once into the local models folder, then found there.
    EXPECT_TRUE(fs::exists(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetUnified) / "vocab.json"));
}

TEST_F(UnifiedTorchScriptTest, TheOfflineRecogniserGivesTheSameWordsWithTheirTimings) {
    auto recogniser = StreamingModelVariants::createManager(StreamingModelVariant::parakeetUnifiedOffline15s);
    recogniser->loadModels();
    auto* offline = dynamic_cast<UnifiedAsrManager*>(recogniser.get());
    ASSERT_NE(offline, nullptr);
    // Three copies of the speech make a clip of two windows.
    std::vector<float> clip;
    for (int copy = 0; copy < 3; ++copy) clip.insert(clip.end(), speech().begin(), speech().end());
    ASSERT_GT(clip.size(), size_t(offline->layout().windowSamples()));
    const auto expected = TorchScriptUnified::reference(clip);
    const auto result = offline->transcribeWithTimings(clip);
    EXPECT_EQ(result.text, unifiedTextOf(expected));
    ASSERT_EQ(result.tokenTimings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(result.tokenTimings[i].startTime, 0.08 * double(expected[i].first), 1e-9) << i;
}

TEST_F(UnifiedTorchScriptTest, TheEndOfUtteranceAndNemotronVariantsLoadFromTheHubAndTranscribeEachRunOnce) {
    for (const StreamingModelVariant variant : StreamingModelVariants::allCases()) {
        const Repo repo = StreamingModelVariants::repo(variant);
        // These cases publish their files below a sub-path of their repository.
        if (const auto size = StreamingModelVariants::eouChunkSize(variant)) {
            TorchScriptStreaming::writeEouFolder(f.hubRepository(repo) / fs::path(folderName(repo)).filename(),
                                                 *size == StreamingChunkSize::ms160 ? 4 : 8, int(StreamingChunkSizes::validOutputLen(*size)),
                                                 int(StreamingChunkSizes::preCacheSize(*size)));
        } else if (const auto chunk = StreamingModelVariants::nemotronChunkSize(variant)) {
            const fs::path published = f.hubRepository(repo) / NemotronChunkSizes::subdirectory(*chunk);
            TorchScriptStreaming::writeNemotronFolder(published, true, int(*chunk));
            fs::copy(published / "decoder.mlmodelc", published / "preprocessor.mlmodelc", fs::copy_options::recursive);
        } else {
            continue;
        }
        SCOPED_TRACE(std::string(StreamingModelVariants::rawValue(variant)));
        auto recogniser = StreamingModelVariants::createManager(variant);
        recogniser->loadModels();
        const std::string text = transcribe(*recogniser);
        std::string expected;
        for (int run = 1; expected.size() < text.size(); ++run) expected += (run > 1 ? " w" : "w") + std::to_string(run);
        EXPECT_EQ(text, expected);
        EXPECT_NE(text.find("w3"), std::string::npos);
    }
}

TEST_F(UnifiedTorchScriptTest, TheDemoPrintsCommittedTextOnStandardOutputAndTheFigures) {
    testing::TestAudioFolder folder;
    testing::writeFloatWav(folder.path() / "padded.wav", speech());  // whole 80 ms frames
    const fs::path models = folder.path() / "unified";
    TorchScriptUnified::writeFolder(models);
    const auto expected = TorchScriptUnified::reference(AudioConverter().resampleAudioFile(folder.file("padded.wav")));
    ASSERT_FALSE(expected.empty());
    for (const char* variant : {"parakeet-unified-640ms", "parakeet-unified-offline-15s"}) {
        const std::string out = testing::runDemo(std::string("--variant ") + variant + " --models '" + models.string() + "' --wav '" +
                                                   folder.file("padded.wav") + "' --commit --bench",
                                               folder.path() / "errors.txt");
        const std::string errors = testing::fileText(folder.path() / "errors.txt");
        EXPECT_NE(out.find("committed: " + unifiedTextOf(expected) + "\n"), std::string::npos) << variant << "\n" << out;
        EXPECT_NE(out.find("final: " + unifiedTextOf(expected) + "\n"), std::string::npos) << variant << "\n" << out;
        for (const char* figure : {"bench: decode loop ", "bench: model forward ", "bench: real-time factor "})
            EXPECT_NE(out.find(figure), std::string::npos) << variant << "\n" << out;
        if (std::string(variant) == "parakeet-unified-640ms") {
            EXPECT_NE(errors.find("ghost: w"), std::string::npos) << errors;
        }
    }
}

}  // namespace unified_torchscript_tests
}  // namespace teglo
