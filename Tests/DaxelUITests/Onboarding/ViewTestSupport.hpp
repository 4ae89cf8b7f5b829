#pragma once
// Helpers of the first-run view tests: animations driven by the test instead of the clock,
// pictures into the test-output folder, and items found by name.

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QVariantAnimation>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

inline std::filesystem::path viewPicturesDir() {
    auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / "onboarding";
    std::filesystem::create_directories(dir);
    return dir;
}

/// The window as a PNG named `name` in the test-output folder; returns the picture.
inline QImage savePicture(QQuickWindow& window, const std::string& name) {
    QImage picture = window.grabWindow();
    EXPECT_FALSE(picture.isNull()) << name;
    const auto path = viewPicturesDir() / (name + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG")) << path;
    return picture;
}

inline QQuickItem* item(QQuickWindow& window, const char* objectName) {
    return window.contentItem()->findChild<QQuickItem*>(objectName);
}

/// The visible items of that name, however deep.
inline QList<QQuickItem*> visibleItems(QQuickWindow& window, const char* objectName) {
    QList<QQuickItem*> found;
    for (auto* candidate : window.contentItem()->findChildren<QQuickItem*>(objectName))
        if (candidate->isVisible()) found.append(candidate);
    return found;
}

}  // namespace daxel::test
