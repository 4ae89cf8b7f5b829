#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsKVCacheState.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"

namespace teglo {
namespace {
namespace kvcache {

const auto failure = [](auto run) { return testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(run); };

namespace S = PocketTtsSynthesizer;
using DT = MLMultiArrayDataType;

/// Layers whose keys count up from 1000 × layer and whose values count down from -1.
PocketTtsVoiceCacheSnapshot snapshot(int layers, int64_t length, std::vector<int64_t> offsets = {}) {
    PocketTtsVoiceCacheSnapshot s;
    s.cacheSeqLen = length;
    for (int i = 0; i < layers; ++i) {
        PocketTtsVoiceCacheSnapshot::LayerCache layer;
        for (int64_t k = 0; k < length * 1024; ++k) layer.cache.push_back(static_cast<float>(1000 * i + k));
        for (int64_t k = 0; k < length * 1024; ++k) layer.cache.push_back(static_cast<float>(-1 - k));
        layer.offset = offsets.empty() ? length : offsets[static_cast<std::size_t>(i)];
        s.layers.push_back(std::move(layer));
    }
    return s;
}

float at(const MLMultiArray& array, int64_t index) { return static_cast<const float*>(array.dataPointer())[index]; }

TEST(PocketTtsKVCacheState, TheCapacityRuleTakesWhatFitsInFiveHundredTwelvePositions) {
    struct Case { int64_t current, additional; bool passes; };
    const Case cases[] = {{512, 0, true}, {511, 1, true}, {0, 512, true}, {512, 1, false},
                          {-1, 0, false}, {10, -1, false}, {513, 0, false}, {1, std::numeric_limits<int64_t>::max(), false}};
    for (const auto& c : cases) {
        const std::string message = failure([&] { S::validateKVCacheCapacity(c.current, c.additional); });
        if (c.passes) {
            EXPECT_EQ(message, "no error") << c.current << " + " << c.additional;
        } else {
            EXPECT_EQ(message, "PocketTTS KV cache capacity exceeded: position " + std::to_string(c.current) + ", requested " +
                                   std::to_string(c.additional) + " additional position(s), capacity 512");
        }
    }
}

TEST(PocketTtsKVCacheState, EmptyStatesHaveTheLayoutAndZeroCounters) {
    const auto none = S::emptyKVCacheState(0, false);
    EXPECT_TRUE(none.caches.empty());
    EXPECT_FALSE(none.vCaches.has_value());
    EXPECT_EQ(failure([&] { S::kvCachePosition(none); }), "PocketTTS KV cache state has no position counters");

    const auto combined = S::emptyKVCacheState(2, false);
    ASSERT_EQ(combined.caches.size(), 2u);
    EXPECT_EQ(combined.caches[0]->shape(), (std::vector<int64_t>{2, 1, 512, 16, 64}));
    EXPECT_EQ(combined.caches[1]->dataType(), DT::float32);
    EXPECT_EQ(S::kvCachePosition(combined), 0);
    const auto split = S::emptyKVCacheState(3, true);
    ASSERT_TRUE(split.vCaches.has_value());
    EXPECT_EQ(split.vCaches->size(), 3u);
    EXPECT_EQ(split.caches[2]->shape(), (std::vector<int64_t>{1, 512, 16, 64}));
    EXPECT_NE(split.caches[0], (*split.vCaches)[0]);
}

TEST(PocketTtsKVCacheState, ASnapshotPutsKeysAndValuesAtTheStartOfEachHalf) {
    const auto combined = S::kvCachePosition(S::kvCacheStateFromSnapshot(snapshot(2, 3), 2, false));
    EXPECT_EQ(combined, 3);
    const auto state = S::kvCacheStateFromSnapshot(snapshot(2, 3), 2, false);
    const auto& layer1 = *state.caches[1];
    EXPECT_EQ(at(layer1, 0), 1000.0f);
    EXPECT_EQ(at(layer1, 3 * 1024 - 1), 1000.0f + 3 * 1024 - 1);
    EXPECT_EQ(at(layer1, 3 * 1024), 0.0f) << "positions past the snapshot stay zero";
    EXPECT_EQ(at(layer1, 512 * 1024), -1.0f) << "values begin the second half";
    EXPECT_EQ(at(layer1, 512 * 1024 + 3 * 1024), 0.0f);

    const auto split = S::kvCacheStateFromSnapshot(snapshot(2, 3), 2, true);
    EXPECT_EQ(at(*split.caches[0], 5), 5.0f);
    EXPECT_EQ(at(*(*split.vCaches)[0], 5), -6.0f);
    EXPECT_EQ(at(*(*split.vCaches)[0], 3 * 1024), 0.0f);

    // Nothing stored: zero caches at each layer's own offset; offsets that differ fail at the first read.
    const auto empty = S::kvCacheStateFromSnapshot(snapshot(2, 0, {7, 7}), 2, false);
    EXPECT_EQ(S::kvCachePosition(empty), 7);
    const auto uneven = S::kvCacheStateFromSnapshot(snapshot(2, 0, {7, 8}), 2, true);
    EXPECT_EQ(failure([&] { S::kvCachePosition(uneven); }), "PocketTTS KV cache layer positions are inconsistent");
}

TEST(PocketTtsKVCacheState, SnapshotChecksRunInOrder) {
    auto shortLayer = snapshot(3, 100);
    shortLayer.layers[2].cache.pop_back();
    auto longAndWrongCount = snapshot(2, 0);
    longAndWrongCount.cacheSeqLen = 513;
    auto negative = snapshot(1, 0);
    negative.cacheSeqLen = -1;
    struct Case { PocketTtsVoiceCacheSnapshot snapshot; int64_t layers; std::string message; };
    const Case cases[] = {
        {snapshot(6, 0), 24, "voice snapshot layer count 6 != model layer count 24"},
        {longAndWrongCount, 3, "voice snapshot layer count 2 != model layer count 3"},
        {longAndWrongCount, 2, "voice snapshot seqLen 513 exceeds model capacity 512"},
        {shortLayer, 3, "voice snapshot layer 2 has 204799 floats, expected 204800"},
        {negative, 1, "voice snapshot seqLen -1 is negative"},
    };
    for (const auto& c : cases)
        for (bool split : {false, true})
            EXPECT_EQ(failure([&] { S::kvCacheStateFromSnapshot(c.snapshot, c.layers, split); }), c.message);
}

TEST(PocketTtsKVCacheState, CountersAreReadAsWholePositionsAndNonNumbersAreRefused) {
    auto state = S::emptyKVCacheState(2, false);
    for (auto& p : state.positions) (*p)[0] = 7.0;
    EXPECT_EQ(S::kvCachePosition(state), 7);
    for (auto& p : state.positions) (*p)[0] = 7.9;
    EXPECT_EQ(S::kvCachePosition(state), 7);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e30}) {
        (*state.positions[1])[0] = bad;
        EXPECT_EQ(failure([&] { S::kvCachePosition(state); }), "PocketTTS KV cache position counter is not a finite number")
            << bad;
    }
}

TEST(PocketTtsKVCacheState, AClonesArraysAreItsOwn) {
    auto source = S::kvCacheStateFromSnapshot(snapshot(1, 2), 1, true);
    source.positions[0] = MLMultiArray::make({1}, DT::float16);
    (*source.positions[0])[0] = 2;
    auto clone = S::cloneKVCacheState(source);
    ASSERT_TRUE(clone.vCaches.has_value());
    EXPECT_NE(clone.caches[0], source.caches[0]);
    EXPECT_NE((*clone.vCaches)[0], (*source.vCaches)[0]);
    EXPECT_EQ(clone.positions[0]->dataType(), DT::float16);
    EXPECT_EQ(S::kvCachePosition(clone), 2);
    EXPECT_EQ(at(*(*clone.vCaches)[0], 2047), -2048.0f);
    static_cast<float*>(clone.caches[0]->dataPointer())[0] = 99;
    EXPECT_EQ(at(*source.caches[0], 0), 0.0f);

    auto half = S::emptyKVCacheState(1, false);
    half.caches[0] = MLMultiArray::make({2, 1, 512, 16, 64}, DT::float16);
    (*half.caches[0])[2 * 512 * 1024 - 1] = 0.5;
    const auto halfClone = S::cloneKVCacheState(half);
    EXPECT_FALSE(halfClone.vCaches.has_value());
    EXPECT_EQ((*halfClone.caches[0])[2 * 512 * 1024 - 1], 0.5) << "a float16 array is copied whole";
}

TEST(PocketTtsKVCacheState, ACallTakesTheStatesArraysAndGivesBackItsOutputs) {
    auto split = S::emptyKVCacheState(2, true);
    MLArrayMap inputs{{"cache0", nullptr}};
    S::addCacheInputs(inputs, split, 2);
    EXPECT_EQ(inputs.at("k_cache1"), split.caches[1]);
    EXPECT_EQ(inputs.at("v_cache0"), (*split.vCaches)[0]);
    EXPECT_EQ(inputs.at("position1"), split.positions[1]);
    auto combined = S::emptyKVCacheState(1, false);
    MLArrayMap combinedInputs{{"cache0", nullptr}};
    S::addCacheInputs(combinedInputs, combined, 1);
    EXPECT_EQ(combinedInputs.at("cache0"), combined.caches[0]) << "an entry of the same name is replaced";
    EXPECT_EQ(combinedInputs.count("k_cache0"), 0u);

    const auto keys = PocketTtsLayerKeys::aneKeys(2, PocketTtsLayerKeys::ModelKind::flowLM);
    const auto array = [] { return MLMultiArray::make({1}, DT::float32); };
    MLArrayMap produced{{"new_k_cache0", array()}, {"new_v_cache0", array()}, {"new_position0", array()},
                        {"new_k_cache1", array()}, {"new_position1", array()}};
    // A split output set on a combined state: the value caches are still required, then dropped.
    auto state = S::emptyKVCacheState(2, false);
    EXPECT_EQ(failure([&] { S::extractCacheOutputs(MLDictionaryFeatureProvider(produced), state, keys, "flowlm_step"); }),
              "Missing flowlm_step v-cache output: new_v_cache1");
    EXPECT_EQ(state.caches[0], produced.at("new_k_cache0"));
    EXPECT_EQ(state.caches[1], produced.at("new_k_cache1")) << "the layer's cache and counter came before the miss";
    produced["new_v_cache1"] = array();
    S::extractCacheOutputs(MLDictionaryFeatureProvider(produced), state, keys, "flowlm_step");
    EXPECT_FALSE(state.vCaches.has_value());
    S::extractCacheOutputs(MLDictionaryFeatureProvider(produced), split, keys, "flowlm_step");
    EXPECT_EQ((*split.vCaches)[1], produced.at("new_v_cache1"));

    produced.erase("new_position1");
    EXPECT_EQ(failure([&] { S::extractCacheOutputs(MLDictionaryFeatureProvider(produced), split, keys, "cond_step"); }),
              "Missing cond_step position output: new_position1");
    produced.erase("new_k_cache0");
    EXPECT_EQ(failure([&] { S::extractCacheOutputs(MLDictionaryFeatureProvider(produced), split, keys, "cond_prefill"); }),
              "Missing cond_prefill cache output: new_k_cache0");
}

}  // namespace kvcache
}  // namespace
}  // namespace teglo
