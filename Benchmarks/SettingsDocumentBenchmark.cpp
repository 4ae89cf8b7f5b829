// The settings document at start-up and on every change: a stored file merged over the default
// document and decoded, and the settings encoded for saving.

#include <benchmark/benchmark.h>

#include <string>

#include "DaxelStore/Settings/DocumentCoding.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

namespace daxel {
namespace {

AppSettings configured() {
    AppSettings s = AppSettings::defaults();
    for (int i = 0; i < 40; ++i) {
        s.capture.excludedBundleIDs.insert("com.example.app" + std::to_string(i));
        s.capture.excludedHosts.insert("host" + std::to_string(i) + ".example");
    }
    for (int i = 0; i < 4; ++i)
        s.ai.providers.push_back(
            ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("provider-" + std::to_string(i))));
    s.userDisplayName = "Ada";
    return s;
}

void BM_LoadStoredSettings(benchmark::State& state) {
    const std::string file = DocumentCoding::encode(configured());
    for (auto _ : state) benchmark::DoNotOptimize(JSONSettingsStore::decode(file));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LoadStoredSettings);

void BM_LoadPartialSettings(benchmark::State& state) {
    const std::string file = R"({"capture":{"isEnabled":false},"userDisplayName":"Ada"})";
    for (auto _ : state) benchmark::DoNotOptimize(JSONSettingsStore::decode(file));
}
BENCHMARK(BM_LoadPartialSettings);

void BM_EncodeSettingsForSaving(benchmark::State& state) {
    const AppSettings settings = configured();
    for (auto _ : state) benchmark::DoNotOptimize(DocumentCoding::encode(settings));
}
BENCHMARK(BM_EncodeSettingsForSaving);

}  // namespace
}  // namespace daxel

BENCHMARK_MAIN();
