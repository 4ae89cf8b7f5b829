// Rader Ivadev's pencil, popover and event monitors on the full desktop (Xvfb, openbox, the
// accessibility bus) with the GTK fixture program and the real field focus tracker: the pencil
// over the hovered button and its delayed hide, the instruction popover taking the typed keys
// and handing the keyboard back to the fixture, whose field then gets the custom fill, a click
// in the fixture closing the options popover, and Escape in the fixture stopping a blocked fill.
#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DaxelUIDesktopTests/FieldAssistOnDesktop.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

class FieldAssistPopoverUnderOpenbox : public test::FieldAssistOnDesktop {};

TEST_F(FieldAssistPopoverUnderOpenbox, ThePencilShowsOverTheHoveredButtonAndGoesOnceThePointerHasLeft) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    focusEmail(form);
    EXPECT_FALSE(overlay->hasMouseMonitor()) << "no popover, no fill: no monitor";
    EXPECT_FALSE(overlay->hasEscapeMonitor());
    const QRect button = buttonOnScreen();
    pointerTo(button.center());
    ASSERT_TRUE(test::waitFor([&] { return host->pencilPanel() && host->pencilPanel()->isVisible(); }));
    const QRect pencil = host->pencilPanel()->geometry();
    EXPECT_EQ(pencil.size(), QSize(18, 18));
    EXPECT_EQ(pencil.y() + pencil.height() + 3, button.y()) << "3 points above the button";
    EXPECT_LE(std::abs(pencil.center().x() - button.center().x()), 1);
    test::saveScreen("field-assist-pencil-over-the-fixture");
    pointerTo(button.center() + QPoint(0, 200));
    EXPECT_TRUE(test::waitFor([&] { return !host->pencilPanel()->isVisible(); }));
}

TEST_F(FieldAssistPopoverUnderOpenbox, TypedKeysReachTheInstructionEditorAndTheFixtureGetsTheCustomFill) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    focusEmail(form);
    pointerTo(buttonOnScreen().center());
    ASSERT_TRUE(test::waitFor([&] { return host->pencilPanel() && host->pencilPanel()->isVisible(); }));
    clickAt(host->pencilPanel()->geometry().center());
    ASSERT_TRUE(test::waitFor([&] {
        return coordinator->state()->popover && coordinator->state()->popover->is<FieldAssistPopoverMode::Instruction>();
    }));
    ASSERT_TRUE(test::waitFor([&] { return host->isPopoverKey() && QGuiApplication::focusWindow() == host->popoverPanel(); }));
    EXPECT_TRUE(overlay->hasMouseMonitor());
    form.clearEvents();
    test::FakeKeyboard keyboard;
    keyboard.tap(35);  // h
    keyboard.tap(23);  // i
    keyboard.sync();
    auto* editor = host->popoverDrawing()->findChild<QQuickItem*>("instruction");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return editor->property("text").toString() == "hi"; }));
    test::saveScreen("field-assist-instruction-over-the-fixture");
    std::string history;
    auto watch = coordinator->state().observe([&](const FieldAssistState& st) {
        history += " [phase " + std::to_string(st.phase.value.index()) + " pop " + std::to_string(st.popover.has_value()) +
                   " pend " + std::to_string(st.pendingIntent.has_value()) + " field " +
                   std::to_string(st.field.has_value()) + " susp " + std::to_string(st.isSuspended) + "]";
    });
    keyboard.tap(28);  // Return
    keyboard.sync();
    // The fixture has the keyboard again, and the fill reads its email field after the refocus.
    ASSERT_TRUE(test::waitFor([&] { return !fills->requests().empty(); }, std::chrono::seconds(15)))
        << "popover " << coordinator->state()->popover.has_value() << " pending "
        << coordinator->state()->pendingIntent.has_value() << " field " << coordinator->state()->field.has_value()
        << " phase " << coordinator->state()->phase.value.index() << " said "
        << (announcer->announcements().empty() ? std::string() : announcer->announcements().back().text) << history;
    const auto request = fills->requests().front();
    EXPECT_EQ(request.variant, FieldFillVariant::custom("hi"));
    EXPECT_EQ(request.field.app.bundleID, "org.example.Form");
    EXPECT_EQ(request.field.inputType, FieldInputType::email);
    EXPECT_TRUE(test::waitFor([&] { return fixtureHasFocus(form); }));
    const auto seen = form.events(0.3);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const std::string& e) { return e.rfind("event key", 0) == 0; }))
        << "no typed key reached the fixture";

    // Escape in the fixture during the blocked fill trips its stop token.
    EXPECT_TRUE(test::waitFor([&] { return overlay->hasEscapeMonitor() && !overlay->hasMouseMonitor(); }));
    keyboard.tap(1);  // Escape
    keyboard.sync();
    EXPECT_TRUE(test::waitFor([&] {
        const auto said = announcer->announcements();
        return std::any_of(said.begin(), said.end(), [](const auto& a) { return a.text == "Stopped. Nothing was written."; });
    }));
    EXPECT_TRUE(fills->waitForStopped(1));
}

TEST_F(FieldAssistPopoverUnderOpenbox, AClickInTheFixtureClosesTheOptionsPopover) {
    desktoptests::FixtureApp form("org.example.Form", "Sign-up form");
    focusEmail(form);
    overlay->handle(FieldAssistOverlay::Gesture::options);
    ASSERT_TRUE(test::waitFor([&] { return host->isPopoverPanelVisible(); }));
    EXPECT_EQ(host->popoverPanel()->width(), 288);
    EXPECT_FALSE(host->isPopoverKey()) << "only the instruction editor takes the keyboard";
    test::saveScreen("field-assist-options-over-the-fixture");
    const QRect button = buttonOnScreen();
    clickAt(QPoint(button.right() + 120, button.center().y()));
    EXPECT_TRUE(test::waitFor([&] { return !coordinator->state()->popover; }));
    EXPECT_TRUE(test::waitFor([&] { return !host->isPopoverPanelVisible(); }));
    EXPECT_TRUE(test::waitFor([&] { return !overlay->hasMouseMonitor() && !overlay->hasEscapeMonitor(); }));
}

}  // namespace
