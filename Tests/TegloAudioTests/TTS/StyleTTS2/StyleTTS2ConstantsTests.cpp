#include <gtest/gtest.h>

#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"

namespace teglo {
namespace {

TEST(StyleTTS2Constants, ChunkLimitLeavesRoomForThePadToken) {
    EXPECT_EQ(StyleTTS2Constants::maxPhonemeChunkChars, 255);
    EXPECT_EQ(StyleTTS2Constants::maxPhonemeChunkChars, StyleTTS2Constants::bucketTokenSizes.back() - 1);
    EXPECT_EQ(StyleTTS2Constants::refSplit * 2, StyleTTS2Constants::styleDim);
}

TEST(StyleTTS2Error, DescriptionsJoinTheirPiecesAndPayloads) {
    struct Case { StyleTTS2Error error; const char* description; };
    const Case cases[] = {
        {StyleTTS2Error::modelFileNotFound("bert.mlmodelc"), "StyleTTS2 model file not found: bert.mlmodelc"},
        {StyleTTS2Error::corruptedModel("decoder.mlmodelc", "bad header"),
         "StyleTTS2 model appears corrupted: decoder.mlmodelc (bad header)"},
        {StyleTTS2Error::downloadFailed("offline"), "StyleTTS2 download failed: offline"},
        {StyleTTS2Error::unsupportedReferenceAudio("empty"), "StyleTTS2 reference audio could not be loaded: empty"},
        {StyleTTS2Error::textTooLong(300, 256), "Text produced 300 tokens; StyleTTS2 max bucket holds 256."},
        {StyleTTS2Error::noBucketAvailable(300), "No StyleTTS2 token-axis bucket fits 300 tokens (max bucket = 256)."},
        {StyleTTS2Error::phonemizationFailed("x"), "StyleTTS2 phonemization failed: x"},
        {StyleTTS2Error::inferenceFailed("bert", "oom"), "StyleTTS2 bert inference failed: oom"},
        {StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]", "[1, 57]"),
         "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 57]"},
        {StyleTTS2Error::notInitialized(), "StyleTTS2 manager has not been initialized. Call initialize() first."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description);
    }
    const auto copy = cases[4].error;
    ASSERT_NE(copy.as<StyleTTS2Error::TextTooLong>(), nullptr);
    EXPECT_EQ(copy.as<StyleTTS2Error::TextTooLong>()->maxLength, 256);
}

}  // namespace
}  // namespace teglo
