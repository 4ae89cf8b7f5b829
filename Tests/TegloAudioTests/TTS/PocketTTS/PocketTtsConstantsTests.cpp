#include <gtest/gtest.h>

#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsComputeUnits.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"

namespace teglo {
namespace {

TEST(PocketTtsConstants, LanguagesAndPlacementsByRawValue) {
    struct Case { const char* raw; std::optional<PocketTtsLanguage> language; int layers; };
    const Case cases[] = {
        {"english", PocketTtsLanguage::english, 6},       {"french_24l", PocketTtsLanguage::french24L, 24},
        {"german", PocketTtsLanguage::german, 6},         {"spanish_24l", PocketTtsLanguage::spanish24L, 24},
        {"french", std::nullopt, 0},                      {"English", std::nullopt, 0},
        {"french24L", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        auto language = pocketTtsLanguageFromRawValue(c.raw);
        EXPECT_EQ(language, c.language);
        if (!language) continue;
        EXPECT_EQ(rawValue(*language), c.raw);
        EXPECT_EQ(transformerLayers(*language), c.layers);
        EXPECT_EQ(repoSubdirectory(*language), std::string("v2.1/") + c.raw);
    }
    EXPECT_EQ(allPocketTtsLanguages().size(), 10u);
    EXPECT_EQ(allPocketTtsLanguages().front(), PocketTtsLanguage::english);
    EXPECT_EQ(allPocketTtsLanguages().back(), PocketTtsLanguage::spanish24L);

    EXPECT_EQ(pocketTtsPlacementFromRawValue("ane-state"), PocketTtsModelPlacement::aneState);
    EXPECT_EQ(pocketTtsPlacementFromRawValue("aneState"), std::nullopt);
    EXPECT_EQ(rawValue(PocketTtsModelPlacement::aneState), "ane-state");

    EXPECT_EQ(PocketTtsConstants::kvCacheMaxLen, 512);
    EXPECT_EQ(PocketTtsConstants::maxTokensPerChunk, 512);
    EXPECT_NE(&PocketTtsConstants::kvCacheMaxLen, &PocketTtsConstants::maxTokensPerChunk);
    EXPECT_EQ(PocketTtsConstants::temperature, 0.7f);
    EXPECT_EQ(PocketTtsConstants::eosThreshold, -4.0f);
}

TEST(PocketTtsConstants, ComputeUnitsResolvePerPlacement) {
    using U = MLComputeUnits;
    using P = PocketTtsModelPlacement;
    using R = PocketTtsComputeUnits::Resolved;
    struct Case { PocketTtsComputeUnits units; P placement; R expected; };
    const Case cases[] = {
        {PocketTtsComputeUnits::defaults(), P::gpu, {U::all, U::all, U::all, U::cpuOnly}},
        {PocketTtsComputeUnits::defaults(), P::ane, {U::all, U::cpuAndNeuralEngine, U::all, U::cpuOnly}},
        {PocketTtsComputeUnits::defaults(), P::aneState, {U::all, U::all, U::all, U::cpuOnly}},
        {PocketTtsComputeUnits::avoidNeuralEngine(), P::gpu, {U::cpuAndGPU, U::cpuAndGPU, U::cpuAndGPU, U::cpuOnly}},
        {PocketTtsComputeUnits::avoidNeuralEngine(), P::ane, {U::cpuAndGPU, U::cpuAndGPU, U::cpuAndGPU, U::cpuOnly}},
        {PocketTtsComputeUnits::avoidNeuralEngine(), P::aneState,
         {U::cpuAndGPU, U::cpuAndGPU, U::cpuAndGPU, U::cpuOnly}},
        {PocketTtsComputeUnits::uniform(U::cpuOnly), P::ane, {U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly}},
        {{std::nullopt, U::cpuAndGPU, std::nullopt, std::nullopt, std::nullopt}, P::ane,
         {U::all, U::cpuAndGPU, U::all, U::cpuOnly}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.units.resolved(c.placement), c.expected);
    EXPECT_EQ(PocketTtsComputeUnits::avoidNeuralEngine().mimiEncoder, U::cpuAndGPU);
    // An absent field equals only an absent field.
    EXPECT_NE(PocketTtsComputeUnits::defaults(), PocketTtsComputeUnits::uniform(U::all));
    EXPECT_NE(std::hash<PocketTtsComputeUnits>{}(PocketTtsComputeUnits::defaults()),
              std::hash<PocketTtsComputeUnits>{}(PocketTtsComputeUnits::uniform(U::cpuOnly)));

    EXPECT_EQ(pocketTtsLabel(U::cpuOnly), "cpuOnly");
    EXPECT_EQ(pocketTtsLabel(U::cpuAndNeuralEngine), "cpuAndNeuralEngine");
    EXPECT_EQ(pocketTtsLabel(static_cast<U>(7)), "unknown(7)");
}

TEST(PocketTtsConstants, ErrorsDescribeThemselvesAroundTheirText) {
    EXPECT_STREQ(PocketTTSError::downloadFailed("").what(), "Download failed: ");
    EXPECT_STREQ(PocketTTSError::corruptedModel("x").what(), "Model x is corrupted");
    EXPECT_STREQ(PocketTTSError::modelNotFound("PocketTTS constants not loaded").what(),
                 "Model PocketTTS constants not loaded not found");
    EXPECT_EQ(PocketTTSError::processingFailed("bad").errorDescription(), "Processing failed: bad");
    EXPECT_NE(PocketTTSError::modelNotFound("m").as<PocketTTSError::ModelNotFound>(), nullptr);
}

}  // namespace
}  // namespace teglo
