// The field focus system over the Linux desktop, on the GTK fixture program: the focused field's
// attributes, frame, caret in UTF-16 units and bounds, its notifications and the window's moves,
// the password entry answering nothing of its text, the screens and the workspace events.

#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"
#include "DaxelCapture/FieldFocus/SystemFieldFocusSystem.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <algorithm>
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using namespace daxel;
using namespace daxel::desktoptests;

class LinuxDesktopFieldFocus : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = std::make_shared<desktop::LinuxDesktop>();
        desktop_->promptForTrust();
        system_ = std::make_shared<SystemFieldFocusSystem>(std::make_shared<SystemAccessibility>(desktop_));
    }

    /// The application's focused element, once it has this subrole or role.
    FieldElementPointer focused(int32_t pid, const std::string& role, const std::optional<std::string>& subrole) {
        FieldElementPointer found;
        eventually([&] {
            auto app = asFieldElement(system_->applicationElement(pid));
            if (!app) return false;
            auto element = asFieldElement(app->element(AXAttribute::focusedUIElement));
            if (!element || element->fieldRole() != role || element->fieldString(FieldAXAttribute::subrole) != subrole)
                return false;
            found = element;
            return true;
        });
        return found;
    }

    std::shared_ptr<desktop::LinuxDesktop> desktop_;
    std::shared_ptr<SystemFieldFocusSystem> system_;
};

TEST_F(LinuxDesktopFieldFocus, TheFocusedFieldIsDescribedInUTF16Units) {
    FixtureApp form("org.example.Form", "Sign-up form");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus email"), "ok");
    auto email = focused(form.pid(), "AXTextField", std::nullopt);
    ASSERT_TRUE(email);
    EXPECT_EQ(email->fieldString(FieldAXAttribute::placeholder), "you@example.com");
    EXPECT_EQ(email->fieldString(FieldAXAttribute::roleDescription), "text");
    EXPECT_TRUE(email->isSettable(FieldAXAttribute::value));
    EXPECT_EQ(email->fieldBool(FieldAXAttribute::enabled), true);
    auto label = email->fieldElement(FieldAXAttribute::titleUIElement);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->fieldText(FieldAXAttribute::value), "Email address");
    ASSERT_EQ(form.send("label email Email"), "ok");
    EXPECT_TRUE(eventually([&] { return label->fieldText(FieldAXAttribute::value) == "Email"; }));
    EXPECT_EQ(form.send("label notes Notes"), "error: no caption for notes");
    auto window = email->fieldElement(FieldAXAttribute::window);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->fieldText(FieldAXAttribute::title), "Sign-up form");

    // The field lies inside its window, and both on the one screen.
    const auto screens = system_->screenFrames();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], (ScreenRect{0, 0, 1280, 800}));
    auto frame = email->screenFrame();
    auto windowFrame = window->screenFrame();
    ASSERT_TRUE(frame && windowFrame);
    EXPECT_GT(frame->width, 0);
    EXPECT_EQ(frame->intersection(*windowFrame), frame);

    // An emoji is one code point to AT-SPI and two units here.
    ASSERT_EQ(form.send("type a😀b"), "ok");
    EXPECT_TRUE(eventually([&] { return email->textRange(FieldAXAttribute::selectedTextRange) == FieldTextRange{4, 0}; }));
    EXPECT_EQ(email->fieldString(FieldAXAttribute::value), "a😀b");
    ASSERT_EQ(form.send("select 1 2"), "ok");
    EXPECT_TRUE(eventually([&] { return email->textRange(FieldAXAttribute::selectedTextRange) == FieldTextRange{1, 2}; }));
    EXPECT_EQ(email->fieldString(FieldAXAttribute::selectedText), "😀");
    auto bounds = email->boundsForRange(FieldTextRange{3, 1});
    ASSERT_TRUE(bounds);
    EXPECT_TRUE(frame->intersection(*bounds).has_value());
}

TEST_F(LinuxDesktopFieldFocus, APrimaryClickOnAWidgetIsReportedByName) {
    FixtureApp form("org.example.Form", "Sign-up form");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus email"), "ok");
    auto email = focused(form.pid(), "AXTextField", std::nullopt);
    ASSERT_TRUE(email);
    const auto frame = email->screenFrame();
    ASSERT_TRUE(frame);
    form.clearEvents();
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_test_fake_input(x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(frame->x + frame->width / 2),
                        int16_t(frame->y + frame->height / 2), 0);
    xcb_test_fake_input(x, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(x, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(x);
    EXPECT_TRUE(eventually([&] {
        const auto seen = form.events(0.1);
        return std::find(seen.begin(), seen.end(), "click email") != seen.end();
    }));
    xcb_disconnect(x);
}

TEST_F(LinuxDesktopFieldFocus, TheWatchedFieldAndItsWindowNotify) {
    FixtureApp form("org.example.Form", "Notes");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus notes"), "ok");
    auto subscription = system_->subscribe(form.pid());
    ASSERT_TRUE(subscription);
    Collected<FieldAXNotification> notifications(subscription->notifications());
    auto notes = focused(form.pid(), "AXTextArea", std::nullopt);
    ASSERT_TRUE(notes);
    subscription->watch(notes);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_EQ(form.send("type more words"), "ok");
    EXPECT_TRUE(eventually([&] { return notifications.saw(FieldAXNotification::valueChanged); }));
    EXPECT_TRUE(eventually([&] { return notifications.saw(FieldAXNotification::selectedTextChanged); }));
    ASSERT_EQ(form.send("move 200 150"), "ok");
    EXPECT_TRUE(eventually([&] { return notifications.saw(FieldAXNotification::windowMoved); }));
    ASSERT_EQ(form.send("focus name"), "ok");
    EXPECT_TRUE(eventually([&] { return notifications.saw(FieldAXNotification::focusedElementChanged); }));

    // Unwatched, the field's own notifications stop; the application's go on.
    subscription->watch(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    notifications.clear();
    ASSERT_EQ(form.send("focus notes"), "ok");
    ASSERT_EQ(form.send("type again"), "ok");
    EXPECT_TRUE(eventually([&] { return notifications.saw(FieldAXNotification::focusedElementChanged); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(notifications.saw(FieldAXNotification::selectedTextChanged));
    subscription->cancel();
}

TEST_F(LinuxDesktopFieldFocus, ThePasswordFieldGivesNothingOfItsText) {
    FixtureApp form("org.example.Form", "Sign in");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus password"), "ok");
    auto password = focused(form.pid(), "AXTextField", "AXSecureTextField");
    ASSERT_TRUE(password);
    EXPECT_EQ(password->fieldString(FieldAXAttribute::value), std::nullopt);
    EXPECT_EQ(password->fieldString(FieldAXAttribute::selectedText), std::nullopt);
    EXPECT_EQ(password->textRange(FieldAXAttribute::selectedTextRange), std::nullopt);
    EXPECT_EQ(password->boundsForRange(FieldTextRange{0, 1}), std::nullopt);
    EXPECT_TRUE(password->screenFrame().has_value());  // where it is may be known
    for (auto& request : desktop_->textRequests()) EXPECT_NE(request.atspiRole, ATSPI_ROLE_PASSWORD_TEXT) << request.call;
}

TEST_F(LinuxDesktopFieldFocus, WorkspaceEventsComeFromTheWindowSystem) {
    // Watched before any window appears. The window manager activates new windows on its own
    // time, and names only the window active now: so the front is let settle first, and each
    // program presented is awaited by its event; where none came (an activation passed over while
    // the desktop was busy), the front is let settle again and the program presented once more.
    auto events = system_->workspaceEvents();
    Collected<FieldWorkspaceEvent> seen(events);
    FixtureApp alpha("org.example.Alpha", "Alpha");
    FixtureApp beta("org.example.Beta", "Beta");
    SystemAccessibility accessibility(desktop_);
    const auto frontPid = [&]() -> int32_t {
        auto front = accessibility.frontmostApplication();
        return front ? front->processID : 0;
    };
    const int32_t settled = settledFront(frontPid);
    const auto activates = [&](FixtureApp& app) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            seen.clear();
            if (app.send("present") != "ok") return false;
            if (eventually([&] { return seen.saw(FieldWorkspaceEvent::applicationActivated(app.pid())); }, 10)) return true;
            settledFront(frontPid);
        }
        return false;
    };
    FixtureApp& first = settled == beta.pid() ? alpha : beta;
    FixtureApp& second = &first == &alpha ? beta : alpha;
    ASSERT_TRUE(activates(first)) << "no activation of " << first.pid();
    EXPECT_TRUE(activates(second)) << "no activation of " << second.pid();

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_test_fake_input(x, XCB_BUTTON_PRESS, 4, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(x, XCB_BUTTON_RELEASE, 4, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(x);
    EXPECT_TRUE(eventually([&] { return seen.saw(FieldWorkspaceEvent::scrolled()); }));
    xcb_disconnect(x);
}

}  // namespace
