// The Data Flow pane on the offscreen platform with the software renderer: its first frame when
// chosen with 200 and with 2,000 requests loaded, and the frame after a purpose filter change
// with 2,000 loaded, beside computing the ledger model's visible rows alone (the part of a filter
// change that is not drawing).
#include "PaneWindowBench.hpp"

#include "DaxelUI/MainWindow/Privacy/LedgerViewModel.hpp"

#include <benchmark/benchmark.h>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

void recordRequests(PaneWindow& w, int count) {
    for (int i = 0; i < count; ++i) {
        OutboundTransmission t;
        t.id = TypedID<OutboundTransmission>("t" + std::to_string(100000 + i));
        t.occurredAt = Date(700000000 - 30.0 * i);
        t.providerID = TypedID<ProviderConfiguration>("p");
        t.providerName = i % 2 ? "Anthropic" : "Ollama";
        t.endpointHost = i % 2 ? "api.anthropic.com" : "127.0.0.1";
        t.isLocal = i % 2 == 0;
        t.modelID = "model-" + std::to_string(i % 3);
        t.purpose = i % 3 ? LLMPurpose::extraction : LLMPurpose::recall;
        t.byteCount = 2000 + i;
        t.payloadPreview = std::string(600, 'x');
        t.outcome = i % 5 ? TransmissionOutcome::sent : TransmissionOutcome::failed;
        w.env.real->recordTransmission(t);
    }
}

/// Pages the ledger model up to `rows` loaded rows.
void loadUpTo(PaneWindow& w, std::size_t rows) {
    auto& ledger = w.scene->ledger();
    ledger.reload();
    w.settle();
    while (ledger.loaded()->size() < rows && *ledger.hasMore()) {
        ledger.loadOlder();
        w.settle();
    }
}

void BM_DataFlowFirstFrame(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    PaneWindow w;
    recordRequests(w, static_cast<int>(rows) + 1);
    w.frameAfter([&] { w.controller->show(D::privacy(PrivacyPane::permissions)); });
    w.settle();
    for (auto _ : state) {
        state.PauseTiming();
        loadUpTo(w, rows);
        state.ResumeTiming();
        // The first frame draws what the model holds; the pane's own reload lands afterwards.
        w.frameAfter([&] { w.scene->model.navigate(D::privacy(PrivacyPane::ledger)); });
        state.PauseTiming();
        w.settle();
        w.frameAfter([&] { w.scene->model.navigate(D::privacy(PrivacyPane::permissions)); });
        w.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DataFlowFirstFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DataFlowFilterChange(benchmark::State& state) {
    PaneWindow w;
    recordRequests(w, 2001);
    w.frameAfter([&] { w.controller->show(D::privacy(PrivacyPane::ledger)); });
    w.settle();
    loadUpTo(w, 2000);
    auto& ledger = w.scene->ledger();
    bool narrowed = false;
    for (auto _ : state) {
        narrowed = !narrowed;
        w.frameAfter([&] {
            ledger.purposeFilter.set(narrowed ? std::optional(LLMPurpose::recall) : std::nullopt);
        });
    }
    state.counters["loaded"] = static_cast<double>(ledger.loaded()->size());
}
BENCHMARK(BM_DataFlowFilterChange)->Unit(benchmark::kMillisecond)->Iterations(20);

/// The reference: the visible rows alone, with the same filter alternating.
void BM_LedgerVisibleAlone(benchmark::State& state) {
    PaneWindow w;
    recordRequests(w, 2001);
    loadUpTo(w, 2000);
    auto& ledger = w.scene->ledger();
    bool narrowed = false;
    for (auto _ : state) {
        narrowed = !narrowed;
        ledger.purposeFilter.set(narrowed ? std::optional(LLMPurpose::recall) : std::nullopt);
        benchmark::DoNotOptimize(ledger.visible());
    }
}
BENCHMARK(BM_LedgerVisibleAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
