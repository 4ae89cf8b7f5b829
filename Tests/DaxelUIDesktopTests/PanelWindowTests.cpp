// The display-top panel's real window on an X display, with and without a window manager: its
// place and X properties read back over a connection of the test's own, hover through XTest
// pointer motion, clicks beside the pill reaching the window below, and the keyboard taken on
// open and given back on Escape.
#include "DaxelUI/AppKit/DaxelWindowController.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/AppKit/QtPanelWindow.hpp"
#include "DaxelUI/AppKit/QtScreens.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/PanelChat.hpp"
#include "DaxelUI/Views/Daxel/DaxelRootView.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DaxelUITests/Panel/DropBench.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DesktopTestSupport.hpp"
#include "OrcaOnDisplay.hpp"
#include "XConnection.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QRasterWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using namespace std::chrono_literals;

namespace {

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "×" +
           std::to_string(r.height());
}

/// The panel as the application builds it, on the real main actor and clock.
struct PanelOnDisplay {
    QtMainActor main;
    SystemScheduler scheduler;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(main, fakes.container());
    std::shared_ptr<KeyReleaseTracker> keys = std::make_shared<KeyReleaseTracker>(main, scheduler, 10s);
    std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    std::unique_ptr<DaxelViewModel> model;
    std::unique_ptr<DaxelWindowController> controller;
    QtPanelWindow* window = nullptr;

    explicit PanelOnDisplay(DaxelWindowController::Environment environment = {},
                            const std::function<void(DaxelViewModel&, MainActor&)>& prepare = {}) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        auto s = fakes.settings->current();
        s.capture.isEnabled = true;
        fakes.settings->replace(s);
        status->setSettings(s);
        fakes.capture->set(CaptureState::running());
        status->setCaptureState(CaptureState::running());
        model = std::make_unique<DaxelViewModel>(fakes.container(), status, keys, main, scheduler);
        if (prepare) prepare(*model, main);
        controller = std::make_unique<DaxelWindowController>(
            *model, main, scheduler,
            [this](DaxelViewModel& m, DaxelLayoutModel& l) {
                auto made = std::make_unique<QtPanelWindow>(m, l, main, preferences,
                                                            std::make_shared<SystemWallClock>());
                window = made.get();
                return made;
            },
            std::move(environment));
        controller->show();
    }
    xcb_window_t id() const { return static_cast<xcb_window_t>(window->winId()); }
    QRect idleFrame() const {
        const auto& metrics = *controller->layout().metrics;
        return QtScreens::qtGeometry(
            DaxelGeometry::frame(DaxelGeometry::size(PillPresentation::idle(false), metrics), metrics));
    }
};

void idlePillStandsAtTheTopCentreAndTakesNoFocus() {
    test::XConnection x;
    PanelOnDisplay panel;
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    const QRect idle = panel.idleFrame();
    EXPECT_EQ(idle, QRect(601, 0, 78, 26)) << "the 1280 × 800 screen's top centre";
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == idle; }));

    const auto hints = x.property(panel.id(), XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1) << "the input hint is set";
    EXPECT_EQ(hints[1], 0u) << "and says the panel takes no input focus";
    const auto desktop = x.property(panel.id(), x.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop[0], 0xFFFFFFFFu) << "on every desktop";
    const auto states = x.property(panel.id(), x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    // A window manager keeps the states it supports and drops the others (openbox has no sticky
    // state: a window on every desktop is its sticky window).
    const auto supported = x.property(x.root, x.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    for (const char* state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                              "_NET_WM_STATE_ABOVE"}) {
        SCOPED_TRACE(state);
        if (!supported.empty() && std::find(supported.begin(), supported.end(), x.atom(state)) == supported.end())
            continue;
        EXPECT_NE(std::find(states.begin(), states.end(), x.atom(state)), states.end());
    }
}

void hoverGrowsAtOnceAndShrinksAfterLeaving() {
    test::XConnection x;
    PanelOnDisplay panel;
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    const QRect idle = panel.idleFrame();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == idle; }))
        << "at " << text(x.geometry(panel.id())) << ", not " << text(idle);
    x.move(idle.center());
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()).width() > idle.width(); }));
    EXPECT_EQ(panel.model->state()->phase, DaxelPhase::hover);
    EXPECT_EQ(x.geometry(panel.id()).top(), 0) << "it still hangs from the top edge";
    test::saveScreen("panel-hover-on-x11");

    x.move(QPoint(idle.center().x(), 500));
    ASSERT_TRUE(test::waitFor([&] { return panel.model->state()->phase == DaxelPhase::idle; }));
    EXPECT_GT(x.geometry(panel.id()).width(), idle.width()) << "the union stays until the shrink";
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == idle; }))
        << "at " << text(x.geometry(panel.id())) << ", not " << text(idle);
}

/// The root's child that holds `window` (its window-manager frame, or itself).
xcb_window_t frameOf(xcb_connection_t* c, xcb_window_t window) {
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

/// Whether `upper` stands above `lower` among the root's children.
bool stacksAbove(xcb_connection_t* c, xcb_window_t root, xcb_window_t upper, xcb_window_t lower) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const auto* upperAt = std::find(children, children + count, frameOf(c, upper));
    const auto* lowerAt = std::find(children, children + count, frameOf(c, lower));
    return upperAt != children + count && lowerAt != children + count && upperAt > lowerAt;
}

void aClickBesideThePillReachesTheWindowBelow() {
    test::XConnection x;
    PanelOnDisplay panel;
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    // Open, the window reaches 28 points beyond the panel on each side: the margin is not the panel.
    panel.model->open();
    const QRect opened = QtScreens::qtGeometry(
        DaxelGeometry::frame(DaxelGeometry::size(panel.model->presentation(), *panel.controller->layout().metrics),
                             *panel.controller->layout().metrics));
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()).width() == opened.width() + 56; }));
    test::WindowBelow below;
    below.setFlags(Qt::Window | Qt::WindowDoesNotAcceptFocus);
    below.setGeometry(opened.left() - 100, 20, 200, 200);
    below.show();
    ASSERT_TRUE(test::waitFor([&] { return below.isExposed(); }));
    below.raise();
    x.sync();
    EXPECT_TRUE(test::waitFor([&] { return stacksAbove(x.c, x.root, panel.id(), static_cast<xcb_window_t>(below.winId())); }))
        << "a raised normal window stays below the panel";
    const QPoint beside(opened.left() - 10, 60);
    x.click(beside);
    ASSERT_TRUE(test::waitFor([&] { return !below.presses.empty(); }));
    EXPECT_EQ(panel.model->state()->phase, DaxelPhase::open) << "the click was not the panel's";
    test::saveScreen("panel-open-over-a-window");
}

/// Under a compositing manager the open panel hides what stands behind it: its body shows the
/// same colour where a white window stands behind it as where the dark desktop does.
void theOpenPanelIsOpaqueOverWhatStandsBehindIt() {
    test::XConnection x;
    ASSERT_TRUE(test::waitFor([&] { return x.composited(); })) << "a compositing manager runs";
    PanelOnDisplay panel;
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    panel.model->open();
    auto* pill = panel.window->rootObject()->findChild<QQuickItem*>("pill");
    ASSERT_NE(pill, nullptr);
    const auto& metrics = *panel.controller->layout().metrics;
    const QRect opened = QtScreens::qtGeometry(DaxelGeometry::frame(DaxelGeometry::size(panel.model->presentation(), metrics), metrics));
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()).width() == opened.width() + 56; }));
    ASSERT_TRUE(test::waitFor([&] { return pill->width() == opened.width() && pill->height() == opened.height(); }));
    // White behind the panel's left half; the desktop (black) behind its right half.
    test::WindowBelow behind;
    behind.colour = Qt::white;
    behind.setFlags(Qt::Window | Qt::WindowDoesNotAcceptFocus);
    behind.setGeometry(0, 0, opened.center().x(), 700);
    behind.show();
    ASSERT_TRUE(test::waitFor([&] { return behind.isExposed(); }));
    x.sync();
    // Two points of the body's background a little inside its left and right edges, low in it.
    const QPoint left = panel.window->mapToGlobal(pill->mapToScene(QPointF(metrics.topFlare + 6, pill->height() - 40)).toPoint());
    const QPoint right = panel.window->mapToGlobal(pill->mapToScene(QPointF(pill->width() - metrics.topFlare - 7, pill->height() - 40)).toPoint());
    QImage shot;
    // Until the compositor has drawn the white window.
    ASSERT_TRUE(test::waitFor([&] {
        panel.window->update();
        QCoreApplication::processEvents();
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return QColor(shot.pixel(20, 600)) == Qt::white;
    }));
    test::saveScreen("panel-open-composited-half-over-a-white-window");
    const QColor overWhite(shot.pixel(left)), overDark(shot.pixel(right));
    const int difference = std::max({std::abs(overWhite.red() - overDark.red()), std::abs(overWhite.green() - overDark.green()),
                                     std::abs(overWhite.blue() - overDark.blue())});
    EXPECT_LE(difference, 1) << "over white " << overWhite.name().toStdString() << ", over the desktop "
                             << overDark.name().toStdString();
}

/// The panel closed while its shadow stands drawn and the window is no longer exposed (hidden,
/// so no frame follows): the shadow's texture must go with the window, or LeakSanitizer reports
/// its image at the end of the suite.
void aPanelClosedUnexposedWithItsShadowDrawnLetsTheShadowGo() {
    PanelOnDisplay panel;
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    panel.model->open();
    auto* patch = panel.window->rootObject()->findChild<QQuickItem*>("shadowPatch");
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return patch->isVisible() && patch->property("status").toInt() == 1; }));
    // A frame drawn with the loaded image makes its texture.
    int frames = 0;
    QObject::connect(panel.window, &QQuickWindow::frameSwapped, panel.window, [&frames] { ++frames; });
    panel.window->update();
    ASSERT_TRUE(test::waitFor([&] { return frames > 0; }));
    panel.window->hide();
    ASSERT_TRUE(test::waitFor([&] { return !panel.window->isExposed(); }));
    panel.controller.reset();
    panel.model.reset();
}

/// Starts another application in front, and waits until it has the keyboard: until its window is
/// mapped and made active, the window manager holds the focus on a window of its own (metacity
/// on one and then another).
void startAnotherApplicationWithTheKeyboard(QProcess& other, test::XConnection& x) {
    other.start("xmessage", {"-geometry", "300x100+200+300", "the other application"});
    ASSERT_TRUE(other.waitForStarted());
    const auto manager = x.property(x.root, x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    ASSERT_EQ(manager.size(), 1u);
    // The focus is settled once it has stayed on one window not the manager's for half a second.
    xcb_window_t seen = XCB_WINDOW_NONE;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitFor([&] {
        const xcb_window_t now = x.focus();
        if (now != seen) {
            seen = now;
            since = std::chrono::steady_clock::now();
        }
        return now > 1 && now != manager[0] && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
    }));
}

void aClickOpensWithTheKeyboardAndEscapeGivesItBack(bool managed) {
    test::XConnection x;
    std::shared_ptr<desktop::LinuxDesktop> linuxDesktop;
    if (managed) linuxDesktop = std::make_shared<desktop::LinuxDesktop>();
    // Under a window manager another application stands in front with the keyboard; without one
    // the keyboard follows the pointer (the root's default).
    QProcess other;
    if (managed) { ASSERT_NO_FATAL_FAILURE(startAnotherApplicationWithTheKeyboard(other, x)); }
    const xcb_window_t before = x.focus();
    // The pointer starts away from the pill, wherever a test before left it.
    x.move(QPoint(640, 500));

    PanelOnDisplay panel(DaxelWindowController::Environment{linuxDesktop, linuxDesktop});
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    const QRect idle = panel.idleFrame();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == idle; }))
        << "at " << text(x.geometry(panel.id())) << ", not " << text(idle);
    // Hovering takes no keyboard.
    x.move(idle.center());
    ASSERT_TRUE(test::waitFor([&] { return panel.model->state()->phase == DaxelPhase::hover; }));
    EXPECT_EQ(x.focus(), before) << "the panel is " << panel.id();
    // The capture toggle, at the hover pill's left end, acts without taking the keyboard.
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()).width() > idle.width(); }));
    const QRect hovered = x.geometry(panel.id());
    // Once the pill has grown to its hover width.
    ASSERT_TRUE(test::waitFor([&] {
        auto* pill = panel.window->rootObject()->findChild<QQuickItem*>("pill");
        return pill && pill->width() == panel.window->rootAdapter().pillWidth();
    }));
    x.click(QPoint(hovered.left() + 20, 10));
    // The toggle turns the stored capture switch off (the scripted engine keeps running).
    ASSERT_TRUE(test::waitFor([&] { return !panel.fakes.settings->current().capture.isEnabled; }));
    EXPECT_EQ(x.focus(), before);
    EXPECT_EQ(panel.model->state()->phase, DaxelPhase::hover);

    x.click(QPoint(hovered.center().x() + 20, 8));
    ASSERT_TRUE(test::waitFor([&] { return panel.model->state()->phase == DaxelPhase::open; }));
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isActive(); }));
    EXPECT_NE(x.focus(), before);
    test::FakeKeyboard keyboard;
    keyboard.tap(1);  // Escape
    ASSERT_TRUE(test::waitFor([&] { return panel.model->state()->phase == DaxelPhase::idle; }));
    ASSERT_TRUE(test::waitFor([&] { return !panel.window->isActive(); }));
    EXPECT_TRUE(test::waitFor([&] { return x.focus() == before; })) << "back where it was before the panel opened";
    other.kill();
    other.waitForFinished();
}

/// Ctrl+Alt+P, a global hot key that toggles the panel as the application's chord does: P is 35
/// among the stored key codes, 25 among evdev's.
void pressPanelHotKey(test::FakeKeyboard& keyboard) { keyboard.chord({test::evdev::leftCtrl, test::evdev::leftAlt, 25}); }
bool holdPanelHotKey(X11HotKeySystem& hotKeys, PanelOnDisplay& panel) {
    if (!hotKeys.registerHotKey(35, CarbonModifier::command | CarbonModifier::option, HotKeyID{fourCharCode("test"), 1}))
        return false;
    hotKeys.installHandler([&panel](HotKeyID) {
        panel.model->toggleFromHotKey();
        return true;
    });
    return true;
}

/// Another application in front with the keyboard; a global hot key opens the panel, which takes
/// the keyboard from it (the window manager asked with the press's time, or the panel taking it
/// where the manager does not answer), and Escape gives it back to that application.
void aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack() {
    test::XConnection x;
    auto linuxDesktop = std::make_shared<desktop::LinuxDesktop>();
    QProcess other;
    ASSERT_NO_FATAL_FAILURE(startAnotherApplicationWithTheKeyboard(other, x));
    const xcb_window_t before = x.focus();

    PanelOnDisplay panel(DaxelWindowController::Environment{linuxDesktop, linuxDesktop});
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    X11HotKeySystem hotKeys([&](std::function<void()> work) { panel.main.post(std::move(work)); });
    ASSERT_TRUE(holdPanelHotKey(hotKeys, panel));
    test::FakeKeyboard keyboard;
    pressPanelHotKey(keyboard);
    ASSERT_TRUE(test::waitFor([&] { return panel.model->state()->phase == DaxelPhase::open; }));
    EXPECT_TRUE(test::waitFor([&] { return panel.window->isActive() && x.focus() != before; }))
        << "the panel has the keyboard";
    keyboard.tap(1);  // Escape
    ASSERT_TRUE(test::waitFor([&] { return panel.model->state()->phase == DaxelPhase::idle; }))
        << "Escape reached the panel, not the other application";
    EXPECT_TRUE(test::waitFor([&] { return x.focus() == before; })) << "back where it was before the panel opened";
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

/// Orca hears the panel opened by a global hot key over a conversation, from another application's
/// window: it says the panel and the message field that has the keyboard, and reads none of the
/// transcript on the way there (a screen reader reads a window's named groups as it comes to them:
/// the transcript in a group's name would be read before the field, at every open); Escape takes
/// it straight back to that window.
void orcaSaysTheOpenedPanelAndItsFieldWithoutTheTranscript() {
    chatworld::ChatWorld world;
    auto store = world.sessionsOpenOn("c1", "Budget", 4);
    test::Orca orca;
    ASSERT_TRUE(orca.cameUp());

    // The user is in another application's window, which Orca reads.
    QProcess other;
    other.start("zenity", {"--info", "--title", "Other window", "--text", "the other application"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(test::waitFor([&] { return orca.times("Other window") > 0; }, std::chrono::seconds(60)))
        << "Orca reads the other window:" << orca.transcript();

    auto linuxDesktop = std::make_shared<desktop::LinuxDesktop>();
    PanelOnDisplay panel(DaxelWindowController::Environment{linuxDesktop, linuxDesktop}, [&](DaxelViewModel& m, MainActor&) {
        m.setChatSessions(std::make_shared<ChatSessionsForPanel>(store));
    });
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    X11HotKeySystem hotKeys([&](std::function<void()> work) { panel.main.post(std::move(work)); });
    ASSERT_TRUE(holdPanelHotKey(hotKeys, panel));
    const std::size_t before = orca.spoken().size();
    test::FakeKeyboard keyboard;
    pressPanelHotKey(keyboard);
    const bool followed = test::waitFor([&] {
        world.main.drain();
        return panel.window->isActive() && orca.times("Message Daxel") > 0;
    }, std::chrono::seconds(60));
    test::saveScreen("panel-opened-under-orca");
    QQuickItem* focused = panel.window->activeFocusItem();
    ASSERT_TRUE(followed) << "Orca follows the panel's message field:" << orca.transcript() << "\nactive "
                          << panel.window->isActive() << ", focus on "
                          << (focused ? focused->objectName().toStdString() + " " + focused->metaObject()->className() : "none");

    // What Orca said from the hot key up to the field.
    std::string heard;
    const auto said = orca.spoken();
    for (std::size_t i = before; i < said.size(); ++i) {
        heard += said[i] + "\n";
        if (said[i].find("Message Daxel") != std::string::npos) break;
    }
    for (const char* words : {"message 0", "message 1", "message 3", "You said", "Daxel said"})
        EXPECT_EQ(heard.find(words), std::string::npos) << "the transcript's \"" << words << "\" was read:\n" << heard;
    EXPECT_LT(heard.size(), 160u) << "the panel and its field, no more:\n" << heard;
    std::printf("Orca on the opened panel:\n%s", heard.c_str());

    // Escape closes the panel and gives the keyboard back: Orca's next words are the other
    // window's, with nothing of the closing pill before them.
    const std::size_t open = orca.spoken().size();
    const std::size_t otherBefore = orca.times("Other window");
    keyboard.tap(1);  // Escape
    ASSERT_TRUE(test::waitFor([&] {
        world.main.drain();
        return panel.model->state()->phase == DaxelPhase::idle;
    }));
    const bool back = test::waitFor([&] {
        world.main.drain();
        return orca.times("Other window") > otherBefore;
    }, std::chrono::seconds(30));
    // Orca's own echo of the key aside.
    std::vector<std::string> afterEscape;
    const auto later = orca.spoken();
    for (std::size_t i = open; i < later.size(); ++i)
        if (later[i].rfind("escape", 0) != 0) afterEscape.push_back(later[i]);
    std::string heardAfter;
    for (const auto& line : afterEscape) heardAfter += line + "\n";
    ASSERT_TRUE(back) << "Orca follows the keyboard back to the other window:\n" << heardAfter;
    ASSERT_FALSE(afterEscape.empty());
    EXPECT_NE(afterEscape.front().find("Other window"), std::string::npos)
        << "the window the user returns to first, nothing of the pill before it:\n" << heardAfter;
    std::printf("Orca after Escape:\n%s", heardAfter.c_str());
    other.kill();
    other.waitForFinished();
}

/// The drop engine as the application has it: the kept-files folder in the home folder, its index
/// and the memory in a data folder, on the real main actor.
struct KeptFiles {
    std::filesystem::path home = std::getenv("HOME");
    std::filesystem::path data = home / "data";
    std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
    std::shared_ptr<FileDropVault> vault;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<DropEngine> engine;
    std::vector<std::string> sentences;

    explicit KeptFiles(MainActor& main) {
        std::filesystem::create_directories(data);
        vault = std::make_shared<FileDropVault>(home / "corvan-daxel", data / "drops.json", clock,
                                                [](const std::filesystem::path&) { return false; });
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(data / "daxel.sqlite"), false, clock);
        engine = std::make_shared<DropEngine>(
            test::servicesWith(std::make_shared<SharedStoreInterfaces>(sqlite), vault, clock), main,
            std::make_shared<ScriptedWorkspace>());
        engine->start();
    }
};

std::string readLine(QProcess& process) {
    if (!test::waitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }))
        return "";
    return process.readLine().trimmed().toStdString();
}

void twoFilesDroppedOnThePillAreKeptAndLearned() {
    test::XConnection x;
    std::unique_ptr<KeptFiles> kept;
    PanelOnDisplay panel({}, [&kept](DaxelViewModel& model, MainActor& main) {
        kept = std::make_unique<KeptFiles>(main);
        model.setDrops(kept->engine);
    });
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    const QRect idle = panel.idleFrame();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == idle; }));
    // Qt maps the drag's root position through its own idea of the window's place.
    ASSERT_TRUE(test::waitFor([&] { return panel.window->geometry() == idle; }));

    const auto desk = kept->home / "desk";
    std::filesystem::create_directories(desk);
    std::ofstream(desk / "notes.txt") << test::noteText;
    std::ofstream(desk / "plan.md") << "# Plan\nShip the beta on Friday.\n";
    const QPoint at(idle.center().x(), 8);

    // Plain text is refused: no drop pill, and the files dragged next are taken.
    {
        QProcess plain;
        plain.start(DAXEL_XDND_SOURCE, {QString::number(at.x()), QString::number(at.y()), "text/plain", "hello"});
        ASSERT_TRUE(plain.waitForStarted());
        EXPECT_EQ(readLine(plain), "status 0");
        ASSERT_TRUE(plain.state() == QProcess::NotRunning || plain.waitForFinished(10000));
        EXPECT_EQ(plain.exitCode(), 0) << plain.readAllStandardError().toStdString();
        EXPECT_NE(DaxelRootView::kind(panel.model->presentation()), "drop");
    }

    QProcess drag;
    drag.start(DAXEL_XDND_SOURCE, {"--hold", QString::number(at.x()), QString::number(at.y()), "text/uri-list",
                                   QString::fromStdString(test::fileURL(desk / "notes.txt")),
                                   QString::fromStdString(test::fileURL(desk / "plan.md"))});
    ASSERT_TRUE(drag.waitForStarted());
    EXPECT_EQ(readLine(drag), "status 1") << drag.readAllStandardError().toStdString();
    ASSERT_TRUE(test::waitFor([&] { return DaxelRootView::kind(panel.model->presentation()) == "drop"; }));
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()).height() > idle.height(); }));
    test::waitFor([] { return false; }, 700ms);  // the drop pill's spring settles for the picture
    test::saveScreen("panel-drop-on-x11");
    drag.write("drop\n");
    EXPECT_EQ(readLine(drag), "finished 1");
    ASSERT_TRUE(drag.state() == QProcess::NotRunning || drag.waitForFinished(10000));

    ASSERT_TRUE(test::waitFor([&] { return kept->vault->list().size() == 2; }));
    EXPECT_TRUE(std::filesystem::exists(kept->home / "corvan-daxel" / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(kept->home / "corvan-daxel" / "plan.md"));
    EXPECT_TRUE(std::filesystem::exists(kept->data / "drops.json"));
    EXPECT_EQ(*panel.model->panelTab(), PanelTab::files);
    ASSERT_TRUE(test::waitFor([&] { return panel.model->toast()->has_value(); }));
    EXPECT_EQ(**panel.model->toast(), "Saved 2 items to corvan-daxel");
    ASSERT_TRUE(test::waitFor([&] { return kept->sqlite->sourcesPendingExtraction(100, 10).size() == 2; },
                             std::chrono::seconds(60)));
    for (const auto& record : kept->sqlite->sourcesPendingExtraction(100, 10)) {
        EXPECT_EQ(record.kind, SourceKind::importFile);
        EXPECT_EQ(record.app.name, "Dropped file");
    }
    panel.controller.reset();
    panel.model.reset();
}

}  // namespace

TEST(PanelWindowUnderOpenboxOnTwoMonitors, anActivationMovesTheIdlePillToThePointersMonitorAndUnpluggingBringsItBack) {
    test::XConnection x;
    ASSERT_TRUE(test::waitFor([] { return QGuiApplication::screens().size() == 2; }));
    auto linuxDesktop = std::make_shared<desktop::LinuxDesktop>();
    x.move(QPoint(300, 400));
    PanelOnDisplay panel(DaxelWindowController::Environment{linuxDesktop, linuxDesktop});
    ASSERT_TRUE(test::waitFor([&] { return panel.window->isExposed(); }));
    const QRect left(601, 0, 78, 26);
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == left; }));
    const auto leftID = panel.controller->screenID();
    ASSERT_TRUE(leftID && *leftID != 0);

    // The pointer on the right monitor, then another application comes to the front.
    x.move(QPoint(1280 + 640, 400));
    QProcess other;
    other.start("xmessage", {"-geometry", "300x100+1500+300", "the other application"});
    ASSERT_TRUE(other.waitForStarted());
    const QRect right(1280 + 601, 0, 78, 26);
    EXPECT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == right; })) << "the idle pill follows";
    EXPECT_NE(panel.controller->screenID(), leftID);
    test::saveScreen("panel-on-the-right-monitor");

    // Unplugging the right monitor (its name gone and its output off, as when its cable is
    // pulled) brings the pill back to the one left.
    QProcess unplug;
    unplug.start("sh", {"-c", "output=$(xrandr --listmonitors | awk '$2 == \"daxel-1\" { print $NF }') && "
                              "xrandr --delmonitor daxel-1 && xrandr --output \"$output\" --off"});
    ASSERT_TRUE(unplug.waitForFinished(10000));
    ASSERT_EQ(unplug.exitCode(), 0);
    ASSERT_TRUE(test::waitFor([] { return QGuiApplication::screens().size() == 1; }));
    EXPECT_TRUE(test::waitFor([&] { return x.geometry(panel.id()) == left; }));
    EXPECT_EQ(panel.controller->screenID(), leftID);
    other.kill();
    other.waitForFinished();
}

TEST(PanelWindowOnX11, twoFilesDroppedOnThePillAreKeptAndLearned) { twoFilesDroppedOnThePillAreKeptAndLearned(); }
TEST(PanelWindowUnderOpenbox, twoFilesDroppedOnThePillAreKeptAndLearned) { twoFilesDroppedOnThePillAreKeptAndLearned(); }
TEST(PanelWindowOnX11, theIdlePillStandsAtTheTopCentreAndTakesNoFocus) { idlePillStandsAtTheTopCentreAndTakesNoFocus(); }
TEST(PanelWindowOnX11, hoverGrowsAtOnceAndShrinksAfterLeaving) { hoverGrowsAtOnceAndShrinksAfterLeaving(); }
TEST(PanelWindowOnX11, aClickBesideThePillReachesTheWindowBelow) { aClickBesideThePillReachesTheWindowBelow(); }
TEST(PanelWindowOnX11, aPanelClosedUnexposedWithItsShadowDrawnLetsTheShadowGo) {
    aPanelClosedUnexposedWithItsShadowDrawnLetsTheShadowGo();
}

TEST(PanelWindowUnderOpenbox, theIdlePillStandsAtTheTopCentreAndTakesNoFocus) {
    idlePillStandsAtTheTopCentreAndTakesNoFocus();
}
TEST(PanelWindowUnderOpenbox, hoverGrowsAtOnceAndShrinksAfterLeaving) { hoverGrowsAtOnceAndShrinksAfterLeaving(); }
TEST(PanelWindowUnderOpenbox, aClickBesideThePillReachesTheWindowBelow) { aClickBesideThePillReachesTheWindowBelow(); }
TEST(PanelWindowOnX11, aClickOpensWithTheKeyboardAndEscapeGivesItUp) { aClickOpensWithTheKeyboardAndEscapeGivesItBack(false); }
TEST(PanelWindowUnderOpenbox, aClickOpensWithTheKeyboardAndEscapeGivesItBack) {
    aClickOpensWithTheKeyboardAndEscapeGivesItBack(true);
}
TEST(PanelWindowUnderOpenbox, aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack) {
    aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack();
}
// The same under the window managers of Xfce and of GNOME Flashback, whose focus-stealing
// prevention weighs the request's time.
TEST(PanelWindowUnderXfwm4, aClickOpensWithTheKeyboardAndEscapeGivesItBack) { aClickOpensWithTheKeyboardAndEscapeGivesItBack(true); }
TEST(PanelWindowUnderXfwm4, aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack) { aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack(); }
TEST(PanelWithOrcaUnderOpenbox, itSaysTheOpenedPanelAndItsFieldWithoutTheTranscript) {
    orcaSaysTheOpenedPanelAndItsFieldWithoutTheTranscript();
}
TEST(PanelWindowUnderXfwm4Compositing, theOpenPanelIsOpaqueOverWhatStandsBehindIt) {
    theOpenPanelIsOpaqueOverWhatStandsBehindIt();
}
TEST(PanelWindowUnderMetacity, aClickOpensWithTheKeyboardAndEscapeGivesItBack) {
    aClickOpensWithTheKeyboardAndEscapeGivesItBack(true);
}
TEST(PanelWindowUnderMetacity, aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack) {
    aHotKeyOpensWithTheKeyboardAndEscapeGivesItBack();
}
