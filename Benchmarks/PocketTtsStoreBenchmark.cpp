// The streaming latent engine's model store: a full load of a synthetic English pack (the gpu
// chain of four scripted bundles, key discovery, the constants) beside the summed loads of the
// same four bundles, which is its floor; and a second load on a loaded store, served from what
// it holds.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>

#include "Support/PocketTtsPacks.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"

namespace {

using namespace teglo;
namespace fs = std::filesystem;

/// A cached English gpu pack, its bos file present so that no backfill asks the hub.
struct Pack {
    testing::SyntheticPocketPack behaviours;
    fs::path base = fs::temp_directory_path() / ("pocket-store-bench-" + std::to_string(::getpid()));
    fs::path root = PocketTtsResourceDownloader::languageRoot(PocketTtsResourceDownloader::repositoryRoot(base),
                                                              PocketTtsLanguage::english);
    Pack() {
        AppLogger::setMinimumLevel(AppLogger::Level::error);
        behaviours.write(root, 6, "gpu");
        std::ofstream(root / "constants_bin/bos_before_voice.bin", std::ios::binary) << std::string(4096, '\0');
    }
    ~Pack() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

Pack& pack() {
    static Pack instance;
    return instance;
}


void BM_StoreLoadEnglishPack(benchmark::State& state) {
    pack();
    for (auto _ : state) {
        PocketTtsModelStore store(PocketTtsLanguage::english, pack().base, PocketTtsPrecision::fp16,
                                  PocketTtsModelPlacement::gpu);
        store.loadIfNeeded();
        benchmark::DoNotOptimize(store.flowlmStep());
    }
}
BENCHMARK(BM_StoreLoadEnglishPack)->Unit(benchmark::kMicrosecond);

void BM_SummedBundleLoads(benchmark::State& state) {
    const fs::path root = pack().root;
    for (auto _ : state) {
        for (const char* bundle : {"cond_prefill.mlmodelc", "flowlm_step.mlmodelc", "flow_decoder_fused.mlmodelc",
                                   "mimi_decoder.mlmodelc"})
            benchmark::DoNotOptimize(MLModel::load(root / bundle));
    }
}
BENCHMARK(BM_SummedBundleLoads)->Unit(benchmark::kMicrosecond);

void BM_StoreSecondLoad(benchmark::State& state) {
    PocketTtsModelStore store(PocketTtsLanguage::english, pack().base, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    store.loadIfNeeded();
    for (auto _ : state) store.loadIfNeeded();
}
BENCHMARK(BM_StoreSecondLoad)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
