// The desktop tests run inside a Qt application on the display the runner provides.
#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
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

}  // namespace

int main(int argc, char** argv) {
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
