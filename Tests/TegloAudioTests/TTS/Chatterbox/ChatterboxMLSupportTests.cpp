#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxMLSupport.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"

namespace teglo {
namespace chatterbox_ml_support_tests {

using DT = MLMultiArrayDataType;
using testing::feature;

std::string failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        return error.errorDescription();
    }
    return "no error";
}

TEST(ChatterboxMLSupport, ReadsRowsWithoutTheGapsOfOuterStrides) {
    std::vector<float> storage{1, 2, 3, -1, 4, 5, 6, -1};
    MLMultiArray padded(storage.data(), {2, 3}, DT::float32, {4, 1});
    EXPECT_EQ(ChatterboxMLSupport::floatBuffer(padded), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    // Three dimensions with a gap in the middle one: [2, 2, 2] with strides [6, 3, 1].
    std::vector<float> deep{0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1};
    MLMultiArray gapped(deep.data(), {2, 2, 2}, DT::float32, {6, 3, 1});
    EXPECT_EQ(ChatterboxMLSupport::floatBuffer(gapped), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));

    auto half = testing::makeArray({2, 3}, DT::float16, {0.1, -2.5, 3.0, 1e-3, 65504, -0.3333});
    auto single = testing::makeArray({2, 3}, DT::float32, {0.1, -2.5, 3.0, 1e-3, 65504, -0.3333});
    const auto fromHalf = ChatterboxMLSupport::floatBuffer(*half);
    const auto fromSingle = ChatterboxMLSupport::floatBuffer(*single);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(fromHalf[i], fromSingle[i], std::abs(fromSingle[i]) * 1e-3);

    auto empty = MLMultiArray::make({2, 0, 3}, DT::float16);
    EXPECT_TRUE(ChatterboxMLSupport::floatBuffer(*empty).empty());
}

TEST(ChatterboxMLSupport, RefusesInnerStridesAndOtherTypes) {
    std::vector<float> storage(12);
    MLMultiArray strided(storage.data(), {2, 3}, DT::float32, {6, 2});
    EXPECT_EQ(failure([&] { ChatterboxMLSupport::floatBuffer(strided); }),
              "Chatterbox synthesis failed: innermost stride [6, 2] unsupported");
    auto doubles = MLMultiArray::make({2}, DT::float64);
    EXPECT_EQ(failure([&] { ChatterboxMLSupport::floatBuffer(*doubles); }),
              "Chatterbox synthesis failed: unexpected MLMultiArray dataType 65600");
}

class NoBackend : public ModelBackend {
public:
    MLArrayMap predict(const MLArrayMap&) const override { return {}; }
};

/// A model with `layers` pairs of float16 state buffers of `elements` values each (plus one
/// float32 buffer named "kv_k_<layers>" when `wrongType` is set).
std::shared_ptr<MLModel> statefulModel(int layers, int64_t elements) {
    std::vector<MLFeatureDescription> states;
    for (int i = 0; i < layers; ++i) {
        states.push_back(feature("kv_k_" + std::to_string(i), DT::float16, {elements}));
        states.push_back(feature("kv_v_" + std::to_string(i), DT::float16, {elements}));
    }
    return std::make_shared<MLModel>(MLModelDescription({}, {}, states), MLModelConfiguration{},
                                     std::make_unique<NoBackend>());
}

TEST(ChatterboxMLSupport, SeedsEachLayerIntoItsNamedHalfBuffer) {
    const auto model = statefulModel(3, 4);
    auto state = model->makeState();
    auto keys = MLMultiArray::make({12}, DT::float32);
    auto values = MLMultiArray::make({3, 4}, DT::float16);
    for (int i = 0; i < 12; ++i) (*keys)[i] = i + 0.5, (*values)[i] = -i;
    ChatterboxMLSupport::seedState(*state, *keys, *values, 3, 4);
    EXPECT_EQ(testing::elements(*state->tensor("kv_k_1")), (std::vector<double>{4.5, 5.5, 6.5, 7.5}));
    EXPECT_EQ(testing::elements(*state->tensor("kv_v_2")), (std::vector<double>{-8, -9, -10, -11}));

    // Caches with gaps between their rows are read row by row first.
    std::vector<float> padded{0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 8, 9, 10, 11, -1};
    MLMultiArray gappedKeys(padded.data(), {3, 4}, DT::float32, {5, 1});
    ChatterboxMLSupport::seedState(*state, gappedKeys, *values, 3, 4);
    EXPECT_EQ(testing::elements(*state->tensor("kv_k_2")), (std::vector<double>{8, 9, 10, 11}));

    // A state without some buffer keeps the others seeded.
    const auto partial = statefulModel(1, 4);
    auto small = partial->makeState();
    ChatterboxMLSupport::seedState(*small, *keys, *values, 2, 4);
    EXPECT_EQ(testing::elements(*small->tensor("kv_k_0")), (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
}

TEST(ChatterboxMLSupport, SeedingRefusesShortCachesAndSmallBuffers) {
    const auto model = statefulModel(2, 4);
    auto state = model->makeState();
    auto shortKeys = MLMultiArray::make({7}, DT::float32);
    auto values = MLMultiArray::make({8}, DT::float32);
    EXPECT_EQ(failure([&] { ChatterboxMLSupport::seedState(*state, *shortKeys, *values, 2, 4); }),
              "Chatterbox synthesis failed: kv_k holds 7 values, fewer than 8");
    EXPECT_EQ(failure([&] { ChatterboxMLSupport::seedState(*state, *values, *shortKeys, 2, 4); }),
              "Chatterbox synthesis failed: kv_v holds 7 values, fewer than 8");
    auto big = MLMultiArray::make({10}, DT::float32);
    EXPECT_EQ(failure([&] { ChatterboxMLSupport::seedState(*state, *big, *big, 2, 5); }),
              "Chatterbox synthesis failed: state buffer kv_k_0 cannot take 5 half-precision values");
}

}  // namespace chatterbox_ml_support_tests
}  // namespace teglo
