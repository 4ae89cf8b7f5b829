// The freedesktop notifications backend on a real session bus, whose notification server is
// python-dbusmock's notification daemon: the Notify calls it receives, the ids it answers, and
// its ActionInvoked and NotificationClosed signals reaching the handlers; without a server
// nothing shows.

#include "DaxelPlatform/Notifications/DesktopNotifications.hpp"
#include "DaxelUIDesktopTests/MockNotificationDaemon.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using namespace daxel;
using daxel::test::MockNotificationDaemon;

namespace {

/// What the handlers were told, from the backend's own thread.
struct Heard {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::string>> actions;
    std::vector<std::pair<uint32_t, platform::NotificationClosed>> closings;

    void listen(platform::DesktopNotifications& server) {
        server.setHandlers(
            [this](uint32_t id, const std::string& action) {
                std::lock_guard lock(mutex);
                actions.emplace_back(id, action);
            },
            [this](uint32_t id, platform::NotificationClosed reason) {
                std::lock_guard lock(mutex);
                closings.emplace_back(id, reason);
            });
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return actions.size() + closings.size();
    }
};

std::string emit(const std::string& signal, const std::string& signature, const std::string& arguments) {
    return MockNotificationDaemon::mockCall("EmitSignal", "org.freedesktop.Notifications " + signal + " " + signature +
                                                              " \"" + arguments + "\"");
}

TEST(DesktopNotificationsOnBus, withoutAServerNothingShows) {
    platform::FreedesktopNotifications server;
    EXPECT_TRUE(server.capabilities().empty());
    EXPECT_EQ(server.notify({"Reminder", "Call Noor", {{"done", "Done"}}}), 0u);
}

TEST(DesktopNotificationsOnBus, aBackendDroppedAsSoonAsMadeStops) {
    // Its signals' thread may not have begun to run its loop yet when the backend goes; the stop
    // must reach the loop all the same (the test hangs, and times out, when it does not).
    for (int round = 0; round < 200; ++round) {
        platform::FreedesktopNotifications server;
    }
}

TEST(DesktopNotificationsOnBus, aBubbleCarriesItsRequestAndTheServersSignalsReachTheHandlers) {
    MockNotificationDaemon daemon;
    Heard heard;  // outlives the backend's thread
    platform::FreedesktopNotifications server;
    // The daemon owns its name once it answers.
    ASSERT_TRUE(desktoptests::eventually([&] { return !server.capabilities().empty(); }, 30));
    EXPECT_EQ(server.capabilities(), (std::vector<std::string>{"body", "actions"}));
    heard.listen(server);

    platform::NotificationRequest request{"Reminder \u00B7 9:00 AM", "Call Noor\n+1 more",
                                          {{"done", "Done"}, {"dismiss", "Dismiss"}}};
    request.critical = true;
    request.suppressSound = true;
    request.expireTimeout = 0;
    const uint32_t id = server.notify(request);
    ASSERT_NE(id, 0u);
    request.replacesID = id;
    request.body = "Call Noor";
    EXPECT_EQ(server.notify(request), id) << "a replacement keeps the bubble's id";

    const auto calls = MockNotificationDaemon::mockCall("GetCalls");
    EXPECT_NE(calls.find("<uint32 0>, <''>, <'Reminder \u00B7 9:00 AM'>, <'Call Noor\\n+1 more'>, "
                         "<['done', 'Done', 'dismiss', 'Dismiss']>"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("'urgency': <byte 0x02>"), std::string::npos) << calls;
    EXPECT_NE(calls.find("'suppress-sound': <true>"), std::string::npos) << calls;
    EXPECT_NE(calls.find("<uint32 " + std::to_string(id) + ">, <''>, <'Reminder \u00B7 9:00 AM'>, <'Call Noor'>"),
              std::string::npos)
        << "the second call replaces the first: " << calls;

    const auto invoked = emit("ActionInvoked", "us", "[<uint32 " + std::to_string(id) + ">, <'done'>]");
    EXPECT_EQ(invoked.find("Error"), std::string::npos) << invoked;
    const auto closed = emit("NotificationClosed", "uu", "[<uint32 " + std::to_string(id) + ">, <uint32 2>]");
    EXPECT_EQ(closed.find("Error"), std::string::npos) << closed;
    ASSERT_TRUE(desktoptests::eventually([&] { return heard.count() == 2; }, 20));
    std::lock_guard lock(heard.mutex);
    EXPECT_EQ(heard.actions, (std::vector<std::pair<uint32_t, std::string>>{{id, "done"}}));
    EXPECT_EQ(heard.closings, (std::vector<std::pair<uint32_t, platform::NotificationClosed>>{
                                  {id, platform::NotificationClosed::dismissedByUser}}));
}

}  // namespace
