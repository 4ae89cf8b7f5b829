#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzArrays.hpp"

namespace teglo {
namespace {

namespace ZA = ZivuvoDuzArrays;
using DT = MLMultiArrayDataType;

TEST(ZivuvoDuzArraysTest, MadeArraysAreZeroedRowMajorAndAligned) {
    struct MadeRowH88 {
        ZA::Shape shape;
        DT type;
        std::vector<int64_t> strides;
    };
    const MadeRowH88 rows[] = {
        {{1, 3}, DT::float16, {3, 1}},
        {{2, 1, 5}, DT::float32, {5, 5, 1}},
        {{4}, DT::int32, {1}},
        {{2, 0, 3}, DT::float64, {0, 3, 1}},
    };
    for (const auto& row : rows) {
        const auto array = ZA::makeArray(row.shape, row.type);
        if (array->count() > 0) {
            EXPECT_EQ(array->strides(), row.strides) << describeShape(row.shape);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array->dataPointer()) % 64, 0u);
        // The spare bytes beyond the data are there and zero too.
        const auto* bytes = static_cast<const unsigned char*>(array->dataPointer());
        const size_t total = static_cast<size_t>(array->count()) * elementSize(row.type) + ZA::spareBytes;
        size_t nonZero = 0;
        for (size_t i = 0; i < total; ++i) nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 0u) << describeShape(row.shape);
    }
    EXPECT_THROW(ZA::makeArray({}, DT::float32), std::invalid_argument);
    EXPECT_THROW(ZA::makeArray({2, -1}, DT::float32), std::invalid_argument);
}

TEST(ZivuvoDuzArraysTest, SizeOneDimensionsMayCarryAnyStride) {
    struct StrideRowH88 {
        ZA::Shape shape;
        std::vector<int64_t> strides;
        bool contiguous;
    };
    const StrideRowH88 rows[] = {
        {{1, 128}, {1, 1}, true},     {{1, 128}, {128, 1}, true}, {{2, 3}, {1, 2}, false},
        {{2, 3}, {3, 1}, true},       {{2, 3}, {4, 1}, false},    {{2, 1, 5}, {5, 99, 1}, true},
        {{3, 1}, {1, 7}, true},       {{2, 3}, {3}, false},       {{0, 4}, {9, 1}, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ZA::isContiguous(row.shape, row.strides), row.contiguous)
            << describeShape(row.shape) << " " << describeShape(row.strides);
}

/// A float32 array of shape [2, 3] whose rows are padded to 5 elements.
std::shared_ptr<MLMultiArray> paddedFloatsH88(const std::vector<float>& values) {
    auto* memory = new float[10]{};
    for (size_t r = 0; r < 2; ++r)
        for (size_t c = 0; c < 3; ++c) memory[r * 5 + c] = values[r * 3 + c];
    return std::make_shared<MLMultiArray>(memory, std::vector<int64_t>{2, 3}, DT::float32, std::vector<int64_t>{5, 1},
                                          [](void* p) { delete[] static_cast<float*>(p); });
}

TEST(ZivuvoDuzArraysTest, ConversionsRoundTripThroughEveryRoute) {
    const std::vector<float> values{0.5f, -2.0f, 0.1f, 65504.0f, 1e-5f, 3.0f};
    const std::vector<float> asHalves{0.5f, -2.0f, 0.0999755859375f, 65504.0f, 1.0013580322265625e-05f, 3.0f};
    const ZA::Shape shape{2, 3};

    EXPECT_EQ(ZA::readFloats(*ZA::float32Array(shape, values)), values);
    EXPECT_EQ(ZA::readFloats(*ZA::float16Array(shape, values)), asHalves);
    EXPECT_EQ(ZA::readFloats(*ZA::float16Array(shape, *ZA::float32Array(shape, values))), asHalves);
    EXPECT_EQ(ZA::readFloats(*ZA::float32Array(shape, *ZA::float16Array(shape, values))), asHalves);
    EXPECT_EQ(ZA::readFloats(*ZA::float32Array({6}, *ZA::float32Array(shape, values))), values);

    const auto padded = paddedFloatsH88(values);
    ASSERT_FALSE(ZA::isContiguous(*padded));
    EXPECT_EQ(ZA::readFloats(*padded), values);
    EXPECT_EQ(ZA::readFloats(*ZA::float16Array(shape, *padded)), asHalves) << "strided source, element route";
    EXPECT_EQ(ZA::readFloats(*ZA::float32Array(shape, *padded)), values);

    const auto ids = ZA::int32Array({1, 4}, {7, -3, 0, 100000});
    EXPECT_EQ(ZA::readFloats(*ids), (std::vector<float>{7, -3, 0, 100000}));
    EXPECT_EQ(ZA::readFloats(*ZA::float16Array({4}, *ids)), (std::vector<float>{7, -3, 0, INFINITY}));
    auto doubles = MLMultiArray::make({2}, DT::float64);
    (*doubles)[0] = 0.25, (*doubles)[1] = -8.5;
    EXPECT_EQ(ZA::readFloats(*ZA::float32Array({2}, *doubles)), (std::vector<float>{0.25f, -8.5f}));
    EXPECT_TRUE(ZA::readFloats(*ZA::makeArray({0, 3}, DT::float16)).empty());
}

TEST(ZivuvoDuzArraysTest, ValueCountsThatMissTheShapeAreRefused) {
    EXPECT_THROW(ZA::int32Array({1, 3}, {1, 2}), std::invalid_argument);
    EXPECT_THROW(ZA::float32Array({2, 2}, std::vector<float>(5)), std::invalid_argument);
    EXPECT_THROW(ZA::float16Array({2, 2}, std::vector<float>(3)), std::invalid_argument);
    const auto source = ZA::float32Array({4}, std::vector<float>(4, 1.0f));
    EXPECT_THROW(ZA::float16Array({8}, *source), std::invalid_argument);
    EXPECT_THROW(ZA::float32Array({2}, *source), std::invalid_argument);
}

}  // namespace
}  // namespace teglo
