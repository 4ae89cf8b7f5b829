// The Settings section's panes on the offscreen platform with the software renderer: the first
// frame after each pane is chosen (the window already shown), and the Models pane holding 20
// providers redrawn after a key-status change, beside the main window's first frame on the same
// machine in the same run (the reference).
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DaxelUITests/Settings/SettingsFixture.hpp"

#include <QApplication>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "SettingsPanesBenchmark";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    static QApplication app(argc, argv);
    return app;
}

struct PaneWindow {
    test::SettingsBench env;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;

    PaneWindow() {
        application();
        scene = std::make_shared<MainWindowScene>(env.services, env.status, nullptr, nullptr, MainWindowEmbeds{},
                                                  std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                  MainWindowActions{}, env.main, scheduler);
        controller = std::make_shared<MainWindowController>(
            scene, std::make_shared<ActivationPolicyController>(std::make_shared<test::QuietApplication>(), [](auto) {}),
            defaults);
    }
    ~PaneWindow() {
        controller.reset();
        scene.reset();
        QCoreApplication::processEvents();
        env.run();
    }
    /// Runs `change` and waits for the frame it leads to.
    template <class Change>
    void frameAfter(Change&& change) {
        bool swapped = false;
        // The window is made by the first show; nothing is drawn before the loop runs.
        const bool made = controller->window() != nullptr;
        if (!made) change();
        auto connection = QObject::connect(controller->window(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
        if (made) change();
        while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            env.run();
            QCoreApplication::processEvents();
        }
    }
};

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
