#pragma once
// A synthetic multilingual grapheme-to-phoneme pair with the real feature names, as scripted
// behaviours. The encoder hands its byte ids on as floats ("last_hidden_state" [1, n]). The
// spelling decoder spells the word back: at position i of "decoder_input_ids" it raises the id
// of encoder position 7 + i (the first byte after "<fra>: ") while that lies inside
// "encoder_attention_mask", and the end token after it, so a wrong prefix, byte offset, mask or
// step comes back wrong. The answer decoder raises given ids one step after another.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::testing {

struct SyntheticMultilingualG2P {
    static constexpr int64_t vocabularySize = 300;
    /// The bytes of "<fra>: ".
    static constexpr int64_t prefixLength = 7;

    static MLModelDescription encoderDescription() {
        return {{feature("input_ids", MLMultiArrayDataType::int32, {1, -1}),
                 feature("attention_mask", MLMultiArrayDataType::int32, {1, -1})},
                {feature("last_hidden_state", MLMultiArrayDataType::float32, {1, -1})}};
    }
    static MLModelDescription decoderDescription(std::vector<int64_t> logitsShape = {1, -1, vocabularySize}) {
        return {{feature("decoder_input_ids", MLMultiArrayDataType::int32, {1, -1}),
                 feature("encoder_hidden_states", MLMultiArrayDataType::float32, {1, -1}),
                 feature("encoder_attention_mask", MLMultiArrayDataType::int32, {1, -1})},
                {feature("logits", MLMultiArrayDataType::float32, std::move(logitsShape))}};
    }

    static ScriptedModel encoder(std::function<void(const MLMultiArray&)> seen = {}) {
        return {encoderDescription(), [seen](const MLArrayMap& in) {
                    const auto& ids = *in.at("input_ids");
                    if (seen) seen(ids);
                    auto out = MLMultiArray::make(ids.shape(), MLMultiArrayDataType::float32);
                    for (int64_t i = 0; i < ids.count(); ++i) (*out)[i] = ids[i];
                    return MLArrayMap{{"last_hidden_state", out}};
                }, {}};
    }

    static ScriptedModel spellingDecoder() {
        return {decoderDescription(), [](const MLArrayMap& in) {
                    const int64_t t = in.at("decoder_input_ids")->count();
                    const auto& states = *in.at("encoder_hidden_states");
                    const auto& mask = *in.at("encoder_attention_mask");
                    int64_t length = 0;
                    for (int64_t i = 0; i < mask.count(); ++i) length += static_cast<int64_t>(mask[i]);
                    auto logits = MLMultiArray::make({1, t, vocabularySize}, MLMultiArrayDataType::float32);
                    for (int64_t i = 0; i < t; ++i) {
                        const int64_t at = prefixLength + i;
                        const auto id = at < length ? static_cast<int64_t>(states[at]) : 1;
                        (*logits)[i * vocabularySize + id] = 1.0;
                    }
                    return MLArrayMap{{"logits", logits}};
                }, {}};
    }

    /// Step t raises answers[t − 1], the end token after the last.
    static ScriptedModel answerDecoder(std::vector<int64_t> answers) {
        return {decoderDescription(), [answers](const MLArrayMap& in) {
                    const int64_t t = in.at("decoder_input_ids")->count();
                    auto logits = MLMultiArray::make({1, t, vocabularySize}, MLMultiArrayDataType::float32);
                    const auto step = static_cast<std::size_t>(t - 1);
                    (*logits)[(t - 1) * vocabularySize + (step < answers.size() ? answers[step] : 1)] = 1.0;
                    return MLArrayMap{{"logits", logits}};
                }, {}};
    }

    /// Logits of a given shape (-1 stands for the number of decoder tokens), or no output at all.
    static ScriptedModel fixedDecoder(std::vector<int64_t> shape, bool dropsOutput = false) {
        return {decoderDescription({1, -1, -1}), [shape, dropsOutput](const MLArrayMap& in) {
                    if (dropsOutput) return MLArrayMap{};
                    std::vector<int64_t> actual = shape;
                    for (int64_t& d : actual) d = d < 0 ? in.at("decoder_input_ids")->count() : d;
                    return MLArrayMap{{"logits", MLMultiArray::make(actual, MLMultiArrayDataType::float32)}};
                }, {}};
    }
};

}  // namespace teglo::testing
