#include <gtest/gtest.h>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinVariant.hpp"

namespace teglo {
namespace kestrin_types_tests {

TEST(KestrinTypes, VariantsNameTheirRepositoryFolders) {
    EXPECT_EQ(allKestrinVariants(), (std::vector<KestrinVariant>{KestrinVariant::int8, KestrinVariant::fp32}));
    EXPECT_EQ(kestrinVariantFromRawValue("int8"), KestrinVariant::int8);
    EXPECT_EQ(kestrinVariantFromRawValue("fp32"), KestrinVariant::fp32);
    EXPECT_EQ(kestrinVariantFromRawValue("INT8"), std::nullopt);
    EXPECT_EQ(folderName(repo(KestrinVariant::int8)), "kestrin-8m-coreml/int8");
    EXPECT_EQ(folderName(repo(KestrinVariant::fp32)), "kestrin-8m-coreml/fp32");
    EXPECT_EQ(subdirectory(KestrinVariant::fp32), "fp32");
}

TEST(KestrinTypes, EveryErrorDescribesItselfInItsFixedForm) {
    const std::pair<KestrinError, std::string> cases[] = {
        {KestrinError::downloadFailed("timed out"), "Kestrin model download failed: timed out"},
        {KestrinError::modelFileNotFound("KestrinText.mlmodelc"), "Kestrin model file not found: KestrinText.mlmodelc"},
        {KestrinError::corruptedModel("KestrinAcoustic.mlmodelc", "bad manifest"),
         "Kestrin model KestrinAcoustic.mlmodelc failed to load: bad manifest"},
        {KestrinError::unsupportedComputeUnits("cpuAndGPU"),
         "Kestrin does not support compute units cpuAndGPU: the LSTMs abort on the GPU. Use .cpuOnly or "
         ".cpuAndNeuralEngine."},
        {KestrinError::inputProcessingFailed("no speakable phonemes in input"),
         "Kestrin input processing failed: no speakable phonemes in input"},
        {KestrinError::durationOverflow(4100, 4000),
         "Predicted duration 4100 frames exceeds the model limit (4000); shorten the input."},
        {KestrinError::predictionFailed("missing output 'd'"), "Kestrin CoreML prediction failed: missing output 'd'"},
        {KestrinError::notInitialized(), "Kestrin backend is not initialized; call initialize() first."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.errorDescription(), description);
        EXPECT_STREQ(error.what(), description.c_str());
    }
    const auto overflow = KestrinError::durationOverflow(4100, 4000);
    ASSERT_NE(overflow.as<KestrinError::DurationOverflow>(), nullptr);
    EXPECT_EQ(overflow.as<KestrinError::DurationOverflow>()->frames, 4100);
}

}  // namespace kestrin_types_tests
}  // namespace teglo
