#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "OfflineDiarizerBundles.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::feature;

// 640 samples a second, windows of 1 s every 0.5 s, 10 segmentation frames of 64 samples. A
// speaker is an amplitude band (0.2, 0.5, 0.8): the segmentation puts band k on local speaker k,
// the filter bank passes each frame's first sample on (as a rank-3 array, which is never
// recentred: at this rate the 160-sample hop would call most frames silent), and the embedding is the unit vector of
// the band of the weighted mean amplitude; the PLDA projection is rho[k] = 10 (x[k] − x[k + 128]) with a small psi, so
// that VBx keeps the three speakers apart.
constexpr int64_t kManagerRate = 640;
constexpr int64_t kManagerFrames = 10;

int64_t managerBand(double amplitude) { return amplitude < 0.35 ? 0 : amplitude < 0.65 ? 1 : 2; }

struct ScriptedOfflinePipeline {
    explicit ScriptedOfflinePipeline(const std::filesystem::path& folder) {
        OfflineDiarizerModels m;
        m.segmentationModel = set.load(
            folder, "Segmentation.mlmodelc", {{feature("audio", DT::float32, {-1, 1, 640})}, {feature("segments", DT::float32, {-1, kManagerFrames, 7})}},
            [this](const MLArrayMap& in) {
                const auto& audio = *in.at("audio");
                const int64_t n = audio.shape()[0];
                if (++segmentationCalls == failSegmentationOnCall) throw std::runtime_error("segmentation network failed");
                auto out = MLMultiArray::make({n, kManagerFrames, 7}, DT::float32);
                for (int64_t b = 0; b < n; ++b)
                    for (int64_t f = 0; f < kManagerFrames; ++f) {
                        const double a = audio[b * 640 + f * 64];
                        (*out)[(b * kManagerFrames + f) * 7 + (a == 0.0 ? 0 : 1 + managerBand(a))] = 5.0;
                    }
                return MLArrayMap{{"segments", out}};
            });
        m.fbankModel = set.load(folder, "FBank.mlmodelc",
                                {{feature("audio", DT::float32, {1, 1, 640})}, {feature("fbank_features", DT::float32, {1, 1, kManagerFrames})}},
                                [](const MLArrayMap& in) {
                                    const auto& audio = *in.at("audio");
                                    auto out = MLMultiArray::make({1, 1, kManagerFrames}, DT::float32);
                                    for (int64_t t = 0; t < kManagerFrames; ++t) (*out)[t] = audio[t * 64];
                                    return MLArrayMap{{"fbank_features", out}};
                                });
        m.embeddingModel = set.load(
            folder, "Embedding.mlmodelc",
            {{feature("fbank_features", DT::float32, {1, 1, kManagerFrames}), feature("weights", DT::float32, {1, kManagerFrames})},
             {feature("embedding", DT::float32, {1, 256})}},
            [](const MLArrayMap& in) {
                const auto& f = *in.at("fbank_features");
                const auto& w = *in.at("weights");
                double weighted = 0, total = 0;
                for (int64_t t = 0; t < kManagerFrames; ++t) {
                    weighted += w[t] * f[t];
                    total += w[t];
                }
                auto out = MLMultiArray::make({1, 256}, DT::float32);
                if (total > 0) (*out)[managerBand(weighted / total) * 8] = 1.0;
                return MLArrayMap{{"embedding", out}};
            });
        m.pldaRhoModel = set.load(folder, "PldaRho.mlmodelc",
                                  {{feature("embeddings", DT::float32, {-1, 256})}, {feature("rho", DT::float32, {-1, 128})}},
                                  [](const MLArrayMap& in) {
                                      const auto& x = *in.at("embeddings");
                                      const int64_t n = x.shape()[0];
                                      auto out = MLMultiArray::make({n, 128}, DT::float32);
                                      for (int64_t j = 0; j < n; ++j)
                                          for (int64_t k = 0; k < 128; ++k) (*out)[j * 128 + k] = 10.0 * (x[j * 256 + k] - x[j * 256 + k + 128]);
                                      return MLArrayMap{{"rho", out}};
                                  });
        m.pldaPsi = std::vector<double>(128, 0.01);
        models = m;
    }

    testing::ScriptedModelSet set;
    OfflineDiarizerModels models;
    int segmentationCalls = 0;
    int failSegmentationOnCall = 0;
};

OfflineDiarizerConfig managerTestConfig() {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.segmentation.sampleRate = kManagerRate;
    config.segmentation.windowDurationSeconds = 1.0;
    config.segmentation.stepRatio = 0.5;
    config.embedding.minSegmentDurationSeconds = 0.2;
    return config;
}

// Speaker bands 0, 1, 2, 0 for two seconds each.
std::vector<float> threeSpeakerRecording() {
    std::vector<float> samples;
    for (const float band : {0.2f, 0.5f, 0.8f, 0.2f}) samples.insert(samples.end(), 2 * kManagerRate, band);
    return samples;
}

TEST(OfflineDiarizerManager, ThreeSpeakersEndToEnd) {
    testing::TestAudioFolder folder;
    ScriptedOfflinePipeline pipeline(folder.path());
    OfflineDiarizerManager manager(managerTestConfig());
    manager.initialize(pipeline.models);
    std::vector<std::pair<int64_t, int64_t>> progress;
    const auto result = manager.process(threeSpeakerRecording(), [&](int64_t done, int64_t estimated) { progress.emplace_back(done, estimated); });

    ASSERT_EQ(progress.size(), 16u);
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], (std::pair<int64_t, int64_t>{static_cast<int64_t>(i) + 1, 16}));
    std::vector<std::string> speakers;
    for (const auto& s : result.segments) speakers.push_back(s.speakerId());
    ASSERT_EQ(speakers, (std::vector<std::string>{"S1", "S2", "S3", "S1"}));
    const std::vector<std::pair<float, float>> expected{{0, 2}, {2, 4}, {4, 6}, {6, 8}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(result.segments[i].startTimeSeconds(), expected[i].first, 0.11) << i;
        EXPECT_NEAR(result.segments[i].endTimeSeconds(), expected[i].second, 0.11) << i;
    }
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 3u);
    ASSERT_TRUE(result.timings);
    EXPECT_GE(result.timings->postProcessingSeconds, 0);
    EXPECT_FALSE(result.chunkEmbeddings) << "absent unless asked for";
}

TEST(OfflineDiarizerManager, FailuresEndBothWorkers) {
    testing::TestAudioFolder folder;
    ScriptedOfflinePipeline pipeline(folder.path());
    OfflineDiarizerManager manager(managerTestConfig());
    EXPECT_THROW(manager.cluster(PreparedDiarization{}), OfflineDiarizationError);
    manager.initialize(pipeline.models);

    // The warm-up is call 1 and the first batch call 2: the second batch fails.
    pipeline.failSegmentationOnCall = 3;
    std::vector<float> long_(40 * kManagerRate, 0.5f);
    try {
        manager.prepare(long_);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "segmentation network failed");
    }

    // An empty recording fails in segmentation; prepared data without embeddings fails clustering.
    pipeline.failSegmentationOnCall = 0;
    try {
        manager.prepare(std::vector<float>{});
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& e) {
        EXPECT_EQ(e.kind(), OfflineDiarizationError::Kind::noSpeechDetected);
    }
    auto silent = manager.prepare(std::vector<float>(4 * kManagerRate, 0.0f));
    EXPECT_TRUE(silent.timedEmbeddings.empty());
    EXPECT_EQ(silent.segmentationChunkCount(), 8);
    try {
        manager.cluster(silent);
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& e) {
        EXPECT_EQ(e.kind(), OfflineDiarizationError::Kind::noSpeechDetected);
    }

    // A caller's stop ends the run with a cancellation.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(manager.prepare(long_, {}, stop.get_token()), daxel::CancellationError);
}

// The repository with zero-answering bundles and a psi file published on the fake hub.
struct PreparationFixture {
    explicit PreparationFixture(const std::set<std::string>& failingBundles = {}, const std::string& psi = "") {
        testing::writeOfflineDiarizerBundles(bundles, f.hubRepository(Repo::diarizer), failingBundles);
        f.publish(Repo::diarizer, "plda-parameters.json",
                  psi.empty() ? testing::offlinePsiJSON(testing::offlinePsiBase64(std::vector<float>(128, 0.5f))) : psi);
    }
    void prepare(OfflineDiarizerManager& manager, const std::optional<std::filesystem::path>& directory, bool force = false) {
        f.run([&] { manager.prepareModels(directory, std::nullopt, force, f.options()); });
    }
    /// The one logged line containing `text`, or "" when there is not exactly one.
    std::string line(const std::string& text) const {
        const auto lines = f.logged(text);
        return lines.size() == 1 ? lines[0] : "";
    }
    testing::ModelHubFixture f;
    testing::ScriptedModelSet bundles;
};

TEST(OfflineDiarizerManager, PreparationLoadsOncePrewarmsAndAForcedReloadDeletesTheCachedFolder) {
    PreparationFixture p;
    p.f.hub.env.set("XDG_DATA_HOME", (p.f.local.path() / "data").c_str());
    const auto base = OfflineDiarizerModels::defaultModelsDirectory().lexically_normal();
    OfflineDiarizerManager manager;
    p.prepare(manager, std::nullopt);
    ASSERT_TRUE(manager.models());
    EXPECT_NE(p.line("Offline diarizer models loaded from " + base.string()), "");
    EXPECT_TRUE(std::regex_search(p.line("Segmentation model prewarmed in "), std::regex(R"(prewarmed in \d+\.\d{3}s$)")))
        << p.line("Segmentation model prewarmed in ");
    EXPECT_TRUE(std::regex_search(p.line("Embedding stack prewarmed in "), std::regex(R"(prewarmed in \d+\.\d{3}s$)")))
        << p.line("Embedding");
    const auto first = manager.models()->segmentationModel;
    const auto downloads = p.f.fileTargets().size();
    ASSERT_GT(downloads, 0u);

    // Installed models are kept: nothing is loaded or fetched.
    p.prepare(manager, std::nullopt);
    EXPECT_NE(p.line("Offline diarizer models already prepared; skipping load"), "");
    EXPECT_EQ(manager.models()->segmentationModel, first);
    EXPECT_EQ(p.f.fileTargets().size(), downloads);

    // A forced reload deletes the repository folder below the models directory and fetches again.
    const auto stale = base / "speaker-diarization" / "stale.txt";
    testing::writeOfflineText(stale, "left from an older download");
    p.prepare(manager, std::nullopt, true);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_NE(manager.models()->segmentationModel, first);
    EXPECT_GT(p.f.fileTargets().size(), downloads);
    EXPECT_EQ(p.f.logged("Offline diarizer models loaded from ").size(), 2u);
    EXPECT_TRUE(p.f.logged("Initial offline diarizer model load failed").empty());
}

TEST(OfflineDiarizerManager, AFailedLoadPurgesTheCachedRepositoryAndLoadsOnceMore) {
    PreparationFixture p;
    const auto models = p.f.models();
    OfflineDiarizerManager downloaded;
    p.prepare(downloaded, models);
    // The cached psi file is damaged: the models load, reading psi fails.
    const auto psi = models / "speaker-diarization" / "plda-parameters.json";
    ASSERT_TRUE(std::filesystem::exists(psi));
    testing::writeOfflineText(psi, "{not json");

    OfflineDiarizerManager manager;
    p.prepare(manager, models);
    ASSERT_TRUE(manager.models());
    EXPECT_EQ(manager.models()->pldaPsi, std::vector<double>(128, 0.5));
    EXPECT_NE(p.line("Initial offline diarizer model load failed: "), "");
    EXPECT_NE(p.line("Attempting fallback download and compilation"), "");
    const std::string completed = p.line("Fallback download + compile completed in ");
    EXPECT_TRUE(std::regex_search(completed, std::regex(R"(completed in \d+\.\d\ds at )")) && completed.ends_with("s at " + models.string()))
        << completed;
    EXPECT_TRUE(p.f.logged("Fallback offline diarizer model load failed").empty());
}

TEST(OfflineDiarizerManager, WhenBothLoadsFailTheSecondErrorIsThrownAndEarlierModelsStay) {
    PreparationFixture p({}, "{not json");
    testing::TestAudioFolder folder;
    ScriptedOfflinePipeline pipeline(folder.path());
    OfflineDiarizerManager manager;
    manager.initialize(pipeline.models);
    EXPECT_THROW(p.prepare(manager, p.f.models(), true), daxel::CodingError);
    ASSERT_TRUE(manager.models());
    EXPECT_EQ(manager.models()->segmentationModel, pipeline.models.segmentationModel);
    EXPECT_NE(p.line("Initial offline diarizer model load failed: "), "");
    EXPECT_NE(p.line("Fallback offline diarizer model load failed: "), "");
    EXPECT_TRUE(p.f.logged("Fallback download + compile completed").empty());
}

TEST(OfflineDiarizerManager, PrewarmFailuresAreLoggedAndNeverFailThePreparation) {
    namespace names = ModelNames::OfflineDiarizer;
    auto unrepresentable = OfflineDiarizerConfig::defaultConfig();
    unrepresentable.segmentation.windowDurationSeconds = 1e300;
    struct PrewarmRow {
        const char* name;
        std::set<std::string> failing;
        OfflineDiarizerConfig config;
        const char* segmentation;  // the start of each step's line
        const char* embedding;
    };
    const std::vector<PrewarmRow> rows{
        {"segmentation fails", {names::segmentationFile}, OfflineDiarizerConfig::defaultConfig(),
         "Segmentation prewarm skipped: Segmentation.mlmodelc failed", "Embedding stack prewarmed in "},
        {"embedding fails", {names::embeddingFile}, OfflineDiarizerConfig::defaultConfig(), "Segmentation model prewarmed in ",
         "Embedding prewarm skipped: Embedding.mlmodelc failed"},
        {"no window of samples", {}, unrepresentable, "Segmentation prewarm skipped: ", "Embedding prewarm skipped: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PreparationFixture p(row.failing);
        OfflineDiarizerManager manager(row.config);
        EXPECT_NO_THROW(p.prepare(manager, p.f.models()));
        EXPECT_TRUE(manager.models());
        EXPECT_NE(p.line(row.segmentation), "");
        EXPECT_NE(p.line(row.embedding), "");
        EXPECT_NE(p.line("Offline diarizer models loaded from "), "");
    }
}

// A mono 16-bit PCM WAV file at the pipeline's rate.
void writeManagerWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    testing::writePcm16WavHeader(out, static_cast<int64_t>(samples.size()), kManagerRate);
    for (const float v : samples) {
        const auto sample = static_cast<int16_t>(std::lround(v * 32767.0f));
        out.write(reinterpret_cast<const char*>(&sample), 2);
    }
}

TEST(OfflineDiarizerManager, FileRunsDeleteTheirTemporarySamples) {
    testing::TestAudioFolder folder;
    testing::ScopedEnvironment env;
    const auto temporary = folder.path() / "tmp";
    std::filesystem::create_directories(temporary);
    env.set("TMPDIR", temporary.c_str());
    ScriptedOfflinePipeline pipeline(folder.path());
    OfflineDiarizerManager manager(managerTestConfig());
    manager.initialize(pipeline.models);
    const auto wav = folder.path() / "three.wav";
    writeManagerWav(wav, threeSpeakerRecording());
    const auto leftovers = [&] { return std::distance(std::filesystem::directory_iterator(temporary), std::filesystem::directory_iterator()); };

    const auto result = manager.process(wav);
    EXPECT_EQ(result.segments.size(), 4u);
    ASSERT_TRUE(result.timings);
    EXPECT_GE(result.timings->audioLoadingSeconds, 0);
    EXPECT_EQ(leftovers(), 0);

    pipeline.failSegmentationOnCall = pipeline.segmentationCalls + 2;  // after the warm-up, the first batch
    EXPECT_THROW(manager.process(wav), std::runtime_error);
    EXPECT_EQ(leftovers(), 0);

    // A clustering failure: the export path cannot be written.
    pipeline.failSegmentationOnCall = 0;
    auto config = managerTestConfig();
    config.export_.embeddingsPath = (folder.path() / "missing" / "folder" / "out.json").string();
    OfflineDiarizerManager exporting(config);
    exporting.initialize(pipeline.models);
    EXPECT_ANY_THROW(exporting.process(wav));
    EXPECT_EQ(leftovers(), 0);
}

}  // namespace
}  // namespace teglo
