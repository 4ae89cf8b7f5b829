#include <gtest/gtest.h>

#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneVariant.hpp"

namespace teglo {
namespace {

TEST(MorvaneConstants, VariantsAndTheirLatentChannels) {
    EXPECT_EQ(morvaneVariantFromRawValue("micro"), MorvaneVariant::micro);
    EXPECT_EQ(morvaneVariantFromRawValue("nano"), MorvaneVariant::nano);
    EXPECT_EQ(morvaneVariantFromRawValue("Micro"), std::nullopt);
    EXPECT_EQ(morvaneVariantFromRawValue(""), std::nullopt);
    EXPECT_EQ(allMorvaneVariants(), (std::vector<MorvaneVariant>{MorvaneVariant::micro, MorvaneVariant::nano}));
    EXPECT_EQ(subdirectory(MorvaneVariant::nano), "nano");
    EXPECT_EQ(MorvaneConstants::interChannels(MorvaneVariant::micro), 192);
    EXPECT_EQ(MorvaneConstants::interChannels(MorvaneVariant::nano), 128);
    EXPECT_EQ(MorvaneConstants::maxFrames, 2048);
    EXPECT_EQ(MorvaneConstants::maxFrames, MorvaneConstants::frameBuckets.back());
}

TEST(MorvaneError, Descriptions) {
    struct Case { MorvaneError error; const char* description; };
    const Case cases[] = {
        {MorvaneError::downloadFailed("offline"), "Morvane model download failed: offline"},
        {MorvaneError::modelFileNotFound("encoder.mlmodelc"), "Morvane model file not found: encoder.mlmodelc"},
        {MorvaneError::corruptedModel("encoder.mlmodelc", "bad"), "Morvane model encoder.mlmodelc failed to load: bad"},
        {MorvaneError::phonemizationFailed("x"), "Morvane phonemization failed: x"},
        {MorvaneError::inputProcessingFailed("no speakable phonemes in input"),
         "Morvane input processing failed: no speakable phonemes in input"},
        {MorvaneError::durationOverflow(2300, 2048),
         "Predicted duration 2300 frames exceeds the largest bucket (2048); shorten the input chunk."},
        {MorvaneError::predictionFailed("y"), "Morvane CoreML prediction failed: y"},
        {MorvaneError::notInitialized(), "Morvane backend is not initialized; call initialize() first."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.description);
}

}  // namespace
}  // namespace teglo
