#include <gtest/gtest.h>

#include "../Support/ModelHubFixture.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "OfflineDiarizerBundles.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

using testing::offlinePsiBase64;
using testing::offlinePsiJSON;
using testing::writeOfflineDiarizerBundles;
using testing::writeOfflineText;

TEST(OfflineDiarizerModels, LoadsTheMainModelsWithTheCallersUnitsAndTheFilterBankOnTheCPU) {
    struct UnitsRow {
        std::optional<MLComputeUnits> asked;
        MLComputeUnits expected;
        const char* label;
    };
    for (const UnitsRow& row : {UnitsRow{std::nullopt, MLComputeUnits::all, ".all"},
                                UnitsRow{MLComputeUnits::cpuAndNeuralEngine, MLComputeUnits::cpuAndNeuralEngine, ".cpuAndNeuralEngine"}}) {
        SCOPED_TRACE(row.label);
        testing::ModelHubFixture f;
        testing::ScriptedModelSet models;
        writeOfflineDiarizerBundles(models, f.hubRepository(Repo::diarizer));
        f.publish(Repo::diarizer, "plda-parameters.json", offlinePsiJSON(offlinePsiBase64({0.5f, -2.0f, 3.25f})));
        std::optional<MLModelConfiguration> configuration;
        if (row.asked) {
            configuration.emplace();
            configuration->computeUnits = *row.asked;
        }

        const auto loaded = f.run([&] { return OfflineDiarizerModels::load(f.models(), configuration, f.recorder(), f.options()); });
        ASSERT_TRUE(loaded.segmentationModel && loaded.fbankModel && loaded.embeddingModel && loaded.pldaRhoModel);
        EXPECT_EQ(loaded.segmentationModel->configuration().computeUnits, row.expected);
        EXPECT_EQ(loaded.embeddingModel->configuration().computeUnits, row.expected);
        EXPECT_EQ(loaded.pldaRhoModel->configuration().computeUnits, row.expected);
        EXPECT_EQ(loaded.fbankModel->configuration().computeUnits, MLComputeUnits::cpuOnly);
        EXPECT_EQ(loaded.pldaPsi, (std::vector<double>{0.5, -2.0, 3.25}));
        EXPECT_GE(loaded.compilationDuration, 0);
        EXPECT_EQ(f.logged("Loading offline diarization models from " + f.models().string()).size(), 1u);
        const auto ready = f.logged("Offline diarization models ready (compile: ");
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_NE(ready[0].find(std::string("s, computeUnits: segmentation/embedding/plda=") + row.label + ", fbank=.cpuOnly)"),
                  std::string::npos)
            << ready[0];
    }
}

TEST(OfflineDiarizerModels, ComputeUnitLabelsAndDefaultFolder) {
    EXPECT_EQ(computeUnitsLabel(MLComputeUnits::cpuOnly), ".cpuOnly");
    EXPECT_EQ(computeUnitsLabel(MLComputeUnits::cpuAndGPU), ".cpuAndGPU");
    EXPECT_EQ(computeUnitsLabel(static_cast<MLComputeUnits>(42)), ".unknown");
    EXPECT_EQ(OfflineDiarizerModels::defaultModelsDirectory().filename(), "Models");
}

TEST(OfflineDiarizerModels, PsiDecodingTable) {
    std::vector<float> psi128(128);
    for (size_t i = 0; i < psi128.size(); ++i) psi128[i] = static_cast<float>(i) * 0.25f - 3.0f;
    std::string wrapped = offlinePsiBase64({1.0f, 2.0f, 4.0f});
    wrapped.insert(8, "\\n ");
    wrapped.insert(4, "\\r\\n");

    struct PsiRow {
        const char* name;
        std::string json;
        std::optional<size_t> count;  // none: fails with `error`
        const char* error;
    };
    const std::vector<PsiRow> rows{
        {"128 values and two stray bytes", offlinePsiJSON(offlinePsiBase64(psi128, 2)), 128, nullptr},
        {"line breaks and blanks are ignored", offlinePsiJSON(wrapped), 3, nullptr},
        {"three bytes", offlinePsiJSON(offlinePsiBase64({}, 3)), std::nullopt, "PLDA psi tensor is empty"},
        {"empty string", offlinePsiJSON(""), std::nullopt, "PLDA psi tensor is empty"},
        {"psi is a list", R"({"tensors": {"psi": ["AAAA"]}})", std::nullopt, "Failed to decode PLDA psi parameters"},
        {"top-level array", R"([{"tensors": {}}])", std::nullopt, "Failed to decode PLDA psi parameters"},
        {"no tensors", R"({"psi": {"data_base64": "AAAAAA=="}})", std::nullopt, "Failed to decode PLDA psi parameters"},
        {"data is a number", R"({"tensors": {"psi": {"data_base64": 12}}})", std::nullopt, "Failed to decode PLDA psi parameters"},
        {"broken padding", offlinePsiJSON("AAAAA"), std::nullopt, "Failed to decode PLDA psi parameters"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::TestAudioFolder folder;
        writeOfflineText(folder.path() / "plda-parameters.json", row.json);
        if (row.count) {
            const auto psi = OfflineDiarizerModels::loadPLDAPsi(folder.path());
            ASSERT_EQ(psi.size(), *row.count);
            if (*row.count == 128) {
                EXPECT_EQ(psi[127], static_cast<double>(psi128[127]));
            } else {
                EXPECT_EQ(psi, (std::vector<double>{1.0, 2.0, 4.0}));
            }
            continue;
        }
        try {
            OfflineDiarizerModels::loadPLDAPsi(folder.path());
            ADD_FAILURE() << "no error";
        } catch (const OfflineDiarizationError& e) {
            EXPECT_EQ(e.kind(), OfflineDiarizationError::Kind::processingFailed);
            EXPECT_EQ(e.payload(), row.error);
        }
    }
}

TEST(OfflineDiarizerModels, PsiCandidatesAreTriedInOrder) {
    testing::TestAudioFolder folder;
    const auto base = folder.path() / "models";
    try {
        OfflineDiarizerModels::loadPLDAPsi(base);
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& e) {
        EXPECT_EQ(e.payload(), "PLDA parameters file not found in " + base.string());
    }
    writeOfflineText(base / "speaker-diarization-offline/plda-parameters.json", offlinePsiJSON(offlinePsiBase64({4.0f})));
    EXPECT_EQ(OfflineDiarizerModels::loadPLDAPsi(base), std::vector<double>{4.0});
    writeOfflineText(base / "speaker-diarization-coreml/plda-parameters.json", offlinePsiJSON(offlinePsiBase64({3.0f})));
    EXPECT_EQ(OfflineDiarizerModels::loadPLDAPsi(base), std::vector<double>{3.0});
    writeOfflineText(base / "speaker-diarization/plda-parameters.json", offlinePsiJSON(offlinePsiBase64({2.0f})));
    EXPECT_EQ(OfflineDiarizerModels::loadPLDAPsi(base), std::vector<double>{2.0});
    writeOfflineText(base / "plda-parameters.json", offlinePsiJSON(offlinePsiBase64({1.0f})));
    EXPECT_EQ(OfflineDiarizerModels::loadPLDAPsi(base), std::vector<double>{1.0});
    // A file that is no JSON at all fails with the parser's own error.
    writeOfflineText(base / "plda-parameters.json", "{not json");
    EXPECT_THROW(OfflineDiarizerModels::loadPLDAPsi(base), daxel::CodingError);
}

}  // namespace
}  // namespace teglo
