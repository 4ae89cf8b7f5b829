// The main window on the offscreen platform over the fixture store: the Dashboard, the palette
// driven from the keyboard, the sidebar following availability, the menu's key equivalents, a
// settings pane, reopening and a second run's frame. Each test saves a picture.
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/MainWindow/Views/WindowMenuButtonAdapter.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include <QApplication>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <filesystem>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;
using namespace std::chrono_literals;

namespace {

void typeText(QWindow& window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
}

/// Every optional section, each drawing nothing.
MainWindowEmbeds chatEmbeds() {
    MainWindowEmbeds e;
    e.chat = [](const MainWindowEmbedContext&, const ChatSectionRequest&) { return EmbeddedView{}; };
    e.graph = [](const MainWindowEmbedContext&, const GraphSectionRequest&) { return EmbeddedView{}; };
    e.fieldAssist = [](const MainWindowEmbedContext&) { return EmbeddedView{}; };
    return e;
}

/// One application object for the whole run, on the offscreen platform, gone after the last test.
class SharedApplication final : public ::testing::Environment {
public:
    static QApplication& get() {
        static int argc = 1;
        static char name[] = "MainWindowViewTests";
        static char* argv[] = {name, nullptr};
        if (!app_) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
            ::setenv("QT_QUICK_BACKEND", "software", 0);
            app_ = std::make_unique<QApplication>(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        return *app_;
    }
    void TearDown() override { app_.reset(); }

private:
    inline static std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] auto* const sharedApplication = ::testing::AddGlobalTestEnvironment(new SharedApplication);

struct WindowBench : test::FixtureStore {
    QApplication& app = SharedApplication::get();
    ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<test::QuietApplication> application = std::make_shared<test::QuietApplication>();
    std::deque<std::function<void()>> laterTurns;
    std::shared_ptr<ActivationPolicyController> activation = std::make_shared<ActivationPolicyController>(
        application, [this](std::function<void()> work) { laterTurns.push_back(std::move(work)); });
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;
    std::unique_ptr<MainMenuController> menu;

    explicit WindowBench(MainWindowEmbeds embeds = chatEmbeds()) {
        scene = std::make_shared<MainWindowScene>(
            test::services(store, sqlite, std::make_shared<test::IdleAgent>()), nullptr, nullptr, nullptr,
            std::move(embeds), std::make_shared<UserDefaultsMainWindowPreferences>(defaults), MainWindowActions{},
            main, scheduler);
        makeController();
    }
    void makeController() {
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
        menu = std::make_unique<MainMenuController>(controller, [] {});
        menu->install();
    }
    QQuickWindow& window() { return *controller->window(); }
    MainWindowBridge& bridge() { return *controller->bridge(); }
    QQuickItem* item(const char* name) { return test::findItem(window().contentItem(), name); }
    bool showAndWait(const D& d) {
        controller->show(d);
        return QTest::qWaitForWindowExposed(&window()) && QTest::qWaitForWindowActive(&window());
    }
    /// Lets the palette's searches run and the view catch up.
    void settle(MonotonicClock::Duration pause = 0ms) {
        main.drainUntilIdle();
        if (pause > 0ms) scheduler.advance(pause);
        main.drainUntilIdle();
        QTest::qWait(50);
    }
    std::vector<std::string> rowIDs() { return test::ids(*scene->palette().items()); }
    void savePicture(const std::string& name) {
        QTest::qWait(400);  // past the fades
        const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        const QImage picture = window().grabWindow();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string()), "PNG"));
    }
};

}  // namespace

TEST(MainWindowView, opensOnTheDashboardAtItsSizeAndTitlePromotingTheApplication) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    EXPECT_EQ(b.window().title(), "Daxel");
    EXPECT_EQ(b.window().width(), 1120);
    EXPECT_EQ(b.window().height(), 740);
    EXPECT_EQ(b.window().minimumSize(), QSize(900, 600));
    EXPECT_EQ(b.application->policy, ActivationPolicy::regular);
    EXPECT_EQ(b.item("windowTitle")->property("text").toString(), "Dashboard");
    EXPECT_FALSE(b.item("backButton")->isEnabled());
    ASSERT_NE(b.item("sidebar.chat"), nullptr);
    const auto* firstShown = b.controller->window();
    b.controller->show(D::wiki());
    EXPECT_EQ(b.controller->window(), firstShown);
    EXPECT_TRUE(b.item("backButton")->isEnabled());
    b.controller->show(D::dashboard());
    b.savePicture("main-window-dashboard.png");
}

TEST(MainWindowView, thePaletteOpensFindsWrapsChoosesAndCloses) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    QTest::keyClick(&b.window(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(b.bridge().paletteVisible());
    EXPECT_EQ(b.rowIDs().size(), 11u + 5u) << "before the store answers";
    b.settle();
    EXPECT_EQ(b.rowIDs().size(), 11u + 5u + 5u) << ::testing::PrintToString(b.rowIDs());
    auto* results = b.item("paletteResults");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->property("count").toInt(), 21);

    typeText(b.window(), "gen");
    EXPECT_EQ(*b.scene->palette().query(), "gen");
    b.settle(140ms);
    const auto rows = b.rowIDs();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "settings.general");
    EXPECT_EQ(rows[1], "section.chat");
    b.savePicture("main-window-palette.png");

    QTest::keyClick(&b.window(), Qt::Key_Up);
    EXPECT_EQ(b.bridge().selectedIndex(), static_cast<int>(rows.size()) - 1);
    QTest::keyClick(&b.window(), Qt::Key_Down);
    EXPECT_EQ(b.bridge().selectedIndex(), 0);
    QTest::keyClick(&b.window(), Qt::Key_Return);
    EXPECT_FALSE(b.bridge().paletteVisible());
    EXPECT_EQ(*b.scene->model.destination, D::settings(SettingsPane::general));

    b.scene->togglePalette();
    b.settle();
    QTest::keyClick(&b.window(), Qt::Key_Escape);
    EXPECT_FALSE(b.bridge().paletteVisible());
    EXPECT_EQ(*b.scene->model.destination, D::settings(SettingsPane::general));
}

TEST(MainWindowView, thePaletteSaysSearchingThenNoMatches) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    b.scene->togglePalette();
    b.settle();
    typeText(b.window(), "qqqzzz");
    b.settle(140ms);
    auto* empty = b.item("paletteEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString(), "No matches.");
}

TEST(MainWindowView, theSidebarDropsMissingSectionsAndFollowsNavigation) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    ASSERT_NE(b.item("sidebar.chat"), nullptr);
    b.scene->model.updateAvailability({false, false, true});  // the builders would say the same
    QTest::qWait(50);
    EXPECT_EQ(b.item("sidebar.chat"), nullptr);
    EXPECT_EQ(b.item("sidebar.graph"), nullptr);
    ASSERT_NE(b.item("sidebar.field_assist"), nullptr);
    auto* memory = b.item("sidebar.memory");
    ASSERT_NE(memory, nullptr);
    QTest::mouseClick(&b.window(), Qt::LeftButton, {}, memory->mapToScene(QPointF(20, 10)).toPoint());
    EXPECT_EQ(*b.scene->model.destination, D::memoryList());
    EXPECT_TRUE(memory->property("selected").toBool());
}

/// The first item under `root` whose text is `text`.
QQuickItem* findText(QQuickItem* root, const QString& text) {
    if (!root) return nullptr;
    if (root->property("text").toString() == text) return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findText(child, text)) return found;
    return nullptr;
}

TEST(MainWindowView, theSidebarToolbarAndPaletteNameTheLinuxKeys) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    EXPECT_EQ(b.bridge().backHelp(), "Back (Ctrl+[)");
    EXPECT_EQ(b.bridge().forwardHelp(), "Forward (Ctrl+])");
    EXPECT_EQ(b.bridge().paletteHelp(), "Jump to anything (Ctrl+K)");
    QStringList helps;
    for (const auto& group : b.bridge().sidebarGroups())
        for (const auto& row : group.toMap()["rows"].toList()) helps << row.toMap()["help"].toString();
    EXPECT_TRUE(helps.contains("Memory (Ctrl+3)")) << helps.join(", ").toStdString();
    EXPECT_TRUE(helps.filter(QString::fromUtf8("\u2318")).isEmpty()) << helps.join(", ").toStdString();

    // The row's help, as hovering shows it (the offscreen platform has no hover).
    auto* memory = b.item("sidebar.memory");
    ASSERT_NE(memory, nullptr);
    ASSERT_TRUE(QQmlProperty(memory, "ToolTip.visible", qmlContext(memory)).write(true));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* tip = findText(b.window().contentItem(), "Memory (Ctrl+3)");
        return tip && tip->isVisible() && tip != memory;
    }));
    b.savePicture("main-window-sidebar-help.png");

    b.scene->togglePalette();
    b.settle();
    std::map<QString, QString> shortcuts;
    auto collect = [&] {
        for (const auto& row : b.bridge().paletteRows()) {
            const auto map = row.toMap();
            if (!map["shortcut"].toString().isEmpty()) shortcuts[map["id"].toString()] = map["shortcut"].toString();
        }
    };
    collect();
    b.savePicture("main-window-palette-shortcuts.png");
    b.scene->palette().setQuery("general");
    b.settle(140ms);
    collect();
    EXPECT_EQ(shortcuts["section.memory"], "Ctrl+3");
    EXPECT_EQ(shortcuts["settings.general"], "Ctrl+,");
    EXPECT_EQ(shortcuts["action.chatWindow"], "Ctrl+Shift+O");
    for (const auto& [id, shortcut] : shortcuts) EXPECT_FALSE(shortcut.contains(QString::fromUtf8("\u2318"))) << id.toStdString();
}

TEST(MainWindowView, theMenusKeyEquivalentsReturnToTheLastEntityAndReShowTheWindow) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::entity(TypedID<Node>("n1"))));
    b.controller->show(D::wiki());
    QTest::keyClick(&b.window(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(*b.scene->model.destination, D::entity(TypedID<Node>("n1")));
    QTest::keyClick(&b.window(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(*b.scene->model.destination, D::wiki());
    QTest::keyClick(&b.window(), Qt::Key_0, Qt::ControlModifier);  // "Daxel": shown where it was
    EXPECT_EQ(*b.scene->model.destination, D::wiki());
    // Every navigation re-validates the menus; a key pressed at once still reaches its item.
    QTest::keyClick(&b.window(), Qt::Key_Comma, Qt::ControlModifier);  // "Settings…"
    EXPECT_EQ(*b.scene->model.destination, D::settings(SettingsPane::general));
    b.controller->show(D::wiki());
    b.bridge().triggerMenuItem(0, 2);  // "Settings…" from the menu
    EXPECT_EQ(*b.scene->model.destination, D::settings(SettingsPane::general));
    b.bridge().triggerMenuItem(5, 1);  // Help › "Privacy & Data"
    EXPECT_EQ(*b.scene->model.destination, D::privacy(PrivacyPane::permissions));
    const auto menus = b.bridge().menus();
    const auto view = menus[3].toMap()["items"].toList();
    EXPECT_TRUE(view[9].toMap()["checked"].toBool());  // Privacy & Data
    EXPECT_FALSE(view[2].toMap()["checked"].toBool());
}

TEST(MainWindowView, aSettingsPaneShowsItsTitleAndSubtitle) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::settings(SettingsPane::models)));
    EXPECT_EQ(b.item("windowTitle")->property("text").toString(), "Settings");
    EXPECT_EQ(b.item("windowSubtitle")->property("text").toString(), "Models");
    b.controller->show(D::privacy(PrivacyPane::ledger));
    EXPECT_EQ(b.item("windowSubtitle")->property("text").toString(), "Data Flow");
    b.controller->show(D::settings(SettingsPane::models));
    b.savePicture("main-window-settings.png");
}

TEST(MainWindowView, reopeningKeepsDestinationAndHistoryAndASecondRunRestoresTheFrame) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::wiki()));
    b.controller->show(D::aboutYou());
    b.scene->togglePalette();
    b.window().setGeometry(QRect(40, 30, 1000, 700));
    QTest::qWait(50);
    const QRect frame = b.window().geometry();
    b.controller->close();
    EXPECT_FALSE(b.controller->isVisible());
    EXPECT_FALSE(*b.scene->model.isPaletteVisible);
    EXPECT_TRUE(b.activation->openWindows.empty());
    ASSERT_EQ(b.laterTurns.size(), 1u);
    b.laterTurns.front()();
    EXPECT_EQ(b.application->policy, ActivationPolicy::accessory);

    b.controller->show(*b.scene->model.destination);
    EXPECT_EQ(*b.scene->model.destination, D::aboutYou());
    EXPECT_EQ(b.scene->model.backStack(), (std::vector<D>{D::dashboard(), D::wiki()}));
    b.controller->close();

    // A second run: a new window over the same user defaults.
    b.makeController();
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    EXPECT_EQ(b.window().geometry(), frame);
}

TEST(MainWindowView, showingAMinimizedWindowRestoresItAtTheDestination) {
    WindowBench b;
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    b.window().showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.window().visibility() == QWindow::Minimized; }));
    b.controller->show(D::wiki());
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.window().visibility() == QWindow::Windowed; }));
    EXPECT_EQ(*b.scene->model.destination, D::wiki());
    EXPECT_TRUE(b.controller->isVisible());
}

TEST(MainWindowView, aSavedFrameOffEveryScreenIsIgnoredAndTheWindowCentred) {
    WindowBench b;
    b.defaults->setValue("CorvanelleDaxel.Main",
                         JSONValue::object({{"x", 90000}, {"y", 90000}, {"width", 1000}, {"height", 700}}));
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    EXPECT_LT(b.window().x(), 90000);
    EXPECT_EQ(b.window().width(), 1120);
}

TEST(MainWindowView, theSidebarsCollapsedStateIsReappliedOnEachAppearance) {
    WindowBench b;
    b.defaults->setValue("mainWindow.sidebarCollapsed", JSONValue(true));
    ASSERT_TRUE(b.showAndWait(D::dashboard()));
    EXPECT_FALSE(b.item("sidebar")->isVisible());
    b.bridge().triggerMenuItem(3, 16);  // View › "Toggle Sidebar"
    QTest::qWait(50);
    EXPECT_TRUE(b.item("sidebar")->isVisible());
    EXPECT_EQ(b.defaults->boolean("mainWindow.sidebarCollapsed"), false);
    b.controller->show(D::wiki());
    QTest::keyClick(&b.window(), Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);  // ⌃⌘S
    QTest::qWait(50);
    EXPECT_FALSE(b.item("sidebar")->isVisible());
    EXPECT_EQ(b.defaults->boolean("mainWindow.sidebarCollapsed"), true);
}

TEST(WindowMenuButtonView, aClickOpensTheDashboardAndTheMenuOffersThePrincipalSections) {
    SharedApplication::get();
    std::vector<WindowRequest> sent;
    WindowMenuButtonAdapter adapter(MainWindowAvailability{false, true, true}.sections(),
                                    [&](const WindowRequest& r) { sent.push_back(r); });
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("windowButton", &adapter);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport \"qrc:/DaxelUI/MainWindow/qml\"\n"
                      "Rectangle { width: 60; height: 40; color: \"#202020\"; WindowMenuButton { anchors.centerIn: parent } }",
                      QUrl("qrc:/DaxelUI/MainWindow/qml/ButtonTest.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const auto items = adapter.items();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1].toMap()["title"].toString(), "Memory");
    adapter.click();
    adapter.choose(3);
    EXPECT_EQ(sent, (std::vector<WindowRequest>{WindowRequest::mainWindow(D::dashboard()),
                                               WindowRequest::mainWindow(D::settings(SettingsPane::general))}));
    EXPECT_EQ(adapter.tooltip(), "Open Daxel (hold for sections)");
}
