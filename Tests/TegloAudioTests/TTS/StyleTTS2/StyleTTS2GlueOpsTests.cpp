#include <gtest/gtest.h>

#include <string>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"

namespace teglo {
namespace {

/// The stage an `invalidTensorShape` names, or "" when the call did not throw one.
template <class F>
std::string refusedStage(F&& call) {
    try {
        call();
    } catch (const StyleTTS2Error& error) {
        if (const auto* shape = error.as<StyleTTS2Error::InvalidTensorShape>()) return shape->stage;
        return "other error";
    }
    return "";
}

std::string rows(const StyleTTS2GlueOps::Alignment& alignment) {
    std::string text;
    for (size_t i = 0; i < alignment.matrix.size(); ++i) {
        if (i > 0 && i % static_cast<size_t>(alignment.totalFrames) == 0) text += ' ';
        text += alignment.matrix[i] == 1.0f ? '1' : '0';
    }
    return text;
}

TEST(StyleTTS2GlueOps, AlignmentCoversEachTokensFrames) {
    const auto alignment = StyleTTS2GlueOps::buildAlignmentMatrix({2, 1, 3});
    EXPECT_EQ(alignment.totalFrames, 6);
    EXPECT_EQ(rows(alignment), "110000 001000 000111");
    EXPECT_EQ(rows(StyleTTS2GlueOps::buildAlignmentMatrix({1, 0, 2})), "100 000 011");
    EXPECT_EQ(StyleTTS2GlueOps::buildAlignmentMatrix({}).totalFrames, 0);
    EXPECT_EQ(refusedStage([] { StyleTTS2GlueOps::buildAlignmentMatrix({2, -1, 3}); }), "alignment");
}

TEST(StyleTTS2GlueOps, DurationsFromLogits) {
    struct Case { float logit; int64_t perToken; int64_t frames; };
    const Case cases[] = {
        {0.0f, 50, 25},     // each logistic is one half
        {-100.0f, 50, 1},   // nothing rounds up to at least one frame
        {100.0f, 7, 7},     // at most K frames
        {0.0f, 5, 3},       // 2.5 rounds away from zero
        {0.0f, 3, 2},       // 1.5 likewise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.logit) + " x " + std::to_string(c.perToken));
        std::vector<float> values(static_cast<size_t>(3 * c.perToken), c.logit);
        auto logits = StyleTTS2MultiArray::makeFloat32(values, {1, 3, c.perToken});
        EXPECT_EQ(StyleTTS2GlueOps::roundDurations(*logits), (std::vector<int64_t>{c.frames, c.frames, c.frames}));
    }

    // Any element type and layout is read through the array's own indexing.
    MLMultiArray half({1, 2, 4}, MLMultiArrayDataType::float16);
    for (int64_t i = 0; i < 4; ++i) half[i] = 100.0;
    EXPECT_EQ(StyleTTS2GlueOps::roundDurations(half), (std::vector<int64_t>{4, 2}));

    auto flat = StyleTTS2MultiArray::makeFloat32(std::vector<float>(57, 0.0f), {1, 57});
    try {
        StyleTTS2GlueOps::roundDurations(*flat);
        ADD_FAILURE();
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorDescription(),
                  "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 57]");
    }
}

TEST(StyleTTS2GlueOps, ProductsTransposeAndShift) {
    // Two channels over three tokens, expanded to the durations 2, 1, 3.
    const std::vector<float> features = {1, 2, 3, 10, 20, 30};
    const auto alignment = StyleTTS2GlueOps::buildAlignmentMatrix({2, 1, 3});
    EXPECT_EQ(StyleTTS2GlueOps::matmulAligned(features, 2, 3, alignment.matrix, alignment.totalFrames),
              (std::vector<float>{1, 1, 2, 3, 3, 3, 10, 10, 20, 30, 30, 30}));
    EXPECT_EQ(StyleTTS2GlueOps::transposeLast2D({1, 2, 3, 4, 5, 6}, 2, 3), (std::vector<float>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(StyleTTS2GlueOps::hifiganShift({1, 2, 3, 7, 8, 9}, 2, 3), (std::vector<float>{1, 1, 2, 7, 7, 8}));
    EXPECT_TRUE(StyleTTS2GlueOps::hifiganShift({}, 2, 0).empty());

    EXPECT_EQ(refusedStage([&] { StyleTTS2GlueOps::matmulAligned({1, 2, 3}, 2, 3, alignment.matrix, 6); }),
              "aligned_features");
    EXPECT_EQ(refusedStage([&] { StyleTTS2GlueOps::matmulAligned(features, 2, 3, alignment.matrix, 7); }),
              "alignment");
    EXPECT_EQ(refusedStage([] { StyleTTS2GlueOps::transposeLast2D({1, 2, 3}, 2, 3); }), "transpose");
    EXPECT_EQ(refusedStage([] { StyleTTS2GlueOps::hifiganShift({1, 2, 3}, 2, 3); }), "hifigan_shift");
}

TEST(StyleTTS2GlueOps, StyleBlendWeighsEachHalf) {
    std::vector<float> sampled(256), reference(256);
    for (size_t i = 0; i < 256; ++i) {
        sampled[i] = 10.0f + static_cast<float>(i);
        reference[i] = -static_cast<float>(i);
    }
    const auto blended = StyleTTS2GlueOps::blendStyle(sampled, reference, 0.3f, 1.0f);
    ASSERT_EQ(blended.ref128.size(), 128u);
    ASSERT_EQ(blended.s128.size(), 128u);
    EXPECT_FLOAT_EQ(blended.ref128[0], 3.0f);
    EXPECT_FLOAT_EQ(blended.ref128[100], 0.3f * 110.0f + 0.7f * -100.0f);
    EXPECT_EQ(blended.s128[0], sampled[128]);
    EXPECT_EQ(blended.s128[127], sampled[255]);
    EXPECT_EQ(refusedStage([&] { StyleTTS2GlueOps::blendStyle(std::vector<float>(255), reference, 0.3f, 0.7f); }),
              "style_blend");
    EXPECT_EQ(refusedStage([&] { StyleTTS2GlueOps::blendStyle(sampled, std::vector<float>(300), 0.3f, 0.7f); }),
              "style_blend");
}

TEST(StyleTTS2MultiArray, BuildsAndReadsEveryElementType) {
    auto floats = StyleTTS2MultiArray::makeFloat32({1.5f, -2.0f, 3.25f}, {1, 3});
    EXPECT_EQ(StyleTTS2MultiArray::shape(*floats), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(floats->dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(StyleTTS2MultiArray::extractFloats(*floats), (std::vector<float>{1.5f, -2.0f, 3.25f}));

    auto ints = StyleTTS2MultiArray::makeInt32({0, 16, 176, -1}, {2, 2});
    EXPECT_EQ(ints->dataType(), MLMultiArrayDataType::int32);
    EXPECT_EQ(StyleTTS2MultiArray::extractFloats(*ints), (std::vector<float>{0, 16, 176, -1}));

    for (auto type : {MLMultiArrayDataType::float16, MLMultiArrayDataType::float64}) {
        MLMultiArray array({3}, type);
        array[0] = 0.5;
        array[1] = -4.0;
        array[2] = 1024.0;
        EXPECT_EQ(StyleTTS2MultiArray::extractFloats(array), (std::vector<float>{0.5f, -4.0f, 1024.0f})) << name(type);
    }

    // A view with padded rows reads its own elements, not the padding.
    float block[6] = {1, 2, 3, 4, 5, 6};
    MLMultiArray view(block, {2, 2}, MLMultiArrayDataType::float32, {3, 1});
    EXPECT_EQ(StyleTTS2MultiArray::extractFloats(view), (std::vector<float>{1, 2, 4, 5}));

    EXPECT_EQ(refusedStage([] { StyleTTS2MultiArray::makeFloat32({1, 2}, {1, 3}); }), "multiarray");
    EXPECT_EQ(refusedStage([] { StyleTTS2MultiArray::makeInt32({1, 2, 3, 4}, {3}); }), "multiarray");
}

}  // namespace
}  // namespace teglo
