#pragma once
// What the section view tests share: a window around a page made from QML, items found by
// object name, their accessible names, and a picture of the window in the test-output folder.

#include "DaxelUI/MainWindow/Views/RootViewRules.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUITests/Support/VisibleTexts.hpp"
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace daxel::test::quickpage {

inline void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
    if (!item) return;
    if (item->objectName() == name) out.push_back(item);
    for (auto* child : item->childItems()) collect(child, name, out);
}

/// Every item of that object name in the window, in tree order.
inline std::vector<QQuickItem*> items(QQuickWindow& window, const QString& name) {
    std::vector<QQuickItem*> out;
    collect(window.contentItem(), name, out);
    return out;
}

inline QQuickItem* item(QQuickWindow& window, const QString& name) {
    auto found = items(window, name);
    return found.empty() ? nullptr : found.front();
}

inline bool shown(QQuickWindow& window, const QString& name) {
    auto* i = item(window, name);
    return i && i->isVisible();
}

inline QString accessibleName(QQuickItem* i) {
    auto* iface = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

/// Where the item is drawn in its window.
inline QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

/// "x,y wxh", for a failure.
inline std::string place(const QRectF& r) {
    return std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " + std::to_string(int(r.width())) + "x" +
           std::to_string(int(r.height()));
}

/// A section's size in the smallest main window: its width less the sidebar's (and the split's
/// line), its height less the menu bar, the title bar and its line.
inline QSize sectionInSmallestWindow() {
    return QSize(ui::MainWindowController::minimumSize.width() - int(ui::SidebarMemory::defaultWidth) - 1,
                 ui::MainWindowController::minimumSize.height() - 30 - 45);
}

/// A shown, exposed window of that size holding `page` (which it then owns).
inline std::unique_ptr<QQuickWindow> windowAround(QQuickItem* page, QSize size) {
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    page->setParentItem(window->contentItem());
    page->setParent(window->contentItem());
    page->setSize(QSizeF(size));
    window->show();
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

/// Saves what the window shows after `waitMs` into the test-output folder.
inline void save(QQuickWindow& window, const std::string& name, int waitMs = 100) {
    QTest::qWait(waitMs);
    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    daxel::test::expectReadableTexts(window, name);
    const QImage picture = window.grabWindow();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string()), "PNG"));
}

}  // namespace daxel::test::quickpage
