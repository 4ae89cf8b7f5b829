// The application itself on a full desktop over the voice preset (corvan-daxel-seed-memory), its
// setup seeded as a user leaves it and its language model a local OpenAI-compatible server (the
// loopback model servers, corvan-daxel-fake-models), used as a user would through the Writing
// section: a second start opens the main window; Ctrl+6 shows Your Voice with its counts and
// habits; an instruction and Ctrl+Return write a draft that says how well it matches the habits;
// "Copy" puts it on the X clipboard; on "Style profiles", version 2 of "Sales" is restored after
// its confirmation and becomes the current version. Each step leaves a screenshot.
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Clipboard.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace daxel;
namespace fs = std::filesystem;

namespace {

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t six = 7, enter = 28;
}  // namespace key

/// What the X clipboard holds as text, read by a client of this process.
std::optional<std::string> clipboardText() {
    desktop::linux_desktop::X11Clipboard clipboard;
    if (!clipboard.isConnected() || clipboard.itemCount() == 0) return std::nullopt;
    return clipboard.data(0, "UTF8_STRING");
}

}  // namespace

TEST(WritingScenarioUnderOpenbox, yourVoiceWritesADraftThatIsCopiedAndAnOlderSalesVersionIsRestored) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path data = test::scenarioDataFolder("writing-scenario", "voice"), work = data.parent_path();
    ASSERT_FALSE(data.empty());
    test::FakeModels models(work / "fake-models.log", {"sk-ant-unused-0001"});
    ASSERT_TRUE(models.address.starts_with("http://")) << test::fileText(models.log);
    JSONSettingsStore(data / "settings.json").update([&](AppSettings& s) { test::useLocalModelServer(s, models.address); });

    test::RunningApplication app(data, work / "app.log");
    ASSERT_TRUE(app.shown()) << app.output();
    test::ApplicationUser user(app.pid);

    // 1. A second start hands over to the first, which opens its main window.
    EXPECT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("Writing", {}, 60)) << app.output() << user.driver.dump();
    test::saveScreen("writing-scenario-1-main-window");

    // 2. Ctrl+6 shows Your Voice: how many messages it learned from and the habits it found.
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, key::six}, "Your voice")) << user.driver.dump();
    const auto learned = user.startingWith("Learned from ");
    ASSERT_TRUE(learned) << user.driver.dump();
    EXPECT_NE(learned->find(" of your messages"), std::string::npos) << *learned;
    EXPECT_TRUE(user.startingWith("Typical message ")) << user.driver.dump();
    test::saveScreen("writing-scenario-2-your-voice");

    // 3. An instruction and Ctrl+Return write a draft in the user's voice, with its match.
    const std::string instruction = "What should the message say? e.g. tell Nora I'll send the deck after lunch";
    ASSERT_TRUE(user.reveal(instruction, "text")) << user.driver.dump();
    // On a loaded desktop the keys come into the field a while after they are sent: the field is
    // read until it holds them all before they are typed again (typing again at once would
    // start over while the last keys were still on their way).
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            if (!user.driver.click(instruction, "text")) return false;
            user.driver.selectLine();
            user.driver.type("tell Bea the budget review moves to Monday");
            return desktoptests::eventually(
                [&] {
                    return user.driver.textOf(instruction, "text") ==
                           std::optional<std::string>("tell Bea the budget review moves to Monday");
                },
                5);
        },
        40))
        << user.driver.dump();
    user.keyboard.chord({test::evdev::leftCtrl, key::enter});
    const auto match = user.startingWith("Matches your habits ", 30);
    ASSERT_TRUE(match) << user.driver.dump() << models.requests();
    EXPECT_NE(models.requests().find("POST /v1/chat/completions"), std::string::npos) << models.requests();
    test::saveScreen("writing-scenario-3-draft");

    // 4. "Copy" puts the draft on the X clipboard. The draft may have come in at the pane's
    // bottom edge or below it, its button out of sight: the pane is turned until the match, on
    // the button's row, shows whole, then the button.
    if (!user.reveal(*match, "label") || !user.reveal("Copy", "push button")) {
        test::saveScreen("writing-scenario-4-copy-not-found");
        FAIL() << user.where(*match, "label") << "; " << user.where("Copy", "push button") << "\n"
               << user.driver.dump() << models.requests();
    }
    ASSERT_TRUE(user.click("Copy", "push button")) << user.driver.dump();
    // The button says "Copied" for a moment only: it is read first, before the clipboard.
    EXPECT_TRUE(user.shows("Copied", "push button")) << user.driver.dump();
    std::optional<std::string> copied;
    ASSERT_TRUE(desktoptests::eventually([&] { return (copied = clipboardText()).has_value() && !copied->empty(); }, 20));
    EXPECT_TRUE(user.shows(*copied)) << "the clipboard holds “" << *copied << "”, not the draft shown\n"
                                               << user.driver.dump();
    test::saveScreen("writing-scenario-4-copied");

    // 5. On "Style profiles", version 2 of Sales is shown and offered for restoring.
    ASSERT_TRUE(user.click("Style profiles", "page tab")) << user.driver.dump();
    ASSERT_TRUE(user.click("Sales")) << user.driver.dump();
    // The version list, newest first, the current one marked.
    const auto openVersions = [&] {
        return desktoptests::eventually(
            [&] { return user.driver.find("Version 2") || (user.driver.click("Version", "combo box") && user.shows("Version 2", {}, 2)); },
            20);
    };
    ASSERT_TRUE(openVersions()) << user.driver.dump();
    EXPECT_TRUE(user.shows("Version 6 (current) \u00B7 edited")) << user.driver.dump();
    test::saveScreen("writing-scenario-5-versions");
    ASSERT_TRUE(user.click("Version 2")) << user.driver.dump();
    ASSERT_TRUE(user.shows("Restore This Version…", "push button")) << user.driver.dump();
    test::saveScreen("writing-scenario-6-older-version");

    // 6. Restoring it after the confirmation makes it the current version.
    ASSERT_TRUE(user.click("Restore This Version…", "push button"));
    ASSERT_TRUE(user.shows("Restore version 2?")) << user.driver.dump();
    test::saveScreen("writing-scenario-7-restore-dialog");
    ASSERT_TRUE(user.click("Restore", "push button"));
    EXPECT_TRUE(user.shows("Version 2 restored as version 7.")) << user.driver.dump();
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find("Restore This Version…"); }, 20))
        << user.driver.dump();
    test::saveScreen("writing-scenario-8-restored");
    ASSERT_TRUE(openVersions()) << user.driver.dump();
    EXPECT_TRUE(user.shows("Version 7 (current) \u00B7 edited")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Version 6 \u00B7 edited")) << user.driver.dump();
    test::saveScreen("writing-scenario-9-new-current-version");
}
