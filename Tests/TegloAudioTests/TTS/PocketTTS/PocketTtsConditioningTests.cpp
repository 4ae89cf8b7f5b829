#include <gtest/gtest.h>

#include <mutex>

#include "Support/ModelBundles.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"

namespace teglo {
namespace {
namespace conditioning {

const auto failure = [](auto run) { return testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(run); };

namespace S = PocketTtsSynthesizer;
using DT = MLMultiArrayDataType;
using testing::feature;

constexpr int layers = 2;
const std::vector<int64_t> combined{2, 1, 512, 16, 64};
const std::vector<int64_t> splitShape{1, 512, 16, 64};

/// What each call of a model was given: its row count ("valid_len", or 1) and the position.
struct Call {
    int64_t rows;
    int64_t position;
    bool hasBosEmb;
};

/// A conditioner or flow model over `layers` layers that writes the first value of each given row
/// at the current position of every layer's keys (in place) and advances every counter by the
/// rows it takes, recording each call. Flow models also answer a transformer output holding the
/// position and an end-of-speech logit of -3.5.
struct Model {
    enum class Kind { step, prefill, flow, splitFlow };
    explicit Model(Kind kind) : kind(kind) {
        const bool split = kind == Kind::splitFlow;
        MLModelDescription d;
        if (kind == Kind::step) d.inputs.push_back(feature("conditioning", DT::float32, {1, 1, 1024}));
        if (kind == Kind::prefill) {
            d.inputs.push_back(feature("conditioning", DT::float32, {1, 256, 1024}));
            d.inputs.push_back(feature("valid_len", DT::float32, {1}));
        }
        if (kind == Kind::flow || split) d.inputs.push_back(feature("sequence", DT::float32, {1, 1, 32}));
        if (kind == Kind::flow) d.inputs.push_back(feature("bos_emb", DT::float32, {32}));
        for (int i = 0; i < layers; ++i) {
            const auto n = std::to_string(i);
            if (split) {
                d.inputs.push_back(feature("k_cache" + n, DT::float32, splitShape));
                d.inputs.push_back(feature("v_cache" + n, DT::float32, splitShape));
            } else {
                d.inputs.push_back(feature("cache" + n, DT::float32, combined));
            }
            d.inputs.push_back(feature("position" + n, DT::float32, {1}));
        }
        if (split) {
            keys = PocketTtsLayerKeys::aneKeys(layers, PocketTtsLayerKeys::ModelKind::flowLM);
            for (int i = 0; i < layers; ++i) {
                d.outputs.push_back(feature(keys.cacheKeys[i], DT::float32, splitShape));
                d.outputs.push_back(feature((*keys.vCacheKeys)[i], DT::float32, splitShape));
                d.outputs.push_back(feature(keys.positionKeys[i], DT::float32, {1}));
            }
        } else {
            for (int i = 0; i < layers; ++i) {
                keys.cacheKeys.push_back("new_cache_" + std::to_string(2 * i + 1));
                keys.positionKeys.push_back("var_" + std::to_string(2 * i + 2));
                d.outputs.push_back(feature(keys.cacheKeys.back(), DT::float32, combined));
                d.outputs.push_back(feature(keys.positionKeys.back(), DT::float32, {1}));
            }
        }
        if (kind == Kind::flow || split) {
            keys.transformerOut = "transformer_out";
            keys.eosLogit = split ? "is_eos" : "eos_logit";
            d.outputs.push_back(feature("transformer_out", DT::float32, {1, 1, 1024}));
            d.outputs.push_back(feature(*keys.eosLogit, DT::float32, {1, 1, 1}));
        }
        model = testing::functionModel(d, [this](const MLArrayMap& in) { return run(in); });
    }

    MLArrayMap run(const MLArrayMap& in) {
        const bool split = kind == Kind::splitFlow;
        const auto position = static_cast<int64_t>((*in.at("position0"))[0]);
        const int64_t rows = in.count("valid_len") ? static_cast<int64_t>((*in.at("valid_len"))[0]) : 1;
        {
            std::lock_guard lock(mutex);
            calls.push_back({rows, position, in.count("bos_emb") > 0});
            if (in.count("conditioning")) lastConditioning = testing::elements(*in.at("conditioning"));
        }
        MLArrayMap out;
        for (int i = 0; i < layers; ++i) {
            const auto n = std::to_string(i);
            auto cache = in.at((split ? "k_cache" : "cache") + n);
            auto* keysOf = static_cast<float*>(cache->dataPointer());
            for (int64_t r = 0; r < rows && in.count("conditioning"); ++r)
                keysOf[(position + r) * 1024] = static_cast<float>((*in.at("conditioning"))[r * 1024]);
            auto counter = MLMultiArray::make({1}, DT::float32);
            (*counter)[0] = static_cast<double>(position + rows);
            out[keys.cacheKeys[static_cast<std::size_t>(i)]] = cache;
            out[keys.positionKeys[static_cast<std::size_t>(i)]] = counter;
            if (split) out[(*keys.vCacheKeys)[static_cast<std::size_t>(i)]] = in.at("v_cache" + n);
        }
        if (keys.transformerOut) {
            auto transformer = MLMultiArray::make({1, 1, 1024}, DT::float32);
            (*transformer)[0] = static_cast<double>(position);
            out["transformer_out"] = transformer;
            auto eos = MLMultiArray::make({1, 1, 1}, DT::float32);
            (*eos)[0] = -3.5;
            out[*keys.eosLogit] = eos;
        }
        return out;
    }

    Kind kind;
    PocketTtsLayerKeys keys;
    std::unique_ptr<MLModel> model;
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<double> lastConditioning;
};

/// Tokens whose first value is their index + 1.
std::vector<float> tokens(int64_t count) {
    std::vector<float> flat(static_cast<std::size_t>(count * 1024), 0.5f);
    for (int64_t t = 0; t < count; ++t) flat[static_cast<std::size_t>(t * 1024)] = static_cast<float>(t + 1);
    return flat;
}

float keyAt(const S::KVCacheState& state, int layer, int64_t position) {
    return static_cast<const float*>(state.caches[static_cast<std::size_t>(layer)]->dataPointer())[position * 1024];
}

void setPosition(S::KVCacheState& state, double position) {
    for (auto& counter : state.positions) (*counter)[0] = position;
}

TEST(PocketTtsConditioning, PrefillRunsInBatchesOfTwoHundredFiftySixRows) {
    Model prefill(Model::Kind::prefill);
    auto full = S::emptyKVCacheState(layers, false);
    setPosition(full, 512);
    S::runCondPrefill({}, 0, full, *prefill.model, prefill.keys);
    EXPECT_TRUE(prefill.calls.empty()) << "no tokens: no call and no capacity check";

    auto state = S::emptyKVCacheState(layers, false);
    auto flat = tokens(300);
    flat.resize(299 * 1024 + 10);  // the last token mostly missing: zeros stand in
    S::runCondPrefill(flat, 300, state, *prefill.model, prefill.keys);
    ASSERT_EQ(prefill.calls.size(), 2u);
    EXPECT_EQ(prefill.calls[0].rows, 256);
    EXPECT_EQ(prefill.calls[1].rows, 44);
    EXPECT_EQ(prefill.calls[1].position, 256);
    EXPECT_EQ(prefill.lastConditioning[43 * 1024 + 9], 0.5);
    EXPECT_EQ(prefill.lastConditioning[43 * 1024 + 10], 0.0);
    for (int64_t i = 44 * 1024; i < 256 * 1024; i += 1023) ASSERT_EQ(prefill.lastConditioning[static_cast<std::size_t>(i)], 0.0) << i;
    EXPECT_EQ(S::kvCachePosition(state), 300);
    EXPECT_EQ(keyAt(state, 1, 299), 300.0f);

    EXPECT_NE(failure([&] { S::runCondPrefill(tokens(300), 300, state, *prefill.model, prefill.keys); }).find("capacity exceeded"),
              std::string::npos);
    EXPECT_EQ(prefill.calls.size(), 2u) << "refused before any call";
}

TEST(PocketTtsConditioning, AVoiceIsItsSnapshotOrItsPromptAfterTheBeginVector) {
    testing::LogCapture capture;
    Model step(Model::Kind::step), prefill(Model::Kind::prefill);
    PocketTtsVoiceData shipped;
    shipped.cacheSnapshot = PocketTtsVoiceCacheSnapshot{{{std::vector<float>(2 * 1024, 9.0f), 7}, {std::vector<float>(2 * 1024, 9.0f), 7}}, 1};
    auto state = S::prefillKVCache(shipped, {}, std::nullopt, *step.model, step.keys, *prefill.model, prefill.keys, true);
    EXPECT_EQ(S::kvCachePosition(state), 7);
    EXPECT_EQ(keyAt(state, 0, 0), 9.0f);
    EXPECT_TRUE(step.calls.empty() && prefill.calls.empty());
    EXPECT_EQ(capture.log->messagesContaining("KV cache prefilled to position 7").size(), 1u);

    PocketTtsVoiceData cloned{tokens(100), 100, std::nullopt};
    const std::vector<float> bos(1024, -1.0f);
    const std::vector<std::vector<float>> text(3, std::vector<float>(1024, 4.0f));
    auto fast = S::prefillKVCache(cloned, text, bos, *step.model, step.keys, *prefill.model, prefill.keys, true);
    ASSERT_EQ(prefill.calls.size(), 2u);
    EXPECT_EQ(prefill.calls[0].rows, 101);
    EXPECT_EQ(prefill.calls[1].position, 101) << "the text follows the voice";
    EXPECT_EQ(S::kvCachePosition(fast), 104);
    EXPECT_EQ(keyAt(fast, 0, 0), -1.0f);
    EXPECT_EQ(keyAt(fast, 0, 100), 100.0f);
    EXPECT_EQ(keyAt(fast, 1, 103), 4.0f);

    // Step by step: the same positions and contents, one call per token; also without prefill keys.
    for (bool fastWanted : {false, true}) {
        step.calls.clear();
        auto slow = S::prefillKVCache(cloned, text, bos, *step.model, step.keys, *prefill.model,
                                      fastWanted ? std::nullopt : std::optional(prefill.keys), fastWanted);
        EXPECT_EQ(step.calls.size(), 104u);
        EXPECT_EQ(S::kvCachePosition(slow), 104);
        EXPECT_EQ(keyAt(slow, 1, 100), 100.0f);
    }

    // A prompt frame count of none feeds nothing for the voice, not even the begin vector.
    step.calls.clear();
    const PocketTtsVoiceData silent{{}, 0, std::nullopt};
    EXPECT_EQ(S::kvCachePosition(S::prefillKVCache(silent, text, std::nullopt, *step.model, step.keys, *prefill.model,
                                                   std::nullopt, false)),
              3);
}

TEST(PocketTtsConditioning, APromptNeedsAWholeBeginVectorAndAllItsFrames) {
    Model step(Model::Kind::step), prefill(Model::Kind::prefill);
    const PocketTtsVoiceData cloned{tokens(2), 2, std::nullopt};
    const PocketTtsVoiceData shortPrompt{tokens(2), 3, std::nullopt};
    struct Case { PocketTtsVoiceData voice; std::optional<std::vector<float>> bos; std::string message; };
    const Case cases[] = {
        {cloned, std::nullopt,
         "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the language pack to get "
         "constants_bin/bos_before_voice.bin."},
        {cloned, std::vector<float>(512), "bos_before_voice has 512 floats, expected 1024"},
        {shortPrompt, std::vector<float>(1024), "voice prompt has 2048 floats, expected 3072 for 3 frames"},
    };
    for (const auto& c : cases)
        for (bool fast : {false, true})
            EXPECT_EQ(failure([&] {
                          S::prefillKVCache(c.voice, {}, c.bos, *step.model, step.keys, *prefill.model, prefill.keys, fast);
                      }),
                      c.message);
    EXPECT_TRUE(step.calls.empty() && prefill.calls.empty()) << "refused before any model runs";
}

TEST(PocketTtsConditioning, AFlowStepGivesTheTransformerOutputAndTheLogit) {
    Model flow(Model::Kind::flow), split(Model::Kind::splitFlow);
    const auto sequence = MLMultiArray::make({1, 1, 32}, DT::float32);
    const auto bos = MLMultiArray::make({32}, DT::float32);
    auto state = S::emptyKVCacheState(layers, false);
    setPosition(state, 5);
    const auto result = S::runFlowLMStep(sequence, bos, state, *flow.model, flow.keys);
    EXPECT_EQ((*result.transformerOut)[0], 5.0);
    EXPECT_EQ(result.eosLogit, -3.5f);
    EXPECT_EQ(S::kvCachePosition(state), 6);
    EXPECT_TRUE(flow.calls.back().hasBosEmb);

    auto splitState = S::emptyKVCacheState(layers, true);
    S::runFlowLMStep(sequence, bos, splitState, *split.model, split.keys);
    EXPECT_FALSE(split.calls.back().hasBosEmb) << "split caches take no start embedding";
    EXPECT_EQ(S::kvCachePosition(splitState), 1);

    setPosition(state, 512);
    EXPECT_NE(failure([&] { S::runFlowLMStep(sequence, bos, state, *flow.model, flow.keys); }).find("capacity exceeded"),
              std::string::npos);
    EXPECT_EQ(flow.calls.size(), 1u);
    setPosition(state, 0);
    auto noEos = flow.keys;
    noEos.eosLogit.reset();
    EXPECT_EQ(failure([&] { S::runFlowLMStep(sequence, bos, state, *flow.model, noEos); }),
              "flowlm_step layer keys missing transformer/eos outputs");
    auto wrongTransformer = flow.keys;
    wrongTransformer.transformerOut = "out";
    EXPECT_EQ(failure([&] { S::runFlowLMStep(sequence, bos, state, *flow.model, wrongTransformer); }),
              "Missing flowlm_step transformer output");
    auto wrongEos = flow.keys;
    wrongEos.eosLogit = "eos";
    EXPECT_EQ(failure([&] { S::runFlowLMStep(sequence, bos, state, *flow.model, wrongEos); }), "Missing flowlm_step EOS logit");
}

}  // namespace conditioning
}  // namespace
}  // namespace teglo
