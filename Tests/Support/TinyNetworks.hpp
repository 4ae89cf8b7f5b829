#pragma once
// Small networks in two forms: TorchScript source with its parameters, and the same arithmetic
// written out in C++ as a scripted behaviour, so the two backends can be held to each other.
// Parameters are drawn from a seeded generator; nothing is downloaded.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::testing {

struct TinyNetwork {
    std::string name;
    MLModelDescription description;
    std::string torchScript;
    std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>> parameters;
    std::function<MLArrayMap(const MLArrayMap&)> reference;
    /// Random inputs of the described shapes (token inputs within the vocabulary).
    std::function<MLArrayMap(std::mt19937&)> sampleInputs;
};

/// "x" float32 [1, in] -> "y" float32 [1, out]: y = x Wᵀ + b; the module returns a bare tensor.
TinyNetwork linearProjection(int in, int out, unsigned seed = 1);

/// One step of a two-layer LSTM prediction network with the decoder's feature names: "targets"
/// int32 [1, 1], "target_length" int32 [1], "h_in", "c_in" float32 [2, 1, width] -> "decoder"
/// float32 [1, width, 1] (the top layer's output), "h_out", "c_out"; the module returns a
/// dictionary.
TinyNetwork lstmStep(int vocabulary, int width = 640, unsigned seed = 2);

/// A joint network with the joint decision's feature names: "encoder_step" float32
/// [1, encoderWidth, 1], "decoder_step" float32 [1, decoderWidth, 1] -> "token_id", "duration"
/// int32 [1, 1, 1] (arg-max over the tokens and over the 5 duration classes), "token_prob"
/// float32 [1, 1, 1] (the token's softmax probability), "top_k_ids" int32 and "top_k_logits"
/// float32 [1, 1, 1, topK]; the module returns a tuple in that order, its indices as int64.
TinyNetwork jointDecision(int encoderWidth, int decoderWidth, int hidden, int tokens, int topK, unsigned seed = 3);

}  // namespace teglo::testing
