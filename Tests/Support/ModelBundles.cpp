#include "Support/ModelBundles.hpp"

#include <chrono>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo::testing {

using DT = MLMultiArrayDataType;

ScriptedModelRegistration::ScriptedModelRegistration(std::string name, ScriptedModel model) : name_(std::move(name)) {
    ScriptedModels::add(name_, std::move(model));
}

ScriptedModelRegistration::~ScriptedModelRegistration() { ScriptedModels::remove(name_); }

MLFeatureDescription feature(std::string name, MLMultiArrayDataType type, std::vector<int64_t> shape) {
    return {std::move(name), MLFeatureType::multiArray, {std::move(shape), type}};
}

void writeScriptedBundle(const std::filesystem::path& bundle, const std::string& scriptedName,
                         const MLModelDescription& description) {
    ModelBundle::write(bundle, {std::string(ModelBundle::scriptedBackend), scriptedName, description});
    const auto weights = bundle / std::string(ModelBundle::weightsFileName);
    std::filesystem::create_directories(weights.parent_path());
    std::ofstream(weights, std::ios::binary) << "scripted weights of " << scriptedName << "\n";
}

namespace {
class FunctionBackend : public ModelBackend {
public:
    explicit FunctionBackend(std::function<MLArrayMap(const MLArrayMap&)> run) : run_(std::move(run)) {}
    MLArrayMap predict(const MLArrayMap& inputs) const override { return run_(inputs); }

private:
    std::function<MLArrayMap(const MLArrayMap&)> run_;
};
}  // namespace

std::unique_ptr<MLModel> functionModel(const MLModelDescription& description,
                                       std::function<MLArrayMap(const MLArrayMap&)> predict) {
    return std::make_unique<MLModel>(description, MLModelConfiguration{}, std::make_unique<FunctionBackend>(std::move(predict)));
}

std::shared_ptr<MLMultiArray> makeArray(std::vector<int64_t> shape, MLMultiArrayDataType type,
                                        std::initializer_list<double> values) {
    auto array = MLMultiArray::make(std::move(shape), type);
    int64_t i = 0;
    for (double v : values) (*array)[i++] = v;
    return array;
}

std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> out;
    out.reserve(static_cast<size_t>(array.count()));
    for (int64_t i = 0; i < array.count(); ++i) out.push_back(array[i]);
    return out;
}

namespace {

const std::string kPrefix = "synthetic-parakeet-v3/";

MLArrayMap preprocess(const MLArrayMap& in) {
    const auto& audio = *in.at("audio_signal");
    const int64_t n = audio.shape()[1];
    const int64_t length = std::clamp<int64_t>(static_cast<int64_t>((*in.at("audio_length"))[0]), 0, n);
    const int64_t frames = n / 160 + 1;
    auto mel = MLMultiArray::make({1, 128, frames}, DT::float32);
    const auto* samples = static_cast<const float*>(audio.dataPointer());
    auto* bands = static_cast<float*>(mel->dataPointer());
    for (int64_t f = 0; f < frames; ++f) {
        double sum = 0;
        int64_t count = 0;
        for (int64_t s = f * 160; s < std::min(length, f * 160 + 160); ++s, ++count)
            sum += samples[s * audio.strides()[1]];
        bands[f] = count ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
    }
    auto melLength = MLMultiArray::make({1}, DT::int32);
    (*melLength)[0] = static_cast<double>(length / 160 + 1);
    return {{"mel", mel}, {"mel_length", melLength}};
}

MLArrayMap encode(const MLArrayMap& in) {
    const auto& mel = *in.at("mel");
    const int64_t melFrames = mel.shape()[2];
    const int64_t frames = (melFrames + 7) / 8;
    auto encoder = MLMultiArray::make({1, 1024, frames}, DT::float32);
    for (int64_t t = 0; t < frames; ++t) (*encoder)[t] = mel[8 * t];
    auto length = MLMultiArray::make({1}, DT::int32);
    (*length)[0] = std::ceil((*in.at("mel_length"))[0] / 8.0);
    return {{"encoder", encoder}, {"encoder_length", length}};
}

MLArrayMap predictNext(const MLArrayMap& in) {
    const double token = (*in.at("targets"))[0];
    const auto& h = *in.at("h_in");
    const auto& c = *in.at("c_in");
    auto decoder = MLMultiArray::make({1, 640, 1}, DT::float32);
    (*decoder)[0] = token;
    auto hOut = MLMultiArray::make({2, 1, 640}, DT::float32);
    auto cOut = MLMultiArray::make({2, 1, 640}, DT::float32);
    for (int64_t i = 0; i < h.count(); ++i) {
        (*hOut)[i] = h[i] + 1;
        (*cOut)[i] = c[i] + token;
    }
    return {{"decoder", decoder}, {"h_out", hOut}, {"c_out", cOut}};
}

MLArrayMap decide(const MLArrayMap& in) {
    const long value = std::lround((*in.at("encoder_step"))[0]);
    const long last = std::lround((*in.at("decoder_step"))[0]);
    long token = SyntheticParakeetV3::blankId;
    if (value >= 1 && value - 1 < SyntheticParakeetV3::blankId && value - 1 != last) token = value - 1;
    auto id = MLMultiArray::make({1, 1, 1}, DT::int32);
    auto prob = MLMultiArray::make({1, 1, 1}, DT::float32);
    auto duration = MLMultiArray::make({1, 1, 1}, DT::int32);
    (*id)[0] = static_cast<double>(token);
    (*prob)[0] = token == SyntheticParakeetV3::blankId ? 0.99 : 0.95;
    (*duration)[0] = 1;
    auto ids = MLMultiArray::make({1, 1, 1, SyntheticParakeetV3::topK}, DT::int32);
    auto logits = MLMultiArray::make({1, 1, 1, SyntheticParakeetV3::topK}, DT::float32);
    for (int k = 0; k < SyntheticParakeetV3::topK; ++k) {
        (*ids)[k] = k == 0 ? static_cast<double>(token) : static_cast<double>((token + k) % SyntheticParakeetV3::blankId);
        (*logits)[k] = 10.0 - k;
    }
    return {{"token_id", id}, {"token_prob", prob}, {"duration", duration}, {"top_k_ids", ids}, {"top_k_logits", logits}};
}

}  // namespace

MLModelDescription SyntheticParakeetV3::description(const std::string& bundleName) {
    if (bundleName == "Preprocessor.mlmodelc")
        return {{feature("audio_signal", DT::float32, {1, -1}), feature("audio_length", DT::int32, {1})},
                {feature("mel", DT::float32, {1, 128, -1}), feature("mel_length", DT::int32, {1})}};
    if (bundleName == "Encoder.mlmodelc")
        return {{feature("mel", DT::float32, {1, 128, -1}), feature("mel_length", DT::int32, {1})},
                {feature("encoder", DT::float32, {1, 1024, -1}), feature("encoder_length", DT::int32, {1})}};
    if (bundleName == "Decoder.mlmodelc")
        return {{feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}),
                 feature("h_in", DT::float32, {2, 1, 640}), feature("c_in", DT::float32, {2, 1, 640})},
                {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {2, 1, 640}),
                 feature("c_out", DT::float32, {2, 1, 640})}};
    if (bundleName == "JointDecisionv3.mlmodelc")
        return {{feature("encoder_step", DT::float32, {1, 1024, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
                {feature("token_id", DT::int32, {1, 1, 1}), feature("token_prob", DT::float32, {1, 1, 1}),
                 feature("duration", DT::int32, {1, 1, 1}), feature("top_k_ids", DT::int32, {1, 1, 1, topK}),
                 feature("top_k_logits", DT::float32, {1, 1, 1, topK})}};
    throw std::invalid_argument("not a bundle of the synthetic Parakeet v3 set: " + bundleName);
}

std::string SyntheticParakeetV3::scriptedName(const std::string& bundleName) { return kPrefix + bundleName; }

SyntheticParakeetV3::SyntheticParakeetV3() {
    const std::function<MLArrayMap(const MLArrayMap&)> behaviours[] = {preprocess, encode, predictNext, decide};
    for (size_t i = 0; i < bundleNames.size(); ++i)
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
            scriptedName(bundleNames[i]), ScriptedModel{description(bundleNames[i]), behaviours[i], nullptr}));
}

void SyntheticParakeetV3::writeFolder(const std::filesystem::path& folder) const {
    for (const auto& bundle : bundleNames) writeScriptedBundle(folder / bundle, scriptedName(bundle), description(bundle));
    std::ofstream vocabulary(folder / vocabularyFileName, std::ios::binary);
    vocabulary << "{";
    for (int id = 0; id < blankId; ++id) {
        const char* piece = id == 7883 ? "." : id == 7956 ? "?" : id == 8020 ? "!" : nullptr;
        vocabulary << (id ? "," : "") << "\"" << id << "\":\"" << (piece ? std::string(piece) : "\u2581w" + std::to_string(id)) << "\"";
    }
    vocabulary << "}\n";
}

void TimedScriptedModels::add(const std::filesystem::path& bundle, const std::string& model,
                              MLModelDescription description, std::function<MLArrayMap(const MLArrayMap&)> forward) {
    const std::string name = prefix_ + "/" + model;
    registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
        name, ScriptedModel{description,
                            [this, forward = std::move(forward)](const MLArrayMap& in) {
                                const auto start = std::chrono::steady_clock::now();
                                auto out = forward(in);
                                forwardSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                                return out;
                            },
                            nullptr}));
    writeScriptedBundle(bundle, name, description);
}

std::function<MLArrayMap(const MLArrayMap&)> timedPrediction(std::function<MLArrayMap(const MLArrayMap&)> predict,
                                                             std::shared_ptr<std::atomic<int64_t>> nanoseconds) {
    return [predict = std::move(predict), nanoseconds = std::move(nanoseconds)](const MLArrayMap& in) {
        const auto start = std::chrono::steady_clock::now();
        auto out = predict(in);
        *nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        return out;
    };
}

}  // namespace teglo::testing
