#include <gtest/gtest.h>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/VAD/Fsmn/FsmnVadManager.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// Frames of 160 samples; a frame's silence probability is its first sample (the preprocessor
// puts sample × 32768 into feature 0, the scorer gives feature 0 / 32768 in column 0).
// `framesPerChunk` overrides the preprocessor's frame count, `scoreFrames` the scorer's.
class FsmnModels {
public:
    explicit FsmnModels(const fs::path& folder, std::string suffix = ".mlmodelc") {
        models_.write(folder, std::string(ModelNames::FsmnVad::preprocessor) + suffix,
                      {{feature("waveform", DT::float32, {1, -1})}, {feature("features", DT::float32, {1, -1, 400})}},
                      [this](const MLArrayMap& in) {
                          const auto& wave = *in.at("waveform");
                          const int64_t n = wave.shape()[1];
                          const int64_t frames = framesPerChunk >= 0 ? framesPerChunk : n / 160;
                          auto out = MLMultiArray::make({1, frames, 400}, DT::float32);
                          for (int64_t t = 0; t < frames && t * 160 < n; ++t) (*out)[t * 400] = wave[t * 160];
                          return MLArrayMap{{"features", out}};
                      });
        models_.write(folder, std::string(ModelNames::FsmnVad::scorer) + suffix,
                      {{feature("feats", DT::float32, {1, -1, 400})}, {feature("scores", DT::float32, {1, -1, 2})}},
                      [this](const MLArrayMap& in) {
                          const auto& feats = *in.at("feats");
                          const int64_t bucket = feats.shape()[1];
                          buckets.push_back(bucket);
                          const int64_t frames = scoreFrames >= 0 ? scoreFrames : bucket;
                          auto out = MLMultiArray::make({1, frames, 2}, DT::float32);
                          for (int64_t t = 0; t < frames; ++t) (*out)[t * 2] = feats[t * 400] / 32768.0;
                          return MLArrayMap{{"scores", out}};
                      });
    }
    int64_t framesPerChunk = -1;
    int64_t scoreFrames = -1;
    std::vector<int64_t> buckets;

private:
    testing::ScriptedModelSet models_;
};

std::vector<float> frames(size_t count, float value) { return std::vector<float>(count, value); }

TEST(FsmnVadDecision, WorkedSegmentLists) {
    std::vector<float> island = frames(500, 1.0f);
    std::fill(island.begin() + 100, island.begin() + 200, 0.0f);
    std::vector<float> twoIslands = frames(900, 1.0f);
    std::fill(twoIslands.begin() + 100, twoIslands.begin() + 200, 0.0f);
    std::fill(twoIslands.begin() + 600, twoIslands.begin() + 700, 0.1f);
    struct Case {
        const char* name;
        std::vector<float> silence;
        std::vector<FsmnVadSegment> expected;
    };
    const std::vector<Case> cases{
        {"speech throughout", frames(1000, 0.2f), {{0, 10000}}},
        {"one island of speech", island, {{790, 2130}}},
        {"a cut at 60 s reopens 35 frames back", frames(7000, 0.0f), {{0, 60000}, {59660, 70000}}},
        {"two islands", twoIslands, {{790, 2130}, {5790, 7130}}},
        {"silence only", frames(300, 0.9f), {}},
        {"no frames", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FsmnVadManager::decide(c.silence), c.expected) << c.name;
}

TEST(FsmnVadManager, LongRecordingsAreScoredInOverlappingChunksWithContinuousFrames) {
    testing::TestAudioFolder folder;
    FsmnModels models(folder.path());
    FsmnVadManager manager(FsmnVadModels::load(folder.path()));
    // 640000 samples: a first chunk of 3052 frames, a second from frame 3050 whose first two
    // frames are dropped: 3998 frames. Speech at frames 100-199 and across the seam at 3000-3099.
    std::vector<float> audio(640000, 1.0f);  // silence probability 1
    for (int64_t f : {100, 3000})
        std::fill(audio.begin() + f * 160, audio.begin() + (f + 100) * 160, 0.0f);
    EXPECT_EQ(manager.detect(audio), (std::vector<FsmnVadSegment>{{790, 2130}, {29790, 31130}}));
    EXPECT_EQ(models.buckets, (std::vector<int64_t>{3072, 1024}));

    // Shorter audio is one pass with the smallest bucket that fits.
    models.buckets.clear();
    std::vector<float> shortAudio(400 * 160, 0.0f);
    EXPECT_EQ(manager.detect(shortAudio), (std::vector<FsmnVadSegment>{{0, 4000}}));
    EXPECT_EQ(models.buckets, (std::vector<int64_t>{512}));
    EXPECT_TRUE(manager.detect(std::vector<float>{}).empty());
}

TEST(FsmnVadManager, MalformedModelOutputsFailNamingTheProblem) {
    testing::TestAudioFolder folder;
    FsmnModels models(folder.path());
    FsmnVadManager manager(FsmnVadModels::load(folder.path()));
    const std::vector<float> audio(160 * 600, 0.0f);
    struct Case {
        const char* name;
        int64_t framesPerChunk, scoreFrames;
        std::string message;
    };
    const std::vector<Case> cases{
        {"more frames than the largest bucket", 3073, -1, "FSMN-VAD preprocessor produced 3073 frames for one chunk, more than 3072"},
        {"fewer scores than frames", -1, 100, "FSMN-VAD scorer produced `scores` of shape [1, 100, 2] for 600 frames"},
    };
    for (const auto& c : cases) {
        models.framesPerChunk = c.framesPerChunk;
        models.scoreFrames = c.scoreFrames;
        try {
            manager.detect(audio);
            ADD_FAILURE() << c.name;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed) << c.name;
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
}

TEST(FsmnVadModels, LoadFromCompiledBundlesOrPackagesAndNameAMissingModel) {
    testing::LogCapture capture;
    testing::TestAudioFolder compiled;
    FsmnModels compiledModels(compiled.path());
    EXPECT_TRUE(FsmnVadModels::modelsExist(compiled.path()));
    EXPECT_EQ(FsmnVadModels::load(compiled.path()).preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(capture.log->messagesContaining("Loaded FSMN-VAD models").size(), 1u);

    testing::TestAudioFolder packages;
    FsmnModels packageModels(packages.path(), ".mlpackage");
    EXPECT_FALSE(FsmnVadModels::modelsExist(packages.path()));
    const auto loaded = FsmnVadModels::load(packages.path());
    EXPECT_EQ(loaded.scorer->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(FsmnVadManager(loaded).detect(std::vector<float>(160 * 30, 0.0f)), (std::vector<FsmnVadSegment>{{0, 300}}));
    // The compiled copy is not kept beside the package.
    EXPECT_FALSE(fs::exists(packages.path() / ModelNames::FsmnVad::scorerFile));

    testing::TestAudioFolder empty;
    try {
        FsmnVadModels::load(empty.path());
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "FSMN-VAD model not found: FsmnVadPreprocessor");
    }
    // A package whose manifest does not read fails with the runtime's error.
    testing::writeFile(empty.path() / "FsmnVadPreprocessor.mlpackage" / "coremldata.bin", "not a manifest");
    EXPECT_THROW(FsmnVadModels::load(empty.path()), MLModelError);
}

TEST(FsmnVadModels, DownloadFetchesOnceBelowTheModelsRoot) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    FsmnModels models(f.hubRepository(Repo::fsmnVad));
    const auto manager = f.run([&] { return FsmnVadManager::load(f.recorder(), f.options()); });
    const fs::path folder = f.local.path() / "TegloAudio" / "Models" / "fsmn-vad";
    EXPECT_TRUE(FsmnVadModels::modelsExist(folder));
    const auto downloads = f.fileTargets().size();
    EXPECT_GT(downloads, 0u);
    EXPECT_EQ(f.run([&] { return FsmnVadModels::download(false, {}, f.options()); }), folder);
    EXPECT_EQ(f.fileTargets().size(), downloads);
    EXPECT_EQ(f.logged("FSMN-VAD models already present at: ").size(), 1u);
    f.run([&] { return FsmnVadModels::download(true, {}, f.options()); });
    EXPECT_GT(f.fileTargets().size(), downloads);
    EXPECT_EQ(manager->detect(std::vector<float>(160 * 30, 0.0f)).size(), 1u);
}

}  // namespace
}  // namespace teglo
