#pragma once
// A Qt application on the offscreen platform for the length of a test: views render with the
// software renderer and no display is needed.

#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/SpokenTexts.hpp"

#include <QApplication>
#include <QEvent>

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
        // Views drawn in the style the application draws them in.
        ui::ApplicationStyle::select();
        ui::SpokenTexts::install();
    }
    /// Lets the items of views already gone be deleted and their animations stop while the
    /// application still runs. Qt's animation clock belongs to the thread, not to the
    /// application: an animation stopped as its view goes stops the clock only some posted events
    /// later, each posted by the one before, and a clock the application left running never
    /// ticks again for the next one. So posted events are handled until a pass delivers none.
    ~QtTestApplication() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EventCounter delivered;
        app_->installEventFilter(&delivered);
        for (int pass = 0; pass < maximumPasses; ++pass) {
            delivered.count = 0;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (delivered.count == 0) break;
        }
        app_->removeEventFilter(&delivered);
    }

private:
    /// Counts the events delivered to any object of the GUI thread.
    class EventCounter final : public QObject {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject*, QEvent*) override {
            ++count;
            return false;
        }
    };
    /// A view that posts again on every pass (a window asking for its next frame) still lets
    /// the application go.
    static constexpr int maximumPasses = 50;

    inline static int argc_ = 1;
    inline static char name_[] = "DaxelUITests";
    inline static char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace daxel::test
