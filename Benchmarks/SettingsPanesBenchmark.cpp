// The Settings section's panes on the offscreen platform with the software renderer: the first
// frame after each pane is chosen (the window already shown), and the Models pane holding 20
// providers redrawn after a key-status change, beside the main window's first frame on the same
// machine in the same run (the reference).
#include "PaneWindowBench.hpp"

#include "DaxelUI/MainWindow/Settings/SettingsSectionAdapter.hpp"

#include <benchmark/benchmark.h>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

constexpr SettingsPane benchPanes[] = {SettingsPane::general,    SettingsPane::models, SettingsPane::shortcuts,
                                       SettingsPane::dictation, SettingsPane::appearance, SettingsPane::about};

void BM_PaneFirstFrame(benchmark::State& state) {
    const auto pane = benchPanes[state.range(0)];
    PaneWindow w;
    // Shown on another pane first, so each iteration times one pane change to its first frame.
    const auto other = pane == SettingsPane::about ? SettingsPane::general : SettingsPane::about;
    w.frameAfter([&] { w.controller->show(D::settings(other)); });
    w.settle();
    for (auto _ : state) {
        w.frameAfter([&] { w.scene->model.navigate(D::settings(pane)); });
        state.PauseTiming();
        w.settle();
        w.frameAfter([&] { w.scene->model.navigate(D::settings(other)); });
        w.settle();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(enumText(pane)));
}
BENCHMARK(BM_PaneFirstFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ModelsPaneWith20ProvidersAfterAKeyChange(benchmark::State& state) {
    PaneWindow w;
    w.env.seed([](AppSettings& s) {
        for (int i = 0; i < 20; ++i)
            s.ai.providers.push_back(test::remoteProvider("p" + std::to_string(i), "p" + std::to_string(i) + "-key"));
    });
    w.frameAfter([&] { w.controller->show(D::settings(SettingsPane::models)); });
    w.settle();
    int n = 0;
    for (auto _ : state) {
        // A key saved for one provider changes its row's subtitle; the pane redraws.
        w.frameAfter([&] {
            w.scene->settings().saveKey("sk-" + std::to_string(n), test::remoteProvider("p" + std::to_string(n % 20),
                                                                                        "p" + std::to_string(n % 20) + "-key"));
            w.env.run();
        });
        ++n;
        state.PauseTiming();
        w.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelsPaneWith20ProvidersAfterAKeyChange)->Unit(benchmark::kMillisecond)->Iterations(20);

/// The reference: the main window's first frame on the Dashboard.
void BM_MainWindowFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        PaneWindow w;
        w.frameAfter([&] { w.controller->show(D::dashboard()); });
        state.PauseTiming();
        w.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
