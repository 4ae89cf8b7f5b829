// Chatterbox's host-side work beside its floors: one sampling step on 8194 logits beside a bare
// softmax (and that softmax beside one on std::exp), one analyzer step, the vocoder's 4.32
// million Gaussians beside a plain SplitMix64 loop, seeding 30 layers of decode state beside
// converting the same values to half precision, the table load beside a raw read of the file,
// and a whole synthesis over the synthetic model set beside the time its models spend
// predicting (host cost per second of audio).

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/SyntheticChatterbox.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxAlignmentAnalyzer.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxMLSupport.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxSynthesizer.hpp"
#include "TegloAudio/TTS/Shared/TokenSampler.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"

namespace {

using namespace teglo;
namespace C = ChatterboxConstants;

std::vector<float> randomLogits() { return daxel::bench::normalLogits(8194); }

// The sampler edits its row in place, so each step starts from a fresh copy, made outside the
// timing: two rows of 8194 floats allocated one after the other lie a multiple of 4 KiB and 16
// bytes apart, which makes the copy itself cost a third of a step on some processors.
void refresh(benchmark::State& state, std::vector<float>& working, const std::vector<float>& logits) {
    state.PauseTiming();
    working = logits;
    state.ResumeTiming();
}

void BM_SampleStep(benchmark::State& state) {
    const auto logits = randomLogits();
    std::vector<int32_t> generated{C::startSpeechToken};
    for (int i = 0; i < 200; ++i) generated.push_back(i * 31 % 6561);
    SplitMix64 rng(1);
    std::vector<float> working;
    for (auto _ : state) {
        refresh(state, working, logits);
        benchmark::DoNotOptimize(ChatterboxSynthesizer::sample(working, generated, C::temperature, C::repetitionPenalty,
                                                               C::minP, C::topP, rng));
    }
}
BENCHMARK(BM_SampleStep);

void BM_SampleStepWithTopP(benchmark::State& state) {
    const auto logits = randomLogits();
    const std::vector<int32_t> generated{C::startSpeechToken};
    SplitMix64 rng(1);
    std::vector<float> working;
    for (auto _ : state) {
        refresh(state, working, logits);
        benchmark::DoNotOptimize(ChatterboxSynthesizer::sample(working, generated, C::temperature, C::repetitionPenalty,
                                                               C::minP, 0.9f, rng));
    }
}
BENCHMARK(BM_SampleStepWithTopP);

void BM_BareSoftmax(benchmark::State& state) {
    const auto logits = randomLogits();
    for (auto _ : state) benchmark::DoNotOptimize(TokenSampler::softmax(logits));
}
BENCHMARK(BM_BareSoftmax);

// The same softmax with std::exp and a single-precision running sum, to set the vector loop
// against.
void BM_SoftmaxWithStdExp(benchmark::State& state) {
    const auto logits = randomLogits();
    std::vector<float> p(logits.size());
    for (auto _ : state) {
        float m = -std::numeric_limits<float>::infinity();
        for (float v : logits) m = v > m ? v : m;
        float sum = 0;
        for (std::size_t i = 0; i < p.size(); ++i) sum += p[i] = std::exp(logits[i] - m);
        for (float& v : p) v /= sum;
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_SoftmaxWithStdExp);

void BM_AnalyzerStep(benchmark::State& state) {
    // A 100-token text after 34 conditioning rows; the analyzer restarts every 700 steps.
    std::vector<float> logits(8194, 0.0f);
    std::vector<std::vector<float>> row(1, std::vector<float>(1023, 0.001f));
    ChatterboxAlignmentAnalyzer analyzer(34, 134, C::stopSpeechToken);
    int64_t step = 0;
    for (auto _ : state) {
        if (step++ % 700 == 0) analyzer = ChatterboxAlignmentAnalyzer(34, 134, C::stopSpeechToken);
        row[0][static_cast<std::size_t>(34 + std::min<int64_t>(step % 700, 99))] = 1.0f;
        analyzer.step(logits, row, static_cast<int32_t>(step % 6561));
    }
}
BENCHMARK(BM_AnalyzerStep);

void BM_VocoderNoise(benchmark::State& state) {
    std::vector<float> noise(9 * 480000);
    SplitMix64 rng(2);
    for (auto _ : state) {
        for (float& v : noise) v = static_cast<float>(rng.nextGaussian());
        benchmark::DoNotOptimize(noise.data());
    }
}
BENCHMARK(BM_VocoderNoise)->Unit(benchmark::kMillisecond);

void BM_PlainSplitMix64(benchmark::State& state) {
    SplitMix64 rng(2);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < 9 * 480000; ++i) sum += rng.next();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSplitMix64)->Unit(benchmark::kMillisecond);

class NoBackend : public ModelBackend {
public:
    MLArrayMap predict(const MLArrayMap&) const override { return {}; }
};

struct SeedFixture {
    std::shared_ptr<MLModel> model;
    std::shared_ptr<MLMultiArray> keys, values;
    SeedFixture() {
        std::vector<MLFeatureDescription> states;
        for (int i = 0; i < C::layerCount; ++i)
            for (const char* prefix : {"kv_k_", "kv_v_"})
                states.push_back({prefix + std::to_string(i), MLFeatureType::multiArray,
                                  {{2, 16, 1024, 64}, MLMultiArrayDataType::float16}});
        model = std::make_shared<MLModel>(MLModelDescription({}, {}, states), MLModelConfiguration{}, std::make_unique<NoBackend>());
        keys = MLMultiArray::make({C::layerCount, C::layerElements}, MLMultiArrayDataType::float32);
        values = MLMultiArray::make({C::layerCount, C::layerElements}, MLMultiArrayDataType::float32);
        auto* k = static_cast<float*>(keys->dataPointer());
        for (int64_t i = 0; i < keys->count(); ++i) k[i] = static_cast<float>(i % 977) * 0.01f;
    }
};

void BM_SeedState30Layers(benchmark::State& state) {
    SeedFixture fixture;
    auto decodeState = fixture.model->makeState();
    for (auto _ : state) ChatterboxMLSupport::seedState(*decodeState, *fixture.keys, *fixture.values, C::layerCount, C::layerElements);
}
BENCHMARK(BM_SeedState30Layers)->Unit(benchmark::kMillisecond);

void BM_HalfConversionOfTheSameValues(benchmark::State& state) {
    SeedFixture fixture;
    std::vector<uint16_t> halves(static_cast<std::size_t>(fixture.keys->count()));
    for (auto _ : state) {
        vector::convertToHalf(static_cast<const float*>(fixture.keys->dataPointer()), halves.data(), halves.size());
        vector::convertToHalf(static_cast<const float*>(fixture.values->dataPointer()), halves.data(), halves.size());
        benchmark::DoNotOptimize(halves.data());
    }
}
BENCHMARK(BM_HalfConversionOfTheSameValues)->Unit(benchmark::kMillisecond);

std::filesystem::path tablesPath() {
    static const auto path = [] {
        const auto file = daxel::bench::temporaryFolder("chatterbox-bench-") / "tables.safetensors";
        std::ofstream(file, std::ios::binary) << testing::SyntheticChatterbox::tablesFile();
        return file;
    }();
    return path;
}

void BM_TableLoad(benchmark::State& state) {
    const auto path = tablesPath();
    for (auto _ : state) benchmark::DoNotOptimize(ChatterboxTables::load(path));
}
BENCHMARK(BM_TableLoad)->Unit(benchmark::kMillisecond);

void BM_RawReadOfTheTablesFile(benchmark::State& state) {
    const auto path = tablesPath();
    for (auto _ : state) benchmark::DoNotOptimize(FileManager::contents(path));
}
BENCHMARK(BM_RawReadOfTheTablesFile)->Unit(benchmark::kMillisecond);

void BM_SynthesizeHostCost(benchmark::State& state) {
    testing::SyntheticChatterbox set;
    const auto folder = daxel::bench::temporaryFolder("chatterbox-bench-") / "repo";
    set.writeRepository(folder);
    ChatterboxModels models;
    models.prefill = MLModel::load(folder / ModelNames::Chatterbox::prefillFile);
    models.decode = MLModel::load(folder / ModelNames::Chatterbox::decodeFile);
    models.flow = MLModel::load(folder / ModelNames::Chatterbox::flowFile);
    models.vocoder = MLModel::load(folder / ModelNames::Chatterbox::vocoderFile);
    models.tokenizer = std::make_shared<const ChatterboxTokenizer>(folder / ModelNames::Chatterbox::tokenizerFile);
    models.tables = std::make_shared<const ChatterboxTables>(ChatterboxTables::load(folder / ModelNames::Chatterbox::tablesFile));
    models.voice = std::make_shared<const ChatterboxTables::Voice>(
        ChatterboxTables::loadVoice(folder / ModelNames::Chatterbox::defaultVoiceFile));
    const ChatterboxSynthesizer synthesizer(models);
    // A 60-letter text: 61 speech tokens, 2.4 s of audio.
    const std::string text = "the quick brown fox jumps over the lazy dog and runs far away";
    daxel::bench::reportHostCostPerAudioSecond(
        state,
        [&] {
            return synthesizer.synthesize(text, "en", C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP, C::topP, 11);
        },
        [&] { return set.forwardSeconds(); });
}
BENCHMARK(BM_SynthesizeHostCost)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
