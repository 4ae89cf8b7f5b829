#pragma once
// One QML scene of the chat views in an offscreen window, for the view tests: a sheet whose body
// is written into a file of the test output and loaded with one context object, the theme of
// its own accessibility preferences, and the walks, pictures and waits the tests share.
#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui::chatscene {

/// Where a test writes its sheet: tests run side by side, each in a process of its own, and each
/// writes a sheet of its own content, so the running test's name is part of the file's.
inline std::filesystem::path sheetFile(const char* file) {
    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    const std::filesystem::path name(file);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return dir / name;
    return dir / (name.stem().string() + "-" + test->test_suite_name() + "." + test->name() + name.extension().string());
}

/// The items of that name under `root`, in drawing order.
inline std::vector<QQuickItem*> namedItems(QQuickItem* root, const char* name) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (at->objectName() == QLatin1String(name)) found.push_back(at);
        for (auto* child : at->childItems()) walk(child);
    };
    if (root) walk(root);
    return found;
}

/// Drains the main actor (readers post there) until `done` holds; ten seconds of real time at
/// most, whatever the machine's load.
inline bool drainUntil(ManualMainActor& main, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        main.drain();
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    return true;
}

struct ChatScene {
    std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

    ChatScene() = default;
    ChatScene(const ChatScene&) = delete;
    ChatScene& operator=(const ChatScene&) = delete;
    // The scene goes before its window, and the window leaves the render loop while the
    // application runs: a window deleted while its animations run leaves the animation clock
    // stopped for the next test.
    ~ChatScene() { unload(); }
    /// Lets go of the scene; a sheet calls it before its context objects go.
    void unload() {
        view->setSource({});
        view->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    /// Loads `body` inside a dark sheet of that size, with `object` as the context property `name`.
    bool show(const char* file, const char* name, QObject* object, const std::string& body, int width, int height) {
        ChatViews::install();
        const auto source = sheetFile(file);
        std::ofstream(source) << "import QtQuick\nimport Daxel.Panel\nimport Daxel.Chat\nimport \"qrc:/DaxelUI/Chat/qml\"\n"
                                 "Rectangle { id: sheetRoot; width: "
                              << width << "; height: " << height << "; color: \"#1c1e24\"\n" << body << "\n}\n";
        PanelTheme::install(*view->engine(), preferences);
        view->rootContext()->setContextProperty(name, object);
        view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view->status() != QQuickView::Ready) return false;
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) return false;
        settle();
        return true;
    }
    /// Lets posted work, layout and a frame happen.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            view->update();
            QTest::qWait(20);
        }
    }
    std::vector<QQuickItem*> items(const char* name) const { return namedItems(view->contentItem(), name); }
    QQuickItem* item(const char* name) const {
        const auto found = items(name);
        return found.empty() ? nullptr : found.front();
    }
    std::vector<QQuickItem*> visibleItems(const char* name) const {
        std::vector<QQuickItem*> out;
        for (auto* i : items(name))
            if (i->isVisible()) out.push_back(i);
        return out;
    }
    /// Saves the window's picture as <name>.png in the test output, once the fades have ended.
    bool save(const std::string& name) {
        settle();
        QTest::qWait(250);
        daxel::test::expectReadableTexts(*view, name);
        const QImage picture = view->grabWindow();
        return !picture.isNull() &&
               picture.save(QString::fromStdString((std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / (name + ".png")).string()),
                            "PNG");
    }
    QPoint centre(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
};

}  // namespace daxel::ui::chatscene
