// Setting up the multilingual streaming recogniser on scripted models that answer at once, so
// the figures are the recogniser's own work:
// - loading a full variant folder beside the summed plain loads of its bundles (the floor), and
//   the first load of a folder of packages (compiling) beside the next one (cached bundles);
// - token choice on 13,088 logits with the candidates of 100 terms beside a bare arg-max;
// - the vocabulary bias's observe + candidates per emitted token with 1,000 terms;
// - the warm-up beside one chunk's forward calls (the encoder and one fused step per frame).

#include <benchmark/benchmark.h>

#include <random>

#include "BenchmarkSupport.hpp"
#include "TegloAudioTests/Streaming/ScriptedMultilingualModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace {

using namespace teglo;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;
namespace fs = std::filesystem;

const std::set<std::string> allModels{"encoder", "decoder", "joint", "decoder_joint", "joint_noencproj_batched"};

/// Kept to the end of the program: the runtime's table of scripted models goes before any
/// static of this file would.
Models& models() {
    static Models* set = new Models;
    return *set;
}

fs::path root() { return daxel::bench::temporaryFolder("multilingual-setup-bench-"); }

const fs::path& compiledFolder() {
    static const fs::path folder = [] {
        const fs::path f = root() / "compiled";
        models().write(f, allModels);
        return f;
    }();
    return folder;
}

void quietLogs() { AppLogger::setMinimumLevel(AppLogger::Level::fault); }

void BM_LoadModels_FullFolder(benchmark::State& state) {
    quietLogs();
    for (auto _ : state) {
        Manager recogniser;
        recogniser.loadModels(compiledFolder());
    }
}
BENCHMARK(BM_LoadModels_FullFolder)->Unit(benchmark::kMicrosecond);

void BM_LoadModels_Floor_SummedBundleLoads(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& name : allModels) benchmark::DoNotOptimize(MLModel::load(compiledFolder() / (name + ".mlmodelc")));
}
BENCHMARK(BM_LoadModels_Floor_SummedBundleLoads)->Unit(benchmark::kMicrosecond);

void BM_LoadModels_Packages_FirstLoadCompiles(benchmark::State& state) {
    quietLogs();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = root() / ("packages" + std::to_string(n++));
        models().write(folder, allModels, Models::packaged(allModels));
        state.ResumeTiming();
        Manager recogniser;
        recogniser.loadModels(folder);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadModels_Packages_FirstLoadCompiles)->Unit(benchmark::kMicrosecond);

void BM_LoadModels_Packages_SecondLoadCached(benchmark::State& state) {
    quietLogs();
    const fs::path folder = root() / "packages-cached";
    models().write(folder, allModels, Models::packaged(allModels));
    Manager().loadModels(folder);
    for (auto _ : state) {
        Manager recogniser;
        recogniser.loadModels(folder);
    }
}
BENCHMARK(BM_LoadModels_Packages_SecondLoadCached)->Unit(benchmark::kMicrosecond);

// MARK: - Token choice and the bias

/// A vocabulary of 13,087 pieces: syllables with and without the word marker.
std::map<int64_t, std::string> bigVocabulary() {
    const char* consonants = "bcdfghklmnprstvz";
    const char* vowels = "aeiou";
    std::map<int64_t, std::string> pieces;
    int64_t id = 0;
    for (int c1 = 0; id < 13087; ++c1)
        for (int v = 0; v < 5 && id < 13087; ++v)
            for (int c2 = 0; c2 < 16 && id < 13087; ++c2) {
                const std::string syllable = std::string(1, consonants[c1 % 16]) + vowels[v] + consonants[c2] +
                                             (c1 >= 16 ? std::string(1, vowels[(c1 / 16) % 5]) : "");
                pieces[id++] = "\u2581" + syllable;
                if (id < 13087) pieces[id++] = syllable;
            }
    return pieces;
}

std::vector<CustomVocabularyTerm> terms(size_t count, const std::map<int64_t, std::string>& pieces) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> pick(0, 13086);
    std::vector<CustomVocabularyTerm> out;
    while (out.size() < count) {
        std::string a = pieces.at(pick(random)), b = pieces.at(pick(random)), c = pieces.at(pick(random));
        for (auto* s : {&a, &b, &c})
            if (s->rfind("\u2581", 0) == 0) s->erase(0, 3);
        out.emplace_back(a + b + " " + c);
    }
    return out;
}

struct BigRecogniser {
    BigRecogniser() {
        quietLogs();
        const fs::path folder = root() / "big";
        Models::Options options;
        options.metadata = Models::metadata(R"(, "vocab_size": 13087, "blank_idx": 13087)");
        options.writeTokenizer = false;
        models().write(folder, {"encoder", "decoder_joint"}, options);
        std::string json = "{";
        for (const auto& [id, piece] : pieces) json += "\"" + std::to_string(id) + "\": \"" + piece + "\", ";
        json += "\"13087\": \"<blank>\"}";
        testing::writeFile(folder / "tokenizer.json", json);
        recogniser.loadModels(folder);
        recogniser.setCustomVocabulary(terms(100, pieces));
        logits = MLMultiArray::make({1, 1, 1, 13088}, MLMultiArrayDataType::float32);
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0, 2);
        for (int64_t i = 0; i < 13088; ++i) (*logits)[i] = noise(random);
        (*logits)[13087] = 8;
    }
    std::map<int64_t, std::string> pieces = bigVocabulary();
    Manager recogniser;
    std::shared_ptr<MLMultiArray> logits;
};

BigRecogniser& big() {
    static BigRecogniser instance;
    return instance;
}

void BM_SelectToken_13088Logits_100Terms(benchmark::State& state) {
    auto& b = big();
    state.counters["candidates"] = double(b.recogniser.snapshot().vocabularyBias->candidates().size());
    for (auto _ : state) benchmark::DoNotOptimize(b.recogniser.selectToken(*b.logits));
}
BENCHMARK(BM_SelectToken_13088Logits_100Terms)->Unit(benchmark::kMicrosecond);

void BM_SelectToken_Floor_BareMaxvi(benchmark::State& state) {
    auto& b = big();
    const auto* values = static_cast<const float*>(b.logits->dataPointer());
    for (auto _ : state) {
        float value = 0;
        size_t index = 0;
        vector::maxvi(values, 13088, value, index);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SelectToken_Floor_BareMaxvi)->Unit(benchmark::kMicrosecond);

void BM_Bias_ObservePlusCandidates_1000Terms(benchmark::State& state) {
    const auto pieces = bigVocabulary();
    auto bias = NemotronVocabularyBias::make(terms(1000, pieces), pieces, 4.5f);
    std::mt19937 random(3);
    std::uniform_int_distribution<int64_t> pick(0, 13086);
    std::vector<int64_t> stream(4096);
    for (auto& id : stream) id = pick(random);
    size_t i = 0;
    for (auto _ : state) {
        bias->observe(stream[i++ % stream.size()]);
        benchmark::DoNotOptimize(bias->candidates().size());
    }
    state.counters["fresh"] = double(bias->freshStartCandidates().size());
}
BENCHMARK(BM_Bias_ObservePlusCandidates_1000Terms)->Unit(benchmark::kMicrosecond);

// MARK: - Warm-up

Manager& loaded() {
    static Manager recogniser;
    static const bool once = [] {
        quietLogs();
        recogniser.loadModels(compiledFolder());
        return true;
    }();
    (void)once;
    return recogniser;
}

void BM_WarmUp(benchmark::State& state) {
    auto& recogniser = loaded();
    for (auto _ : state) recogniser.warmupModels();
}
BENCHMARK(BM_WarmUp)->Unit(benchmark::kMicrosecond);

void BM_OneChunkForward_EncoderPlusSevenFusedSteps(benchmark::State& state) {
    auto& recogniser = loaded();
    const auto s = recogniser.snapshot();
    const MLDictionaryFeatureProvider encoderInput(MLArrayMap{
        {"mel", MLMultiArray::make({1, Models::mels, 65}, MLMultiArrayDataType::float32)},
        {"mel_length", testing::scalarArray(65)},
        {"prompt_id", testing::scalarArray(0)},
        {"cache_channel", s.cacheChannel},
        {"cache_time", s.cacheTime},
        {"cache_len", s.cacheLen}});
    const MLDictionaryFeatureProvider step(MLArrayMap{
        {"token", s.tokenInputBuf}, {"token_length", s.tokenLenBuf}, {"h_in", s.hState}, {"c_in", s.cState}, {"encoder", s.encoderStepBuf}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.encoder->prediction(encoderInput, *s.encoderPredictionOptions));
        for (int t = 0; t < Models::frames; ++t) benchmark::DoNotOptimize(s.decoderJoint->prediction(step, *s.decoderJointPredictionOptions));
    }
}
BENCHMARK(BM_OneChunkForward_EncoderPlusSevenFusedSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
