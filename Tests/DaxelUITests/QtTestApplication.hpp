#pragma once
// A Qt application on the offscreen platform for the length of a test: views render with the
// software renderer and no display is needed.

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace daxel::test {

class QtTestApplication {
public:
    QtTestApplication() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("QT_QUICK_BACKEND", "software", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    /// Lets the items of views already gone be deleted and their animations stop while the
    /// application still runs: an animation clock left running with the application it ran on
    /// never ticks again for the next one.
    ~QtTestApplication() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    inline static int argc_ = 1;
    inline static char name_[] = "DaxelUITests";
    inline static char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace daxel::test
