// A due reminder as a desktop notification on a real session bus, whose notification server is
// python-dbusmock's notification daemon: the Notify call it receives, and its ActionInvoked
// signal marking the reminder done in reminders.json.

#include "DaxelPlatform/Notifications/DesktopNotifications.hpp"
#include "DaxelUI/StandIns/ReminderNotifications.hpp"
#include "DaxelUITests/Reminders/ReminderBench.hpp"
#include "DaxelUIDesktopTests/MockNotificationDaemon.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::ReminderBench;
using daxel::test::MockNotificationDaemon;

namespace {

std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

TEST(ReminderNotificationsOnBus, aDueReminderIsNotifiedAndItsDoneActionMarksItDone) {
    MockNotificationDaemon daemon;
    auto server = std::make_shared<platform::FreedesktopNotifications>();
    // The daemon owns its name once it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server->capabilities().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(server->capabilities(), (std::vector<std::string>{"body", "actions"}));

    ReminderBench bench;
    bench.added("Call Noor", Date(ReminderBench::start - 120));
    bench.added("Water the plants", Date(ReminderBench::start - 60));
    ReminderNotifications notifications(std::shared_ptr<ReminderEngine>(bench.engine.get(), [](ReminderEngine*) {}),
                                        server, bench.main);
    bench.engine->start();
    bench.advance(1);
    ASSERT_EQ(bench.activeTitle(), "Call Noor");

    const auto calls = MockNotificationDaemon::mockCall("GetCalls");
    EXPECT_EQ(occurrences(calls, "'Notify'"), 1u) << calls;
    EXPECT_NE(calls.find("Reminder \u00B7 "), std::string::npos) << calls;
    EXPECT_NE(calls.find("Call Noor\\n+1 more"), std::string::npos) << calls;
    EXPECT_NE(calls.find("'done', 'Done', 'snooze', 'In 10 minutes', 'dismiss', 'Dismiss'"), std::string::npos)
        << calls;

    const auto emitted = MockNotificationDaemon::mockCall(
        "EmitSignal", "org.freedesktop.Notifications ActionInvoked us \"[<uint32 " +
                          std::to_string(notifications.shownID()) + ">, <'done'>]\"");
    EXPECT_EQ(emitted.find("Error"), std::string::npos) << emitted;
    ASSERT_TRUE(bench.settle([&] { return bench.activeTitle() == std::optional<std::string>("Water the plants"); }));
    bench.sync();

    std::ifstream file(bench.root.path() / "data" / "reminders.json");
    std::stringstream stored;
    stored << file.rdbuf();
    const auto items = bench.todos->list();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items.back().isDone && items.back().title == "Call Noor") << stored.str();
    ASSERT_TRUE(bench.settle([&] { return occurrences(MockNotificationDaemon::mockCall("GetCalls"), "'Notify'") == 2; }));
    EXPECT_NE(MockNotificationDaemon::mockCall("GetCalls").find("'Water the plants'"), std::string::npos);
}

}  // namespace
