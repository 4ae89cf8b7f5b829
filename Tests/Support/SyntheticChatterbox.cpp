#include "Support/SyntheticChatterbox.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>

#include "Support/SafetensorsFiles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::testing {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
namespace Contracts = SpeechTokenModelContracts;

struct SyntheticChatterbox::Counters {
    std::atomic<int> prefill{0};
    std::atomic<int> decode{0};
    std::atomic<int64_t> forwardNanos{0};
};

namespace {

const std::string kPrefix = "synthetic-chatterbox/";

std::vector<int64_t> shortened(std::vector<int64_t> shape, const SyntheticChatterbox::Options& o, const std::string& name) {
    if (o.shortOutputName == name) shape.back() -= o.shortOutput;
    return shape;
}

MLModelDescription withShortOutput(MLModelDescription d, const SyntheticChatterbox::Options& o) {
    for (auto& output : d.outputs)
        if (output.name == o.shortOutputName) output.multiArrayConstraint.shape.back() -= o.shortOutput;
    return d;
}

float at(const MLMultiArray& a, int64_t i) { return static_cast<float>(a[i]); }

}  // namespace

SyntheticChatterbox::SyntheticChatterbox() : SyntheticChatterbox(Options{}) {}

SyntheticChatterbox::SyntheticChatterbox(Options options) : options_(std::move(options)), counters_(std::make_shared<Counters>()) {
    const Options o = options_;
    auto counters = counters_;

    ScriptedModel prefill{withShortOutput(Contracts::chatterboxPrefill(), o), nullptr, nullptr};
    prefill.predict = [o, counters](const MLArrayMap& in) {
        ++counters->prefill;
        const auto& embeds = *in.at("inputs_embeds");
        const auto* e = static_cast<const float*>(embeds.dataPointer());
        const int64_t l = static_cast<int64_t>((*in.at("input_len"))[0]);
        int64_t t = 0;
        for (int64_t p = 0; p < 256; ++p) t += e[256 * 1024 + p * 1024 + 4] == 1.0f;  // the unconditional row's text marker
        const int64_t c = l - t - 2;
        auto logits = MLMultiArray::make(shortened({2, 1, 8194}, o, "logits"), DT::float16);
        const int32_t first = o.firstToken.value_or(static_cast<int32_t>(100 + l));
        (*logits)[first] = 50;
        auto align = MLMultiArray::make(shortened({3, 2, 1024}, o, "align_attn"), DT::float16);
        for (int h = 0; h < 3; ++h)
            for (int q = 0; q < 2; ++q) (*align)[h * 2048 + q * 1024 + c] = 1;
        auto kv = MLMultiArray::make({30, 2, 16, 1024, 64}, DT::float16);
        (*kv)[0] = static_cast<double>(l), (*kv)[1] = static_cast<double>(c), (*kv)[2] = static_cast<double>(t);
        return MLArrayMap{{"logits", logits}, {"align_attn", align}, {"kv_k", kv}, {"kv_v", kv}};
    };

    ScriptedModel decode{withShortOutput(Contracts::chatterboxDecode(), o), nullptr, nullptr};
    decode.predict = [o, counters](const MLArrayMap& in) {
        ++counters->decode;
        const auto& keys = *in.at("kv_k_0");
        const auto l = static_cast<int64_t>(keys[0]), c = static_cast<int64_t>(keys[1]), t = static_cast<int64_t>(keys[2]);
        const int64_t s = static_cast<int64_t>((*in.at("cur_len"))[0]) - l;
        const auto& embeds = *in.at("inputs_embeds");
        const auto fed = static_cast<int32_t>(std::lround(at(embeds, 0) + 64 * at(embeds, 3)));
        const int64_t stopAt = o.stopAfterSteps.value_or(t - 4);
        const int32_t next = s >= stopAt ? ChatterboxConstants::stopSpeechToken : (fed * 7 + 3) % 6561;
        auto logits = MLMultiArray::make(shortened({2, 1, 8194}, o, "logits"), DT::float16);
        (*logits)[next] = 50;
        auto align = MLMultiArray::make(shortened({3, 1, 1024}, o, "align_attn"), DT::float16);
        // Along the text to completion (three columns before its end), then staying there with
        // so little weight that the lingering-tail check takes thousands of steps to fire.
        const bool along = s + 1 <= t - 3;
        const int64_t column = c + (along ? s + 1 : std::max<int64_t>(t - 3, 0));
        for (int h = 0; h < 3; ++h) (*align)[h * 1024 + column] = along ? 1.0 : 0.001;
        MLArrayMap out{{"logits", logits}, {"align_attn", align}};
        // The caches stay in the state, advanced in place.
        for (const auto& [name, tensor] : in)
            if (name.rfind("kv_", 0) == 0) out.emplace(name, tensor);
        return out;
    };

    ScriptedModel flow{withShortOutput(Contracts::chatterboxFlow(), o), nullptr, nullptr};
    flow.predict = [o](const MLArrayMap& in) {
        const auto& tokens = *in.at("tokens");
        const auto& z = *in.at("z");
        const auto n = static_cast<int64_t>((*in.at("token_len"))[0]);
        auto mel = MLMultiArray::make(shortened({1, 80, 1000}, o, "mel"), DT::float16);
        const int64_t frames = mel->shape()[2];
        for (int64_t ch = 0; ch < 80; ++ch)
            for (int64_t f = 0; f < std::min(2 * n, frames); ++f)
                (*mel)[ch * frames + f] = at(z, ch * 1000 + f) * 0.01 + static_cast<double>(static_cast<int64_t>(tokens[f / 2]) % 100) / 100;
        return MLArrayMap{{"mel", mel}};
    };

    ScriptedModel vocoder{Contracts::chatterboxVocoder(), nullptr, nullptr};
    vocoder.predict = [o](const MLArrayMap& in) {
        const auto& mel = *in.at("mel");
        const auto& noise = *in.at("noise");
        const float phase = at(*in.at("phase_vec"), 1);
        auto audio = MLMultiArray::make({1, o.vocoderSamples}, DT::float16);
        for (int64_t i = 0; i < o.vocoderSamples; ++i)
            (*audio)[i] = at(mel, i / 480) + 0.001 * at(noise, i) + 0.0001 * phase;
        return MLArrayMap{{"audio", audio}};
    };

    // Every prediction's own time is summed, the floor under a synthesis.
    const std::shared_ptr<std::atomic<int64_t>> nanoseconds(counters, &counters->forwardNanos);
    for (ScriptedModel* model : {&prefill, &decode, &flow, &vocoder}) model->predict = timedPrediction(model->predict, nanoseconds);
    for (auto& [file, model] : std::vector<std::pair<std::string, ScriptedModel>>{
             {ModelNames::Chatterbox::prefillFile, prefill},
             {ModelNames::Chatterbox::decodeFile, decode},
             {ModelNames::Chatterbox::flowFile, flow},
             {ModelNames::Chatterbox::vocoderFile, vocoder}})
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(kPrefix + file, model));
}

SyntheticChatterbox::~SyntheticChatterbox() = default;

int SyntheticChatterbox::prefillCalls() const { return counters_->prefill; }
int SyntheticChatterbox::decodeCalls() const { return counters_->decode; }
double SyntheticChatterbox::forwardSeconds() const { return static_cast<double>(counters_->forwardNanos.load()) / 1e9; }

void SyntheticChatterbox::writeModels(const fs::path& repoDir) const {
    for (const auto& registration : registrations_) {
        const std::string file = registration->name().substr(kPrefix.size());
        writeScriptedBundle(repoDir / file, registration->name(), ScriptedModels::find(registration->name())->description);
    }
}

void SyntheticChatterbox::writeAuxFiles(const fs::path& repoDir) const {
    const auto write = [&](const std::string& path, const std::string& bytes) {
        fs::create_directories((repoDir / path).parent_path());
        std::ofstream(repoDir / path, std::ios::binary) << bytes;
    };
    write(ModelNames::Chatterbox::tablesFile, tablesFile());
    write(ModelNames::Chatterbox::defaultVoiceFile, voiceFile());
    write(ModelNames::Chatterbox::tokenizerFile, tokenizerJSON());
}

void SyntheticChatterbox::writeRepository(const fs::path& repoDir) const {
    writeModels(repoDir);
    writeAuxFiles(repoDir);
}

std::string SyntheticChatterbox::tablesFile() {
    static const std::string file = [] {
        std::vector<float> text(2454 * 1024), speech(8194 * 1024), textPos(256 * 1024), speechPos(1024 * 1024);
        for (int64_t id = 0; id < 2454; ++id) text[static_cast<std::size_t>(id * 1024 + 2)] = static_cast<float>(id);
        for (int64_t id = 0; id < 8194; ++id) {
            speech[static_cast<std::size_t>(id * 1024)] = static_cast<float>(id % 64);
            speech[static_cast<std::size_t>(id * 1024 + 3)] = static_cast<float>(id / 64);
        }
        for (int64_t j = 0; j < 256; ++j) textPos[static_cast<std::size_t>(j * 1024 + 4)] = 1.0f;
        for (int64_t p = 0; p < 1024; ++p) speechPos[static_cast<std::size_t>(p * 1024 + 1)] = static_cast<float>(p);
        return safetensorsFile({{"text_emb", "F16", {2454, 1024}, halfBytes(text)},
                                {"speech_emb", "F16", {8194, 1024}, halfBytes(speech)},
                                {"text_pos_emb", "F16", {1, 256, 1024}, halfBytes(textPos)},
                                {"speech_pos_emb", "F16", {1024, 1024}, halfBytes(speechPos)}});
    }();
    return file;
}

std::string SyntheticChatterbox::voiceFile() const {
    const int64_t p = options_.promptTokens, c = options_.conditioningRows;
    std::vector<int32_t> tokens(static_cast<std::size_t>(p));
    for (int64_t i = 0; i < p; ++i) tokens[static_cast<std::size_t>(i)] = static_cast<int32_t>(11 + i);
    return safetensorsFile({{"t3_cond_emb", "F32", {1, c, 1024}, bytesOf(std::vector<float>(static_cast<std::size_t>(c * 1024), 0.25f))},
                            {"prompt_feat", "F32", {1, 2 * p, 80}, bytesOf(std::vector<float>(static_cast<std::size_t>(2 * p * 80), 0.5f))},
                            {"prompt_token", "I32", {1, p}, bytesOf(tokens)},
                            {"embedding", "F32", {1, 192}, bytesOf(std::vector<float>(192, 0.1f))}});
}

std::string SyntheticChatterbox::tokenizerJSON() {
    std::string vocab = "\"[UNK]\": 1";
    for (char letter = 'a'; letter <= 'z'; ++letter) vocab += ", \"" + std::string(1, letter) + "\": " + std::to_string(10 + letter - 'a');
    vocab += R"(, ".": 36, ",": 37, "!": 38, "?": 39, "'": 40)";
    std::string added = R"({"id": 2, "content": "[SPACE]"})";
    int id = 50;
    for (const auto& code : ChatterboxConstants::supportedLanguages())
        added += ", {\"id\": " + std::to_string(id++) + ", \"content\": \"[" + code + "]\"}";
    return "{\"added_tokens\": [" + added + "], \"model\": {\"vocab\": {" + vocab + "}, \"merges\": []}}";
}

}  // namespace teglo::testing
