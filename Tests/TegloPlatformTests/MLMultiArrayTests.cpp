#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;

TEST(MLMultiArray, DataTypesCarryThePlatformCodesAndSizes) {
    struct Case {
        DT type;
        int32_t code;
        size_t size;
        const char* name;
    };
    const Case cases[] = {
        {DT::float16, 65552, 2, "float16"},
        {DT::float32, 65568, 4, "float32"},
        {DT::float64, 65600, 8, "float64"},
        {DT::int32, 131104, 4, "int32"},
    };
    ASSERT_EQ(allDataTypes().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(c.type), c.code);
        EXPECT_EQ(elementSize(c.type), c.size);
        EXPECT_EQ(name(c.type), c.name);
        EXPECT_EQ(parseDataType(c.name), c.type);
        EXPECT_EQ(dataTypeFromRawValue(c.code), c.type);
    }
    EXPECT_FALSE(dataTypeFromRawValue(131080).has_value());  // int8 is not one of ours
    EXPECT_FALSE(parseDataType("Float32").has_value());
}

TEST(MLMultiArray, PlainArraysAreContiguousZeroFilledAndSizedByTheirOuterStride) {
    struct Case {
        std::vector<int64_t> shape;
        DT type;
        std::vector<int64_t> strides;
        int64_t count;
        size_t bytes;
    };
    const Case cases[] = {
        {{2, 1, 640}, DT::float32, {640, 640, 1}, 1280, 5120},
        {{1, 1024, 188}, DT::float16, {192512, 188, 1}, 192512, 385024},
        {{5}, DT::float64, {1}, 5, 40},
        {{1}, DT::int32, {1}, 1, 4},
    };
    for (const auto& c : cases) {
        MLMultiArray a(c.shape, c.type);
        EXPECT_EQ(a.strides(), c.strides);
        EXPECT_EQ(a.count(), c.count);
        EXPECT_EQ(a.byteCount(), c.bytes);
        EXPECT_TRUE(a.isContiguous());
        const auto* bytes = static_cast<const unsigned char*>(a.dataPointer());
        EXPECT_TRUE(std::all_of(bytes, bytes + a.byteCount(), [](unsigned char b) { return b == 0; }));
    }
}

TEST(MLMultiArray, LinearIndexReachesItsElementThroughPaddedStrides) {
    // [2, 3, 20] with rows padded to 32 elements: 2 × 96 floats, of which 120 are elements.
    std::vector<float> memory(192, -1.0f);
    MLMultiArray a(memory.data(), {2, 3, 20}, DT::float32, {96, 32, 1});
    EXPECT_EQ(a.byteCount(), 192u * 4);
    EXPECT_FALSE(a.isContiguous());
    EXPECT_EQ(a.offset(0), 0);
    EXPECT_EQ(a.offset(19), 19);
    EXPECT_EQ(a.offset(20), 32);
    EXPECT_EQ(a.offset(60), 96);
    EXPECT_EQ(a.offset(119), 96 + 64 + 19);
    for (int64_t i = 0; i < a.count(); ++i) a[i] = static_cast<double>(i);
    for (int64_t i = 0; i < a.count(); ++i) EXPECT_EQ(a[i], static_cast<double>(i));
    // The padding between rows is never written.
    for (int row = 0; row < 6; ++row)
        for (int pad = 20; pad < 32; ++pad) EXPECT_EQ(memory[row * 32 + pad], -1.0f) << row << " " << pad;
    EXPECT_THROW((void)a.offset(120), std::out_of_range);
    EXPECT_THROW((void)a.offset(-1), std::out_of_range);
}

TEST(MLMultiArray, NumbersAreStoredInTheElementType) {
    struct Case {
        DT type;
        double stored;
        double read;
    };
    const Case cases[] = {
        {DT::float16, 1.0, 1.0},
        {DT::float16, -2.5, -2.5},
        {DT::float16, 0.1, 0.0999755859375},
        {DT::float16, 65504, 65504},
        {DT::float16, 1e6, std::numeric_limits<double>::infinity()},
        {DT::float16, 5.960464477539063e-08, 5.960464477539063e-08},  // the smallest subnormal
        {DT::float16, 1e-9, 0},
        {DT::float16, 2049, 2048},  // halfway: to even
        {DT::float32, 0.1, static_cast<double>(0.1f)},
        {DT::float64, 0.1, 0.1},
        {DT::int32, 7.9, 7},
        {DT::int32, -7.9, -7},
        {DT::int32, 8192, 8192},
    };
    for (const auto& c : cases) {
        MLMultiArray a({1}, c.type);
        a[0] = c.stored;
        EXPECT_EQ(a[0], c.read) << name(c.type) << " " << c.stored;
    }
}

TEST(MLMultiArray, CallerMemoryIsReleasedByItsDeallocatorOnly) {
    std::vector<int32_t> memory(8, 0);
    int released = 0;
    void* seen = nullptr;
    {
        MLMultiArray a(memory.data(), {2, 4}, DT::int32, {4, 1}, [&](void* p) {
            ++released;
            seen = p;
        });
        a[5] = 42;
        EXPECT_EQ(a.dataPointer(), memory.data());
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(seen, memory.data());
    EXPECT_EQ(memory[5], 42);
    {
        MLMultiArray view(memory.data() + 4, {4}, DT::int32, {1});  // a view without a release
        EXPECT_EQ(view[1], 42);
    }
    EXPECT_EQ(released, 1);
}

TEST(MLMultiArray, MalformedShapesAndStridesAreRefused) {
    std::vector<float> memory(64);
    struct Case {
        const char* what;
        std::vector<int64_t> shape;
        std::vector<int64_t> strides;
    };
    const Case cases[] = {
        {"no dimensions", {}, {}},
        {"negative size", {2, -1}, {1, 1}},
        {"too few strides", {2, 3}, {3}},
        {"zero stride", {2, 3}, {0, 1}},
        {"inner stride past the outer one", {2, 8}, {4, 1}},
        {"negative stride", {4}, {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(MLMultiArray(memory.data(), c.shape, DT::float32, c.strides), std::invalid_argument);
    }
    EXPECT_THROW(MLMultiArray({}, DT::float32), std::invalid_argument);
    EXPECT_THROW(MLMultiArray({1}, static_cast<DT>(131080)), std::invalid_argument);
}

TEST(MLMultiArray, TransferCopiesBetweenLayoutsOfTheSameShapeAndType) {
    // Contiguous to padded, padded to contiguous, and through a non-unit innermost stride.
    std::vector<float> padded(2 * 3 * 32, -1.0f);
    MLMultiArray source({2, 3, 20}, DT::float32);
    for (int64_t i = 0; i < source.count(); ++i) source[i] = static_cast<double>(i) * 0.5;
    MLMultiArray target(padded.data(), {2, 3, 20}, DT::float32, {96, 32, 1});
    source.transfer(target);
    MLMultiArray back({2, 3, 20}, DT::float32);
    target.transfer(back);
    std::vector<float> columns(120 * 2, -1.0f);
    MLMultiArray everyOther(columns.data(), {2, 3, 20}, DT::float32, {120, 40, 2});
    back.transfer(everyOther);
    for (int64_t i = 0; i < source.count(); ++i) {
        EXPECT_EQ(target[i], source[i]);
        EXPECT_EQ(back[i], source[i]);
        EXPECT_EQ(everyOther[i], source[i]);
    }
    EXPECT_EQ(padded[20], -1.0f);
    EXPECT_EQ(columns[1], -1.0f);
    MLMultiArray rank1({7}, DT::int32);
    rank1[6] = 3;
    MLMultiArray rank1Copy({7}, DT::int32);
    rank1.transfer(rank1Copy);
    EXPECT_EQ(rank1Copy[6], 3);

    MLMultiArray otherShape({2, 60}, DT::float32);
    MLMultiArray otherType({2, 3, 20}, DT::float64);
    EXPECT_THROW(source.transfer(otherShape), std::invalid_argument);
    EXPECT_THROW(source.transfer(otherType), std::invalid_argument);
}

TEST(MLMultiArray, OverlapIsJudgedOnTheByteBuffers) {
    std::vector<float> memory(32);
    MLMultiArray head(memory.data(), {16}, DT::float32, {1});
    MLMultiArray tail(memory.data() + 16, {16}, DT::float32, {1});
    MLMultiArray middle(memory.data() + 15, {2}, DT::float32, {1});
    EXPECT_FALSE(head.overlaps(tail));
    EXPECT_TRUE(head.overlaps(middle));
    EXPECT_TRUE(tail.overlaps(middle));
    EXPECT_TRUE(head.overlaps(head));
}

}  // namespace
}  // namespace teglo
