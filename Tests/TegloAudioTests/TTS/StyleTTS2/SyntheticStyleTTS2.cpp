#include "TegloAudioTests/TTS/StyleTTS2/SyntheticStyleTTS2.hpp"

#include <numeric>

namespace teglo::testing {

namespace Names = ModelNames::StyleTTS2;
using T = MLMultiArrayDataType;

namespace {

std::shared_ptr<MLMultiArray> filled(std::vector<int64_t> shape, const std::function<double(int64_t)>& value) {
    auto array = MLMultiArray::make(std::move(shape), T::float32);
    for (int64_t i = 0; i < array->count(); ++i) (*array)[i] = value(i);
    return array;
}

}  // namespace

SyntheticStyleTTS2::SyntheticStyleTTS2() {
    auto c = controls;
    auto keep = [c](const std::string& stage, const MLArrayMap& in) {
        if (!c->keepInputs) return;
        std::lock_guard lock(c->mutex);
        auto& slot = c->lastInputs[stage];
        slot.clear();
        for (const auto& [name, array] : in) slot[name] = elements(*array);
    };
    auto add = [&](const std::string& file, const std::string& stage, std::vector<MLFeatureDescription> inputs,
                   std::vector<MLFeatureDescription> outputs, std::function<MLArrayMap(const MLArrayMap&)> body) {
        const std::string scripted = "SyntheticStyleTTS2." + file;
        MLModelDescription description(std::move(inputs), std::move(outputs));
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
            scripted, ScriptedModel{description, [c, keep, stage, body](const MLArrayMap& in) {
                                        keep(stage, in);
                                        std::function<void(const std::string&)> hook;
                                        {
                                            std::lock_guard lock(c->mutex);
                                            hook = c->duringRun;
                                        }
                                        if (hook) hook(stage);
                                        const auto start = std::chrono::steady_clock::now();
                                        auto out = body(in);
                                        c->forwardSeconds = c->forwardSeconds +
                                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                                        return out;
                                    }, {}}));
        stands_.push_back({file, scripted, description});
    };

    add(Names::textEncoderFile, "text_encoder",
        {feature("tokens", T::int32, {1, -1}), feature("input_lengths", T::int32, {1}), feature("text_mask", T::float32, {1, -1})},
        {feature("t_en", T::float32, {1, 4, -1})}, [](const MLArrayMap& in) {
            const auto& tokens = *in.at("tokens");
            const int64_t n = tokens.count();
            return MLArrayMap{{"t_en", filled({1, 4, n}, [&](int64_t i) { return tokens[i % n] + static_cast<double>(i / n); })}};
        });
    const std::pair<const char*, int64_t> berts[] = {
        {Names::bertFile, 57}, {Names::bertT64File, 64}, {Names::bertT128File, 128}, {Names::bertT256File, 256}};
    for (const auto& [file, t] : berts) {
        add(file, "bert", {feature("tokens", T::int32, {1, t}), feature("attention_mask", T::int32, {1, t})},
            {feature("bert_dur", T::float32, {1, t, 8}), feature("d_en", T::float32, {1, 6, -1})},
            [c, t = t](const MLArrayMap& in) {
                const auto& tokens = *in.at("tokens");
                const auto& mask = *in.at("attention_mask");
                const int64_t columns = c->dEnColumns.load() > 0 ? c->dEnColumns.load() : t;
                return MLArrayMap{{"bert_dur", filled({1, t, 8}, [&](int64_t i) { return mask[i / 8]; })},
                                  {"d_en", filled({1, 6, columns}, [&](int64_t i) { return i % columns < t ? tokens[i % columns] : 0.0; })}};
            });
    }
    add(Names::refEncoderFile, "ref_encoder", {feature("mel", T::float32, {1, 1, 80, -1})},
        {feature("ref_s", T::float32, {1, 256})}, [](const MLArrayMap& in) {
            const auto values = elements(*in.at("mel"));
            const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
            return MLArrayMap{{"ref_s", filled({1, 256}, [&](int64_t) { return mean; })}};
        });
    const std::pair<const char*, int64_t> samplers[] = {{Names::fusedDiffusionSamplerFile, 57},
                                                        {Names::fusedDiffusionSamplerT64File, 64},
                                                        {Names::fusedDiffusionSamplerT128File, 128},
                                                        {Names::fusedDiffusionSamplerT256File, 256}};
    for (const auto& [file, t] : samplers) {
        add(file, "fused_diffusion_sampler",
            {feature("noise_init", T::float32, {1, 1, 256}), feature("noises_aux", T::float32, {4, 1, 1, 256}),
             feature("embedding", T::float32, {1, t, 8}), feature("features", T::float32, {1, 256})},
            {feature("s_pred", T::float32, {1, 256})}, [](const MLArrayMap& in) {
                const auto& noise = *in.at("noise_init");
                return MLArrayMap{{"s_pred", filled({1, 256}, [&](int64_t i) { return noise[i]; })}};
            });
    }
    add(Names::durationPredictorFile, "duration_predictor",
        {feature("d_en", T::float32, {1, 6, -1}), feature("s", T::float32, {1, 128}), feature("text_mask", T::float32, {1, -1})},
        {feature("d", T::float32, {1, -1, 5}), feature("logits", T::float32, {1, -1, 50})}, [c](const MLArrayMap& in) {
            const int64_t n = in.at("text_mask")->count();
            const double logit = c->logit.load();
            return MLArrayMap{{"d", filled({1, n, 5}, [](int64_t) { return 1.0; })},
                              {"logits", filled({1, n, 50}, [&](int64_t) { return logit; })}};
        });
    add(Names::fusedF0nHarSourceFile, "fused_f0n_har_source",
        {feature("en", T::float32, {1, 5, -1}), feature("s", T::float32, {1, 128})},
        {feature("a_f0", T::float32, {1, -1}), feature("b_n", T::float32, {1, -1}), feature("c_har", T::float32, {1, 1, -1})},
        [](const MLArrayMap& in) {
            const int64_t f = in.at("en")->count() / 5;
            return MLArrayMap{{"a_f0", filled({1, 2 * f}, [](int64_t) { return 1.0; })},
                              {"b_n", filled({1, 2 * f}, [](int64_t) { return 2.0; })},
                              {"c_har", filled({1, 1, 300 * f}, [](int64_t) { return 3.0; })}};
        });
    add(Names::decoderPreFile, "decoder_pre",
        {feature("asr", T::float32, {1, 4, -1}), feature("f0_pred", T::float32, {1, -1}), feature("n_pred", T::float32, {1, -1}),
         feature("ref", T::float32, {1, 128})},
        {feature("x_pre", T::float32, {1, 512, -1})}, [](const MLArrayMap& in) {
            const int64_t f = in.at("asr")->count() / 4;
            return MLArrayMap{{"x_pre", filled({1, 512, 2 * f}, [](int64_t) { return 0.5; })}};
        });
    add(Names::decoderUpsampleFile, "decoder_upsample",
        {feature("x_pre", T::float32, {1, 512, -1}), feature("ref", T::float32, {1, 128}), feature("har_source", T::float32, {1, 1, -1})},
        {feature("audio", T::float32, {1, -1})}, [c](const MLArrayMap& in) {
            const int64_t f = in.at("x_pre")->count() / 1024;
            const int64_t count = c->samples.load() >= 0 ? c->samples.load() : 300 * f;
            return MLArrayMap{{"audio", filled({1, count}, [](int64_t i) { return static_cast<double>(i % 100) / 100.0; })}};
        });
}

void SyntheticStyleTTS2::writeAll(const std::filesystem::path& folder) const {
    for (const auto& stand : stands_) writeScriptedBundle(folder / stand.file, stand.scriptedName, stand.description);
}

std::map<std::string, std::vector<double>> SyntheticStyleTTS2::inputsOf(const std::string& stage) const {
    std::lock_guard lock(controls->mutex);
    return controls->lastInputs[stage];
}

}  // namespace teglo::testing
