#include <gtest/gtest.h>

#include <fstream>

#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticParakeetV3;
using V = AsrModelVersion;

class ModelLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_DATA_HOME", (folder.path() / "data").c_str());
        env.set("CI", nullptr);
    }
    fs::path v3Folder() const { return AsrModels::defaultCacheDirectory(V::v3); }
    testing::ScopedEnvironment env;
    testing::TestAudioFolder folder;
    testing::LogCapture logs;
    SyntheticParakeetV3 parakeet;
};

TEST_F(ModelLoadingTest, PresenceNeedsEveryBundleAndTheVocabulary) {
    const fs::path v3 = v3Folder();
    EXPECT_FALSE(AsrModels::modelsExist(v3, V::v3));
    for (const auto& name : AsrModels::getRequiredModels(V::v3, ParakeetEncoderPrecision::int8)) fs::create_directories(v3 / name);
    EXPECT_FALSE(AsrModels::modelsExist(v3, V::v3));  // no vocabulary yet
    testing::writeFile(v3 / "parakeet_vocab.json", "[]");
    EXPECT_TRUE(AsrModels::modelsExist(v3, V::v3));  // empty bundle folders count
    EXPECT_TRUE(AsrModels::modelsExist(v3.parent_path() / "elsewhere", V::v3));  // the version's folder beside it
    EXPECT_TRUE(AsrModels::modelsExist(v3));
    EXPECT_FALSE(AsrModels::modelsExist(v3, V::v3, ParakeetEncoderPrecision::int4));
    EXPECT_FALSE(AsrModels::modelsExist(v3.parent_path() / "parakeet-ja"));
    EXPECT_FALSE(AsrModels::isModelValid(V::v3));  // the empty bundles do not load
    EXPECT_EQ(logs.log->messagesContaining("Model validation failed: Preprocessor - ").size(), 1u);
    EXPECT_FALSE(AsrModels::isModelValid(V::v2));
    EXPECT_EQ(logs.log->messagesContaining("Model validation failed: model files not found").size(), 1u);

    fs::remove_all(v3);
    parakeet.writeFolder(v3);
    EXPECT_TRUE(AsrModels::isModelValid(V::v3));
}

TEST_F(ModelLoadingTest, LocalLoadingChecksTheVocabularyAndEveryBundle) {
    const fs::path local = folder.path() / "local";
    parakeet.writeFolder(local);
    AsrModels models = AsrModels::loadLocal(local, V::v3);
    EXPECT_EQ(models.version, V::v3);
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.decoder->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(models.decoder->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_TRUE(models.usesSplitFrontend());

    // A damaged head fails the whole local load.
    testing::writeFile(local / "CtcHead.mlmodelc" / "coremldata.bin", "not a manifest");
    EXPECT_ANY_THROW(AsrModels::loadLocal(local, V::v3));
    fs::remove_all(local / "CtcHead.mlmodelc");

    fs::remove_all(local / "Decoder.mlmodelc");
    try {
        AsrModels::loadLocal(local, V::v3);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.kind(), AsrModelsError::Kind::modelNotFound);
        EXPECT_STREQ(e.what(), ("ASR model 'Decoder.mlmodelc' not found at: " + (local / "Decoder.mlmodelc").string()).c_str());
    }

    testing::writeFile(local / "parakeet_vocab.json", R"({"0":"a","8192":"b"})");
    try {
        AsrModels::loadLocal(local, V::v3);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.message(), "Local vocabulary must contain every token before the blank ID");
    }
}

TEST_F(ModelLoadingTest, Configurations) {
    EXPECT_EQ(AsrModels::defaultConfiguration(), (MLModelConfiguration{MLComputeUnits::cpuAndNeuralEngine, true}));
    EXPECT_EQ(AsrModels::optimizedConfiguration(true), (MLModelConfiguration{MLComputeUnits::cpuAndNeuralEngine, true}));
    env.set("CI", "");
    EXPECT_EQ(AsrModels::optimizedConfiguration(false), (MLModelConfiguration{MLComputeUnits::cpuOnly, false}));
}

}  // namespace
}  // namespace teglo
