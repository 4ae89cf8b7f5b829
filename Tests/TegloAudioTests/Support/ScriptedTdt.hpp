#pragma once
// A scripted prediction network and joint network for decoder tests. The encoder output
// carries each frame's index in feature 0; the prediction network echoes its token in element 0
// of "decoder" and counts its runs in "h_out"; the joint answers from a per-call script that
// sees the frame and the last token fed back.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::testing {

struct JointAnswer {
    int token = 0;
    float probability = 0.9f;
    int durationClass = 1;
    std::vector<int> topKIds{};      ///< up to 4; the rest padded with the token
    std::vector<float> topKLogits{};
};

class ScriptedTdt {
public:
    static constexpr int topK = 4;
    using Script = std::function<JointAnswer(int frame, int lastToken)>;

    explicit ScriptedTdt(int hiddenSize = 1024, int layers = 2)
        : hiddenSize_(hiddenSize),
          layers_(layers),
          folder_(std::filesystem::temp_directory_path() /
                  ("scripted-tdt-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))),
          decoderName_(folder_.filename().string() + "-decoder"),
          jointName_(folder_.filename().string() + "-joint") {
        using DT = MLMultiArrayDataType;
        MLModelDescription decoderDescription{
            {feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}),
             feature("h_in", DT::float32, {layers, 1, 640}), feature("c_in", DT::float32, {layers, 1, 640})},
            {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {layers, 1, 640}),
             feature("c_out", DT::float32, {layers, 1, 640})}};
        MLModelDescription jointDescription{
            {feature("encoder_step", DT::float32, {1, hiddenSize, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
            {feature("token_id", DT::int32, {1, 1, 1}), feature("token_prob", DT::float32, {1, 1, 1}),
             feature("duration", DT::int32, {1, 1, 1}), feature("top_k_ids", DT::int32, {1, 1, 1, topK}),
             feature("top_k_logits", DT::float32, {1, 1, 1, topK})}};
        decoderRegistration_ = std::make_unique<ScriptedModelRegistration>(
            decoderName_, ScriptedModel{decoderDescription, [this](const MLArrayMap& in) { return predictNext(in); }, {}});
        jointRegistration_ = std::make_unique<ScriptedModelRegistration>(
            jointName_, ScriptedModel{jointDescription, [this](const MLArrayMap& in) { return decide(in); }, {}});
        writeScriptedBundle(folder_ / "Decoder.mlmodelc", decoderName_, decoderDescription);
        writeScriptedBundle(folder_ / "JointDecisionv3.mlmodelc", jointName_, jointDescription);
        decoder = MLModel::load(folder_ / "Decoder.mlmodelc");
        joint = MLModel::load(folder_ / "JointDecisionv3.mlmodelc");
    }
    ~ScriptedTdt() { std::filesystem::remove_all(folder_); }

    /// [1, hidden, frames] with feature 0 of frame i holding i.
    std::shared_ptr<MLMultiArray> encoderOutput(int frames) const {
        auto array = MLMultiArray::make({1, hiddenSize_, frames}, MLMultiArrayDataType::float32);
        for (int i = 0; i < frames; ++i) (*array)[i] = i;
        return array;
    }

    void setScript(Script script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }
    /// Frames the joint was asked about, in call order.
    std::vector<int> jointFrames() const {
        std::lock_guard lock(mutex_);
        return jointFrames_;
    }
    /// Tokens the prediction network was run on, in call order.
    std::vector<int> predictedTokens() const {
        std::lock_guard lock(mutex_);
        return predictedTokens_;
    }
    void clearLog() {
        std::lock_guard lock(mutex_);
        jointFrames_.clear();
        predictedTokens_.clear();
    }

    std::shared_ptr<MLModel> decoder;
    std::shared_ptr<MLModel> joint;

private:
    static std::atomic<int>& counter() {
        static std::atomic<int> c{0};
        return c;
    }

    MLArrayMap predictNext(const MLArrayMap& in) {
        const double token = (*in.at("targets"))[0];
        {
            std::lock_guard lock(mutex_);
            predictedTokens_.push_back(static_cast<int>(token));
        }
        const auto& h = *in.at("h_in");
        const auto& c = *in.at("c_in");
        auto decoderOut = MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32);
        (*decoderOut)[0] = token;
        auto hOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
        auto cOut = MLMultiArray::make(c.shape(), MLMultiArrayDataType::float32);
        for (int64_t i = 0; i < h.count(); ++i) {
            (*hOut)[i] = h[i] + 1;
            (*cOut)[i] = token;
        }
        return {{"decoder", decoderOut}, {"h_out", hOut}, {"c_out", cOut}};
    }

    MLArrayMap decide(const MLArrayMap& in) {
        using DT = MLMultiArrayDataType;
        const int frame = static_cast<int>((*in.at("encoder_step"))[0]);
        const int last = static_cast<int>((*in.at("decoder_step"))[0]);
        Script script;
        {
            std::lock_guard lock(mutex_);
            jointFrames_.push_back(frame);
            script = script_;
        }
        JointAnswer answer = script ? script(frame, last) : JointAnswer{8192, 0.99f, 1};
        auto id = makeArray({1, 1, 1}, DT::int32, {static_cast<double>(answer.token)});
        auto prob = makeArray({1, 1, 1}, DT::float32, {answer.probability});
        auto duration = makeArray({1, 1, 1}, DT::int32, {static_cast<double>(answer.durationClass)});
        auto ids = MLMultiArray::make({1, 1, 1, topK}, DT::int32);
        auto logits = MLMultiArray::make({1, 1, 1, topK}, DT::float32);
        for (int k = 0; k < topK; ++k) {
            (*ids)[k] = k < static_cast<int>(answer.topKIds.size()) ? answer.topKIds[k] : answer.token;
            (*logits)[k] = k < static_cast<int>(answer.topKLogits.size()) ? answer.topKLogits[k] : -100.0;
        }
        return {{"token_id", id}, {"token_prob", prob}, {"duration", duration}, {"top_k_ids", ids}, {"top_k_logits", logits}};
    }

    int hiddenSize_;
    int layers_;
    std::filesystem::path folder_;
    std::string decoderName_;
    std::string jointName_;
    std::unique_ptr<ScriptedModelRegistration> decoderRegistration_;
    std::unique_ptr<ScriptedModelRegistration> jointRegistration_;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<int> jointFrames_;
    std::vector<int> predictedTokens_;
};

}  // namespace teglo::testing
