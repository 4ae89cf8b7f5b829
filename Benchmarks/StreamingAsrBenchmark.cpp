// The cache-aware streaming recognisers over 60 s of audio, per recogniser and chunk size: the
// decoding loop's own cost per second of audio (features, cache copies, array making, arg-max,
// bookkeeping) beside the summed model forward time of the same run (the floor), and the
// real-time factor. Once with scripted models that answer at once (the loop alone), once with
// the tests' TorchScript networks run by libtorch. Also the end-of-utterance decoder fused
// against two models, and the Nemotron mel features of one chunk beside the bare front end.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/ModelBundles.hpp"
#include "Support/TorchScriptStreaming.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"

namespace {

using namespace teglo;
using testing::feature;
using testing::TorchScriptStreaming;
using DT = MLMultiArrayDataType;
namespace fs = std::filesystem;

constexpr size_t kAudioSamples = 60 * 16000;

/// 60 s of bursts: 320 ms of noise at 0.1, then 240 ms of silence, over and over.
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

PCMBuffer bufferOf(const std::vector<float>& samples) {
    auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), uint32_t(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData(0));
    buffer->setFrameLength(uint32_t(samples.size()));
    return std::move(*buffer);
}

// MARK: - Scripted models that answer at once

/// A token on every third encoder frame, the rest blank.
struct ScriptedFolders {
    ScriptedFolders() {
        TorchScript::install();
        root = daxel::bench::temporaryFolder("streaming-asr-bench-") / "scripted";
        writeEou();
        writeNemotron(560);
        writeNemotron(1120);
        writeNemotron(2240);
    }
    static int frameToken(int64_t t) { return t % 3 == 0 ? int(1 + t % 900) : 0; }

    void add(const fs::path& bundle, const MLModelDescription& description, std::function<MLArrayMap(const MLArrayMap&)> behaviour) {
        const std::string name = "streaming-bench/" + bundle.string();
        registrations.push_back(std::make_unique<testing::ScriptedModelRegistration>(name, ScriptedModel{description, std::move(behaviour), nullptr}));
        testing::writeScriptedBundle(bundle, name, description);
    }

    void writeEou() {
        const fs::path folder = root / "eou";
        add(folder / "streaming_encoder.mlmodelc",
            {{feature("audio_signal", DT::float32, {1, 128, -1}), feature("audio_length", DT::int32, {1}),
              feature("pre_cache", DT::float32, {1, 128, -1}), feature("cache_last_channel", DT::float32, {17, 1, 70, 512}),
              feature("cache_last_time", DT::float32, {17, 1, 512, 8}), feature("cache_last_channel_len", DT::int32, {1})},
             {feature("encoded_output", DT::float32, {1, 4, 16}), feature("new_cache_last_channel_len", DT::int32, {1})}},
            [](const MLArrayMap& in) {
                auto encoded = MLMultiArray::make({1, 4, 16}, DT::float32);
                const int64_t base = int64_t((*in.at("cache_last_channel_len"))[0]);
                for (int64_t t = 0; t < 16; ++t) (*encoded)[t] = frameToken(base + t);
                auto len = MLMultiArray::make({1}, DT::int32);
                (*len)[0] = double(base + 16);
                return MLArrayMap{{"encoded_output", encoded}, {"new_cache_last_channel_len", len}};
            });
        add(folder / "decoder.mlmodelc",
            {{feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}), feature("h_in", DT::float32, {1, 1, 640}),
              feature("c_in", DT::float32, {1, 1, 640})},
             {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {1, 1, 640}), feature("c_out", DT::float32, {1, 1, 640})}},
            [](const MLArrayMap& in) {
                auto decoded = MLMultiArray::make({1, 640, 1}, DT::float32);
                (*decoded)[0] = (*in.at("targets"))[0];
                return MLArrayMap{{"decoder", decoded}, {"h_out", in.at("h_in")}, {"c_out", in.at("c_in")}};
            });
        auto decide = [](const MLArrayMap& in, const char* last) {
            const double token = (*in.at("encoder_step"))[0];
            auto id = MLMultiArray::make({1, 1, 1}, DT::int32);
            (*id)[0] = token > 0 && token != (*in.at(last))[0] ? token : 1026;
            return id;
        };
        add(folder / "joint_decision.mlmodelc",
            {{feature("encoder_step", DT::float32, {1, 4, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
             {feature("token_id", DT::int32, {1, 1, 1})}},
            [decide](const MLArrayMap& in) { return MLArrayMap{{"token_id", decide(in, "decoder_step")}}; });
        add(folder / StreamingEouAsrManager::fusedModelFile,
            {{feature("targets", DT::int32, {1, 1}), feature("h_in", DT::float32, {1, 1, 640}), feature("c_in", DT::float32, {1, 1, 640}),
              feature("encoder_step", DT::float32, {1, 4, 1})},
             {feature("token_id", DT::int32, {1, 1, 1}), feature("h_out", DT::float32, {1, 1, 640}), feature("c_out", DT::float32, {1, 1, 640})}},
            [decide](const MLArrayMap& in) { return MLArrayMap{{"token_id", decide(in, "targets")}, {"h_out", in.at("h_in")}, {"c_out", in.at("c_in")}}; });
        TorchScriptStreaming::vocabulary(folder / "vocab.json");
    }

    void writeNemotron(int chunkMs) {
        const fs::path folder = root / ("nemotron-" + std::to_string(chunkMs));
        fs::create_directories(folder / "encoder");
        const int chunkMel = chunkMs / 10, total = chunkMel + 9, frames = chunkMel / 8;
        std::ofstream(folder / "metadata.json") << "{\"chunk_mel_frames\": " << chunkMel << ", \"chunk_ms\": " << chunkMs
                                               << ", \"total_mel_frames\": " << total << "}";
        const std::vector<int64_t> channel{1, 24, 70, 1024}, time{1, 24, 1024, 8}, state{2, 1, 640};
        add(folder / "encoder" / "encoder_int8.mlmodelc",
            {{feature("mel", DT::float32, {1, 128, total}), feature("mel_length", DT::int32, {1}), feature("cache_channel", DT::float32, channel),
              feature("cache_time", DT::float32, time), feature("cache_len", DT::int32, {1})},
             {feature("encoded", DT::float32, {1, 1024, frames}), feature("cache_len_out", DT::int32, {1})}},
            [frames](const MLArrayMap& in) {
                auto encoded = MLMultiArray::make({1, 1024, frames}, DT::float32);
                const int64_t base = int64_t((*in.at("cache_len"))[0]);
                for (int64_t t = 0; t < frames; ++t) (*encoded)[t] = frameToken(base + t) + 0.5;
                auto len = MLMultiArray::make({1}, DT::int32);
                (*len)[0] = double(base + frames);
                return MLArrayMap{{"encoded", encoded}, {"cache_len_out", len}};
            });
        add(folder / "decoder.mlmodelc",
            {{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}), feature("h_in", DT::float32, state),
              feature("c_in", DT::float32, state)},
             {feature("decoder_out", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, state), feature("c_out", DT::float32, state)}},
            [](const MLArrayMap& in) {
                auto out = MLMultiArray::make({1, 640, 1}, DT::float32);
                (*out)[0] = (*in.at("token"))[0];
                return MLArrayMap{{"decoder_out", out}, {"h_out", in.at("h_in")}, {"c_out", in.at("c_in")}};
            });
        add(folder / "joint.mlmodelc",
            {{feature("encoder", DT::float32, {1, 1024, 1}), feature("decoder", DT::float32, {1, 640, 1})},
             {feature("logits", DT::float32, {1, 1, 1, 1025})}},
            [](const MLArrayMap& in) {
                auto logits = MLMultiArray::make({1, 1, 1, 1025}, DT::float32);
                const int token = int((*in.at("encoder"))[0]);
                (*logits)[token > 0 && token != int((*in.at("decoder"))[0]) ? token : 1024] = 1;
                return MLArrayMap{{"logits", logits}};
            });
        TorchScriptStreaming::vocabulary(folder / "tokenizer.json");
    }

    fs::path root;
    std::vector<std::unique_ptr<testing::ScriptedModelRegistration>> registrations;
};

ScriptedFolders& scripted() {
    static ScriptedFolders folders;
    return folders;
}

struct TorchScriptFolders {
    TorchScriptFolders() {
        TorchScript::install();
        root = daxel::bench::temporaryFolder("streaming-asr-bench-") / "torchscript";
        TorchScriptStreaming::writeEouFolder(root / "eou-160", 4, 2, 16);
        TorchScriptStreaming::writeEouFolder(root / "eou-320", 8, 4, 9);
        TorchScriptStreaming::writeEouFolder(root / "eou-1280", 8, 16, 16);
        for (int ms : {560, 1120, 2240}) TorchScriptStreaming::writeNemotronFolder(root / ("nemotron-" + std::to_string(ms)), false, ms);
    }
    fs::path root;
};

TorchScriptFolders& torchScript() {
    static TorchScriptFolders folders;
    return folders;
}

void report(benchmark::State& state, const StreamingDecodeStats& stats) {
    const double seconds = stats.audioSeconds();
    state.counters["loop_ms_per_audio_s"] = stats.loopSeconds() * 1000 / seconds;
    state.counters["model_ms_per_audio_s"] = stats.modelSeconds * 1000 / seconds;
    state.counters["loop_ms_per_chunk"] = stats.loopSeconds() * 1000 / double(stats.chunks);
    state.counters["loop_pct_of_model"] = stats.modelSeconds > 0 ? stats.loopSeconds() * 100 / stats.modelSeconds : 0;
    state.counters["model_calls_per_audio_s"] = double(stats.modelCalls) / seconds;
    state.counters["rtf"] = stats.realTimeFactor();
}

/// The 60 s through a fresh stream per iteration; the figures of the last one.
template <class Recogniser>
void measure(benchmark::State& state, Recogniser& recogniser) {
    const PCMBuffer audio = bufferOf(bursts());
    StreamingDecodeStats stats;
    for (auto _ : state) {
        recogniser.reset();
        recogniser.process(audio);
        stats = recogniser.decodeStats();
    }
    report(state, stats);
}

StreamingChunkSize eouSize(int ms) { return ms == 160 ? StreamingChunkSize::ms160 : ms == 320 ? StreamingChunkSize::ms320 : StreamingChunkSize::ms1280; }

void runEou(benchmark::State& state, const fs::path& folder, bool fused) {
    const char* previous = std::getenv("TEGLO_EOU_FUSED");
    ::setenv("TEGLO_EOU_FUSED", fused ? "1" : "0", 1);
    StreamingEouAsrManager recogniser(MLModelConfiguration{}, eouSize(int(state.range(0))));
    recogniser.loadModels(folder);
    if (previous) ::setenv("TEGLO_EOU_FUSED", previous, 1);
    else ::unsetenv("TEGLO_EOU_FUSED");
    measure(state, recogniser);
    if (recogniser.getTokenTimestampsMs().empty()) state.SkipWithError("no token was decoded");
}

void BM_EouScripted(benchmark::State& state) { runEou(state, scripted().root / "eou", false); }
void BM_EouScriptedFused(benchmark::State& state) { runEou(state, scripted().root / "eou", true); }
void BM_EouTorchScript(benchmark::State& state) {
    runEou(state, torchScript().root / ("eou-" + std::to_string(state.range(0))), false);
}
void BM_EouTorchScriptFused(benchmark::State& state) {
    runEou(state, torchScript().root / ("eou-" + std::to_string(state.range(0))), true);
}

void runNemotron(benchmark::State& state, const fs::path& folder) {
    StreamingNemotronAsrManager recogniser(MLModelConfiguration{});
    recogniser.loadModels(folder);
    measure(state, recogniser);
    if (recogniser.getTokenTimings().empty()) state.SkipWithError("no token was decoded");
}

void BM_NemotronScripted(benchmark::State& state) { runNemotron(state, scripted().root / ("nemotron-" + std::to_string(state.range(0)))); }
void BM_NemotronTorchScript(benchmark::State& state) {
    runNemotron(state, torchScript().root / ("nemotron-" + std::to_string(state.range(0))));
}

std::vector<float> oneNemotronChunk() {
    std::vector<float> samples(17920);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (auto& s : samples) s = noise(random);
    return samples;
}

void BM_NemotronMelSpectrogram(benchmark::State& state) {
    const NemotronMelExtractor extractor = NemotronMelExtractor::english(128);
    const auto samples = oneNemotronChunk();
    for (auto _ : state) benchmark::DoNotOptimize(extractor.melSpectrogram(samples));
}

void BM_MelFrontEndFloor(benchmark::State& state) {
    AudioMelSpectrogram front(16000, 128, 512, 160, 400, 0.97f, 1, 5.9604645e-8f, AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto samples = oneNemotronChunk();
    for (auto _ : state) benchmark::DoNotOptimize(front.computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center));
}

}  // namespace

BENCHMARK(BM_EouScripted)->Arg(160)->Arg(320)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EouScriptedFused)->Arg(160)->Arg(320)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EouTorchScript)->Arg(160)->Arg(320)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EouTorchScriptFused)->Arg(160)->Arg(320)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NemotronScripted)->Arg(560)->Arg(1120)->Arg(2240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NemotronTorchScript)->Arg(560)->Arg(1120)->Arg(2240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NemotronMelSpectrogram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MelFrontEndFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
