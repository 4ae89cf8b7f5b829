#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {
namespace {

using Type = MLMultiArrayDataType;
using ANEMemoryUtils::ANEMemoryError;

std::vector<double> elements(const MLMultiArray& a) {
    std::vector<double> out;
    for (int64_t i = 0; i < a.count(); ++i) out.push_back(a[i]);
    return out;
}

TEST(ANEMemoryUtils, OptimalStridesAndAlignedSizes) {
    struct Case {
        std::vector<int64_t> shape, strides;
    };
    const Case cases[] = {{{2, 3, 20}, {96, 32, 1}}, {{4, 16}, {16, 1}}, {{1, 80, 100}, {8960, 112, 1}}, {{5}, {1}}, {{}, {}}};
    for (const auto& c : cases) EXPECT_EQ(ANEMemoryUtils::calculateOptimalStrides(c.shape), c.strides);

    struct Size {
        std::vector<int64_t> shape;
        Type type;
        size_t bytes;
    };
    const Size sizes[] = {{{1, 3}, Type::float32, 64}, {{1, 17}, Type::float32, 128}, {{2, 3, 20}, Type::float16, 384},
                          {{3}, Type::float64, 24}};
    for (const auto& s : sizes) {
        auto a = ANEMemoryUtils::createAlignedArray(s.shape, s.type, true);
        EXPECT_EQ(a->byteCount(), s.bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a->dataPointer()) % 64, 0u);
        EXPECT_EQ(a->strides(), ANEMemoryUtils::calculateOptimalStrides(s.shape));
        EXPECT_THAT(elements(*a), ::testing::Each(0.0));
    }
    EXPECT_EQ(ANEMemoryUtils::getElementSize(Type::float16), 2);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(Type::int32), 4);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(Type::float64), 8);
}

TEST(ANEMemoryUtils, ViewsStayInsideTheirSource) {
    auto source = ANEMemoryUtils::createAlignedArray({100}, Type::float32, true);
    for (int i = 0; i < 100; ++i) (*source)[i] = i;
    ANEMemoryOptimizer optimizer;
    try {
        optimizer.createZeroCopyView(source, {1, 16}, 90);
        FAIL();
    } catch (const DiarizerError& e) {
        EXPECT_STREQ(e.what(), "Array bounds exceeded for zero-copy view.");
    }
    auto view = optimizer.createZeroCopyView(source, {1, 16}, 84);
    EXPECT_EQ((*view)[0], 84.0);
    EXPECT_EQ((*view)[15], 99.0);
    (*view)[0] = -1;
    EXPECT_EQ((*source)[84], -1.0);

    EXPECT_THROW(ANEMemoryUtils::createZeroCopyView(source, 90, {1, 16}), ANEMemoryError);
    auto plain = ANEMemoryUtils::createZeroCopyView(source, 90, {2, 5}, std::vector<int64_t>{5, 1});
    EXPECT_EQ((*plain)[9], 99.0);
}

TEST(ANEMemoryUtils, StrideAwareCopyBetweenLayouts) {
    auto padded = ANEMemoryUtils::createAlignedArray({2, 3, 20}, Type::float32, true);
    for (int i = 0; i < 120; ++i) (*padded)[i] = i;
    auto dense = MLMultiArray::make({2, 3, 20}, Type::float32);
    ANEMemoryUtils::strideAwareCopy(*padded, *dense);
    std::vector<double> expected(120);
    std::iota(expected.begin(), expected.end(), 0.0);
    EXPECT_EQ(elements(*dense), expected);
    auto back = ANEMemoryUtils::createAlignedArray({2, 3, 20}, Type::float32, true);
    ANEMemoryUtils::strideAwareCopy(*padded, *back);
    EXPECT_EQ(elements(*back), expected);

    auto other = MLMultiArray::make({2, 3, 21}, Type::float32);
    EXPECT_THROW(ANEMemoryUtils::strideAwareCopy(*padded, *other), std::invalid_argument);
    auto halves = MLMultiArray::make({2, 3, 20}, Type::float16);
    EXPECT_THROW(ANEMemoryUtils::strideAwareCopy(*padded, *halves), std::invalid_argument);
}

TEST(ANEMemoryUtils, Float16Conversion) {
    auto source = ANEMemoryUtils::createAlignedArray({2, 16}, Type::float32, true);
    for (int i = 0; i < 32; ++i) (*source)[i] = i * 0.5;
    auto half = ANEMemoryUtils::convertToFloat16(*source);
    EXPECT_EQ(half->dataType(), Type::float16);
    EXPECT_EQ(elements(*half), elements(*source));
    EXPECT_THROW(ANEMemoryUtils::convertToFloat16(*half), ANEMemoryError);
}

TEST(ANEMemoryOptimizer, PooledBuffers) {
    ANEMemoryOptimizer optimizer;
    auto a = optimizer.getPooledBuffer("mel", {1, 80}, Type::float32);
    (*a)[0] = 7;
    EXPECT_EQ(optimizer.getPooledBuffer("mel", {1, 80}, Type::float32), a);
    auto b = optimizer.getPooledBuffer("mel", {1, 81}, Type::float32);
    EXPECT_NE(b, a);
    EXPECT_EQ((*b)[0], 0.0);
    EXPECT_EQ(optimizer.getPooledBuffer("mel", {1, 81}, Type::float32), b);
    EXPECT_NE(optimizer.getPooledBuffer("mel", {1, 81}, Type::float16), b);
    optimizer.initializePooledBuffer("mel", {1, 81}, Type::float32);
    EXPECT_NE(optimizer.getPooledBuffer("mel", {1, 81}, Type::float32), b);
    optimizer.clearBufferPool();

    // Two threads asking for the same key get the same array.
    MLArray first, second;
    {
        std::jthread t1([&] { first = optimizer.getPooledBuffer("shared", {4, 4}, Type::float32); });
        std::jthread t2([&] { second = optimizer.getPooledBuffer("shared", {4, 4}, Type::float32); });
    }
    EXPECT_EQ(first, second);
}

TEST(ANEMemoryOptimizer, OptimizedCopy) {
    ANEMemoryOptimizer optimizer;
    auto dest = MLMultiArray::make({16}, Type::float32);
    for (int i = 0; i < 16; ++i) (*dest)[i] = -1;
    const std::vector<float> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    optimizer.optimizedCopy(ten, *dest, 4, true);
    EXPECT_EQ(elements(*dest), (std::vector<double>{-1, -1, -1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}));
    optimizer.optimizedCopy(ten, *dest, 10, false);
    EXPECT_EQ(elements(*dest)[15], 6.0);
    optimizer.optimizedCopy(ten, *dest, 17, true);  // past the end: nothing
    EXPECT_EQ(elements(*dest)[15], 6.0);

    auto halves = MLMultiArray::make({16}, Type::float16);
    optimizer.optimizedCopy(ten, *halves, 0, true);
    EXPECT_THAT(elements(*halves), ::testing::Each(0.0));
}

TEST(MLArrayCache, ReuseLimitsAndPrewarming) {
    MLArrayCache cache;
    auto a = cache.getArray({1, 8}, Type::float32);
    (*a)[0] = 3;
    cache.returnArray(a);
    auto again = cache.getArray({1, 8}, Type::float32);
    EXPECT_EQ(again, a);
    EXPECT_EQ((*again)[0], 3.0);  // not cleared
    auto fresh = cache.getArray({1, 8}, Type::float32);  // the emptied list makes a new one
    EXPECT_NE(fresh, a);
    EXPECT_EQ((*fresh)[0], 0.0);

    // Arrays given back in turn under one key, then under two keys.
    struct Case {
        size_t keys, perKey;
    };
    for (auto c : {Case{1, 100}, Case{2, 50}}) {
        MLArrayCache limited;
        for (int i = 0; i < 120; ++i)
            for (size_t k = 0; k < c.keys; ++k) limited.returnArray(MLMultiArray::make({int64_t(k + 1)}, Type::float32));
        for (size_t k = 0; k < c.keys; ++k) EXPECT_EQ(limited.idleCount({int64_t(k + 1)}, Type::float32), c.perKey);
    }

    struct Prewarm {
        size_t entries, each;
    };
    for (auto p : {Prewarm{1, 5}, Prewarm{30, 3}, Prewarm{101, 0}}) {
        MLArrayCache warm;
        std::vector<std::pair<std::vector<int64_t>, Type>> shapes;
        for (size_t i = 0; i < p.entries; ++i) shapes.push_back({{1, int64_t(i + 1)}, Type::float32});
        warm.prewarm(shapes);
        EXPECT_EQ(warm.keyCount(), p.entries);
        EXPECT_EQ(warm.idleCount({1, 1}, Type::float32), p.each);
        EXPECT_EQ(warm.idleCount({1, int64_t(p.entries)}, Type::float32), p.each);
    }
    EXPECT_EQ(&sharedMLArrayCache(), &sharedMLArrayCache());
}

TEST(MLMultiArrayOperations, ResetCopyAndPrefetch) {
    struct Case {
        MLArray array;
        double value;
    };
    const Case cases[] = {
        {MLMultiArray::make({2, 3}, Type::float32), 1.5},
        {MLMultiArray::make({2, 3}, Type::int32), 7},
        {MLMultiArray::make({2, 3}, Type::float64), -2.25},
        {MLMultiArray::make({2, 3}, Type::float16), 0.5},
        {ANEMemoryUtils::createAlignedArray({2, 20}, Type::float32, true), 4},
    };
    for (const auto& c : cases) {
        resetData(*c.array, c.value);
        EXPECT_THAT(elements(*c.array), ::testing::Each(c.value));
        resetData(*c.array, 0);
        EXPECT_THAT(elements(*c.array), ::testing::Each(0.0));
    }
    // A padded layout fills only the logical elements: the padding stays as it was.
    auto padded = ANEMemoryUtils::createAlignedArray({2, 20}, Type::float32, true);
    resetData(*padded, 9);
    EXPECT_EQ(static_cast<float*>(padded->dataPointer())[20], 0.0f);

    auto source = ANEMemoryUtils::createAlignedArray({2, 20}, Type::float32, true);
    for (int i = 0; i < 40; ++i) (*source)[i] = i;
    auto dense = MLMultiArray::make({2, 20}, Type::float32);
    copyData(*dense, *source);
    EXPECT_EQ(elements(*dense), elements(*source));
    auto same = MLMultiArray::make({2, 20}, Type::float32);
    copyData(*same, *dense);
    EXPECT_EQ(elements(*same), elements(*source));
    auto bigger = MLMultiArray::make({3, 20}, Type::float32);
    EXPECT_THROW(copyData(*bigger, *dense), std::invalid_argument);
    prefetchToNeuralEngine(*dense);
}

TEST(ZeroCopyFeatureProviders, ShareValuesAndChain) {
    auto wave = MLMultiArray::make({1, 160}, Type::float32), mask = MLMultiArray::make({1, 10}, Type::float32),
         other = MLMultiArray::make({1}, Type::float32);
    MLDictionaryFeatureProvider output(MLArrayMap{{"embedding", wave}});

    EXPECT_FALSE(ZeroCopyFeatureProvider::chain(output, "missing", "input"));
    auto chained = ZeroCopyFeatureProvider::chain(output, "embedding", "input");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames(), (std::set<std::string>{"input"}));
    EXPECT_EQ(chained->multiArray("input"), wave);

    auto withExtras = ZeroCopyDiarizerFeatureProvider::chain(
        output, "embedding", "input", {{"input", MLFeatureValue(other)}, {"state", MLFeatureValue(other)}});
    ASSERT_TRUE(withExtras);
    EXPECT_EQ(withExtras->featureNames(), (std::set<std::string>{"input", "state"}));
    EXPECT_EQ(withExtras->multiArray("input"), wave);
    EXPECT_FALSE(withExtras->featureValue("nope"));

    auto batch = ZeroCopyDiarizerFeatureProvider::batchProvider({wave, wave, wave}, {mask, mask});
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[1].multiArray("waveform"), wave);
    EXPECT_EQ(batch[1].multiArray("mask"), mask);
}

}  // namespace
}  // namespace teglo
