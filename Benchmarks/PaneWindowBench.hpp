#pragma once
// The main window over the settings tests' bench on the offscreen platform with the software
// renderer, for the benchmarks of the settings and privacy panes: one application object for the
// program, and the wait for the frame a change leads to.
#include "OffscreenQuick.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DaxelUITests/Settings/SettingsFixture.hpp"

#include <QApplication>
#include <QQuickWindow>

namespace daxel::ui {

inline QApplication& application() { return bench::offscreenApplication<QApplication>("PaneBenchmark"); }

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

}  // namespace daxel::ui
