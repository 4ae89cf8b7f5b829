// A provider's connection test from the settings model (the real tester, transport, settings
// file and keychain-backed secret store) against a loopback OpenAI-compatible server: the median
// and 95th percentile of 100 tests, beside one bare POST of the same reply through the same
// transport (the floor).
#include "BenchmarkSupport.hpp"

#include "DaxelAI/Providers/LLMProviderConnectionTester.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::bench;
using testsupport::LoopbackHTTPServer;
using testsupport::ScriptedReply;

namespace {

const std::string okReply = R"({"model":"local-model","choices":[{"message":{"content":"ok"},"finish_reason":"stop"}]})";

void report(benchmark::State& state, std::vector<double> millis) {
    state.counters["p50_ms"] = percentile(millis, 0.5);
    state.counters["p95_ms"] = percentile(millis, 0.95);
}

void BM_ConnectionTestFromSettings(benchmark::State& state) {
    const auto folder = temporaryFolder("settings-connection");
    LoopbackHTTPServer server;
    ManualMainActor main;
    auto settings = std::make_shared<JSONSettingsStore>(folder / "settings.json");
    auto secrets = std::make_shared<KeychainSecretStore>("vud.corvanelle.daxel", std::make_shared<InMemoryKeychain>());
    auto tester = std::make_shared<LLMProviderConnectionTester>(settings, secrets, std::make_shared<CurlHTTPTransport>());
    DaxelServices services(nullptr, settings, secrets, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           tester, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    auto status = std::make_shared<AppStatusModel>(main, services);
    SettingsViewModel vm(services, status, main);
    ProviderConfiguration p;
    p.id = TypedID<ProviderConfiguration>("local");
    p.kind = ProviderKind::openAICompatible;
    p.displayName = "LM Studio";
    p.baseURL = server.url("/v1");
    p.models = TaskModels{"local-model", "local-model", "local-model", "local-model"};
    p.keychainAccount = "provider-local";
    settings->update([&](AppSettings& s) { s.ai.providers = {p}; });
    secrets->setSecret("sk-bench", p.keychainAccount);
    std::vector<double> millis;
    for (auto _ : state) {
        server.enqueue(ScriptedReply::json(200, okReply));
        const auto start = std::chrono::steady_clock::now();
        vm.testConnection(p);
        main.drainUntilIdle();
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, millis);
    const auto health = vm.health()->find(p.id);
    state.SetLabel(health != vm.health()->end() && DisplayText::health(health->second).isHealthy ? "connected" : "NOT CONNECTED");
}
BENCHMARK(BM_ConnectionTestFromSettings)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_BarePostToTheSameServer(benchmark::State& state) {
    LoopbackHTTPServer server;
    CurlHTTPTransport transport;
    HTTPRequest request{server.url("/v1/chat/completions"), "POST", {}, R"({"model":"local-model","messages":[]})", 60};
    std::vector<double> millis;
    for (auto _ : state) {
        server.enqueue(ScriptedReply::json(200, okReply));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(transport.send(request));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, millis);
}
BENCHMARK(BM_BarePostToTheSameServer)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
