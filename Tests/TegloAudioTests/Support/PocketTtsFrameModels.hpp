#pragma once
// One-layer synthetic PocketTTS models for the frame loop's tests, and a generator or session
// wired to them.

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

#include "Support/ModelBundles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsContext.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFrameGenerator.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSession.hpp"

namespace teglo::testing {

namespace pockettts {
namespace S = PocketTtsSynthesizer;
using DT = MLMultiArrayDataType;
inline const std::vector<int64_t> cacheShape{2, 1, 512, 16, 64};

/// One-layer models: the conditioner and flow model advance the counter (the flow model
/// answering an end-of-speech logit of -3.5 from `eosAt` steps into each chunk, else `otherLogit`),
/// the flow decoder answers zeros, the Mimi decoder 1920 samples holding its call count.
struct PocketTtsFrameModels {
    explicit PocketTtsFrameModels(std::optional<int64_t> eosAt, float otherLogit = -10.0f) : eosAt(eosAt.value_or(-1)) {
        const auto layer = [](MLModelDescription d) {
            d.inputs.push_back(feature("cache0", DT::float32, cacheShape));
            d.inputs.push_back(feature("position0", DT::float32, {1}));
            d.outputs.push_back(feature("new_cache_1", DT::float32, cacheShape));
            d.outputs.push_back(feature("var_2", DT::float32, {1}));
            return d;
        };
        const auto advance = [](const MLArrayMap& in, double by) {
            auto counter = MLMultiArray::make({1}, DT::float32);
            (*counter)[0] = (*in.at("position0"))[0] + by;
            return MLArrayMap{{"new_cache_1", in.at("cache0")}, {"var_2", counter}};
        };
        cond = testing::functionModel(layer({{feature("conditioning", DT::float32, {1, 1, 1024})}, {}}),
                                      [=](const MLArrayMap& in) { return advance(in, 1); });
        auto flowDescription = layer({{feature("sequence", DT::float32, {1, 1, 32}), feature("bos_emb", DT::float32, {32})}, {}});
        flowDescription.outputs.push_back(feature("transformer_out", DT::float32, {1, 1, 1024}));
        flowDescription.outputs.push_back(feature("eos_logit", DT::float32, {1, 1, 1}));
        flow = testing::functionModel(flowDescription, [=, this](const MLArrayMap& in) {
            // A chunk's first step is fed the NaN start frame.
            if (std::isnan((*in.at("sequence"))[0])) chunkStart = steps.load();
            const int64_t step = steps++ - chunkStart;
            auto out = advance(in, 1);
            out["transformer_out"] = MLMultiArray::make({1, 1, 1024}, DT::float32);
            auto eos = MLMultiArray::make({1, 1, 1}, DT::float32);
            const int64_t at = this->eosAt;
            (*eos)[0] = at >= 0 && step >= at ? -3.5 : otherLogit;
            out["eos_logit"] = eos;
            return out;
        });
        decoder = testing::functionModel({{feature("transformer_out", DT::float32, {1, 1024}), feature("latent_init", DT::float32, {1, 32})},
                                          {feature("latent_final", DT::float32, {1, 32})}},
                                         [](const MLArrayMap& in) { return MLArrayMap{{"latent_final", in.at("latent_init")}}; });
        mimi = testing::functionModel({{feature("latent", DT::float32, {1, 32})}, {feature("audio", DT::float32, {1, 1, 1920})}},
                                      [this](const MLArrayMap& in) {
                                          auto audio = MLMultiArray::make({1, 1, 1920}, DT::float32);
                                          (*audio)[0] = static_cast<double>(++mimiCalls);
                                          storeSeen = S::Context::modelStore();
                                          (*audio)[1] = (*in.at("latent"))[0];
                                          return MLArrayMap{{"audio", audio}};
                                      });
    }

    std::shared_ptr<S::StreamingGenerator> generator(std::vector<S::TextChunk> chunks, int64_t voicePosition = 0) {
        auto g = std::make_shared<S::StreamingGenerator>(S::StreamingGenerator{
            {std::vector<float>(32, 0.0f), std::vector<float>(4 * 1024, 0.1f),
             SentencePieceTokenizer(testing::sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}}, true)), std::nullopt}});
        PocketTtsVoiceCacheSnapshot snapshot{{{{}, voicePosition}}, 0};
        g->voiceData = {{}, 0, snapshot};
        g->chunks = std::move(chunks);
        g->condModel = cond;
        g->condPrefillModel = cond;
        g->stepModel = flow;
        g->flowModel = decoder;
        g->mimiModel = mimi;
        g->condLayerKeys.cacheKeys = {"new_cache_1"};
        g->condLayerKeys.positionKeys = {"var_2"};
        g->flowlmLayerKeys = g->condLayerKeys;
        g->flowlmLayerKeys.transformerOut = "transformer_out";
        g->flowlmLayerKeys.eosLogit = "eos_logit";
        g->mimiKeys.audioOutput = "audio";
        g->bosEmb = S::createBosEmbedding(g->constants.bosEmbedding);
        g->rng = S::SeededRNG(5);
        g->chunkCount = static_cast<int64_t>(g->chunks.size());
        return g;
    }

    /// A started session on these models for a voice at `voicePosition`.
    std::shared_ptr<PocketTtsSession> session(int64_t voicePosition = 0, uint64_t seed = 5) {
        auto g = generator({}, voicePosition);
        auto voice = S::kvCacheStateFromSnapshot(*g->voiceData.cacheSnapshot, 1, false);
        auto made = std::make_shared<PocketTtsSession>(std::move(voice), g->mimiState, g->constants, cond, cond, false, flow,
                                                       decoder, mimi, g->condLayerKeys, std::nullopt, g->flowlmLayerKeys,
                                                       g->mimiKeys, g->bosEmb, 0.7f, seed, PocketTtsLanguage::english, 512);
        made->start();
        return made;
    }

    std::shared_ptr<MLModel> cond, flow, decoder, mimi;
    std::atomic<int64_t> steps{0}, chunkStart{0}, mimiCalls{0};
    /// The model store bound on the thread of the latest Mimi call.
    std::atomic<PocketTtsModelStore*> storeSeen{nullptr};
    /// The step of every chunk from which the end of speech is answered; -1 for none.
    std::atomic<int64_t> eosAt;
};

}  // namespace pockettts

using pockettts::PocketTtsFrameModels;

}  // namespace teglo::testing
