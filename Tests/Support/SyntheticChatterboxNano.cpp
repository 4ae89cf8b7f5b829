#include "Support/SyntheticChatterboxNano.hpp"

#include <atomic>
#include <cmath>
#include <fstream>

#include "DaxelCore/Support/JSONValue.hpp"
#include "Support/SafetensorsFiles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

namespace teglo::testing {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using Capacity = ChatterboxNanoOutputCapacity;
namespace Contracts = SpeechTokenModelContracts;
namespace Nano = ChatterboxNanoConstants;

struct SyntheticChatterboxNano::Counters {
    std::atomic<int> prefill{0};
    std::atomic<int> decode{0};
    std::atomic<int64_t> forwardNanos{0};
};

namespace {

const std::string kNanoPrefix = "synthetic-chatterbox-nano/";

float valueAt(const MLMultiArray& a, int64_t i) { return static_cast<float>(a[i]); }

std::string flowFile(Capacity c) {
    return c == Capacity::extended ? ModelNames::ChatterboxNano::flowFileExtended : ModelNames::ChatterboxNano::flowFile;
}
std::string vocoderFile(Capacity c) {
    return c == Capacity::extended ? ModelNames::ChatterboxNano::vocoderFileExtended : ModelNames::ChatterboxNano::vocoderFile;
}

ScriptedModel nanoFlow(Capacity capacity) {
    const int64_t tokenBucket = flowTokenBucket(capacity), m = melFrameBucket(capacity);
    ScriptedModel flow{Contracts::nanoFlow(tokenBucket, m), nullptr, nullptr};
    flow.predict = [m](const MLArrayMap& in) {
        const auto& tokens = *in.at("tokens");
        const auto& z = *in.at("z");
        const auto n = static_cast<int64_t>((*in.at("token_len"))[0]);
        auto mel = MLMultiArray::make({1, 80, m}, DT::float16);
        for (int64_t ch = 0; ch < 80; ++ch)
            for (int64_t f = 0; f < std::min(2 * n, m); ++f)
                (*mel)[ch * m + f] = valueAt(z, ch * m + f) * 0.01 + static_cast<double>(static_cast<int64_t>(tokens[f / 2]) % 100) / 100;
        return MLArrayMap{{"mel", mel}};
    };
    return flow;
}

ScriptedModel nanoVocoder(Capacity capacity) {
    const int64_t m = melFrameBucket(capacity);
    ScriptedModel vocoder{Contracts::nanoVocoder(m), nullptr, nullptr};
    vocoder.predict = [m](const MLArrayMap& in) {
        const auto& mel = *in.at("mel");
        const auto& noise = *in.at("noise");
        const float phase = valueAt(*in.at("phase_vec"), 1);
        const int64_t samples = m * 480;
        auto audio = MLMultiArray::make({1, samples}, DT::float16);
        for (int64_t i = 0; i < samples; ++i) (*audio)[i] = valueAt(mel, i / 480) + 0.001 * valueAt(noise, i) + 0.0001 * phase;
        return MLArrayMap{{"audio", audio}};
    };
    return vocoder;
}

}  // namespace

SyntheticChatterboxNano::SyntheticChatterboxNano() : SyntheticChatterboxNano(Options{}) {}

SyntheticChatterboxNano::SyntheticChatterboxNano(Options options)
    : options_(std::move(options)), counters_(std::make_shared<Counters>()) {
    const Options o = options_;
    auto counters = counters_;

    ScriptedModel prefill{Contracts::nanoPrefill(), nullptr, nullptr};
    prefill.predict = [o, counters](const MLArrayMap& in) {
        ++counters->prefill;
        const auto* e = static_cast<const float*>(in.at("inputs_embeds")->dataPointer());
        const int64_t p = static_cast<int64_t>((*in.at("input_len"))[0]);
        int64_t t = 0;
        for (int64_t row = 0; row < Nano::prefillLength; ++row) t += e[row * Nano::hiddenSize + 4] == 1.0f;
        auto logits = MLMultiArray::make({1, 1, Nano::outputVocabSize}, DT::float16);
        (*logits)[o.firstToken.value_or(static_cast<int32_t>(100 + p))] = 50;
        auto kv = MLMultiArray::make({Nano::layerCount, Nano::layerElements}, DT::float16);
        (*kv)[0] = static_cast<double>(p), (*kv)[1] = static_cast<double>(t);
        return MLArrayMap{{"logits", logits}, {"kv_k", kv}, {"kv_v", kv}};
    };

    ScriptedModel decode{Contracts::nanoDecode(), nullptr, nullptr};
    decode.predict = [counters](const MLArrayMap& in) {
        ++counters->decode;
        const auto& keys = *in.at("kv_k_0");
        const auto p = static_cast<int64_t>(keys[0]), t = static_cast<int64_t>(keys[1]);
        const int64_t s = static_cast<int64_t>((*in.at("cur_len"))[0]) - p;
        const auto& embeds = *in.at("inputs_embeds");
        const auto fed = static_cast<int32_t>(std::lround(valueAt(embeds, 0) + 64 * valueAt(embeds, 3)));
        const int32_t next = s + 1 >= 2 * t ? Nano::stopSpeechToken : (fed * 7 + 3) % 6561;
        auto logits = MLMultiArray::make({1, 1, Nano::outputVocabSize}, DT::float16);
        (*logits)[next] = 50;
        MLArrayMap out{{"logits", logits}};
        // The caches stay in the state.
        for (const auto& [name, tensor] : in)
            if (name.rfind("kv_", 0) == 0) out.emplace(name, tensor);
        return out;
    };

    std::vector<std::pair<std::string, ScriptedModel>> models{{ModelNames::ChatterboxNano::prefillFile, prefill},
                                                              {ModelNames::ChatterboxNano::decodeFile, decode}};
    for (const auto capacity : {Capacity::standard, Capacity::extended}) {
        models.emplace_back(flowFile(capacity), nanoFlow(capacity));
        models.emplace_back(vocoderFile(capacity), nanoVocoder(capacity));
    }
    // Every prediction's own time is summed, the floor under a synthesis.
    const std::shared_ptr<std::atomic<int64_t>> nanoseconds(counters, &counters->forwardNanos);
    for (auto& [file, model] : models) {
        model.predict = timedPrediction(model.predict, nanoseconds);
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(kNanoPrefix + file, model));
    }
}

SyntheticChatterboxNano::~SyntheticChatterboxNano() = default;

int SyntheticChatterboxNano::prefillCalls() const { return counters_->prefill; }
int SyntheticChatterboxNano::decodeCalls() const { return counters_->decode; }
double SyntheticChatterboxNano::forwardSeconds() const { return static_cast<double>(counters_->forwardNanos.load()) / 1e9; }

void SyntheticChatterboxNano::writeRepository(const fs::path& repoDir, std::vector<Capacity> capacities) const {
    std::vector<std::string> files{ModelNames::ChatterboxNano::prefillFile, ModelNames::ChatterboxNano::decodeFile};
    for (const auto capacity : capacities) {
        files.push_back(flowFile(capacity));
        files.push_back(vocoderFile(capacity));
    }
    for (const auto& file : files)
        writeScriptedBundle(repoDir / file, kNanoPrefix + file, ScriptedModels::find(kNanoPrefix + file)->description);
    writeAuxFiles(repoDir);
}

void SyntheticChatterboxNano::writeAuxFiles(const fs::path& repoDir) const {
    const auto write = [&](const std::string& path, const std::string& bytes) {
        fs::create_directories((repoDir / path).parent_path());
        std::ofstream(repoDir / path, std::ios::binary) << bytes;
    };
    write(ModelNames::ChatterboxNano::tablesFile, tablesFile());
    write(ModelNames::ChatterboxNano::defaultVoiceFile, voiceFile());
    write(ModelNames::ChatterboxNano::vocabFile, vocabJSON());
    write(ModelNames::ChatterboxNano::mergesFile, "#version: 0.2\n");
    write(ModelNames::ChatterboxNano::addedTokensFile, R"({"<|endoftext|>": 50256})");
}

const std::string& SyntheticChatterboxNano::tablesFile() {
    static const std::string file = [] {
        const int64_t width = Nano::hiddenSize;
        std::vector<float> text(static_cast<std::size_t>(Nano::textVocabSize * width));
        std::vector<float> speech(static_cast<std::size_t>(Nano::outputVocabSize * width));
        for (int64_t id = 0; id < Nano::textVocabSize; ++id) {
            text[static_cast<std::size_t>(id * width)] = static_cast<float>(id % 64);
            text[static_cast<std::size_t>(id * width + 1)] = static_cast<float>(id / 64);
            text[static_cast<std::size_t>(id * width + 4)] = 1.0f;  // the text marker
        }
        for (int64_t id = 0; id < Nano::outputVocabSize; ++id) {
            speech[static_cast<std::size_t>(id * width)] = static_cast<float>(id % 64);
            speech[static_cast<std::size_t>(id * width + 3)] = static_cast<float>(id / 64);
        }
        return safetensorsFile({{"text_emb", "F16", {Nano::textVocabSize, width}, halfBytes(text)},
                                {"speech_emb", "F16", {Nano::outputVocabSize, width}, halfBytes(speech)}});
    }();
    return file;
}

std::string SyntheticChatterboxNano::voiceFile() const {
    const int64_t p = options_.promptTokens, c = options_.conditioningRows;
    std::vector<int32_t> tokens(static_cast<std::size_t>(p));
    for (int64_t i = 0; i < p; ++i) tokens[static_cast<std::size_t>(i)] = static_cast<int32_t>(11 + i);
    return safetensorsFile({{"t3_cond_emb", "F32", {1, c, 768}, bytesOf(std::vector<float>(static_cast<std::size_t>(c * 768), 0.25f))},
                            {"prompt_feat", "F32", {1, 2 * p, 80}, bytesOf(std::vector<float>(static_cast<std::size_t>(2 * p * 80), 0.5f))},
                            {"prompt_token", "I32", {1, p}, bytesOf(tokens)},
                            {"embedding", "F32", {1, 192}, bytesOf(std::vector<float>(192, 0.1f))}});
}

std::string SyntheticChatterboxNano::vocabJSON() {
    daxel::JSONValue::Object vocab;
    const auto& symbols = ByteLevelBpe::bytesToUnicode();
    for (std::size_t b = 0; b < symbols.size(); ++b) vocab[symbols[b]] = static_cast<int64_t>(256 + b);
    return daxel::JSONValue(std::move(vocab)).serialized();
}

}  // namespace teglo::testing
