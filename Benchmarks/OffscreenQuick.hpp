#pragma once
// What the benchmarks of Qt Quick views share: the program's one application object on the
// offscreen platform with the software renderer, and the wait for a window's next frame.
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace daxel::bench {

/// The program's application object, a QGuiApplication or (for views that need widgets) a
/// QApplication, made by the first call with `name` as the program's name.
template <class Application>
Application& offscreenApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    // Never destroyed: torn down among the exit handlers, after Qt's own, it crashes.
    static auto& app = *new Application(argc, argv);
    return app;
}

/// Waits for the window's next frame to be drawn.
inline void waitForFrame(QQuickWindow& window) {
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

/// The share of a core, in percent, the GUI thread uses while the event loop waits as the
/// application's does, for `ms` milliseconds after `settleMs` to settle. The thread's own time:
/// animations, layout and the software renderer run there, and threads left by earlier
/// benchmarks (their readers) are not counted.
inline double guiThreadCorePercentAtRest(int settleMs, int ms) {
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const auto idle = [](int wait) {
        QEventLoop loop;
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec();
    };
    idle(settleMs);
    const double cpu = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    idle(ms);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return 100.0 * (cpuSeconds() - cpu) / wall;
}

}  // namespace daxel::bench
