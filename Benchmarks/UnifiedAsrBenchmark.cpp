// The Parakeet Unified recognisers over 10 minutes of audio with the tests' TorchScript networks:
// the recogniser's own cost per second of audio (mel and normalisation, window planning, input
// providers, token timings, merging) beside the summed forward time of encoder, prediction
// network and joint (the floor), and the real-time factor; streaming at 320, 640, 1120 and
// 2080 ms fed in 20 ms buffers, offline over 15 s windows. Also one window's normalised mel input
// beside the bare spectrogram, the rescoring of one 15 s segment against 100 terms (the segment
// step's work) beside the CTC spotter networks' forward pass over the same audio, and the
// punctuation commit layer on a 2,000-character text.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptCtc.hpp"
#include "Support/TorchScriptUnified.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/VocabularyBoostingSession.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Shared/PunctuationCommitLayer.hpp"

namespace {

using namespace teglo;
namespace fs = std::filesystem;

constexpr size_t kAudioSamples = 10 * 60 * 16000;

/// 10 minutes of bursts: 320 ms of noise at 0.1, then 240 ms of silence, over and over.
const std::vector<float>& bursts() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(kAudioSamples, 0.0f);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
        for (size_t i = 0; i < s.size(); ++i)
            if (i % 8960 < 5120) s[i] = noise(random);
        return s;
    }();
    return samples;
}

const fs::path& unifiedFolder() {
    static const fs::path folder = [] {
        TorchScript::install();
        const fs::path path = daxel::bench::temporaryFolder("unified-asr-bench-") / "unified";
        testing::TorchScriptUnified::writeFolder(path);
        return path;
    }();
    return folder;
}

PCMBuffer unifiedBuffer(const float* samples, size_t count) {
    auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), uint32_t(count));
    std::copy(samples, samples + count, buffer->floatChannelData(0));
    buffer->setFrameLength(uint32_t(count));
    return std::move(*buffer);
}

void report(benchmark::State& state, const StreamingDecodeStats& stats, double audioSeconds) {
    state.counters["own_ms_per_audio_s"] = stats.loopSeconds() * 1000 / audioSeconds;
    state.counters["floor_ms_per_audio_s"] = stats.modelSeconds * 1000 / audioSeconds;
    state.counters["own_pct_of_floor"] = stats.modelSeconds > 0 ? stats.loopSeconds() * 100 / stats.modelSeconds : 0;
    state.counters["windows"] = double(stats.chunks);
    state.counters["rtf"] = stats.chunkSeconds / audioSeconds;
}

void BM_UnifiedStreaming(benchmark::State& state) {
    const auto chunk = state.range(0), right = state.range(1);
    StreamingUnifiedAsrManager recogniser(MLModelConfiguration{}, UnifiedConfig(70, chunk, right));
    recogniser.loadModels(unifiedFolder());
    const auto& samples = bursts();
    StreamingDecodeStats stats;
    for (auto _ : state) {
        recogniser.reset();
        for (size_t at = 0; at < samples.size(); at += 320) {
            recogniser.appendAudio(unifiedBuffer(samples.data() + at, std::min<size_t>(320, samples.size() - at)));
            recogniser.processBufferedAudio();
        }
        benchmark::DoNotOptimize(recogniser.finish());
        stats = recogniser.decodeStats();
    }
    report(state, stats, double(samples.size()) / 16000);
    state.SetLabel(recogniser.displayName());
}

void BM_UnifiedOffline(benchmark::State& state) {
    UnifiedAsrManager recogniser(MLModelConfiguration{});
    recogniser.loadModels(unifiedFolder());
    StreamingDecodeStats before, after;
    for (auto _ : state) {
        before = recogniser.decodeStats();
        benchmark::DoNotOptimize(recogniser.transcribeWithTimings(bursts()));
        after = recogniser.decodeStats();
    }
    StreamingDecodeStats run;
    run.chunks = after.chunks - before.chunks;
    run.modelSeconds = after.modelSeconds - before.modelSeconds;
    run.chunkSeconds = after.chunkSeconds - before.chunkSeconds;
    report(state, run, double(bursts().size()) / 16000);
}

std::vector<float> oneWindow() {
    std::vector<float> samples(99840);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (auto& s : samples) s = noise(random);
    return samples;
}

void BM_UnifiedMelFeatures(benchmark::State& state) {
    const UnifiedMelExtractor extractor = UnifiedMelExtractor::forWindow(UnifiedConfig(70, 7, 1), 99840);
    const auto window = oneWindow();
    for (auto _ : state) benchmark::DoNotOptimize(extractor.features(window, 99840));
}

void BM_UnifiedMelComputeFlatFloor(benchmark::State& state) {
    AudioMelSpectrogram front(16000, 128, 512, 160, 400, 0.97f, 1, 5.9604645e-8f, AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto window = oneWindow();
    for (auto _ : state) benchmark::DoNotOptimize(front.computeFlat(window));
}

// MARK: - Segment rescoring

struct SegmentSetup {
    CtcModels models;
    std::vector<float> audio;  ///< 15 s: half a second of a 220 Hz tone in every second
    std::string text;          ///< 40 words, one per 0.375 s
    std::vector<TokenTiming> timings;
    CustomVocabularyContext vocabulary{{}, 0.5f, -12.0f, 0.52f, 0.54f, 3};
};

const SegmentSetup& segment() {
    static const SegmentSetup* value = [] {
        TorchScript::install();
        // The CTC tokenizer is read from the default models folder: make that a temporary one.
        ::setenv("XDG_DATA_HOME", (daxel::bench::temporaryFolder("unified-asr-bench-ctc-") / "data").c_str(), 1);
        const fs::path folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        testing::TorchScriptCtc::writeFolder(folder, 0.02f, 1025);
        auto* out = new SegmentSetup{CtcModels::loadDirect(folder, CtcModelVariant::ctc110m), std::vector<float>(240000, 0.0f), "", {}};
        for (size_t i = 0; i < out->audio.size(); ++i)
            out->audio[i] = (i % 16000) < 8000 ? 0.2f * float(std::sin(2 * M_PI * 220 * double(i) / 16000)) : 0.0f;
        std::mt19937 random(11);
        const std::string letters = "adgilmor";
        auto word = [&](int length) {
            std::string w;
            for (int k = 0; k < length; ++k) w += letters[random() % letters.size()];
            return w;
        };
        for (int i = 0; i < 40; ++i) {
            const std::string piece = " " + word(3 + i % 4);
            out->text += piece;
            out->timings.push_back({piece, int64_t(i), 0.375 * i, 0.375 * i + 0.3, 0.9f});
        }
        std::vector<CustomVocabularyTerm> terms;
        for (int i = 0; i < 100; ++i) terms.emplace_back(word(4 + i % 4));
        out->vocabulary = CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
        return out;
    }();
    return *value;
}

void BM_UnifiedSegmentRescoring(benchmark::State& state) {
    const auto& s = segment();
    const VocabularyBoostingSession session(s.vocabulary, s.models);
    for (auto _ : state) benchmark::DoNotOptimize(session.rescore(s.text, s.timings, s.audio));
    state.SetLabel("100 terms, one 15 s segment");
}

void BM_UnifiedSegmentSpotterForward(benchmark::State& state) {
    const auto& s = segment();
    auto audio = MLMultiArray::make({1, testing::SyntheticCtcModels::windowSamples}, MLMultiArrayDataType::float32);
    std::copy(s.audio.begin(), s.audio.end(), static_cast<float*>(audio->dataPointer()));
    const MLDictionaryFeatureProvider melInput(
        MLArrayMap{{"audio", audio}, {"audio_length", testing::makeArray({1}, MLMultiArrayDataType::int32, {double(s.audio.size())})}});
    auto auxiliary = testing::makeArray({1, 1, 1, 1}, MLMultiArrayDataType::float16, {1});
    for (auto _ : state) {
        const auto mel = s.models.melSpectrogram->prediction(melInput);
        const MLDictionaryFeatureProvider encoderInput(MLArrayMap{{"melspectrogram_features", mel->multiArray("melspectrogram_features")},
                                                                  {"mel_length", mel->multiArray("mel_length")},
                                                                  {"input_1", auxiliary}});
        benchmark::DoNotOptimize(s.models.encoder->prediction(encoderInput));
    }
}

/// A 2,000-character partial text, with its last full stop 8 characters before the end or none.
std::string commitText(bool withMark) {
    std::string text;
    while (text.size() < 1990) text += "the quick brown fox jumps over the lazy dog, twice ";
    text.resize(1990);
    return text + (withMark ? ". and then" : "  and then");
}

/// A fresh layer per pass (made outside the timing), so the committed text does not grow.
void BM_CommitLayerPartialText(benchmark::State& state) {
    const std::string text = commitText(state.range(0) != 0);
    auto layer = PunctuationCommitLayer::make(0.8, {".", "!", "?"}, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(layer->processPartialText(text));
        state.PauseTiming();
        layer->reset();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "commits at the last mark" : "no mark: all ghost text, timer armed");
}

}  // namespace

BENCHMARK(BM_UnifiedStreaming)->Args({2, 2})->Args({7, 1})->Args({7, 7})->Args({13, 13})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifiedOffline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifiedMelFeatures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnifiedMelComputeFlatFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnifiedSegmentRescoring)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifiedSegmentSpotterForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitLayerPartialText)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
