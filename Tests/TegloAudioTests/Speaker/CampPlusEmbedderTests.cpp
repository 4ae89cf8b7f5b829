#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Speaker/CampPlusEmbedder.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// Synthetic CAM++ bundles with a known answer: the front end passes the scaled samples through
// as features, and the network folds them onto 192 values (element i adds to i mod 192).
struct CampPlusBundles {
    explicit CampPlusBundles(const fs::path& folder, std::string featuresName = "features",
                             std::string embeddingName = "embedding", DT embeddingType = DT::float32,
                             const std::string& networkBundle = "CamPlusPlus.mlmodelc") {
        models.write(folder, "CamPlusPreprocessor.mlmodelc",
                     {{feature("waveform", DT::float32, {1, -1})}, {feature(featuresName, DT::float32, {1, -1})}},
                     [this, featuresName](const MLArrayMap& in) {
                         const auto& waveform = *in.at("waveform");
                         seen = testing::elements(waveform);
                         auto out = MLMultiArray::make({1, waveform.count()}, DT::float32);
                         for (int64_t i = 0; i < waveform.count(); ++i) (*out)[i] = waveform[i];
                         return MLArrayMap{{featuresName, out}};
                     });
        models.write(folder, networkBundle,
                     {{feature("feats", DT::float32, {1, -1})}, {feature(embeddingName, embeddingType, {1, 192})}},
                     [embeddingName, embeddingType](const MLArrayMap& in) {
                         const auto& feats = *in.at("feats");
                         auto out = MLMultiArray::make({1, 192}, embeddingType);
                         for (int64_t i = 0; i < feats.count(); ++i) (*out)[i % 192] = (*out)[i % 192] + feats[i];
                         return MLArrayMap{{embeddingName, out}};
                     });
    }
    testing::ScriptedModelSet models;
    std::vector<double> seen;
};

std::vector<float> foldedUnit(std::span<const float> audio) {
    std::vector<double> folded(192, 0.0);
    for (size_t i = 0; i < audio.size(); ++i) folded[i % 192] += static_cast<double>(audio[i] * 32768.0f);
    double norm = 0;
    for (const double v : folded) norm += v * v;
    std::vector<float> out;
    for (const double v : folded) out.push_back(static_cast<float>(v / std::sqrt(norm)));
    return out;
}

std::vector<float> tone(size_t n, float frequency) {
    std::vector<float> samples(n);
    for (size_t i = 0; i < n; ++i) samples[i] = 0.3f * std::sin(static_cast<float>(i) * frequency);
    return samples;
}

TEST(CampPlusEmbedder, EmbedsScaledSamplesToAUnitVector) {
    testing::TestAudioFolder folder;
    CampPlusBundles bundles(folder.path());
    CampPlusEmbedder embedder(CampPlusModels::load(folder.path()));
    EXPECT_EQ(embedder.models().preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(embedder.models().model->configuration().computeUnits, MLComputeUnits::cpuAndGPU);

    const auto clip = tone(8000, 0.05f);
    const auto embedding = embedder.embed(clip);
    ASSERT_EQ(embedding.size(), static_cast<size_t>(CampPlusEmbedder::embeddingDim));
    ASSERT_EQ(bundles.seen.size(), clip.size());
    EXPECT_DOUBLE_EQ(bundles.seen[10], static_cast<double>(clip[10] * 32768.0f));
    const auto expected = foldedUnit(clip);
    for (size_t k = 0; k < 192; ++k) EXPECT_NEAR(embedding[k], expected[k], 1e-5f) << k;
    EXPECT_NEAR(CampPlusEmbedder::cosine(embedding, embedding), 1.0f, 1e-5f);
    EXPECT_LT(CampPlusEmbedder::cosine(embedding, embedder.embed(tone(8000, 0.31f))), 0.9f);

    // Silence gives zeros rather than a division by zero.
    for (const float v : embedder.embed(std::vector<float>(400, 0.0f))) EXPECT_EQ(v, 0.0f);

    // A recorded clip is converted to 16 kHz mono first.
    const auto speech = folder.speech();
    const auto samples = AudioConverter().resampleAudioFile(speech);
    const auto fromFile = embedder.embed(fs::path(speech));
    ASSERT_EQ(fromFile.size(), 192u);
    EXPECT_EQ(fromFile, embedder.embed(samples));
    EXPECT_EQ(bundles.seen.size(), samples.size());
}

TEST(CampPlusEmbedder, CosineOverTheCommonLength) {
    const std::vector<float> a{1, 2, 3}, b{4, 5};
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosine(a, b), 14.0f);
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosine(b, a), 14.0f);
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosine({}, a), 0.0f);
}

TEST(CampPlusEmbedder, OutputsOfOtherNamesOrTypes) {
    struct Row {
        std::string features, embedding;
        DT type;
        std::string error;  // empty: succeeds
    };
    const std::vector<Row> rows = {
        {"other", "embedding", DT::float32, "CAM++ preprocessor produced no `features`"},
        {"features", "vector", DT::float32, "CAM++ produced no `embedding`"},
        {"features", "embedding", DT::float64, ""},
    };
    const auto clip = tone(1000, 0.2f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        testing::TestAudioFolder folder;
        CampPlusBundles bundles(folder.path(), row.features, row.embedding, row.type);
        CampPlusEmbedder embedder(CampPlusModels::load(folder.path()));
        if (row.error.empty()) {
            const auto embedding = embedder.embed(clip);
            const auto expected = foldedUnit(clip);
            ASSERT_EQ(embedding.size(), 192u);
            EXPECT_NEAR(embedding[5], expected[5], 1e-5f);
            continue;
        }
        try {
            embedder.embed(clip);
            ADD_FAILURE() << "no error";
        } catch (const ASRError& e) {
            EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed);
            EXPECT_EQ(std::string(e.what()), "ASR processing failed: " + row.error);
        }
    }
}

TEST(CampPlusModels, FindsCompiledModelsOrPackagesAndReportsMissingOnes) {
    testing::TestAudioFolder empty;
    EXPECT_FALSE(CampPlusModels::modelsExist(empty.path()));
    try {
        CampPlusModels::load(empty.path());
        ADD_FAILURE() << "no error";
    } catch (const ASRError& e) {
        EXPECT_EQ(std::string(e.what()), "ASR processing failed: CAM++ model not found: CamPlusPreprocessor");
    }

    // The network only as a package: compiled on load, and the folder counts as incomplete.
    testing::TestAudioFolder packaged;
    CampPlusBundles bundles(packaged.path(), "features", "embedding", DT::float32, "CamPlusPlus.mlpackage");
    EXPECT_FALSE(CampPlusModels::modelsExist(packaged.path()));
    CampPlusEmbedder embedder(CampPlusModels::load(packaged.path()));
    EXPECT_EQ(embedder.embed(tone(500, 0.1f)).size(), 192u);

    fs::remove_all(packaged.path() / "CamPlusPlus.mlpackage");
    try {
        CampPlusModels::load(packaged.path());
        ADD_FAILURE() << "no error";
    } catch (const ASRError& e) {
        EXPECT_EQ(std::string(e.what()), "ASR processing failed: CAM++ model not found: CamPlusPlus");
    }
}

TEST(CampPlusModels, PresentModelsAreNotDownloadedAgain) {
    testing::TestAudioFolder data;
    testing::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().c_str());
    const auto folder = data.path() / "TegloAudio" / "Models" / "campplus";
    CampPlusBundles bundles(folder);
    ASSERT_TRUE(CampPlusModels::modelsExist(folder));
    bool reported = false;
    EXPECT_EQ(CampPlusModels::download(false, [&](const DownloadProgress&) { reported = true; }), folder);
    EXPECT_FALSE(reported);
    const auto embedder = CampPlusEmbedder::load();
    EXPECT_EQ(embedder->embed(tone(300, 0.1f)).size(), 192u);
}

TEST(CampPlusModels, DownloadsFromTheHubAndForcedDownloadsStartAfresh) {
    testing::ModelHubFixture f;
    CampPlusBundles served(f.hubRepository(Repo::campPlus));
    const auto data = f.local.path() / "data";
    f.hub.env.set("XDG_DATA_HOME", data.c_str());
    const auto folder = data / "TegloAudio" / "Models" / "campplus";

    const auto models = f.run([&] { return CampPlusModels::downloadAndLoad(f.recorder(), f.options()); });
    EXPECT_TRUE(CampPlusModels::modelsExist(folder));
    EXPECT_FALSE(f.progress().empty());
    EXPECT_EQ(f.logged("Downloading CAM++ models from HuggingFace...").size(), 1u);
    EXPECT_EQ(CampPlusEmbedder(models).embed(tone(400, 0.1f)).size(), 192u);

    // Present: nothing is fetched. Forced: the folder is wiped and fetched again.
    EXPECT_EQ(f.run([&] { return CampPlusModels::download(false, {}, f.options()); }), folder);
    EXPECT_EQ(f.logged("CAM++ models already present at: " + folder.string()).size(), 1u);
    std::ofstream(folder / "stale.bin") << "old";
    EXPECT_EQ(f.run([&] { return CampPlusModels::download(true, {}, f.options()); }), folder);
    EXPECT_FALSE(fs::exists(folder / "stale.bin"));
    EXPECT_TRUE(CampPlusModels::modelsExist(folder));
    EXPECT_EQ(f.logged("Downloading CAM++ models from HuggingFace...").size(), 2u);
}

}  // namespace
}  // namespace teglo
