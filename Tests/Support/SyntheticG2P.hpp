#pragma once
// A synthetic English grapheme-to-phoneme pair with the real feature names and shapes, as
// scripted behaviours. The encoder hands its input ids on as floats ("encoder_hidden_states"
// float32 [1, L]); the table decoder spells the word through a grapheme→phoneme table: for each
// position it reads the input character that "position_ids" points at (position − 1) and raises
// that character's phoneme, adding row n − 1 of "causal_mask" to the raised score, so a wrong
// position or mask changes the word. Graphemes: c 4, a 5, t 6, o 7, g 8, d 9; phonemes: 10 "k",
// 11 "æ", 12 "t", 13 "ɔ", 14 "ɡ", 15 "d"; the end token 2 maps to itself, the unknown token 3
// to itself (the model drops it).

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::testing {

struct SyntheticG2P {
    static constexpr int64_t vocabularySize = 16;

    static constexpr const char* vocabularyJSON = R"({
        "grapheme_to_id": {"c": 4, "a": 5, "t": 6, "o": 7, "g": 8, "d": 9, "ab": 12, "": 13},
        "id_to_phoneme": {"0": "<pad>", "1": "<s>", "2": "</s>", "3": "<unk>", "10": "k", "11": "æ", "12": "t",
                          "13": "ɔ", "14": "ɡ", "15": "d", "x": "ignored"},
        "bos_token_id": 1, "eos_token_id": 2, "unk_token_id": 3, "notes": "ignored"})";

    /// The phoneme id of an input id: graphemes through the table, every other id to itself.
    static int64_t phonemeOf(int64_t inputId) { return inputId >= 4 && inputId <= 9 ? inputId + 6 : inputId; }

    static MLModelDescription encoderDescription() {
        return {{feature("input_ids", MLMultiArrayDataType::int32, {1, -1})},
                {feature("encoder_hidden_states", MLMultiArrayDataType::float32, {1, -1})}};
    }
    static MLModelDescription decoderDescription(std::vector<int64_t> logitsShape = {1, -1, vocabularySize}) {
        return {{feature("decoder_input_ids", MLMultiArrayDataType::int32, {1, -1}),
                 feature("position_ids", MLMultiArrayDataType::int32, {1, -1}),
                 feature("causal_mask", MLMultiArrayDataType::float32, {1, -1, -1}),
                 feature("encoder_hidden_states", MLMultiArrayDataType::float32, {1, -1})},
                {feature("logits", MLMultiArrayDataType::float32, std::move(logitsShape))}};
    }

    static ScriptedModel encoder() {
        return {encoderDescription(), [](const MLArrayMap& in) {
                    const auto& ids = *in.at("input_ids");
                    auto out = MLMultiArray::make(ids.shape(), MLMultiArrayDataType::float32);
                    for (int64_t i = 0; i < ids.count(); ++i) (*out)[i] = ids[i];
                    return MLArrayMap{{"encoder_hidden_states", out}};
                }, {}};
    }

    /// The phoneme each position raises, from the position ids and the encoder states.
    static ScriptedModel tableDecoder(std::function<int64_t(int64_t)> table = phonemeOf) {
        return {decoderDescription(), [table](const MLArrayMap& in) {
                    const auto& positions = *in.at("position_ids");
                    const auto& mask = *in.at("causal_mask");
                    const auto& states = *in.at("encoder_hidden_states");
                    const int64_t n = positions.count();
                    const int64_t length = states.count();
                    double maskRow = 0;
                    for (int64_t c = 0; c < n; ++c) maskRow += mask[(n - 1) * n + c];
                    auto logits = MLMultiArray::make({1, n, vocabularySize}, MLMultiArrayDataType::float32);
                    for (int64_t i = 0; i < n; ++i) {
                        const int64_t at = std::clamp<int64_t>(static_cast<int64_t>(positions[i]) - 1, 0, length - 1);
                        (*logits)[i * vocabularySize + table(static_cast<int64_t>(states[at]))] = 10.0 + maskRow;
                    }
                    return MLArrayMap{{"logits", logits}};
                }, {}};
    }

    /// The last position's scores given by `row` for each length n; other positions zero.
    static ScriptedModel rowDecoder(std::function<std::vector<float>(int64_t n)> row) {
        return {decoderDescription(), [row](const MLArrayMap& in) {
                    const int64_t n = in.at("decoder_input_ids")->count();
                    auto logits = MLMultiArray::make({1, n, vocabularySize}, MLMultiArrayDataType::float32);
                    const auto scores = row(n);
                    for (int64_t j = 0; j < vocabularySize; ++j) (*logits)[(n - 1) * vocabularySize + j] = scores.at(j);
                    return MLArrayMap{{"logits", logits}};
                }, {}};
    }

    /// A decoder that gives back `logits` of any shape (or none), checking nothing.
    static ScriptedModel fixedDecoder(std::vector<int64_t> shape, bool dropsOutput = false) {
        auto description = decoderDescription(shape);
        return {description, [shape, dropsOutput](const MLArrayMap&) {
                    if (dropsOutput) return MLArrayMap{};
                    return MLArrayMap{{"logits", MLMultiArray::make(shape, MLMultiArrayDataType::float32)}};
                }, {}};
    }
};

}  // namespace teglo::testing
