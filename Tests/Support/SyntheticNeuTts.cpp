#include "Support/SyntheticNeuTts.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

namespace teglo::testing {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

struct SyntheticNeuTts::Counters {
    std::atomic<int> prefill{0};
    std::atomic<int64_t> forwardNanos{0};
    std::mutex mutex;
    std::vector<int32_t> positions;
    std::vector<int32_t> codes;
};

namespace {

const std::string kNeuTtsPrefix = "synthetic-neutts/";

std::shared_ptr<MLMultiArray> scores(std::vector<int64_t> shape, DT type, int32_t best, int32_t second) {
    auto logits = MLMultiArray::make(std::move(shape), type);
    (*logits)[best] = 80;
    (*logits)[second] = 60;
    return logits;
}

std::string jsonEscaped(std::string_view text) {
    std::string out;
    for (const char32_t c : daxel::Text::codePoints(text)) {
        char unit[8];
        std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

}  // namespace

SyntheticNeuTts::SyntheticNeuTts() : SyntheticNeuTts(Options{}) {}

SyntheticNeuTts::SyntheticNeuTts(Options options) : options_(options), counters_(std::make_shared<Counters>()) {
    namespace Contracts = SpeechTokenModelContracts;
    const Options o = options_;
    auto counters = counters_;
    const int32_t second = speechBase + 5;

    ScriptedModel prefill{Contracts::neuTtsPrefill(vocabulary, o.logitsType), nullptr, nullptr};
    if (o.cacheLayers != 28)
        for (auto& output : prefill.description.outputs)
            if (output.name != "logits_last") output.multiArrayConstraint.shape[0] = o.cacheLayers;
    prefill.predict = [o, counters](const MLArrayMap& in) {
        ++counters->prefill;
        const auto p = static_cast<int32_t>((*in.at("input_len"))[0]);
        auto logits = scores({1, vocabulary}, o.logitsType, o.textOnly ? 13 : speechBase + p % 65536, second);
        auto kv = MLMultiArray::make({o.cacheLayers, 1048576}, DT::float32);
        static_cast<float*>(kv->dataPointer())[0] = static_cast<float>(p);
        return MLArrayMap{{"logits_last", logits}, {"kv_k", kv}, {"kv_v", kv}};
    };

    ScriptedModel decode{Contracts::neuTtsDecode(vocabulary, o.logitsType), nullptr, nullptr};
    decode.predict = [o, counters](const MLArrayMap& in) {
        const auto p = static_cast<int32_t>((*in.at("kv_k_0"))[0]);
        const auto pos = static_cast<int32_t>((*in.at("cur_len"))[0]);
        const auto fed = static_cast<int32_t>((*in.at("input_ids"))[0]);
        {
            std::lock_guard lock(counters->mutex);
            counters->positions.push_back(pos);
        }
        // Draws so far: the prefill's and one for each decode call before this one.
        const int64_t drawn = pos - p + 1;
        int32_t next = o.textOnly ? 13 : speechBase + static_cast<int32_t>((int64_t{fed - speechBase} * 7 + 3) % 65536 + 65536) % 65536;
        if (drawn >= o.stopAfterSteps) next = endToken;
        MLArrayMap out{{"logits", scores({1, 1, vocabulary}, o.logitsType, next, second)}};
        for (const auto& [name, tensor] : in)
            if (name.rfind("kv_", 0) == 0) out.emplace(name, tensor);
        return out;
    };

    ScriptedModel codec{Contracts::neuTtsCodec(-1, o.codecType), nullptr, nullptr};
    codec.predict = [o, counters](const MLArrayMap& in) {
        const auto& codes = *in.at("codes");
        const int64_t n = codes.count();
        std::vector<int32_t> given(static_cast<std::size_t>(n));
        for (int64_t i = 0; i < n; ++i) given[static_cast<std::size_t>(i)] = static_cast<int32_t>(codes[i]);
        auto audio = MLMultiArray::make({1, n * 480}, o.codecType);
        for (int64_t i = 0; i < n * 480; ++i) (*audio)[i] = static_cast<double>(given[static_cast<std::size_t>(i / 480)] % 64) / 64;
        std::lock_guard lock(counters->mutex);
        counters->codes = std::move(given);
        return MLArrayMap{{"audio", audio}};
    };

    const std::shared_ptr<std::atomic<int64_t>> nanoseconds(counters, &counters->forwardNanos);
    for (ScriptedModel* model : {&prefill, &decode, &codec}) model->predict = timedPrediction(model->predict, nanoseconds);
    for (auto& [file, model] : std::vector<std::pair<std::string, ScriptedModel>>{
             {ModelNames::NeuTts::prefillFile, prefill}, {ModelNames::NeuTts::decodeFile, decode}, {ModelNames::NeuTts::codecFile, codec}})
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(kNeuTtsPrefix + file, model));
}

SyntheticNeuTts::~SyntheticNeuTts() = default;

int SyntheticNeuTts::prefillCalls() const { return counters_->prefill; }
std::vector<int32_t> SyntheticNeuTts::decodePositions() const {
    std::lock_guard lock(counters_->mutex);
    return counters_->positions;
}
std::vector<int32_t> SyntheticNeuTts::codecCodes() const {
    std::lock_guard lock(counters_->mutex);
    return counters_->codes;
}
double SyntheticNeuTts::forwardSeconds() const { return static_cast<double>(counters_->forwardNanos.load()) / 1e9; }

void SyntheticNeuTts::writeModels(const fs::path& repoDir) const {
    for (const auto& registration : registrations_) {
        const std::string file = registration->name().substr(kNeuTtsPrefix.size());
        writeScriptedBundle(repoDir / file, registration->name(), ScriptedModels::find(registration->name())->description);
    }
}

void SyntheticNeuTts::writeAuxFiles(const fs::path& repoDir) {
    const auto write = [&](const std::string& path, const std::string& bytes) {
        fs::create_directories((repoDir / path).parent_path());
        std::ofstream(repoDir / path, std::ios::binary) << bytes;
    };
    write(ModelNames::NeuTts::tokenizerFile, tokenizerJSON());
    for (const auto speaker : NeuTtsConstants::speakers)
        write("samples/" + std::string(speaker) + ".json", referenceJSON(std::string(speaker)));
}

void SyntheticNeuTts::writeRepository(const fs::path& repoDir) const {
    writeModels(repoDir);
    writeAuxFiles(repoDir);
}

std::string SyntheticNeuTts::tokenizerJSON() {
    std::string vocab;
    const auto& bytes = ByteLevelBpe::bytesToUnicode();
    for (std::size_t b = 0; b < bytes.size(); ++b) vocab += (b ? ", \"" : "\"") + jsonEscaped(bytes[b]) + "\": " + std::to_string(b);
    const std::vector<std::pair<std::string, std::string>> merges{
        {"H", "e"}, {"l", "l"}, {"He", "ll"}, {"Hell", "o"}, {"\u0120", "w"}, {"o", "r"}, {"\u0120w", "or"}, {"\u0120wor", "l"}, {"\u0120worl", "d"}};
    std::string mergeList;
    int id = 256;
    for (const auto& [a, b] : merges) {
        mergeList += (mergeList.empty() ? "\"" : ", \"") + jsonEscaped(a) + " " + jsonEscaped(b) + "\"";
        vocab += ", \"" + jsonEscaped(a + b) + "\": " + std::to_string(id++);
    }
    std::string added;
    const auto add = [&](const std::string& content, int tokenId) {
        added += (added.empty() ? "" : ", ") + std::string("{\"id\": ") + std::to_string(tokenId) + ", \"content\": \"" + content +
                 "\", \"special\": true}";
    };
    add("<|TEXT_PROMPT_START|>", 270);
    add("<|TEXT_PROMPT_END|>", 271);
    add("<|SPEECH_GENERATION_START|>", 272);
    add("<|SPEECH_GENERATION_END|>", endToken);
    int emotion = 274;
    for (const char* name : {"ANGRY", "DISGUSTED", "FEARFUL", "HAPPY", "SAD", "SURPRISED"}) add(std::string("<|") + name + "|>", emotion++);
    add("<|speech_0|>", speechBase);
    return "{\"version\": \"1.0\", \"added_tokens\": [" + added + "], \"normalizer\": null, "
           "\"pre_tokenizer\": {\"type\": \"Sequence\", \"pretokenizers\": [{\"type\": \"ByteLevel\", \"add_prefix_space\": false}]}, "
           "\"model\": {\"type\": \"BPE\", \"vocab\": {" + vocab + "}, \"merges\": [" + mergeList + "]}}";
}

std::string SyntheticNeuTts::referenceJSON(const std::string& speaker) {
    std::size_t index = 0;
    while (index < NeuTtsConstants::speakers.size() && NeuTtsConstants::speakers[index] != speaker) ++index;
    std::string codes;
    for (std::size_t i = 0; i <= index + 3; ++i) codes += (i ? ", " : "") + std::to_string(10 * (index + 1) + i);
    return "{\"codes\": [" + codes + "], \"text\": \"Hello\", \"speaker\": \"" + speaker + "\"}";
}

}  // namespace teglo::testing
