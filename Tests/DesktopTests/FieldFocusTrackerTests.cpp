// The focused-field tracker as the application makes it, on the Linux desktop with the GTK
// fixture program frontmost: a labelled entry is announced with its label, the password entry is
// refused as a secure field without any text call on it, and moving the window moves the field.

#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/TrackerOnDesktop.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

namespace {

using namespace daxel;
using namespace daxel::desktoptests;

class LinuxDesktopFieldFocusTracker : public TrackerOnDesktop {};

std::optional<FieldDescriptor> focusedLabelled(const Collected<FieldFocusEvent>& events, const std::string& label) {
    auto event = events.last([&](const FieldFocusEvent& e) {
        auto* f = e.as<FieldFocusEvent::Focused>();
        return f && f->field.label == label;
    });
    if (!event) return std::nullopt;
    return event->as<FieldFocusEvent::Focused>()->field;
}

/// The events seen, one a line, for failure messages.
std::string written(const Collected<FieldFocusEvent>& events) {
    std::string out;
    auto frame = [](const std::optional<ScreenRect>& f) {
        return f ? " " + std::to_string(f->x) + "," + std::to_string(f->y) + " " + std::to_string(f->width) + "x" +
                       std::to_string(f->height)
                 : std::string(" -");
    };
    events.last([&](const FieldFocusEvent& e) {
        if (auto* f = e.as<FieldFocusEvent::Focused>()) out = "focused " + f->field.label.value_or("-") + frame(f->field.frame) + "\n" + out;
        else if (auto* m = e.as<FieldFocusEvent::Moved>()) out = "moved" + frame(m->frame) + "\n" + out;
        else if (e.as<FieldFocusEvent::Updated>()) out = "updated\n" + out;
        else if (e.as<FieldFocusEvent::Blurred>()) out = "blurred\n" + out;
        else out = "suppressed\n" + out;
        return false;
    });
    return out;
}

TEST_F(LinuxDesktopFieldFocusTracker, FollowsTheFocusedFieldOfTheFrontmostApplication) {
    FixtureApp form("org.example.Form", "Sign-up form");
    ASSERT_EQ(form.send("present"), "ok");
    auto stream = tracker_->events();
    Collected<FieldFocusEvent> events(stream);
    tracker_->start();

    const struct {
        const char* widget;
        std::optional<std::string> label;  ///< absent: the field is refused as a secure one
    } steps[] = {
        {"email", "Email address"},
        {"password", std::nullopt},
        {"name", "Full name"},
        {"email", "Email address"},
    };
    std::optional<TypedID<FieldDescriptor>> previous;
    for (const auto& step : steps) {
        events.clear();
        ASSERT_EQ(form.send(std::string("focus ") + step.widget), "ok");
        if (!step.label) {
            EXPECT_TRUE(eventually([&] {
                return events.saw(FieldFocusEvent::suppressed(FieldSuppressionReason::secureField()));
            })) << step.widget;
            EXPECT_FALSE(events.last([](const FieldFocusEvent& e) { return e.as<FieldFocusEvent::Focused>(); }))
                << step.widget;
            EXPECT_EQ(tracker_->currentField(), std::nullopt);
            previous.reset();
            continue;
        }
        std::optional<FieldDescriptor> field;
        EXPECT_TRUE(eventually([&] { return (field = focusedLabelled(events, *step.label)).has_value(); }))
            << step.widget;
        if (!field) continue;
        EXPECT_EQ(field->app.bundleID, "org.example.Form");
        EXPECT_EQ(field->windowTitle, "Sign-up form");
        EXPECT_EQ(field->role, "AXTextField");
        EXPECT_EQ(field->subrole, std::nullopt);
        EXPECT_FALSE(field->isSecure);
        EXPECT_NE(field->id, previous) << "every focus is a new field";
        previous = field->id;
    }
    const auto email = focusedLabelled(events, "Email address");
    ASSERT_TRUE(email);
    EXPECT_EQ(email->placeholder, "you@example.com");
    ASSERT_TRUE(email->frame);
    const auto current = tracker_->currentField();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->label, "Email address");
    for (auto& request : desktop_->textRequests()) EXPECT_NE(request.atspiRole, ATSPI_ROLE_PASSWORD_TEXT) << request.call;

    // Moving the window moves the field by as much, under the same id. The moves keep the window
    // (600 pixels tall) on the 800-pixel screen: metacity keeps a window from leaving it.
    auto movedTo = [&](const std::function<bool(const ScreenRect&)>& where) {
        std::optional<ScreenRect> frame;
        eventually([&] {
            auto event = events.last([&](const FieldFocusEvent& e) {
                auto* m = e.as<FieldFocusEvent::Moved>();
                return m && m->fieldID == email->id && where(m->frame);
            });
            if (event) frame = event->as<FieldFocusEvent::Moved>()->frame;
            return frame.has_value();
        });
        return frame;
    };
    ASSERT_EQ(form.send("move 200 100"), "ok");
    const auto first = movedTo([&](const ScreenRect& f) { return f != *email->frame; });
    ASSERT_TRUE(first) << "no move after the window moved:\n" << written(events);
    ASSERT_EQ(form.send("move 300 140"), "ok");
    const ScreenRect expected{first->x + 100, first->y + 40, first->width, first->height};
    EXPECT_TRUE(movedTo([&](const ScreenRect& f) { return f == expected; })) << written(events);
    EXPECT_FALSE(events.last([&](const FieldFocusEvent& e) {
        auto* f = e.as<FieldFocusEvent::Focused>();
        return f && f->field.id != email->id;
    })) << "a move announces no new field";
}

}  // namespace
