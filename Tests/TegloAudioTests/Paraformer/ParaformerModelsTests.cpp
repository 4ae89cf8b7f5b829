#include <gtest/gtest.h>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Paraformer/ParaformerModels.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// Bundles that pass their input through under the feature names the recogniser uses.
class ParaformerBundles {
public:
    void write(const fs::path& folder, const std::vector<std::string>& bundles) {
        for (const auto& bundle : bundles)
            models_.write(folder, bundle, {{feature("x", DT::float32, {1, -1})}, {feature("y", DT::float32, {1, -1})}},
                          [](const MLArrayMap& in) { return MLArrayMap{{"y", in.at("x")}}; });
    }

private:
    testing::ScriptedModelSet models_;
};

const std::vector<std::string> fp16Bundles{"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc", "ParaformerCifAlphas.mlmodelc",
                                           "ParaformerDecoder.mlmodelc"};

TEST(ParaformerConfig, EncoderBuckets) {
    struct Case {
        int64_t frames, bucket;
    };
    for (const auto& c : std::vector<Case>{{0, 128}, {1, 128}, {128, 128}, {129, 256}, {257, 512}, {512, 512}, {513, 1024}, {1025, 1800},
                                           {1800, 1800}, {5000, 1800}})
        EXPECT_EQ(ParaformerConfig::pickEncoderBucket(c.frames), c.bucket) << c.frames;
    EXPECT_FALSE(daxel::parseEnum<ParaformerPrecision>("FP16").has_value());
    EXPECT_EQ(daxel::allCases<ParaformerPrecision>(), (std::vector{ParaformerPrecision::fp16, ParaformerPrecision::int8}));
}

TEST(ParaformerModels, LoadsBundlesPackagesAndBothVocabularyForms) {
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    ParaformerBundles bundles;
    bundles.write(folder.path(), {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc", "ParaformerCifAlphas.mlpackage",
                                  "ParaformerDecoder.mlmodelc"});
    struct Case {
        const char* json;
        std::map<int64_t, std::string> vocabulary;
    };
    const std::vector<Case> cases{
        {"[\"<blank>\", \"<s>\", \"</s>\", \"\xE4\xBD\xA0\"]", {{0, "<blank>"}, {1, "<s>"}, {2, "</s>"}, {3, "\xE4\xBD\xA0"}}},
        {"{\"3\": \"a\", \"x\": \"b\", \"+4\": \"c\", \"-\": \"d\", \"99999999999999999999\": \"e\"}", {{3, "a"}, {4, "c"}}},
        {"[]", {}},
    };
    for (const auto& c : cases) {
        testing::writeFile(folder.path() / "vocab.json", c.json);
        const auto models = ParaformerModels::load(folder.path(), ParaformerPrecision::fp16);
        EXPECT_EQ(models.vocabulary, c.vocabulary) << c.json;
        EXPECT_EQ(models.preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
        EXPECT_EQ(models.cifAlphas->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    }
    EXPECT_EQ(capture.log->messagesContaining("Loaded Paraformer (encoder/decoder: fp16, vocab: 4)").size(), 1u);
    // The package counts as missing for the presence check.
    EXPECT_FALSE(ParaformerModels::modelsExist(folder.path(), ParaformerPrecision::fp16));
    for (const char* bad : {"[1, 2]", "\"text\"", "not json"}) {
        testing::writeFile(folder.path() / "vocab.json", bad);
        try {
            ParaformerModels::load(folder.path(), ParaformerPrecision::fp16);
            ADD_FAILURE() << bad;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.message(), "Failed to parse vocab.json (expected array or dict)") << bad;
        }
    }
}

TEST(ParaformerModels, AMixedFolderIsIncompleteForBothPrecisions) {
    testing::TestAudioFolder folder;
    ParaformerBundles bundles;
    bundles.write(folder.path(), {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc", "ParaformerCifAlphas.mlmodelc",
                                  "ParaformerDecoder_int8.mlmodelc"});
    testing::writeFile(folder.path() / "vocab.json", "[]");
    EXPECT_FALSE(ParaformerModels::modelsExist(folder.path(), ParaformerPrecision::fp16));
    EXPECT_FALSE(ParaformerModels::modelsExist(folder.path(), ParaformerPrecision::int8));
    try {
        ParaformerModels::load(folder.path(), ParaformerPrecision::fp16);
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Paraformer model not found: ParaformerDecoder");
    }
}

TEST(ParaformerModels, DownloadOnceAndForceAgain) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    ParaformerBundles bundles;
    // The repository holds both precisions; the request is the same for either.
    auto published = fp16Bundles;
    published.insert(published.end(), {"ParaformerEncoder_int8.mlmodelc", "ParaformerDecoder_int8.mlmodelc"});
    bundles.write(f.hubRepository(Repo::paraformerLargeZh), published);
    testing::writeFile(f.hubRepository(Repo::paraformerLargeZh) / "vocab.json", "[\"a\"]");
    const auto models = f.run([&] { return ParaformerModels::downloadAndLoad(ParaformerPrecision::fp16, f.recorder(), f.options()); });
    EXPECT_EQ(models.vocabulary.size(), 1u);
    const fs::path folder = f.local.path() / "TegloAudio" / "Models" / "paraformer-large-zh";
    EXPECT_TRUE(ParaformerModels::modelsExist(folder, ParaformerPrecision::fp16));
    const auto downloads = f.fileTargets().size();
    EXPECT_EQ(f.run([&] { return ParaformerModels::download(ParaformerPrecision::fp16, false, {}, f.options()); }), folder);
    EXPECT_EQ(f.fileTargets().size(), downloads);
    EXPECT_EQ(f.logged("Paraformer models already present at: ").size(), 1u);
    f.run([&] { return ParaformerModels::download(ParaformerPrecision::fp16, true, {}, f.options()); });
    EXPECT_GT(f.fileTargets().size(), downloads);
}

}  // namespace
}  // namespace teglo
