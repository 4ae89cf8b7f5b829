// The settings model's load() with 20 providers on the real Secret Service beside 20 raw
// libsecret lookups (the floor); the ledger model's reload() and a tenth loadOlder() over
// 100,000 transmissions beside transmissions(200, before) alone; and `visible` with both filters
// over 2,000 loaded rows beside a plain loop. Run the Secret Service figures under
// Tests/SecretServiceTests/with-secret-service.sh; without a Secret Service they are skipped.
#include "BenchmarkSupport.hpp"

#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelPlatform/Keychain/LibsecretKeychain.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/MainWindow/Privacy/LedgerViewModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <benchmark/benchmark.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

struct Keyring {
    std::shared_ptr<LibsecretKeychain> keychain = std::make_shared<LibsecretKeychain>();
    std::string service = "vud.corvanelle.daxel.bench." + UUID::make().lowercasedString();
    std::shared_ptr<KeychainSecretStore> secrets = std::make_shared<KeychainSecretStore>(service, keychain);
    std::vector<ProviderConfiguration> providers;
    bool available = true;

    Keyring() {
        for (int i = 0; i < 20; ++i) {
            ProviderConfiguration p;
            p.id = TypedID<ProviderConfiguration>("p" + std::to_string(i));
            p.kind = ProviderKind::openAICompatible;
            p.displayName = "Provider";
            p.baseURL = "https://api.example.com/v1";
            p.keychainAccount = "provider-" + std::to_string(i);
            providers.push_back(p);
            try {
                secrets->setSecret("sk-" + std::to_string(i), p.keychainAccount);
            } catch (...) {
                available = false;
                return;
            }
        }
    }
    ~Keyring() {
        if (!available) return;
        for (const auto& p : providers) {
            try {
                secrets->deleteSecret(p.keychainAccount);
            } catch (...) {
            }
        }
    }
};

Keyring& keyring() {
    static Keyring k;
    return k;
}

void BM_SettingsLoad20ProvidersSecretService(benchmark::State& state) {
    auto& k = keyring();
    if (!k.available) return state.SkipWithError("no Secret Service (run under with-secret-service.sh)");
    const auto folder = bench::temporaryFolder("daxel-bench-settings-");
    ManualMainActor main;
    auto settings = std::make_shared<testing::FakeSettingsStore>();
    settings->update([&](AppSettings& s) { s.ai.providers = k.providers; });
    auto store = std::make_shared<SharedStoreInterfaces>(std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder / "load.sqlite"), false, std::make_shared<SystemWallClock>()));
    DaxelServices services(store, settings, k.secrets, std::make_shared<testing::FakeCapture>(),
                           std::make_shared<testing::FakePipeline>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    auto status = std::make_shared<AppStatusModel>(main, services);
    SettingsViewModel vm(services, status, main);
    for (auto _ : state) {
        vm.load();
        main.drainUntilIdle();
    }
    if (vm.keyStatus()->size() != 20) state.SkipWithError("not every key was read");
}
BENCHMARK(BM_SettingsLoad20ProvidersSecretService)->Unit(benchmark::kMillisecond);

void BM_Raw20LibsecretLookups(benchmark::State& state) {
    auto& k = keyring();
    if (!k.available) return state.SkipWithError("no Secret Service (run under with-secret-service.sh)");
    for (auto _ : state)
        for (const auto& p : k.providers) benchmark::DoNotOptimize(k.keychain->copyMatching({k.service, p.keychainAccount}));
}
BENCHMARK(BM_Raw20LibsecretLookups)->Unit(benchmark::kMillisecond);

/// A store with `count` transmissions a second apart, built once per size.
std::shared_ptr<SharedStoreInterfaces> ledgerStore(int count) {
    static std::map<int, std::shared_ptr<SharedStoreInterfaces>> stores;
    if (auto found = stores.find(count); found != stores.end()) return found->second;
    const auto file = bench::temporaryFolder("daxel-bench-ledger-") / ("ledger-" + std::to_string(count) + ".sqlite");
    auto store = std::make_shared<SharedStoreInterfaces>(std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(file), false, std::make_shared<FixedWallClock>(Date(700000000))));
    for (int i = 0; i < count; ++i) {
        OutboundTransmission t;
        t.id = TypedID<OutboundTransmission>("t" + std::to_string(1000000 + i));
        t.occurredAt = Date(600000000 + i);
        t.providerID = TypedID<ProviderConfiguration>("p");
        t.providerName = "Provider";
        t.endpointHost = "api.example.com";
        t.modelID = "model";
        t.purpose = static_cast<LLMPurpose>(i % 9);
        t.outcome = i % 4 ? TransmissionOutcome::sent : TransmissionOutcome::failed;
        t.byteCount = 1000 + i;
        t.payloadPreview = "What did I agree with Ada about the launch plan, item " + std::to_string(i);
        store->recordTransmission(t);
    }
    return stores[count] = store;
}

void BM_LedgerReload100k(benchmark::State& state) {
    auto store = ledgerStore(100000);
    ManualMainActor main;
    LedgerViewModel vm(store, std::make_shared<SystemWallClock>(), main);
    for (auto _ : state) {
        vm.reload();
        main.drainUntilIdle();
    }
}
BENCHMARK(BM_LedgerReload100k)->Unit(benchmark::kMillisecond);

void BM_LedgerTenthLoadOlder100k(benchmark::State& state) {
    auto store = ledgerStore(100000);
    ManualMainActor main;
    LedgerViewModel vm(store, std::make_shared<SystemWallClock>(), main);
    for (auto _ : state) {
        state.PauseTiming();
        vm.reload();
        main.drainUntilIdle();
        for (int i = 0; i < 9; ++i) {
            vm.loadOlder();
            main.drainUntilIdle();
        }
        state.ResumeTiming();
        vm.loadOlder();
        main.drainUntilIdle();
    }
}
BENCHMARK(BM_LedgerTenthLoadOlder100k)->Unit(benchmark::kMillisecond);

void BM_Transmissions200BeforeAlone100k(benchmark::State& state) {
    auto store = ledgerStore(100000);
    const Date before = Date(600000000 + 100000 - 1800);
    for (auto _ : state) benchmark::DoNotOptimize(store->transmissions(200, before));
}
BENCHMARK(BM_Transmissions200BeforeAlone100k)->Unit(benchmark::kMillisecond);

struct FilteredLedger {
    ManualMainActor main;
    LedgerViewModel vm{ledgerStore(2000), std::make_shared<SystemWallClock>(), main};
    FilteredLedger() {
        vm.reload();
        main.drainUntilIdle();
        while (*vm.hasMore()) {
            vm.loadOlder();
            main.drainUntilIdle();
        }
        vm.purposeFilter.set(LLMPurpose::recall);
        vm.outcomeFilter.set(TransmissionOutcome::sent);
    }
};

void BM_LedgerVisibleBothFilters2000(benchmark::State& state) {
    FilteredLedger f;
    for (auto _ : state) benchmark::DoNotOptimize(f.vm.visible());
    state.counters["rows"] = static_cast<double>(f.vm.loaded()->size());
}
BENCHMARK(BM_LedgerVisibleBothFilters2000)->Unit(benchmark::kMicrosecond);

void BM_PlainFilterLoop2000(benchmark::State& state) {
    FilteredLedger f;
    const auto& rows = f.vm.loaded().get();
    for (auto _ : state) {
        std::vector<OutboundTransmission> out;
        for (const auto& row : rows)
            if (row.purpose == LLMPurpose::recall && row.outcome == TransmissionOutcome::sent) out.push_back(row);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainFilterLoop2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
