#pragma once
// Helpers of the first-run view tests: animations driven by the test instead of the clock,
// pictures into the test-output folder, and items found by name.

#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "SteppedAnimationDriver.hpp"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace daxel::test {

inline std::filesystem::path viewPicturesDir() {
    auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / "onboarding";
    std::filesystem::create_directories(dir);
    return dir;
}

/// The window as a PNG named `name` in the test-output folder; returns the picture.
inline QImage savePicture(QQuickWindow& window, const std::string& name) {
    daxel::test::expectReadableTexts(window, name);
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
