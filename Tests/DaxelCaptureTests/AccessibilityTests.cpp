#include "CaptureTestSupport.hpp"

#include <gtest/gtest.h>

namespace daxel::accessibilitytest {
namespace {

using capturetest::Desk;
using desktop::NotificationCentre;

const char* elementFixture = R"({"apps": [{"pid": 1, "bundleID": "vud.example.app", "name": "App", "tree":
  {"id": "root", "role": "AXApplication", "title": " \n ",
   "attributes": {"AXURL": {"url": "https://a.example/x"}, "AXDocument": {"string": "not an address"},
                  "AXMinimized": {"number": 1}, "AXDescription": {"attributed": "styled"}},
   "children": [{"id": "c1", "role": "AXGroup"}, {"string": "not an element"}, {"id": "c2", "role": "AXGroup"},
                {"id": "c3"}, {"id": "c4"}, {"id": "c5"}]}}]})";

TEST(AccessibilityElement, ReadsByValueType) {
    Desk desk(elementFixture);
    auto root = desk.element("root");
    EXPECT_EQ(root->string(AXAttribute::title), " \n ");
    EXPECT_EQ(root->text(AXAttribute::title), std::nullopt);
    EXPECT_EQ(root->string(AXAttribute::url), "https://a.example/x");
    EXPECT_EQ(root->url(AXAttribute::document), std::nullopt);
    EXPECT_EQ(root->string(AXAttribute::axDescription), "styled");
    EXPECT_EQ(root->boolean(AXAttribute::minimized), std::nullopt);
    EXPECT_EQ(root->role(), "AXApplication");

    const auto listReads = desk.desktop->counters().listReads;
    EXPECT_TRUE(root->elements(AXAttribute::children, 0).empty());
    EXPECT_EQ(desk.desktop->counters().listReads, listReads);  // the application is not asked

    auto two = root->elements(AXAttribute::children, 2);
    ASSERT_EQ(two.size(), 1u);  // the first two values hold one element
    auto all = root->elements(AXAttribute::children, 100);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_TRUE(desktop::sameElement(std::static_pointer_cast<const SystemAccessibilityElement>(all[1])->reference,
                                     desk.desktop->element("c2")));
    EXPECT_FALSE(desktop::sameElement(std::static_pointer_cast<const SystemAccessibilityElement>(all[0])->reference,
                                      desk.desktop->element("c2")));

    EXPECT_FALSE(root->setBool(true, AXAttribute::manualAccessibility));  // not settable here
    desk.desktop->quit(1);
    EXPECT_EQ(root->role(), std::nullopt);  // a quit application answers nothing
}

TEST(AccessibilityElement, AttributeNames) {
    const auto cases = allCases<AXAttribute>();
    ASSERT_EQ(cases.size(), 18u);
    EXPECT_EQ(cases.front(), AXAttribute::role);
    EXPECT_EQ(cases.back(), AXAttribute::manualAccessibility);
    EXPECT_EQ(parseEnum<AXAttribute>("AXTitle"), AXAttribute::title);
    EXPECT_EQ(parseEnum<AXAttribute>("AXNothing"), std::nullopt);
    EXPECT_EQ(rawValue(AXAttribute::placeholder), "AXPlaceholderValue");
}

TEST(SystemAccessibility, FrontmostApplicationAndTrust) {
    Desk desk(R"({"files": ["/Apps/Slack.app/Contents/Frameworks/Electron Framework.framework"], "apps": [
        {"pid": 1, "bundleID": "vud.example.noname"},
        {"pid": 2},
        {"pid": 3, "bundleID": "vud.brave.Browser", "name": "Brave"},
        {"pid": 4, "bundleID": "vud.tinyspeck.slackmacgap", "name": "Slack", "bundlePath": "/Apps/Slack.app"},
        {"pid": 5, "bundleID": "vud.example.editor", "name": "Editor"}]})");
    const struct {
        int32_t pid;
        std::string name;
        bool manual;
    } cases[] = {{1, "vud.example.noname", false}, {2, "Unknown app", false}, {3, "Brave", true}, {4, "Slack", true},
                 {5, "Editor", false}};
    for (const auto& c : cases) {
        desk.desktop->setFrontmost(c.pid);
        auto front = desk.system->frontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->identity.name, c.name);
        EXPECT_EQ(front->identity.processID, c.pid);
        EXPECT_EQ(front->needsManualAccessibility, c.manual) << c.name;
    }
    desk.desktop->setFrontmost(std::nullopt);
    EXPECT_EQ(desk.system->frontmostApplication(), std::nullopt);

    EXPECT_EQ(desk.desktop->counters().timeoutsSet, 1);
    EXPECT_FALSE(desk.system->hasPromptedForTrust());
    desk.system->promptForTrust();
    EXPECT_TRUE(desk.system->hasPromptedForTrust());
    EXPECT_TRUE(desk.desktop->boolPreference("DaxelCapture.didPromptForAccessibility").value_or(false));
}

TEST(SystemAccessibility, ChangeNotifications) {
    Desk desk(R"({"apps": [
        {"pid": 1, "bundleID": "vud.example.a", "name": "A", "notifications": ["AXTitleChanged", "AXValueChanged"],
         "alreadyRegistered": ["AXFocusedWindowChanged"]},
        {"pid": 2, "bundleID": "vud.example.b", "name": "B", "notifications": []},
        {"pid": 3, "bundleID": "vud.example.c", "name": "C", "observable": false}]})");
    EXPECT_EQ(desk.system->changeEvents(2), std::nullopt);  // accepts none of the seven
    EXPECT_EQ(desk.system->changeEvents(3), std::nullopt);
    EXPECT_EQ(desk.desktop->counters().liveObservers, 0);

    auto stream = desk.system->changeEvents(1);
    ASSERT_TRUE(stream);
    EXPECT_EQ(desk.desktop->counters().registrations, 3);  // the already registered one counts
    desk.desktop->notify(1, "AXTitleChanged");
    desk.desktop->notify(1, "AXSomethingElse");
    desk.desktop->notify(1, "AXWindowCreated");  // not supported by this application
    desk.desktop->notify(1, "AXValueChanged");
    EXPECT_EQ(stream->next(), AXChangeKind::titleChanged);
    EXPECT_EQ(stream->next(), AXChangeKind::valueChanged);

    *stream = AsyncStream<AXChangeKind>::makeStream().stream;  // the consumer leaves
    EXPECT_EQ(desk.desktop->counters().removals, 3);
    EXPECT_EQ(desk.desktop->counters().liveObservers, 0);
}

TEST(SystemAccessibility, SystemEventsFromBothCentres) {
    Desk desk(R"({"apps": [{"pid": 7, "bundleID": "vud.example.a", "name": "A"}]})");
    auto first = std::make_optional(desk.system->systemEvents());
    auto second = desk.system->systemEvents();
    EXPECT_EQ(desk.desktop->counters().centreObservers, 14);
    desk.desktop->activate(7);
    desk.desktop->sleep();
    desk.desktop->wake();
    desk.desktop->lock();  // both centres report it
    desk.desktop->unlock(NotificationCentre::distributed);
    const SystemActivityEvent expected[] = {
        SystemActivityEvent::applicationActivated(7), SystemActivityEvent::willSleep(), SystemActivityEvent::didWake(),
        SystemActivityEvent::screenLocked(), SystemActivityEvent::screenLocked(), SystemActivityEvent::screenUnlocked()};
    for (const auto& e : expected) EXPECT_EQ(first->next(), e);
    first.reset();
    EXPECT_EQ(desk.desktop->counters().centreObservers, 7);  // the second stream keeps its own
    desk.desktop->wake();
    for (size_t i = 0; i < std::size(expected); ++i) second.next();
    EXPECT_EQ(second.next(), SystemActivityEvent::didWake());
}

}  // namespace
}  // namespace daxel::accessibilitytest
