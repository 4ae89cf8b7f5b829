// The Wiki section on a real display with a window manager, over the browsing preset: Ctrl+8
// pressed through XTest shows it with its tab counts, typing "al" narrows the list after the
// pause, a row opens its page, a "Connected to" row opens that entity, and "Open in Memory"
// moves the window to the Memory section on it. A screenshot is saved at every step.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DesktopTestSupport.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;
using namespace std::chrono_literals;

namespace {

struct WikiDesktopBench : test::FixtureStore {
    QtMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ActivationPolicyController> activation = std::make_shared<ActivationPolicyController>(
        std::make_shared<test::QuietApplication>(), [this](std::function<void()> work) { main.post(std::move(work)); });
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;
    std::unique_ptr<MainMenuController> menu;

    WikiDesktopBench() {
        seeds::seedBrowse(*sqlite);
        auto services = test::services(store, sqlite, std::make_shared<test::IdleAgent>());
        services.clock = std::make_shared<FixedWallClock>(seeds::seededNow());
        scene = std::make_shared<MainWindowScene>(std::move(services), nullptr, nullptr, nullptr, MainWindowEmbeds{},
                                                  std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                  MainWindowActions{}, main, scheduler);
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
        menu = std::make_unique<MainMenuController>(controller, [] {});
        menu->install();
    }
    QQuickWindow& window() { return *controller->window(); }
    QQuickItem* item(const QString& name) { return test::findItem(window().contentItem(), name); }
    QVariantMap state() {
        auto* view = item("wikiSection");
        auto* adapter = view ? qobject_cast<WikiSectionAdapter*>(view->property("model").value<QObject*>()) : nullptr;
        return adapter ? adapter->state() : QVariantMap{};
    }
    QStringList rowNames() {
        QStringList out;
        for (const auto& r : state()["rows"].toList()) out << r.toMap()["name"].toString();
        return out;
    }
    bool click(const QString& name) {
        if (!test::waitFor([&] { return item(name) && item(name)->isVisible() && item(name)->width() > 0; }))
            return false;
        auto* target = item(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }
};

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t eight = 9, a = 30, l = 38;
}  // namespace key

}  // namespace

TEST(WikiUnderOpenbox, ctrl8ShowsTheWikiASearchNarrowsItAndPagesLeadOnAndIntoMemory) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    WikiDesktopBench b;
    b.controller->show(D::dashboard());
    ASSERT_TRUE(test::waitFor([&] { return b.window().isExposed() && b.window().isActive(); }))
        << "the main window never became the active window";
    test::FakeKeyboard keyboard;

    keyboard.chord({test::evdev::leftCtrl, key::eight});
    ASSERT_TRUE(test::waitFor([&] { return *b.scene->model.destination == D::wiki(); })) << "Ctrl+8 did not show the Wiki";
    ASSERT_TRUE(test::waitFor([&] { return b.state()["tabs"].toList().value(0).toMap()["label"] == "All pages 15"; }))
        << "the tabs never got their counts";
    test::saveScreen("wiki-desktop-1-tabs");

    auto* field = b.item("wikiSearchField");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    keyboard.tap(key::a);
    keyboard.tap(key::l);
    ASSERT_TRUE(test::waitFor([&] { return b.state()["query"] == "al"; })) << "the typed text did not reach the model";
    EXPECT_GT(b.rowNames().size(), 2) << "the list narrowed before the pause";
    b.scheduler.advance(180ms);
    ASSERT_TRUE(test::waitFor([&] { return b.rowNames() == QStringList{"Alma Reyes", "Albert Kahn"}; }))
        << "the search did not narrow the list";
    test::saveScreen("wiki-desktop-2-search");

    ASSERT_TRUE(b.click("wikiRow_ent-alma"));
    ASSERT_TRUE(test::waitFor([&] { return b.state()["page"].toMap()["name"] == "Alma Reyes"; })) << "no page opened";
    test::saveScreen("wiki-desktop-3-page");

    ASSERT_TRUE(b.click("wikiLink_ent-bridge"));
    ASSERT_TRUE(test::waitFor([&] { return b.state()["page"].toMap()["name"] == "Harbour Bridge"; }))
        << "the connected entity's page did not open";
    test::saveScreen("wiki-desktop-4-connected");

    ASSERT_TRUE(b.click("wikiOpenInMemory"));
    ASSERT_TRUE(test::waitFor([&] { return *b.scene->model.destination == D::entity(TypedID<Node>("ent-bridge")); }))
        << "Open in Memory did not move to the entity";
    test::saveScreen("wiki-desktop-5-memory");
}
