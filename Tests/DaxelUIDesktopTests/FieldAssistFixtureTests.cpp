// Rader Ivadev's button beside the GTK fixture's entries on the full desktop, found by the real
// field focus tracker: its place left of the email entry as the window moves, gone for the
// password; clicks on it that leave the fixture active with its entry focused, a click just
// beside it that reaches the entry, Alt+click and the secondary button opening the options, and a
// click that fills with its announcement (heard on the accessibility bus) and the working sound
// until the fill ends; the fill
// shortcut when another client holds its chord.
#include "DaxelUIDesktopTests/FieldAssistOnDesktop.hpp"

#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"
#include "DaxelUI/FieldAssist/FieldAssistController.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;

namespace {

class FieldAssistOverFixtureUnderOpenbox : public test::FieldAssistOnDesktop {
protected:
    /// The button panel's window as the X server has it (override-redirect: a child of the root).
    QRect panelOnRoot() {
        if (!host->buttonPanel()) return {};
        const auto window = static_cast<xcb_window_t>(host->buttonPanel()->winId());
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
            xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }
    /// The button's centre once the X server shows the panel where its layout puts it, with no
    /// window over it there. On a busy machine the panel is mapped or moved a while after the
    /// layout changed, and the window manager may raise the fixture's frame, which it was asked
    /// to activate, over the panel after it was mapped: the panel raises itself again as soon as
    /// it sees that restack, but a click made before it has lands on the fixture's window.
    QPoint shownButtonCentre(const desktoptests::FixtureApp& app) {
        EXPECT_TRUE(test::waitFor(
            [&] {
                const auto front = desktop->frontmostApplication();
                return front && front->processID == app.pid();
            },
            std::chrono::seconds(20)))
            << "the window manager never made the fixture active";
        QRect button;
        EXPECT_TRUE(test::waitFor(
            [&] {
                button = buttonOnScreen();
                return !button.isEmpty() && panelIsViewable() && panelOnRoot().contains(button) &&
                       windowsOverPanelAt(button.center()).empty();
            },
            std::chrono::seconds(20)))
            << "the panel is not shown on top where its layout puts it: panel " << panelOnRoot().x() << ","
            << panelOnRoot().y() << ", button " << button.x() << "," << button.y() << ", over it "
            << ::testing::PrintToString(windowsOverPanelAt(button.center()));
        return button.center();
    }
    /// The viewable windows the X server stacks above the button panel over `point`, each as
    /// "id x,y w×h" (children of the root, bottom to top).
    std::vector<std::string> windowsOverPanelAt(QPoint point) {
        std::vector<std::string> over;
        if (!host->buttonPanel()) return {"no panel"};
        const auto panel = static_cast<xcb_window_t>(host->buttonPanel()->winId());
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr), &std::free);
        if (!tree) return {"no tree"};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        const auto at = std::find(children, children + count, panel);
        if (at == children + count) return {"the panel is no child of the root"};
        for (auto* above = at + 1; above != children + count; ++above) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, *above), nullptr), &std::free);
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(x, xcb_get_geometry(x, *above), nullptr), &std::free);
            if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            const QRect r(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                          geometry->height + 2 * geometry->border_width);
            if (r.contains(point))
                over.push_back(std::to_string(*above) + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) +
                               " " + std::to_string(r.width()) + "×" + std::to_string(r.height()));
        }
        return over;
    }
    bool panelIsViewable() {
        if (!host->buttonPanel()) return false;
        const auto window = static_cast<xcb_window_t>(host->buttonPanel()->winId());
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr), &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    /// The focused field's frame as the tracker reports it (top-left origin, X's pixels).
    std::optional<ScreenRect> fieldFrame() {
        const auto& field = coordinator->state()->field;
        return field ? field->frame : std::nullopt;
    }
    /// The panel stands beside the field, as tall as the button's square: 24 points left of it,
    /// or, where the entry's label stands left of it, 2 points after it (the button 4).
    bool panelBesideField() {
        const auto frame = fieldFrame();
        const QRect panel = panelOnRoot();
        return frame && panel.size() == QSize(22, 22) &&
               (panel.x() == std::lround(frame->x) - 24 || panel.x() == std::lround(frame->maxX()) + 2);
    }
    bool optionsOpen() {
        const auto& popover = coordinator->state()->popover;
        return popover && popover->is<FieldAssistPopoverMode::Options>();
    }
    void closePopover() {
        coordinator->send(FieldAssistInput::closePopover());
        ASSERT_TRUE(test::waitFor([&] { return !coordinator->state()->popover && !host->isPopoverPanelVisible(); }));
    }
};

TEST_F(FieldAssistOverFixtureUnderOpenbox, TheButtonStandsLeftOfTheEmailEntryFollowsTheWindowAndLeavesForThePassword) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    ASSERT_EQ(form.send("move 100 80"), "ok");
    focusEmail(form);
    ASSERT_TRUE(test::waitFor([&] { return panelBesideField(); }))
        << "panel " << panelOnRoot().x() << "," << panelOnRoot().y() << " " << panelOnRoot().width() << "×"
        << panelOnRoot().height() << ", field at " << (fieldFrame() ? fieldFrame()->x : -1);
    const auto before = *fieldFrame();
    const QRect panel = panelOnRoot();
    EXPECT_GE(panel.y(), std::lround(before.y) - 2);
    EXPECT_LE(panel.y() + panel.height(), std::lround(before.maxY()) + 2) << "beside the entry's first line";
    auto* body = host->hostView()->findChild<QQuickItem*>("body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(test::waitFor([&] { return body->opacity() == 1.0; })) << "the appear has run its course";
    const QImage screen(QString::fromStdString(test::saveScreen("field-assist-button-beside-the-fixture")));
    // No compositor runs: the panel is cut to the round mark and its margin of 1 point, so the
    // fixture shows at the corners of the button's square.
    const QRect square = buttonOnScreen();
    ASSERT_FALSE(screen.isNull());
    // What shows at the square's corner is what lies beneath the panel (the fixture, or the
    // screen past the window's edge when the button stands after the entry): as just above it,
    // in the same column, since the window's edge may pass between the corner and its left.
    const QColor corner = screen.pixelColor(square.topLeft() + QPoint(1, 1));
    const QColor beneath = screen.pixelColor(square.topLeft() + QPoint(1, -3));
    EXPECT_LE(std::abs(corner.lightness() - beneath.lightness()), 40)
        << "corner " << corner.name().toStdString() << " beside " << beneath.name().toStdString();

    // The window (600 pixels tall) stays on the 800-pixel screen: metacity keeps it from leaving.
    ASSERT_EQ(form.send("move 260 140"), "ok");
    ASSERT_TRUE(test::waitFor([&] { return fieldFrame() && fieldFrame()->x >= before.x + 100; }))
        << "the tracker follows the window";
    EXPECT_TRUE(test::waitFor([&] { return panelBesideField(); }))
        << "panel at " << panelOnRoot().x() << ", field at " << fieldFrame()->x;
    EXPECT_TRUE(test::waitFor([&] { return std::abs(panelOnRoot().y() - panel.y() - 60) <= 1; }));

    ASSERT_EQ(form.send("focus password"), "ok");
    EXPECT_TRUE(test::waitFor([&] { return !panelIsViewable(); })) << "no button beside a secure entry";
    ASSERT_EQ(form.send("focus email"), "ok");
    EXPECT_TRUE(test::waitFor([&] { return panelIsViewable() && panelBesideField(); })) << "and back for the email";
}

TEST_F(FieldAssistOverFixtureUnderOpenbox, ClicksOnTheButtonKeepTheFixtureActiveAndOneBesideItReachesTheEntry) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    // The form leaves room right of its entries, so that the fixture's window lies beside the
    // button where it stands after the entry, as it does where the button stands before one.
    ASSERT_EQ(form.send("margin 60"), "ok");
    focusEmail(form);
    const auto activeBefore = desktop->frontmostApplication();
    ASSERT_TRUE(activeBefore);
    ASSERT_EQ(activeBefore->processID, form.pid());
    const QPoint button = shownButtonCentre(form);
    form.clearEvents();

    // Two presses on the button, the second while the first one's fill works: the second stops
    // that fill, and neither reaches the fixture nor moves its focus. The second press is awaited
    // by its stop: on a busy machine it reaches the panel long after it was made.
    clickAt(button);
    ASSERT_TRUE(test::waitFor([&] { return fills->requests().size() == 1; }, std::chrono::seconds(30)))
        << "the fixture saw " << ::testing::PrintToString(form.events(0.2));
    clickAt(button);
    ASSERT_TRUE(test::waitFor([&] { return !coordinator->state()->phase.is<FieldAssistPhase::Working>(); },
                              std::chrono::seconds(60)))
        << "the second press did not stop the fill";
    EXPECT_TRUE(fills->waitForStopped(1));
    EXPECT_EQ(fills->requests().size(), 1u);
    EXPECT_TRUE(test::waitFor([&] { return fixtureHasFocus(form); }));
    auto seen = form.events(0.3);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const std::string& e) { return e.rfind("click", 0) == 0; }))
        << "the fixture saw a click on the button";
    EXPECT_EQ(form.send("state email").rfind("ok", 0), 0u);

    // The hit area is the button grown by 1 point: a press half a point beside the button, on
    // the side of the entry, is still the button's; one 1.5 points beside it (between it and the
    // entry) reaches the fixture's window, or the entry's own edge. The fixture's label stands
    // left of its entry, so the button stands after the entry, on the form's margin.
    const QRect beside = buttonOnScreen();
    const bool afterEntry = fieldFrame() && beside.x() > fieldFrame()->x;
    struct Beside {
        int pixel;  // beyond the button's last one on the entry's side
        bool reachesFixture;
    };
    for (const Beside& press : {Beside{1, true}, Beside{0, false}}) {
        SCOPED_TRACE(press.pixel + 0.5);
        form.clearEvents();
        const auto asked = fills->requests().size();
        const QPoint at(afterEntry ? beside.x() - 1 - press.pixel : beside.x() + beside.width() + press.pixel,
                        beside.center().y());
        clickAt(at);
        seen = form.events(1.0);
        const bool reached = std::any_of(seen.begin(), seen.end(),
                                         [](const std::string& e) { return e == "click window" || e == "click email"; });
        EXPECT_EQ(reached, press.reachesFixture)
            << "pressed at " << at.x() << "," << at.y() << "; button " << beside.x() << "," << beside.y() << " "
            << beside.width() << "x" << beside.height() << "; panel at " << panelOnRoot().x() << "; entry "
            << (fieldFrame() ? fieldFrame()->x : -1.0) << " to " << (fieldFrame() ? fieldFrame()->maxX() : -1.0)
            << "; the fixture saw " << ::testing::PrintToString(seen);
        if (!press.reachesFixture) EXPECT_TRUE(test::waitFor([&] { return fills->requests().size() == asked + 1; }));
        else EXPECT_EQ(fills->requests().size(), asked);
    }
}

TEST_F(FieldAssistOverFixtureUnderOpenbox, AltClickAndTheSecondaryButtonOpenTheOptions) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    focusEmail(form);
    const QPoint button = shownButtonCentre(form);
    struct Press {
        const char* name;
        uint8_t button;
        bool withAlt;
    };
    for (const Press& press : {Press{"Alt+click", 1, true}, Press{"secondary click", 3, false}}) {
        SCOPED_TRACE(press.name);
        pressAt(button, press.button, press.withAlt);
        EXPECT_TRUE(test::waitFor([&] { return optionsOpen() && host->isPopoverPanelVisible(); }));
        EXPECT_TRUE(fills->requests().empty()) << "options only, no fill";
        EXPECT_TRUE(test::waitFor([&] { return fixtureHasFocus(form); }));
        closePopover();
    }
}

TEST_F(FieldAssistOverFixtureUnderOpenbox, AClickFillsTheEntryAnnouncingItWithTheWorkingSoundUntilItEnds) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    // A listener of its own on the accessibility bus hears the announcement.
    // A plain call: an interface object would introspect the launcher and leave its description
    // in the connection's cache, which LeakSanitizer reports at exit.
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    ASSERT_TRUE(address.isValid()) << "no accessibility bus";
    QProcess listener;
    listener.setProcessChannelMode(QProcess::MergedChannels);
    listener.start("dbus-monitor", {"--address", address.value(),
                                    "type='signal',interface='org.a11y.atspi.Event.Object',member='Announcement'"});
    ASSERT_TRUE(listener.waitForStarted());
    QByteArray heard;
    ASSERT_TRUE(test::waitFor([&] {
        heard += listener.readAll();
        return !heard.isEmpty();
    })) << "the listener never began";
    focusEmail(form);
    // The press reaches the panel, and the field is read, late on a busy machine.
    form.clearEvents();
    const QPoint centre = shownButtonCentre(form);
    clickAt(centre);
    ASSERT_TRUE(test::waitFor([&] { return fills->requests().size() == 1; }, std::chrono::seconds(30)))
        << "no fill asked for after a press on the button; the fixture saw "
        << ::testing::PrintToString(form.events(0.2)) << "; over the panel now "
        << ::testing::PrintToString(windowsOverPanelAt(centre));
    const auto request = fills->requests().front();
    EXPECT_EQ(request.field.label, "Email address");
    EXPECT_EQ(request.field.app.processID, form.pid());
    EXPECT_TRUE(test::waitFor([&] {
        const auto said = announcer->announcements();
        return std::any_of(said.begin(), said.end(), [](const auto& a) { return a.text == "Filling Email address."; });
    }));
    EXPECT_TRUE(test::waitFor([&] {
        heard += listener.readAll();
        return heard.contains("Filling Email address.");
    })) << heard.toStdString();
    const auto announced = heard.indexOf("member=Announcement");
    ASSERT_GE(announced, 0);
    EXPECT_TRUE(heard.mid(announced).contains("int32 2")) << "assertive";
    listener.terminate();
    listener.waitForFinished();
    // The working sound plays at once and again while the fill waits.
    ASSERT_TRUE(test::waitFor([&] { return sounds.clips().size() >= 2; }));
    EXPECT_EQ(sounds.clips().front().bytes, 54'728u);
    fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
    EXPECT_TRUE(test::waitFor([&] { return !coordinator->state()->phase.is<FieldAssistPhase::Working>(); }));
    const auto played = sounds.clips().size();
    EXPECT_TRUE(test::waitFor([&] { return !sounds.clips().empty() && sounds.clips().back().stopped; }))
        << "the clip playing when the fill ended is stopped";
    // Waiting past two more intervals on the real clock plays nothing more.
    test::waitFor([] { return false; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(sounds.clips().size(), played);
}

}  // namespace

// The fill shortcut against a chord another X client holds: the controller's start says so
// once, a later settings change with the same chord says nothing more, and the chord's presses
// (they go to the other client) fill nothing.
TEST(FieldAssistShortcutUnderOpenbox, AChordAnotherClientHoldsGivesExactlyOneNoticeAndFillsNothing) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtMainActor main;
    SystemScheduler scheduler;
    FieldAssistViewTime::install(main, scheduler);
    constexpr uint32_t shiftAndAlt = 0xA00;
    X11HotKeySystem other([](std::function<void()>) {});
    ASSERT_TRUE(other.registerHotKey(49, shiftAndAlt, {fourCharCode("OTHR"), 1}));
    X11HotKeySystem hotKeys([&](std::function<void()> work) { main.post(std::move(work)); });

    daxel::testing::StatusServices fakes;
    auto s = fakes.settings->current();
    s.shortcuts.fillFocusedField = KeyboardShortcut{49, shiftAndAlt};
    s.shortcuts.fillFocusedFieldEnabled = true;
    fakes.settings->replace(s);
    DaxelServices services = fakes.container();
    services.fieldFocus = std::make_shared<fieldassist_test::FedFocusSource>();
    auto fills = std::make_shared<fieldassist_test::BlockingFillService>();
    services.fieldFill = fills;
    services.clock = std::make_shared<SystemWallClock>();
    platform::RecordingSounds sounds;
    auto desktop = std::make_shared<desktop::LinuxDesktop>();
    auto platform = test::platformOnDesktop(main, scheduler, hotKeys, desktop, sounds,
                                            std::make_shared<desktop::RecordingAnnouncer>());
    auto controller = FieldAssistController::make(services, {}, platform);
    ASSERT_TRUE(controller);
    std::vector<std::string> notices;
    controller->onShortcutNotice = [&](const std::string& text) { notices.push_back(text); };
    bool started = false;
    controller->start([&] { started = true; });
    ASSERT_TRUE(test::waitFor([&] { return started; }));
    EXPECT_TRUE(test::waitFor([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, (std::vector<std::string>{"Alt+Shift+Space is reserved by another app, so it doesn't fill fields. "
                                                 "Choose a different shortcut in Settings › Rader Ivadev."}));

    s = fakes.settings->current();
    s.capture.isEnabled = !s.capture.isEnabled;
    fakes.settings->replace(s);
    test::FakeKeyboard keyboard;
    keyboard.chord({test::evdev::leftAlt, test::evdev::leftShift, test::evdev::space});
    keyboard.sync();
    test::waitFor([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(notices.size(), 1u) << "one notice for the held chord";
    EXPECT_TRUE(fills->requests().empty());

    bool stopped = false;
    controller->stop([&] { stopped = true; });
    EXPECT_TRUE(test::waitFor([&] { return stopped; }));
    controller.reset();
    FieldAssistViewTime::uninstall();
}
