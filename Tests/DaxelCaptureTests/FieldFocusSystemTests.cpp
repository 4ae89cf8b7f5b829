#include "FieldFocusTestSupport.hpp"

#include <gtest/gtest.h>

namespace daxel::fieldsystemtest {
namespace {

using fieldtest::FieldDesk;

const std::string formFixture = R"({"screens": [[0, 0, 1440, 900], [1440, 0, 1920, 1080]], "apps": [
  {"pid": 7, "bundleID": "vud.example.form", "name": "Form", "tree":
   {"id": "root", "role": "AXApplication", "attributes": {"AXFocusedUIElement": {"element": "name"}},
    "children": [{"id": "win", "role": "AXWindow", "title": "Sign up", "frame": [100, 100, 600, 400],
      "children": [
        {"id": "name", "role": "AXTextField", "settable": ["AXValue"], "frame": [120, 140, 200, 24],
         "attributes": {"AXSelectedTextRange": {"range": [3, 0]}, "AXBoundsForRange": {"rect": [150, 142, 0, 18]},
                        "AXEnabled": {"bool": true}}},
        {"id": "split", "role": "AXTextField", "attributes": {"AXPosition": {"point": [10, 20]}, "AXSize": {"size": [30, 40]},
           "AXSelectedTextRange": {"range": [-1, 0]}, "AXBoundsForRange": {"rect": [1, 2, 3, 0]}}},
        {"id": "odd", "role": "AXTextField", "attributes": {"AXFrame": {"point": [1, 2]}, "AXSize": {"size": [3, 4]},
           "AXSelectedTextRange": {"rect": [0, 0, 1, 1]}, "AXEnabled": {"number": 1}, "AXURL": {"string": "https://a.example/p"}},
         "domClassList": ["form-control", "wide"]}
      ]}]}}]})";

TEST(FieldFocusSystem, ReadsValuesOnlyOfTheirOwnType) {
    FieldDesk desk(formFixture);
    auto name = desk.field("name");
    auto split = desk.field("split");
    auto odd = desk.field("odd");
    ASSERT_TRUE(name && split && odd);

    EXPECT_EQ(name->screenFrame(), (ScreenRect{120, 140, 200, 24}));
    EXPECT_EQ(split->screenFrame(), (ScreenRect{10, 20, 30, 40}));  // position and size
    EXPECT_EQ(odd->screenFrame(), std::nullopt);  // a point where a rectangle belongs, and no position

    EXPECT_EQ(name->textRange(FieldAXAttribute::selectedTextRange), (FieldTextRange{3, 0}));
    EXPECT_EQ(split->textRange(FieldAXAttribute::selectedTextRange), std::nullopt);  // negative location
    EXPECT_EQ(odd->textRange(FieldAXAttribute::selectedTextRange), std::nullopt);    // not a range

    EXPECT_EQ(name->boundsForRange({3, 1}), (ScreenRect{150, 142, 0, 18}));  // zero width is a caret
    EXPECT_EQ(split->boundsForRange({0, 1}), std::nullopt);                  // zero height

    EXPECT_EQ(name->fieldBool(FieldAXAttribute::enabled), true);
    EXPECT_EQ(odd->fieldBool(FieldAXAttribute::enabled), std::nullopt);
    EXPECT_EQ(odd->fieldURL(FieldAXAttribute::url), "https://a.example/p");
    EXPECT_EQ(odd->fieldStrings(FieldAXAttribute::domClassList), (std::vector<std::string>{"form-control", "wide"}));
    EXPECT_TRUE(odd->fieldStrings(FieldAXAttribute::children).empty());  // elements are not strings

    EXPECT_TRUE(name->isSettable(FieldAXAttribute::value));
    EXPECT_FALSE(name->isSettable(FieldAXAttribute::selectedTextRange));
    EXPECT_EQ(name->fieldElement(FieldAXAttribute::parent)->fieldRole(), "AXWindow");
    EXPECT_EQ(name->fieldElement(FieldAXAttribute::window)->fieldText(FieldAXAttribute::title), "Sign up");

    EXPECT_TRUE(name->isSameElement(*desk.field("name")));
    EXPECT_FALSE(name->isSameElement(*split));
    struct Other final : FieldAccessibilityElement {
        std::optional<std::string> string(AXAttribute) const override { return std::nullopt; }
        std::optional<std::string> url(AXAttribute) const override { return std::nullopt; }
        std::optional<bool> boolean(AXAttribute) const override { return std::nullopt; }
        AXElementPointer element(AXAttribute) const override { return nullptr; }
        std::vector<AXElementPointer> elements(AXAttribute, int64_t) const override { return {}; }
        bool setBool(bool, AXAttribute) const override { return false; }
        std::optional<std::string> fieldString(FieldAXAttribute) const override { return std::nullopt; }
        std::vector<std::string> fieldStrings(FieldAXAttribute) const override { return {}; }
        std::optional<bool> fieldBool(FieldAXAttribute) const override { return std::nullopt; }
        std::optional<std::string> fieldURL(FieldAXAttribute) const override { return std::nullopt; }
        FieldElementPointer fieldElement(FieldAXAttribute) const override { return nullptr; }
        std::vector<FieldElementPointer> fieldChildren(int64_t) const override { return {}; }
        std::optional<ScreenRect> screenFrame() const override { return std::nullopt; }
        std::optional<FieldTextRange> textRange(FieldAXAttribute) const override { return std::nullopt; }
        bool isSettable(FieldAXAttribute) const override { return false; }
        std::optional<ScreenRect> boundsForRange(FieldTextRange) const override { return std::nullopt; }
        bool setFieldBool(bool, FieldAXAttribute) const override { return false; }
        bool isSameElement(const FieldAccessibilityElement&) const override { return true; }
    } other;
    EXPECT_FALSE(name->isSameElement(other));

    EXPECT_EQ(desk.fields->screenFrames(), (std::vector<ScreenRect>{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}}));
}

TEST(FieldFocusSystem, Intersection) {
    const struct {
        ScreenRect a, b;
        std::optional<ScreenRect> overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, ScreenRect{5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, std::nullopt},  // a shared edge
        {{0, 0, 10, 10}, {0, 10, 10, 10}, std::nullopt},
        {{2, 3, 4, 5}, {2, 3, 4, 5}, ScreenRect{2, 3, 4, 5}},
        {{0, 0, 10, 10}, {20, 20, 1, 1}, std::nullopt},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, std::nullopt},  // no width
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.intersection(c.b), c.overlap) << c.a.x << "," << c.b.x;
}

TEST(FieldAXObserver, WatchesOneFieldAtATime) {
    FieldDesk desk(formFixture);
    auto subscription = std::dynamic_pointer_cast<FieldAXObserver>(desk.fields->subscribe(7));
    ASSERT_TRUE(subscription);
    EXPECT_EQ(subscription->appRegistered().size(), 8u);
    const auto registrations = desk.desktop->counters().registrations;

    desk.desktop->setStepsMainByHand(true);
    subscription->watch(desk.field("name"));
    EXPECT_TRUE(subscription->watchedRegistered().empty());  // nothing until the main executor runs
    desk.desktop->runMain();
    EXPECT_EQ(subscription->watchedRegistered().size(), 5u);
    subscription->watch(desk.field("name"));  // the same element again
    desk.desktop->runMain();
    EXPECT_EQ(desk.desktop->counters().registrations, registrations + 5);

    // The stream is the subscription's own; a reader borrows it the way the tracker's task does.
    std::vector<FieldAXNotification> seen;
    auto readTwo = [&] {
        for (int i = 0; i < 2; ++i) seen.push_back(*subscription->notifications().next());
    };
    desk.desktop->notifyElement("name", "AXValueChanged");
    desk.desktop->notifyElement("split", "AXValueChanged");  // not watched
    desk.desktop->notify(7, "AXSomethingElse");              // not a field notification
    desk.desktop->notify(7, "AXFocusedUIElementChanged");
    readTwo();
    EXPECT_EQ(seen, (std::vector{FieldAXNotification::valueChanged, FieldAXNotification::focusedElementChanged}));

    subscription->watch(desk.field("split"));
    desk.desktop->runMain();
    EXPECT_EQ(desk.desktop->counters().removals, 5);
    subscription->watch(nullptr);
    desk.desktop->runMain();
    EXPECT_TRUE(subscription->watchedRegistered().empty());
    EXPECT_EQ(subscription->appRegistered().size(), 8u);  // the application's stay
    desk.desktop->notifyElement("split", "AXValueChanged");  // no longer watched
    desk.desktop->notify(7, "AXTitleChanged");
    seen.clear();
    seen.push_back(*subscription->notifications().next());
    EXPECT_EQ(seen, (std::vector{FieldAXNotification::titleChanged}));

    subscription->cancel();
    subscription->cancel();
    subscription->watch(desk.field("name"));
    desk.desktop->runMain();
    EXPECT_EQ(desk.desktop->counters().removals, 10 + 8);  // two watched fields, then the application
    EXPECT_EQ(desk.desktop->counters().liveObservers, 0);
    EXPECT_TRUE(subscription->watchedRegistered().empty());
    EXPECT_EQ(subscription->notifications().next(), std::nullopt);  // finished
}

TEST(FieldAXObserver, NoSubscriptionWithoutRegistrations) {
    FieldDesk desk(R"({"apps": [{"pid": 1, "name": "Mute", "notifications": []},
                                {"pid": 2, "name": "Closed", "observable": false},
                                {"pid": 3, "name": "Half", "notifications": ["AXTitleChanged"], "alreadyRegistered": ["AXMoved"]}]})");
    EXPECT_EQ(desk.fields->subscribe(1), nullptr);
    EXPECT_EQ(desk.fields->subscribe(2), nullptr);
    EXPECT_EQ(desk.fields->subscribe(99), nullptr);
    auto half = std::dynamic_pointer_cast<FieldAXObserver>(desk.fields->subscribe(3));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->appRegistered(), (std::vector<std::string>{"AXTitleChanged"}));
    half->cancel();
    desk.advance(0);
}

TEST(FieldWorkspaceEvents, MapsTheCentresAndThrottlesScrolling) {
    FieldDesk desk(formFixture);
    auto events = std::make_unique<fieldtest::Collector<FieldWorkspaceEvent>>(desk.scheduler, desk.fields->workspaceEvents());
    desk.advance(0);  // the main executor installs the scroll monitor
    EXPECT_EQ(desk.desktop->liveScrollMonitors(), 1u);
    desk.scheduler.settle([&] { desk.desktop->activate(7); });
    desk.desktop->load(JSONValue::parse(R"({"timeline": [
        {"at": 0.0, "do": "scroll", "node": "win", "dy": -5},
        {"at": 0.05, "do": "scroll", "node": "win", "dy": -5},
        {"at": 0.2, "do": "scroll", "node": "win", "dy": -5},
        {"at": 0.3, "do": "space"}, {"at": 0.3, "do": "screens", "rects": [[0, 0, 800, 600]]},
        {"at": 0.4, "do": "sleep"}, {"at": 0.5, "do": "wake"}, {"at": 0.6, "do": "lock", "centre": "distributed"},
        {"at": 0.7, "do": "unlock", "centre": "workspace"}, {"at": 0.8, "do": "activate", "pid": 404}]})"));
    desk.advance(1);
    using E = FieldWorkspaceEvent;
    EXPECT_EQ(events->values(), (std::vector{E::applicationActivated(7), E::scrolled(), E::scrolled(),
                                           E::activeSpaceChanged(), E::screensChanged(), E::willSleep(), E::didWake(),
                                           E::screenLocked(), E::screenUnlocked()}));
    EXPECT_EQ(desk.field("win")->screenFrame(), (ScreenRect{100, 100, 600, 400}));  // the scrolled view stays
    EXPECT_EQ(desk.field("name")->screenFrame(), (ScreenRect{120, 125, 200, 24}));  // scrolled three times
    events.reset();
    desk.advance(0);
    EXPECT_EQ(desk.desktop->liveScrollMonitors(), 0u);
    EXPECT_EQ(desk.desktop->counters().centreObservers, 0);
}

TEST(FieldWorkspaceEvents, AStreamEndedBeforeTheMonitorIsInstalledLeavesNone) {
    FieldDesk desk(formFixture);
    desk.desktop->setStepsMainByHand(true);
    { auto stream = desk.fields->workspaceEvents(); }
    desk.desktop->runMain();
    EXPECT_EQ(desk.desktop->liveScrollMonitors(), 0u);
    EXPECT_EQ(desk.desktop->counters().centreObservers, 0);
}

}  // namespace
}  // namespace daxel::fieldsystemtest
