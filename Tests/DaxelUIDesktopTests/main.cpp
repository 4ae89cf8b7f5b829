// The desktop tests run inside a Qt application on the display the runner provides.
#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

/// Keeps Mesa's DRI drivers loaded to the end of the process. Closing the display at exit unloads
/// the driver the GLX client library opened, and with it the driver's static data, the only
/// place that still points at its configuration tables: LeakSanitizer, which runs after that,
/// would take them for leaks of a module it can no longer name.
void keepGraphicsDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const auto& driver : drivers) dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

/// Whether a thread of this process still bears the name Qt gives its D-Bus connection thread.
bool busThreadRuns() {
    try {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name == "QDBusConnection") return true;
        }
    } catch (const std::filesystem::filesystem_error&) {
    }
    return false;
}

/// Qt stops its D-Bus connection thread at exit, but the thread's data is freed by the thread
/// itself as it ends, which on a loaded machine can come after the leak check that follows the
/// last exit handler: the check then reports those 152 bytes and the events they hold as lost.
/// Registered before anything opens a bus, this handler runs after Qt's and waits for the thread
/// to be gone (five seconds at most).
void awaitQtsBusThread() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (busThreadRuns() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(awaitQtsBusThread);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows drawn in the style the application draws them in.
    daxel::ui::ApplicationStyle::select();
    daxel::ui::SpokenTexts::install();
    const int status = RUN_ALL_TESTS();
    // The last test's windows leave objects to be deleted by an event loop that no longer runs
    // (a window's scene graph hands its textures' owners to deleteLater): deleted here, or the
    // application's end would drop them with their images and LeakSanitizer would report them.
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    keepGraphicsDriversLoaded();
    // Each ctest entry runs one suite: a filter that matches nothing is a mistake, not a pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) return 1;
    return status;
}
