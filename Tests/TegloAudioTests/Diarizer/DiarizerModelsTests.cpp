#include <gtest/gtest.h>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/Diarizer/DiarizerModels.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// Two bundles that answer with zeros; loading them is all these tests need.
void writeDiarizerBundles(testing::ScriptedModelSet& models, const fs::path& folder) {
    const MLModelDescription segmentation{{feature("audio", DT::float32, {1, 1, 160000})},
                                          {feature("segments", DT::float32, {1, 589, 7})}};
    models.write(folder, ModelNames::Diarizer::segmentationFile, segmentation,
                 [](const MLArrayMap&) { return MLArrayMap{{"segments", MLMultiArray::make({1, 589, 7}, DT::float32)}}; });
    const MLModelDescription embedding{
        {feature("waveform", DT::float32, {3, 160000}), feature("mask", DT::float32, {3, 589})},
        {feature("embedding", DT::float32, {3, 256})}};
    models.write(folder, ModelNames::Diarizer::embeddingFile, embedding,
                 [](const MLArrayMap&) { return MLArrayMap{{"embedding", MLMultiArray::make({3, 256}, DT::float32)}}; });
}

TEST(DiarizerModels, RequiredNamesAndDefaultFolder) {
    EXPECT_EQ(DiarizerModels::requiredModelNames(),
              (std::set<std::string>{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}));
    EXPECT_EQ(DiarizerModels::defaultModelsDirectory().filename(), "speaker-diarization");
}

TEST(DiarizerModels, DefaultConfigurationFollowsTheCIVariable) {
    testing::ScopedEnvironment env;
    env.set("CI", "");
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(DiarizerModels::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
    env.set("CI", nullptr);
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, MLComputeUnits::all);
}

TEST(DiarizerModelsHub, LoadsBothModelsIntoTheRepositoryFolderBesideTheGivenOne) {
    testing::ModelHubFixture f;
    testing::ScriptedModelSet models;
    writeDiarizerBundles(models, f.hubRepository(Repo::diarizer));
    MLModelConfiguration cpu;
    cpu.computeUnits = MLComputeUnits::cpuOnly;

    const fs::path folder = f.models() / "speaker-diarization";
    const auto loaded = f.run([&] { return DiarizerModels::download(folder, cpu, f.recorder(), f.options()); });
    ASSERT_TRUE(loaded.segmentationModel && loaded.embeddingModel);
    EXPECT_EQ(loaded.segmentationModel->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(loaded.embeddingModel->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_GE(loaded.compilationDuration, 0);
    EXPECT_TRUE(fs::exists(folder / ModelNames::Diarizer::segmentationFile));
    EXPECT_TRUE(fs::exists(folder / ModelNames::Diarizer::embeddingFile));
    EXPECT_EQ(f.logged("Checking for diarizer models...").size(), 1u);

    // Any other folder name only names the parent: the models land beside it.
    const fs::path other = f.local.path() / "elsewhere" / "mine";
    f.run([&] { return DiarizerModels::load(other, cpu, {}, f.options()); });
    EXPECT_TRUE(fs::exists(other.parent_path() / "speaker-diarization" / ModelNames::Diarizer::embeddingFile));
    EXPECT_FALSE(fs::exists(other));
}

TEST(DiarizerModels, LocalFoldersLoadInOrderAndFailuresPassThrough) {
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet models;
    writeDiarizerBundles(models, folder.path());
    const auto segmentation = folder.path() / ModelNames::Diarizer::segmentationFile;
    const auto embedding = folder.path() / ModelNames::Diarizer::embeddingFile;
    const auto loaded = DiarizerModels::load(segmentation, embedding);
    EXPECT_TRUE(loaded.segmentationModel && loaded.embeddingModel);
    EXPECT_TRUE(loaded.segmentationModel->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_THROW(DiarizerModels::load(folder.path() / "missing.mlmodelc", embedding), MLModelError);
    EXPECT_THROW(DiarizerModels::load(segmentation, folder.path() / "missing.mlmodelc"), MLModelError);
}

}  // namespace
}  // namespace teglo
