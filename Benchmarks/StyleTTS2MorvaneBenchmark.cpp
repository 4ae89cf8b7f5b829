// The StyleTTS2 and Morvane engines' host work beside its floors, on the tests' scripted model
// sets (their stages fill their outputs with simple values, so their forward time is small):
// - one StyleTTS2 chunk of 50 tokens (1,250 frames, 15.6 s of audio) and one Morvane chunk of
//   201 interspersed ids (402 frames, 4.3 s), each split into the summed time inside the models'
//   bodies (the floor) and the rest (glue, noise, arrays, the runtime's call overhead), per
//   second of audio;
// - the StyleTTS2 reference mel of 1 s of 24 kHz audio beside one real 2,048-point transform per
//   frame (81 frames);
// - the alignment of 256 tokens of 25 frames each;
// - the phonemizer on 1 KB of text with a lexicon of 100,000 words and a scripted G2P answering
//   the words the lexicon lacks, beside the text normaliser it runs first on the same text.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "TegloAudio/TTS/Morvane/Assets/MorvaneModelStore.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSynthesizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Preprocess/StyleTTS2MelExtractor.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.hpp"
#include "TegloAudioTests/TTS/Morvane/SyntheticMorvane.hpp"
#include "TegloAudioTests/TTS/StyleTTS2/SyntheticStyleTTS2.hpp"
#include "TegloPlatform/Accelerate/DFT.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path benchFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

std::vector<float> oneSecondAt24k() {
    std::vector<float> s(24000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(0.3 * std::sin(2 * M_PI * 220 * double(i) / 24000));
    return s;
}

/// Runs `speak` once an iteration and reports its cost per second of the audio it gives: the
/// models' own time (read from `forwardSeconds`, zeroed first) and the rest.
template <class Seconds>
void speakPerAudioSecond(benchmark::State& state, const std::function<std::vector<float>()>& speak, Seconds& forwardSeconds) {
    size_t samples = 0;
    double total = 0;
    forwardSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto out = speak();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        samples = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    const double audioSeconds = double(samples) / 24000.0;
    const double runs = double(state.iterations());
    const double forward = forwardSeconds;
    state.counters["audio_s"] = audioSeconds;
    state.counters["host_ms_per_audio_s"] = (total - forward) / runs / audioSeconds * 1000;
    state.counters["forward_ms_per_audio_s"] = forward / runs / audioSeconds * 1000;
}

void StyleTTS2ChunkOf50Tokens(benchmark::State& state) {
    const fs::path folder = benchFolder("styletts2-bench");
    teglo::testing::SyntheticStyleTTS2 models;
    models.controls->keepInputs = false;
    models.writeAll(folder / "styletts2");
    auto store = std::make_shared<teglo::StyleTTS2ModelStore>(folder, teglo::MLComputeUnits::cpuOnly);
    store->loadIfNeeded();
    const teglo::StyleTTS2Synthesizer synthesizer(store);
    std::vector<int32_t> ids(50);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = int32_t(i % 170 + 1);
    const auto mel = teglo::StyleTTS2MelExtractor::engineDefault().compute(oneSecondAt24k());
    speakPerAudioSecond(state, [&] { return synthesizer.synthesize(ids, mel.mel, mel.frames, 0.3f, 0.7f, 7); },
                        models.controls->forwardSeconds);
    fs::remove_all(folder);
}
BENCHMARK(StyleTTS2ChunkOf50Tokens)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void MorvaneChunkOf201Ids(benchmark::State& state) {
    const fs::path folder = benchFolder("morvane-bench");
    teglo::testing::SyntheticMorvane models;
    models.controls->keepInputs = false;
    models.writeAll(folder / "morvane-v2-coreml/micro");
    auto store = std::make_shared<teglo::MorvaneModelStore>(teglo::MorvaneVariant::micro, folder, teglo::MLComputeUnits::cpuOnly);
    store->loadIfNeeded();
    const teglo::MorvaneSynthesizer synthesizer(store, teglo::MorvaneVariant::micro);
    std::vector<int32_t> ids(201, 0);
    for (size_t i = 1; i < ids.size(); i += 2) ids[i] = int32_t(i % 170 + 1);
    synthesizer.synthesize(ids, 0.667f, 1.0f, 1);  // loads the bucket
    speakPerAudioSecond(state, [&] { return synthesizer.synthesize(ids, 0.667f, 1.0f, 7); }, models.controls->forwardSeconds);
    fs::remove_all(folder);
}
BENCHMARK(MorvaneChunkOf201Ids)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReferenceMelOfOneSecond(benchmark::State& state) {
    const auto extractor = teglo::StyleTTS2MelExtractor::engineDefault();
    const auto audio = oneSecondAt24k();
    int64_t frames = 0;
    for (auto _ : state) {
        auto out = extractor.compute(audio);
        frames = out.frames;
        benchmark::DoNotOptimize(out.mel.data());
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(ReferenceMelOfOneSecond)->Unit(benchmark::kMicrosecond);

void OneTransformPerFrameOfOneSecond(benchmark::State& state) {
    const auto setup = teglo::RealDFTSetup::makeForward(2048);
    teglo::DFTSetup::Scratch scratch;
    std::vector<float> frame(2048, 0.25f), power(setup->bins());
    for (auto _ : state) {
        for (int f = 0; f < 81; ++f) setup->powerSpectrum(frame.data(), power.data(), scratch);
        benchmark::DoNotOptimize(power.data());
    }
    state.counters["frames"] = 81;
}
BENCHMARK(OneTransformPerFrameOfOneSecond)->Unit(benchmark::kMicrosecond);

void AlignmentOf256Tokens(benchmark::State& state) {
    const std::vector<int64_t> durations(256, 25);
    for (auto _ : state) {
        auto alignment = teglo::StyleTTS2GlueOps::buildAlignmentMatrix(durations);
        benchmark::DoNotOptimize(alignment.matrix.data());
    }
    state.counters["frames"] = 256 * 25;
}
BENCHMARK(AlignmentOf256Tokens)->Unit(benchmark::kMicrosecond);

/// About 1 KB of lexicon words, every tenth one unknown, with a full stop every twelfth.
std::string oneKilobyteOfText(const std::function<std::string(int)>& word) {
    std::string text;
    for (int i = 0; text.size() < 1024; ++i)
        text += (i % 10 == 9 ? "zzzzq" + std::to_string(i % 7) : word(i * 37 % 100000)) + (i % 12 == 11 ? ". " : " ");
    return text;
}

/// Words of five letters spelled from the index.
std::string lexiconWord(int index) {
    std::string w;
    for (int k = 0; k < 5; ++k, index /= 26) w += char('a' + index % 26);
    return w;
}

void PhonemizerPerKilobyte(benchmark::State& state) {
    teglo::StyleTTS2Phonemizer::Table lower;
    for (int i = 0; i < 100000; ++i) lower[lexiconWord(i)] = {"h", "\u0259", "l", "O"};
    const teglo::StyleTTS2Phonemizer phonemizer(std::move(lower), {{"A", {"A"}}}, [](std::string_view w) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{"k", "\u00E6", std::string(1, w.front())});
    });
    const std::string text = oneKilobyteOfText(lexiconWord);
    for (auto _ : state) {
        auto phonemes = phonemizer.phonemize(text);
        benchmark::DoNotOptimize(phonemes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(PhonemizerPerKilobyte)->Unit(benchmark::kMicrosecond);

/// The text normaliser the phonemizer runs first, on the same text.
void FrontendNormalizerPerKilobyte(benchmark::State& state) {
    const std::string text = oneKilobyteOfText(lexiconWord);
    for (auto _ : state) {
        auto normalized = teglo::EnglishTextNormalizer::normalizeForFrontend(text);
        benchmark::DoNotOptimize(normalized.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(FrontendNormalizerPerKilobyte)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
