// The streaming latent engine's host cost on a synthetic English pack whose scripted models do
// almost nothing (caches handed back, counters advanced, the end of speech from position 120):
//   - one-shot synthesis and a session speaking the same two chunks, per frame of 80 ms of
//     audio, beside the summed calls of the models they make (one prefill per chunk, and per
//     frame a flow-model step, a flow decoding and a Mimi decoding), which is their floor;
//   - the time to the first frame of a stream and of a new session, beside one prefill, one
//     step, one flow decoding and one Mimi decoding;
//   - the same one-shot synthesis on the model-state placement;
//   - a 24-layer half-precision voice snapshot restored into the model state beside a memcpy of
//     the same bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <memory>

#include "Support/PocketTtsPacks.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsStateEngine.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSynthesizer.hpp"

namespace {

using namespace teglo;
namespace fs = std::filesystem;
namespace S = PocketTtsSynthesizer;
using P = PocketTtsModelPlacement;

const PocketTtsVoiceData noVoice{{}, 0, std::nullopt};
const std::string sentence = "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a.";

/// English packs of each placement (and a 24-layer state pack), loaded once.
struct Packs {
    testing::SyntheticPocketPack behaviours{120};
    fs::path base = fs::temp_directory_path() / ("pocket-synthesis-bench-" + std::to_string(::getpid()));
    std::map<P, std::unique_ptr<PocketTtsModelStore>> stores;
    std::unique_ptr<PocketTtsModelStore> state24;

    Packs() {
        AppLogger::setMinimumLevel(AppLogger::Level::error);
        for (const auto placement : {P::gpu, P::aneState}) {
            const fs::path dir = base / std::string(rawValue(placement));
            const auto root = PocketTtsResourceDownloader::languageRoot(PocketTtsResourceDownloader::repositoryRoot(dir),
                                                                        PocketTtsLanguage::english);
            behaviours.write(root, 6, std::string(rawValue(placement)));
            stores[placement] = std::make_unique<PocketTtsModelStore>(PocketTtsLanguage::english, dir, PocketTtsPrecision::fp16,
                                                                      placement);
            stores[placement]->loadIfNeeded();
        }
        const fs::path dir = base / "state24";
        behaviours.write(PocketTtsResourceDownloader::languageRoot(PocketTtsResourceDownloader::repositoryRoot(dir),
                                                                   PocketTtsLanguage::german24L),
                         24, "ane-state");
        state24 = std::make_unique<PocketTtsModelStore>(PocketTtsLanguage::german24L, dir, PocketTtsPrecision::fp16, P::aneState);
        state24->loadIfNeeded();
    }
    ~Packs() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

Packs& packs() {
    static Packs instance;
    return instance;
}

const std::string& text() {
    static const std::string twoChunks = sentence + " " + sentence;
    return twoChunks;
}

/// The frames of one one-shot run, and its chunk count.
std::pair<int64_t, int64_t> framesAndChunks(P placement) {
    auto& store = *packs().stores.at(placement);
    auto frames = S::withModelStore(store, [] { return S::synthesizeStreaming(text(), noVoice, 0.7f, 1, 512, PocketTtsLanguage::english); });
    int64_t count = 0, chunks = 0;
    while (auto frame = frames.next()) {
        ++count;
        chunks = frame->chunkCount;
    }
    return {count, chunks};
}

void reportPerFrame(benchmark::State& state, int64_t frames) {
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OneShotSynthesis(benchmark::State& state, P placement) {
    auto& store = *packs().stores.at(placement);
    int64_t frames = 0;
    for (auto _ : state) {
        const auto result =
            S::withModelStore(store, [] { return S::synthesize(text(), noVoice, 0.7f, 1, false, 512, PocketTtsLanguage::english); });
        frames = result.frameCount;
        benchmark::DoNotOptimize(result.audio.data());
    }
    reportPerFrame(state, frames);
}
BENCHMARK_CAPTURE(BM_OneShotSynthesis, gpu, P::gpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OneShotSynthesis, aneState, P::aneState)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionSynthesis(benchmark::State& state) {
    auto& store = *packs().stores.at(P::gpu);
    int64_t frames = 0;
    for (auto _ : state) {
        auto session = S::withModelStore(store, [] { return S::makeSession(noVoice, 0.7f, 1, PocketTtsLanguage::english); });
        session->enqueue(text());
        session->finish();
        frames = 0;
        while (auto frame = session->frames().next()) ++frames;
    }
    reportPerFrame(state, frames);
}
BENCHMARK(BM_SessionSynthesis)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The model calls alone: inputs made once, the outputs dropped.
struct ModelCalls {
    PocketTtsModelStore& store = *packs().stores.at(P::gpu);
    S::KVCacheState cache = S::emptyKVCacheState(6, false);
    MLArrayMap prefill, step, decode, mimi;

    ModelCalls() {
        prefill = {{"conditioning", MLMultiArray::make({1, 256, 1024}, MLMultiArrayDataType::float32)},
                   {"valid_len", MLMultiArray::make({1}, MLMultiArrayDataType::float32)}};
        (*prefill["valid_len"])[0] = 50;
        S::addCacheInputs(prefill, cache, 6);
        step = {{"sequence", S::createNaNSequence()}, {"bos_emb", S::createBosEmbedding(std::vector<float>(32, 0.25f))}};
        S::addCacheInputs(step, cache, 6);
        decode = {{"transformer_out", MLMultiArray::make({1, 1024}, MLMultiArrayDataType::float32)},
                  {"latent_init", MLMultiArray::make({1, 32}, MLMultiArrayDataType::float32)}};
        mimi = {{"latent", MLMultiArray::make({1, 32}, MLMultiArrayDataType::float32)},
                {"upsample_partial", MLMultiArray::make({1, 512, 16}, MLMultiArrayDataType::float32)}};
    }
    void callPrefill() { benchmark::DoNotOptimize(store.condPrefill()->prediction(MLDictionaryFeatureProvider(prefill))); }
    void callFrame() {
        benchmark::DoNotOptimize(store.flowlmStep()->prediction(MLDictionaryFeatureProvider(step)));
        benchmark::DoNotOptimize(store.flowDecoder()->prediction(MLDictionaryFeatureProvider(decode)));
        benchmark::DoNotOptimize(store.mimiDecoder()->prediction(MLDictionaryFeatureProvider(mimi)));
    }
};

void BM_ModelFloor(benchmark::State& state) {
    const auto [frames, chunks] = framesAndChunks(P::gpu);
    ModelCalls calls;
    for (auto _ : state) {
        for (int64_t c = 0; c < chunks; ++c) calls.callPrefill();
        for (int64_t f = 0; f < frames; ++f) calls.callFrame();
    }
    reportPerFrame(state, frames);
}
BENCHMARK(BM_ModelFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamFirstAudio(benchmark::State& state) {
    auto& store = *packs().stores.at(P::gpu);
    for (auto _ : state) {
        auto stream = S::withModelStore(store, [] { return S::synthesizeStreaming(text(), noVoice, 0.7f, 1, 512, PocketTtsLanguage::english); });
        benchmark::DoNotOptimize(stream.next());
        state.PauseTiming();
        stream = daxel::AsyncStream<S::AudioFrame>::makeStream().stream;  // the consumer leaves: the generation stops
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamFirstAudio)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SessionFirstAudio(benchmark::State& state) {
    auto& store = *packs().stores.at(P::gpu);
    for (auto _ : state) {
        auto session = S::withModelStore(store, [] { return S::makeSession(noVoice, 0.7f, 1, PocketTtsLanguage::english); });
        session->enqueue(text());
        benchmark::DoNotOptimize(session->frames().next());
        state.PauseTiming();
        session->cancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionFirstAudio)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FirstAudioFloor(benchmark::State& state) {
    ModelCalls calls;
    for (auto _ : state) {
        calls.callPrefill();
        calls.callFrame();
    }
}
BENCHMARK(BM_FirstAudioFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

const PocketTtsStateEngine::Fp16Snapshot& snapshot24() {
    static const auto snapshot = [] {
        PocketTtsStateEngine::Fp16Snapshot s;
        for (int i = 0; i < 24; ++i) {
            s.kBuffers.emplace_back(PocketTtsStateEngine::bufferElements, static_cast<uint16_t>(i));
            s.vBuffers.emplace_back(PocketTtsStateEngine::bufferElements, static_cast<uint16_t>(i + 1));
        }
        s.position = 100;
        return s;
    }();
    return snapshot;
}

constexpr int64_t snapshotBytes = 24 * 2 * PocketTtsStateEngine::bufferElements * 2;

void BM_RestoreTwentyFourLayerSnapshot(benchmark::State& state) {
    PocketTtsStateEngine engine(packs().state24->stateModels(), 24);
    const auto& snapshot = snapshot24();
    for (auto _ : state) engine.reset(snapshot);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * snapshotBytes);
}
BENCHMARK(BM_RestoreTwentyFourLayerSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpySnapshotBytes(benchmark::State& state) {
    const auto& snapshot = snapshot24();
    std::vector<std::vector<uint16_t>> targets(48, std::vector<uint16_t>(PocketTtsStateEngine::bufferElements));
    for (auto _ : state) {
        for (std::size_t i = 0; i < 24; ++i) {
            std::memcpy(targets[2 * i].data(), snapshot.kBuffers[i].data(), PocketTtsStateEngine::bufferElements * 2);
            std::memcpy(targets[2 * i + 1].data(), snapshot.vBuffers[i].data(), PocketTtsStateEngine::bufferElements * 2);
        }
        benchmark::DoNotOptimize(targets.back().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * snapshotBytes);
}
BENCHMARK(BM_MemcpySnapshotBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
