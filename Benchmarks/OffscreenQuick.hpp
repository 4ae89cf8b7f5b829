#pragma once
// What the benchmarks of Qt Quick views share: the program's one application object on the
// offscreen platform with the software renderer, and the wait for a window's next frame.
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>

#include <cstdlib>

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

}  // namespace daxel::bench
