#pragma once
// Scripted Parakeet Unified models written as a model folder (encoder, prediction network, joint
// decision and "vocab.json"), recording what they are given.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudioTests/Support/ModelFolder.hpp"
#include "ScriptedStreamingModels.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedConfig.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo::testing {

constexpr int unifiedNeverBlank = -2;  // an encoder frame on which the joint answers token 5 every time

// Scripted Unified models. The prediction network echoes its token in "decoder" and counts its
// calls in the state; the joint answers feature 0 of the encoder frame unless the prediction
// network just consumed that token (then the blank), so a token repeated across a seam shows.
// The encoder gives local frame t the token t + 1 (or what `frames` says) and records calls.
class UnifiedModels {
    using DT = MLMultiArrayDataType;

public:
    struct Options {
        std::set<std::string> dropped;  // outputs left out of every model
        bool withEncoder = true;
        std::string encoderFile;  // empty: the streaming encoder of the configuration
    };
    struct EncoderCall {
        int64_t melFrames = 0;
        int melLength = 0;
        std::vector<float> mel;
    };
    struct DecoderCall {
        int token = 0;
        double h0 = 0, c0 = 0;
    };

    UnifiedModels(const std::filesystem::path& folder, const UnifiedConfig& config) : UnifiedModels(folder, config, Options{}) {}
    UnifiedModels(const std::filesystem::path& folder, const UnifiedConfig& config, Options options) : options_(std::move(options)) {
        const std::vector<int64_t> state{2, 1, 640};
        if (options_.withEncoder)
            models_.write(folder,
                          options_.encoderFile.empty()
                              ? ModelNames::ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::int8, config.contextSuffix())
                              : options_.encoderFile,
                          drop({{feature("mel", DT::float32, {1, 128, -1}), feature("mel_length", DT::int32, {1})},
                                {feature("encoder", DT::float32, {1, 2, -1}), feature("encoder_length", DT::int32, {1})}}),
                          [this](const MLArrayMap& in) { return prune(encode(in)); }, recordLoad("encoder"));
        models_.write(folder, ModelNames::ParakeetUnified::decoderFile,
                      drop({{feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}), feature("h_in", DT::float32, state),
                             feature("c_in", DT::float32, state)},
                            {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, state),
                             feature("c_out", DT::float32, state)}}),
                      [this](const MLArrayMap& in) { return prune(predict(in)); }, recordLoad("decoder"));
        models_.write(folder, ModelNames::ParakeetUnified::jointDecisionFile,
                      drop({{feature("encoder_step", DT::float32, {1, 2, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
                            {feature("token_id", DT::int32, {1, 1, 1}), feature("token_prob", DT::float32, {1, 1, 1})}}),
                      [this](const MLArrayMap& in) { return prune(decide(in)); }, recordLoad("joint"));
        std::string vocab = "{";
        for (int id = 0; id < 1024; ++id)
            if (id != 500) vocab += (id ? ", \"" : "\"") + std::to_string(id) + "\": \"\u2581t" + std::to_string(id) + "\"";
        writeFile(folder / "vocab.json", vocab + "}");
        writeFile(folder / "metadata.json", "{}");
    }

    /// Tokens of the local frames of the n-th encoder call (0 = blank); unset: t + 1.
    void setFrames(std::function<std::vector<int>(int call, int64_t frames)> frames) {
        std::lock_guard lock(mutex_);
        frames_ = std::move(frames);
    }
    std::vector<EncoderCall> encoderCalls() {
        std::lock_guard lock(mutex_);
        return encoderCalls_;
    }
    std::vector<DecoderCall> decoderCalls() {
        std::lock_guard lock(mutex_);
        return decoderCalls_;
    }
    int jointCalls() {
        std::lock_guard lock(mutex_);
        return jointCalls_;
    }
    /// The compute units each model was last loaded with.
    std::map<std::string, MLComputeUnits> loadUnits() {
        std::lock_guard lock(mutex_);
        return loadUnits_;
    }

private:
    std::function<void(const std::filesystem::path&, const MLModelConfiguration&)> recordLoad(std::string model) {
        return [this, model](const std::filesystem::path&, const MLModelConfiguration& configuration) {
            std::lock_guard lock(mutex_);
            loadUnits_[model] = configuration.computeUnits;
        };
    }
    MLModelDescription drop(MLModelDescription d) const {
        return withoutOutputs(std::move(d), {options_.dropped.begin(), options_.dropped.end()});
    }
    MLArrayMap prune(MLArrayMap out) const {
        for (const auto& name : options_.dropped) out.erase(name);
        return out;
    }
    MLArrayMap encode(const MLArrayMap& in) {
        std::lock_guard lock(mutex_);
        const auto& mel = *in.at("mel");
        const int melLength = int((*in.at("mel_length"))[0]);
        encoderCalls_.push_back({mel.shape()[2], melLength, {}});
        for (int64_t i = 0; i < mel.count(); ++i) encoderCalls_.back().mel.push_back(float(mel[i]));
        const int64_t frames = mel.shape()[2] / 8;
        std::vector<int> tokens(static_cast<size_t>(frames));
        std::iota(tokens.begin(), tokens.end(), 1);
        if (frames_) tokens = frames_(int(encoderCalls_.size()) - 1, frames);
        auto encoded = MLMultiArray::make({1, 2, frames}, DT::float32);
        for (int64_t t = 0; t < frames && t < int64_t(tokens.size()); ++t) (*encoded)[t] = tokens[size_t(t)];
        return {{"encoder", encoded}, {"encoder_length", scalarArray((melLength + 7) / 8)}};
    }
    MLArrayMap predict(const MLArrayMap& in) {
        std::lock_guard lock(mutex_);
        const auto& h = *in.at("h_in");
        const auto& c = *in.at("c_in");
        decoderCalls_.push_back({int((*in.at("targets"))[0]), h[0], c[0]});
        auto decoder = MLMultiArray::make({1, 640, 1}, DT::float32);
        (*decoder)[0] = (*in.at("targets"))[0];
        auto hOut = MLMultiArray::make({2, 1, 640}, DT::float32);
        auto cOut = MLMultiArray::make({2, 1, 640}, DT::float32);
        (*hOut)[0] = h[0] + 1;
        (*cOut)[0] = c[0] + 2;
        return {{"decoder", decoder}, {"h_out", hOut}, {"c_out", cOut}};
    }
    MLArrayMap decide(const MLArrayMap& in) {
        std::lock_guard lock(mutex_);
        ++jointCalls_;
        const int frame = int((*in.at("encoder_step"))[0]);
        const int last = int((*in.at("decoder_step"))[0]);
        int token = 1024;
        if (frame == unifiedNeverBlank) token = 5;
        else if (frame > 0 && frame != last) token = frame;
        return {{"token_id", scalarArray(token, DT::int32, {1, 1, 1})},
                {"token_prob", scalarArray(0.25 + 0.5 * (token % 2), DT::float32, {1, 1, 1})}};
    }

    Options options_;
    ScriptedModelSet models_;
    std::mutex mutex_;
    std::function<std::vector<int>(int, int64_t)> frames_;
    std::vector<EncoderCall> encoderCalls_;
    std::vector<DecoderCall> decoderCalls_;
    int jointCalls_ = 0;
    std::map<std::string, MLComputeUnits> loadUnits_;
};

}  // namespace teglo::testing
