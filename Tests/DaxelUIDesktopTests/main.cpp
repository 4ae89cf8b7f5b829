// The desktop tests run inside a Qt application on the display the runner provides.
#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows drawn in the style the application draws them in.
    daxel::ui::ApplicationStyle::select();
    daxel::ui::SpokenTexts::install();
    const int status = RUN_ALL_TESTS();
    // Each ctest entry runs one suite: a filter that matches nothing is a mistake, not a pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) return 1;
    return status;
}
