#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsStateEngine.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/PocketTtsStateBundle.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {
namespace {
namespace stateengine {

using DT = MLMultiArrayDataType;
using Engine = PocketTtsStateEngine;
using testing::feature;

using testing::PocketTtsStateBundle;

MLArrayMap keptStates(const MLModelDescription& d, const MLArrayMap& in) {
    MLArrayMap out;
    for (const auto& f : d.states) out[f.name] = in.at(f.name);
    return out;
}

ScriptedModel plainPrefill() {
    const auto d = PocketTtsStateBundle::prefill(PocketTtsStateBundle::buffers(1), false);
    return {d, [d](const MLArrayMap& in) { return keptStates(d, in); }, nullptr};
}

/// A one-layer state model that records the "valid_len" and "position" of every prefill call
/// and answers "new_position" = position + valid_len + `drift` when `withNewPosition`; generate
/// answers a latent holding its position and the logit -7.5.
struct RecordingStateModel {
    explicit RecordingStateModel(bool withNewPosition = true, double drift = 0, DT bufferType = DT::float16,
                                 int64_t bufferRows = 512)
        : folder("pocket-state"),
          bundle(folder.path, prefill(withNewPosition, drift, bufferType, bufferRows), generate(bufferType, bufferRows)) {}

    ScriptedModel prefill(bool withNewPosition, double drift, DT bufferType, int64_t rows) {
        const auto d = PocketTtsStateBundle::prefill(PocketTtsStateBundle::buffers(1, bufferType, rows), withNewPosition);
        return {d,
                [=, this](const MLArrayMap& in) {
                    const double length = (*in.at("valid_len"))[0];
                    const double position = (*in.at("position"))[0];
                    {
                        std::lock_guard lock(mutex);
                        calls.emplace_back(length, position);
                    }
                    auto out = keptStates(d, in);
                    if (withNewPosition) out["new_position"] = testing::makeArray({1}, DT::float32, {position + length + drift});
                    return out;
                },
                nullptr};
    }
    static ScriptedModel generate(DT bufferType, int64_t rows) {
        const auto d = PocketTtsStateBundle::generate(PocketTtsStateBundle::buffers(1, bufferType, rows));
        return {d,
                [=](const MLArrayMap& in) {
                    auto out = keptStates(d, in);
                    out["latent_final"] = testing::makeArray({1, 32}, DT::float32, {(*in.at("position"))[0]});
                    out["is_eos"] = testing::makeArray({1}, DT::float32, {-7.5});
                    return out;
                },
                nullptr};
    }
    PocketTtsStateModels models() const { return bundle.models; }

    testing::TemporaryFolder folder;
    std::mutex mutex;
    std::vector<std::pair<double, double>> calls;
    PocketTtsStateBundle bundle;
};

Engine::Fp16Snapshot snapshotAt(float position, int64_t layers = 1) {
    return {std::vector<std::vector<uint16_t>>(static_cast<std::size_t>(layers),
                                               std::vector<uint16_t>(Engine::bufferElements, 0)),
            std::vector<std::vector<uint16_t>>(static_cast<std::size_t>(layers),
                                               std::vector<uint16_t>(Engine::bufferElements, 0)),
            position};
}

TEST(PocketTtsStateEngine, PrefillRunsInBatchesOf256FromTheEnginePosition) {
    struct Case {
        int64_t tokens;
        bool withNewPosition;
        std::vector<std::pair<double, double>> calls;  // (valid_len, position)
        float endPosition;
    };
    const std::vector<Case> cases{
        {0, true, {}, 40},
        {300, true, {{256, 40}, {44, 299}}, 346},  // the second batch starts where the model said
        {300, false, {{256, 40}, {44, 296}}, 340},
        {256, true, {{256, 40}}, 299},
    };
    for (const auto& c : cases) {
        RecordingStateModel model(c.withNewPosition, 3);
        Engine engine(model.models(), 1);
        engine.reset(snapshotAt(40));
        engine.prefill(std::vector<float>(static_cast<std::size_t>(c.tokens) * 1024, 1.0f), c.tokens);
        EXPECT_EQ(model.calls, c.calls) << c.tokens << " tokens";
        EXPECT_EQ(engine.position(), c.endPosition) << c.tokens << " tokens";
    }
}

TEST(PocketTtsStateEngine, PrefillPadsTheBatchWithZerosWhereTheFloatsEndEarly) {
    std::vector<double> lastValues;
    const auto d = PocketTtsStateBundle::prefill(PocketTtsStateBundle::buffers(1));
    testing::TemporaryFolder folder("pocket-state");
    PocketTtsStateBundle bundle(folder.path,
                                {d,
                                 [&](const MLArrayMap& in) {
                                     const auto& c = *in.at("conditioning");
                                     for (int64_t r = 0; r < 3; ++r) lastValues.push_back(c[r * 1024 + 1023]);
                                     lastValues.push_back(c[0 * 1024 + 511] + c[1 * 1024 + 511]);
                                     auto out = keptStates(d, in);
                                     out["new_position"] = testing::makeArray({1}, DT::float32, {3});
                                     return out;
                                 },
                                 nullptr},
                                RecordingStateModel::generate(DT::float16, 512));
    Engine engine(bundle.models, 1);
    // Three tokens asked for, one and a half rows given.
    engine.prefill(std::vector<float>(1536, 2.0f), 3);
    EXPECT_EQ(lastValues, (std::vector<double>{2, 0, 0, 4}));
    EXPECT_EQ(engine.position(), 3);
}

TEST(PocketTtsStateEngine, CapacityIsCheckedBeforeAnyPrediction) {
    RecordingStateModel model;
    Engine engine(model.models(), 1);
    engine.reset(snapshotAt(40));
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
                  [&] { engine.prefill(std::vector<float>(500 * 1024, 0.0f), 500); }),
              "PocketTTS KV cache capacity exceeded: position 40, requested 500 additional position(s), capacity 512");
    EXPECT_TRUE(model.calls.empty());
    EXPECT_EQ(engine.position(), 40);

    engine.reset(snapshotAt(511));
    const auto [latent, eos] = engine.generateFrame(std::vector<float>(32, 0), std::vector<float>(32, 0));
    EXPECT_EQ(latent.size(), 32u);
    EXPECT_EQ(latent[0], 511.0f) << "the model is given the position";
    EXPECT_EQ(eos, -7.5f);
    EXPECT_EQ(engine.position(), 512);
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
                  [&] { engine.generateFrame(std::vector<float>(32, 0), std::vector<float>(32, 0)); }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), capacity 512");
    EXPECT_EQ(engine.position(), 512);
}

TEST(PocketTtsStateEngine, GenerateFailsOnAMissingOrShortOutputAndKeepsItsPosition) {
    struct Case {
        bool withLatent, withEos;
        int64_t latentValues;
        std::string missing;
    };
    const std::vector<Case> cases{{false, true, 32, "latent_final"}, {true, false, 32, "is_eos"}, {true, true, 16, "latent_final"}};
    for (const auto& c : cases) {
        const auto d = PocketTtsStateBundle::generate(PocketTtsStateBundle::buffers(1), c.withLatent, c.withEos, c.latentValues);
        testing::TemporaryFolder folder("pocket-state");
        PocketTtsStateBundle bundle(folder.path, plainPrefill(),
                                    {d,
                                     [&](const MLArrayMap& in) {
                                         auto out = keptStates(d, in);
                                         out["latent_final"] = MLMultiArray::make({1, c.latentValues}, DT::float32);
                                         out["is_eos"] = MLMultiArray::make({1}, DT::float32);
                                         return out;
                                     },
                                     nullptr});
        Engine engine(bundle.models, 1);
        try {
            engine.generateFrame(std::vector<float>(32, 0), std::vector<float>(32, 0));
            ADD_FAILURE() << c.missing << ": no error";
        } catch (const Engine::Error& error) {
            const auto* missing = error.as<Engine::Error::MissingOutput>();
            ASSERT_NE(missing, nullptr) << error.what();
            EXPECT_EQ(missing->name, c.missing);
        }
        EXPECT_EQ(engine.position(), 0);
    }
}

TEST(PocketTtsStateEngine, BuffersThatAreNotHalfPrecisionOrOfAnotherSizeAreRefused) {
    RecordingStateModel wide(true, 0, DT::float32);
    Engine engine(wide.models(), 1);
    for (const auto& run : std::vector<std::function<void()>>{[&] { engine.resetToZero(); }, [&] { engine.captureSnapshot(); },
                                                              [&] { engine.reset(snapshotAt(3)); }}) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const Engine::Error& error) {
            const auto* layout = error.as<Engine::Error::UnsupportedStateLayout>();
            ASSERT_NE(layout, nullptr) << error.what();
            EXPECT_EQ(layout->name, "k_cache0");
        }
    }
    EXPECT_EQ(engine.position(), 0) << "a failed reset keeps the old position";

    RecordingStateModel narrow(true, 0, DT::float16, 256);
    Engine small(narrow.models(), 1);
    try {
        small.resetToZero();
        ADD_FAILURE() << "no error";
    } catch (const Engine::Error& error) {
        const auto* mismatch = error.as<Engine::Error::StateBufferMismatch>();
        ASSERT_NE(mismatch, nullptr) << error.what();
        EXPECT_EQ(mismatch->name, "k_cache0");
        EXPECT_EQ(mismatch->expected, 524288);
        EXPECT_EQ(mismatch->actual, 262144);
    }
}

TEST(PocketTtsStateEngine, ACapturedSnapshotRestoresTheSameBuffersAndPosition) {
    RecordingStateModel model;
    Engine engine(model.models(), 1);
    auto written = snapshotAt(77);
    for (std::size_t i = 0; i < written.kBuffers[0].size(); i += 997) {
        written.kBuffers[0][i] = static_cast<uint16_t>(i);
        written.vBuffers[0][i] = static_cast<uint16_t>(i + 1);
    }
    engine.reset(written);
    const auto captured = engine.captureSnapshot();
    EXPECT_TRUE(captured == written);
    engine.resetToZero();
    EXPECT_EQ(engine.position(), 0);
    EXPECT_TRUE(engine.captureSnapshot() == snapshotAt(0));
    engine.reset(captured);
    EXPECT_TRUE(engine.captureSnapshot() == written);
}

TEST(PocketTtsStateEngine, AStoredVoiceCacheConvertsToHalfPrecisionOrIsRefused) {
    const auto layer = [](std::size_t floats) {
        PocketTtsVoiceCacheSnapshot::LayerCache l;
        l.cache.assign(floats, 0.5f);
        return l;
    };
    struct Case {
        std::size_t layers;
        int64_t seqLen;
        std::size_t badLayer;
        std::size_t badFloats;
        int64_t engineLayers;
        std::string message;
    };
    const std::vector<Case> cases{
        {6, 0, 99, 0, 24, "voice snapshot layer count 6 != model layer count 24"},
        {2, 513, 99, 0, 2, "voice snapshot seqLen 513 exceeds capacity 512"},
        {6, 100, 3, 204799, 6, "voice snapshot layer 3 has 204799 floats, expected 204800"},
    };
    for (const auto& c : cases) {
        PocketTtsVoiceCacheSnapshot snapshot;
        snapshot.cacheSeqLen = c.seqLen;
        for (std::size_t i = 0; i < c.layers; ++i)
            snapshot.layers.push_back(layer(i == c.badLayer ? c.badFloats : static_cast<std::size_t>(c.seqLen) * 2048));
        EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
                      [&] { Engine::fp16Snapshot(snapshot, c.engineLayers); }),
                  c.message);
    }

    // Position n's keys at n × 1024 of the key buffer, its values likewise of the value buffer.
    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = 2;
    for (int64_t i = 0; i < 2; ++i) {
        PocketTtsVoiceCacheSnapshot::LayerCache l;
        for (int64_t k = 0; k < 4096; ++k) l.cache.push_back(static_cast<float>(k < 2048 ? 1 + i : -1 - i) * 0.5f);
        l.offset = 9 + i;
        snapshot.layers.push_back(std::move(l));
    }
    const auto converted = Engine::fp16Snapshot(snapshot, 2);
    ASSERT_EQ(converted.kBuffers.size(), 2u);
    EXPECT_EQ(converted.position, 9.0f) << "the first layer's offset";
    for (std::size_t i = 0; i < 2; ++i) {
        float firstKey = 0, firstValue = 0, pastEnd = 1;
        vector::convertFromHalf(&converted.kBuffers[i][2047], &firstKey, 1);
        vector::convertFromHalf(&converted.vBuffers[i][0], &firstValue, 1);
        vector::convertFromHalf(&converted.kBuffers[i][2048], &pastEnd, 1);
        EXPECT_EQ(firstKey, 0.5f * static_cast<float>(1 + i));
        EXPECT_EQ(firstValue, -0.5f * static_cast<float>(1 + i));
        EXPECT_EQ(pastEnd, 0.0f);
        EXPECT_EQ(converted.kBuffers[i].size(), 524288u);
    }

    PocketTtsVoiceCacheSnapshot empty;
    empty.layers.resize(1);
    const auto zero = Engine::fp16Snapshot(empty, 1);
    EXPECT_TRUE(zero == snapshotAt(0)) << "no stored positions: zero buffers";
}

}  // namespace stateengine
}  // namespace
}  // namespace teglo
