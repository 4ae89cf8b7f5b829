#pragma once
// Rader Ivadev's QML views loaded on the offscreen platform with the views' time on a manual main
// actor and virtual time; each sheet can be saved as a PNG in the test-output folder.

#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUITests/QtTestApplication.hpp"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace daxel::test {

struct ViewSheet {
    QtTestApplication app;
    ui::ManualMainActor mainActor;
    VirtualScheduler scheduler;
    std::shared_ptr<ui::AccessibilityPreferences> preferences = std::make_shared<ui::AccessibilityPreferences>();
    /// Objects the views read, kept until the view is gone.
    std::vector<std::shared_ptr<QObject>> keep;
    std::unique_ptr<QQuickView> view;

    ViewSheet() { ui::FieldAssistViewTime::install(mainActor, scheduler); }
    ~ViewSheet() {
        view.reset();
        ui::FieldAssistViewTime::uninstall();
    }

    /// Loads `body` (QML items) on a dark square of the given size.
    bool load(const std::string& name, const std::string& body, int width, int height,
              std::initializer_list<std::pair<const char*, QObject*>> context = {}) {
        const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        // Tests of one sheet run side by side in their own processes: each writes its own source.
        const auto source = dir / (name + "-" + std::to_string(::getpid()) + ".qml");
        std::ofstream(source) << "import QtQuick\nimport Daxel.Panel\nimport Daxel.FieldAssist\n"
                                 "import \"qrc:/DaxelUI/FieldAssist/qml\"\n"
                                 "Rectangle { width: "
                              << width << "; height: " << height << "; color: \"#3a3f4a\"\n"
                              << body << "\n}\n";
        view = std::make_unique<QQuickView>();
        ui::PanelTheme::install(*view->engine(), preferences);
        for (const auto& [key, object] : context) view->rootContext()->setContextProperty(key, object);
        view->setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
        if (view->status() != QQuickView::Ready) return false;
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    template <class T = QQuickItem>
    T* item(const char* name) const {
        return view->rootObject()->findChild<T*>(name);
    }
    void wait(MonotonicClock::Duration d) {
        scheduler.advance(d);
        mainActor.drain();
    }
    bool save(const std::string& name) const {
        daxel::test::expectReadableTexts(*view, name);
        const QImage picture = view->grabWindow();
        return !picture.isNull() &&
               picture.save(QString::fromStdString((std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / (name + ".png")).string()),
                            "PNG");
    }
};

}  // namespace daxel::test
