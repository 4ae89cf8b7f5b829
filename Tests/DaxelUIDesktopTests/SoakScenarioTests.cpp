// The application itself on a full desktop over the browsing preset, used for a while as a user
// goes about it: every section in turn with Ctrl+1–Ctrl+9, a capture opened in Activity, a question
// asked in the chat window (no model: the matching memories answer) and Settings opened. After each
// step the application must still run; a sanitizer's report or a crash ends it, and its log says
// where. DAXEL_SOAK_SECONDS sets how long the round goes on (a minute when unset).
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace daxel;
namespace fs = std::filesystem;

namespace {

namespace key {
// evdev codes of a PC keyboard: the digits 1–9, the comma and O.
inline constexpr uint16_t one = 2, comma = 51, o = 24;
}  // namespace key

std::chrono::seconds soakLength() {
    const char* value = std::getenv("DAXEL_SOAK_SECONDS");
    const long seconds = value ? std::strtol(value, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

/// The end of the log, where a sanitizer's report or a crash's message stands.
std::string logTail(const fs::path& log) {
    const std::string text = test::fileText(log);
    return text.size() > 12000 ? text.substr(text.size() - 12000) : text;
}

struct Soak {
    pid_t app;
    fs::path log;
    int status = 0;
    bool ended = false;

    bool running() {
        if (!ended && ::waitpid(app, &status, WNOHANG) == app) ended = true;
        return !ended;
    }
    std::string why() const {
        std::string reason = !ended                ? "still running"
                             : WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                   : "exited with " + std::to_string(WEXITSTATUS(status));
        return reason + "\n" + logTail(log);
    }
};

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

TEST(SoakScenarioUnderOpenbox, sectionsActivityChatAndSettingsUsedInTurnLeaveTheApplicationRunning) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path data = test::scenarioDataFolder("soak-scenario", "browse");
    ASSERT_FALSE(data.empty());
    const fs::path work = data.parent_path(), log = work / "app.log";
    // No model: the chat answers with the matching memories.
    JSONSettingsStore(data / "settings.json").update([](AppSettings& s) {
        s.ai.providers.clear();
        s.ai.activeProviderID.reset();
    });

    const pid_t app = test::startApplication(data, log);
    ASSERT_GT(app, 0);
    Soak soak{app, log};
    struct Stop {
        Soak& soak;
        ~Stop() {
            if (soak.running()) test::stopProgram(soak.app);
        }
    } stop{soak};
    test::ApplicationUser user(app);
    ASSERT_TRUE(desktoptests::eventually([&] { return test::fileText(log).find("shown, ") != std::string::npos; }, 90))
        << soak.why();
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("Memory", {}, 60)) << soak.why();

    const auto until = std::chrono::steady_clock::now() + soakLength();
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (uint16_t section = 0; section < 9; ++section) {
            user.keyboard.chord({test::evdev::leftCtrl, static_cast<uint16_t>(key::one + section)});
            user.keyboard.sync();
            pause(0.8);
            ASSERT_TRUE(soak.running()) << "after Ctrl+" << section + 1 << " in round " << rounds << ": " << soak.why();
        }
        // Activity with its captures: the newest one opened.
        user.keyboard.chord({test::evdev::leftCtrl, static_cast<uint16_t>(key::one + 4)});
        if (desktoptests::eventually([&] { return user.driver.nameStartingWith("Firefox — window").has_value(); }, 10))
            user.clickStartingWith("Firefox — window", "list item");
        pause(1);
        ASSERT_TRUE(soak.running()) << "after opening a capture in round " << rounds << ": " << soak.why();
        // The chat window, a question answered from the memory.
        user.keyboard.chord({test::evdev::leftCtrl, test::evdev::leftShift, key::o});
        if (desktoptests::eventually([&] { return user.driver.find("Message Daxel").has_value(); }, 10)) {
            user.driver.type("Harbour Bridge");
            user.driver.pressReturn();
        }
        pause(2);
        ASSERT_TRUE(soak.running()) << "after a question in round " << rounds << ": " << soak.why();
        // Settings, then back to the main window.
        user.keyboard.chord({test::evdev::leftCtrl, key::comma});
        pause(1.5);
        ASSERT_TRUE(soak.running()) << "after Settings in round " << rounds << ": " << soak.why();
        test::reopen(data, work / "app-second.log");
        ++rounds;
    }
    test::saveScreen("soak-scenario-last");
    EXPECT_GT(rounds, 0);
    const std::string output = test::fileText(log);
    EXPECT_EQ(output.find("ERROR: AddressSanitizer"), std::string::npos) << logTail(log);
    EXPECT_EQ(output.find("runtime error:"), std::string::npos) << logTail(log);
    std::cout << rounds << " rounds in " << soakLength().count() << " s\n";
}
