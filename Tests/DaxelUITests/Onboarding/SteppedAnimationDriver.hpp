#pragma once
// Qt's animations driven by the caller instead of the clock: time moves only by step(), so
// view tests never wait and benchmarks draw frames at a fixed animation pace.

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace daxel::test {

/// Qt's animations advance only when the test says so. Installed for its lifetime.
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    SteppedAnimationDriver() {
        install();
        keepRunning_.setStartValue(0);
        keepRunning_.setEndValue(1);
        keepRunning_.setDuration(1000);
        keepRunning_.setLoopCount(-1);
        keepRunning_.start();
    }
    /// Made after the application and dropped after the views: what the views left to be
    /// deleted later goes before the application does.
    ~SteppedAnimationDriver() override {
        settle();
        uninstall();
    }

    qint64 elapsed() const override { return elapsed_; }

    /// Moves animation time on by `milliseconds`, in frames of at most 16 ms, handling the
    /// events each frame posts.
    void step(int milliseconds) {
        settle();
        while (milliseconds > 0) {
            const int frame = std::min(16, milliseconds);
            elapsed_ += frame;
            milliseconds -= frame;
            advance();
            settle();
        }
    }

    /// Handles posted events, deferred deletions included (no event loop runs in a test).
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    qint64 elapsed_ = 0;
    // Qt's animation timer stops its driver whenever no animation runs (pauses alone count as
    // none) and, starting it again, mixes in real time; an endless animation of nothing keeps
    // it running, so time moves only by step().
    QVariantAnimation keepRunning_;
};

}  // namespace daxel::test
