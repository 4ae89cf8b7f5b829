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

private:
    inline static int argc_ = 1;
    inline static char name_[] = "DaxelUITests";
    inline static char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace daxel::test
