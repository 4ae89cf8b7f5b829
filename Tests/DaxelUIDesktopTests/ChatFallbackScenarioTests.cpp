// The chat without a model and with a model of the user's own server, on the application itself:
// its memory seeded with one capture of Notes (corvan-daxel-seed-chat), its chat window opened
// from the main window with Ctrl+Shift+O and the question typed with real keys.
// - No provider: the window names no model; the answer links to the Models pane, lists the
//   capture under its notice (its text, its application and time), and the match opens the
//   capture in Activity.
// - The loopback chat model as an OpenAI-compatible provider configured with three models, its
//   server listing one more of its own: the window's model menu offers those four and no
//   Anthropic model.
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using namespace daxel;
using namespace daxel::test;
namespace fs = std::filesystem;

namespace {

const std::string question = "What was the harbour bridge budget?";
const std::string capture = "Quarterly notes: the harbour bridge budget was approved at 4.2 million.";
constexpr uint16_t keyO = 24;

/// One scenario's folder: the data folder seeded with the capture and `provider` as the settings'
/// providers (none, or the one given), the application started on it and its main window shown.
struct ChatScenario {
    ChatScenario(const std::string& name, const std::string& providerURL,
                 const std::function<void(AppSettings&)>& settings)
        : work(fs::path(test::outputDir()) / name), data(work / "data"), log(work / "app.log") {
        fs::remove_all(work);
        fs::create_directories(work);
        const std::string seed = std::string(DAXEL_SEED_CHAT) + " '" + data.string() + "' '" + providerURL + "'";
        seeded = std::system(seed.c_str()) == 0;
        if (!seeded) return;
        JSONSettingsStore(data / "settings.json").update(settings);
        app = startApplication(data, log);
    }
    ~ChatScenario() { stopProgram(app); }

    bool started() {
        return seeded && app > 0 &&
               desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60);
    }
    /// A second start brings the main window; Ctrl+Shift+O is pressed until the chat window shows.
    bool openChatWindow(ApplicationUser& user) {
        if (!reopen(data, work / "app-second.log")) return false;
        return desktoptests::eventually(
            [&] {
                if (user.driver.find("Message Daxel")) return true;
                user.keyboard.chord({test::evdev::leftCtrl, test::evdev::leftShift, keyO});
                user.keyboard.sync();
                return desktoptests::eventually([&] { return user.driver.find("Message Daxel").has_value(); }, 2);
            },
            40);
    }
    /// Types the question into the composer (again while a key landed before its focus) and sends it.
    bool ask(ApplicationUser& user) {
        const bool typed = desktoptests::eventually(
            [&] {
                const auto text = user.driver.textOf("Message Daxel", "text");
                if (text == question) return true;
                if (text && !text->empty()) return false;
                user.driver.type(question);
                return desktoptests::eventually([&] { return user.driver.textOf("Message Daxel", "text") == question; },
                                                2);
            },
            10);
        if (typed) user.driver.pressReturn();
        return typed;
    }
    void screenshot(const std::string& picture) const {
        EXPECT_EQ(std::system((std::string(DAXEL_SCREENSHOT) + " '" + test::outputDir() + "/" + picture + ".png'").c_str()),
                  0);
    }

    fs::path work, data, log;
    bool seeded = false;
    pid_t app = -1;
};

}  // namespace

TEST(ChatFallbackScenario, withoutAModelTheAnswerListsTheMatchingCaptureAndOpensIt) {
    ASSERT_TRUE(enableAccessibility());
    ChatScenario scenario("chat-fallback-scenario", "http://127.0.0.1:9/v1", [](AppSettings& s) {
        s.ai.providers.clear();
        s.ai.activeProviderID.reset();
    });
    ASSERT_TRUE(scenario.started()) << fileText(scenario.log);
    ApplicationUser user(scenario.app);
    ASSERT_TRUE(scenario.openChatWindow(user)) << user.driver.dump() << fileText(scenario.log);
    // No provider answers, so the window names no model.
    const std::string header = user.driver.dump();
    EXPECT_EQ(header.find("Model, "), std::string::npos) << header;
    EXPECT_EQ(header.find("Sonnet"), std::string::npos) << header;
    ASSERT_TRUE(scenario.ask(user)) << user.driver.dump();

    // The notice (its words are the view tests') links to the Models pane; the match reads
    // "Notes, <time>: <its text>".
    ASSERT_TRUE(user.shows("Open Models Settings", "link", 30)) << user.driver.dump() << fileText(scenario.log);
    const auto match = user.startingWith("Notes, ");
    ASSERT_TRUE(match) << user.driver.dump();
    EXPECT_NE(match->find(capture), std::string::npos) << *match;
    scenario.screenshot("ChatFallbackMatches");
    // Over the accessibility bus the question, an item of the transcript's list, offers its Edit
    // as a named action.
    std::optional<std::vector<std::string>> actions;
    EXPECT_TRUE(desktoptests::eventually(
        [&] { return (actions = user.driver.actionsOf("You said: " + question, "list item")).has_value(); }, 20))
        << user.driver.dump();
    if (actions) { EXPECT_NE(std::find(actions->begin(), actions->end(), "Edit"), actions->end()) << ::testing::PrintToString(*actions); }

    // The match opens the capture in the main window's Activity, its text as stored.
    ASSERT_TRUE(user.click(*match, "push button")) << user.driver.dump();
    std::optional<std::string> shown;
    EXPECT_TRUE(desktoptests::eventually([&] { return (shown = user.driver.textOf("Captured text", "text")).has_value(); },
                                         20))
        << user.driver.dump();
    EXPECT_EQ(shown.value_or(""), capture);
    scenario.screenshot("ChatFallbackOpensActivity");
}

TEST(ChatFallbackScenario, theModelMenuOffersTheModelsOfTheUsersOwnServer) {
    ASSERT_TRUE(enableAccessibility());
    ServerProgram model({DAXEL_FAKE_CHAT_MODEL}, fs::path(test::outputDir()) / "chat-model-menu-server.log");
    ASSERT_TRUE(model.address.starts_with("http://")) << fileText(model.log);
    ChatScenario scenario("chat-model-menu-scenario", model.address + "/v1", [](AppSettings& s) {
        ASSERT_EQ(s.ai.providers.size(), 1u);
        s.ai.providers[0].models.writing = "daxel-fake-writer";
        s.ai.providers[0].hardWritingModel = "daxel-fake-large";
    });
    ASSERT_TRUE(scenario.started()) << fileText(scenario.log);
    ApplicationUser user(scenario.app);
    ASSERT_TRUE(scenario.openChatWindow(user)) << user.driver.dump() << fileText(scenario.log);

    ASSERT_TRUE(user.click("Model, daxel-fake-chat")) << user.driver.dump();
    EXPECT_TRUE(user.shows("daxel-fake-writer for this chat")) << user.driver.dump();
    EXPECT_TRUE(user.shows("daxel-fake-large for this chat")) << user.driver.dump();
    EXPECT_TRUE(user.shows("daxel-fake-vision for this chat")) << user.driver.dump() << fileText(model.log);
    const std::string names = user.driver.dump();
    EXPECT_EQ(names.find("Sonnet"), std::string::npos) << names;
    EXPECT_EQ(names.find("Opus"), std::string::npos) << names;
    scenario.screenshot("ChatModelMenuOwnServer");

    ASSERT_TRUE(user.click("daxel-fake-large for this chat")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Model, daxel-fake-large")) << user.driver.dump();
}
