// The application itself on a full desktop over a data folder with facts already in
// about-you.json, the "about-you" preset's 45 fresh memories (corvan-daxel-seed-memory) and a
// local OpenAI-compatible server as its language model (the loopback model servers,
// corvan-daxel-fake-models, whose About You curator adds the first memory it is offered), used as
// a user would through About You: a second start opens the main window; Ctrl+7 shows the facts;
// "Update now" makes two curator calls (40 memories, then 5) and the facts they add appear;
// a fact typed into the field is added, marked as the user's, to about-you.json; "Clear
// everything…" and its confirmation empty the page and the file. Scheduled learning is off, so
// only "Update now" learns. Each step leaves a screenshot.
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace daxel;
namespace fs = std::filesystem;

namespace {

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t seven = 8;
}  // namespace key

/// The facts about-you.json holds now, read by a store of this process.
std::vector<AboutFact> storedFacts(const fs::path& file) {
    return JSONAboutYouStore(file, std::make_shared<SystemWallClock>()).facts();
}

int64_t curatorCalls(const test::FakeModels& models) {
    const std::string requests = models.requests();
    int64_t calls = 0;
    for (std::size_t at = requests.find("update_about_you"); at != std::string::npos;
         at = requests.find("update_about_you", at + 1))
        ++calls;
    return calls;
}

}  // namespace

TEST(AboutYouScenarioUnderOpenbox, updateNowLearnsTwoFactsATypedFactIsTheUsersAndClearingEmptiesThePage) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path data = test::scenarioDataFolder("about-you-scenario", "about-you"), work = data.parent_path();
    ASSERT_FALSE(data.empty());
    const fs::path facts = data / "about-you.json";
    {
        JSONAboutYouStore store(facts, std::make_shared<SystemWallClock>());
        ASSERT_TRUE(store.add(AboutCategory::identity, "I am Ada, an engineer in Rotterdam.", AboutFact::Origin::user, {},
                              std::nullopt));
        ASSERT_TRUE(store.add(AboutCategory::work, "I design harbour cranes.", AboutFact::Origin::user, {}, std::nullopt));
        ASSERT_TRUE(store.add(AboutCategory::preferences, "I drink green tea.", AboutFact::Origin::user, {}, std::nullopt));
    }
    test::FakeModels models(work / "fake-models.log", {"sk-ant-unused-0001"});
    ASSERT_TRUE(models.address.starts_with("http://")) << test::fileText(models.log);
    // Only "Update now" learns.
    JSONSettingsStore(data / "settings.json").update([&](AppSettings& s) {
        s.aboutYou.learns = false;
        test::useLocalModelServer(s, models.address);
    });

    test::RunningApplication app(data, work / "app.log");
    ASSERT_TRUE(app.shown()) << app.output();
    test::ApplicationUser user(app.pid);

    // 1. A second start hands over to the first, which opens its main window.
    EXPECT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("About you", {}, 60)) << app.output() << user.driver.dump();
    test::saveScreen("about-you-scenario-1-main-window");

    // 2. Ctrl+7 shows the facts by category, learning paused.
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, key::seven}, "Update now")) << user.driver.dump();
    EXPECT_TRUE(user.shows("I am Ada, an engineer in Rotterdam.")) << user.driver.dump();
    EXPECT_TRUE(user.shows("I design harbour cranes.")) << user.driver.dump();
    EXPECT_TRUE(user.shows("I drink green tea.")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Paused.", "label")) << user.driver.dump();
    EXPECT_EQ(curatorCalls(models), 0) << models.requests();
    test::saveScreen("about-you-scenario-2-facts");

    // 3. "Update now" offers the 45 memories in two passes; each adds the fact it was given.
    ASSERT_TRUE(user.click("Update now", "push button"));
    EXPECT_TRUE(desktoptests::eventually([&] { return curatorCalls(models) == 2; }, 60)) << models.requests();
    ASSERT_TRUE(desktoptests::eventually([&] { return storedFacts(facts).size() == 5; }, 30)) << test::fileText(facts);
    std::vector<std::string> learned;
    for (const auto& fact : storedFacts(facts))
        if (fact.origin == AboutFact::Origin::learned) learned.push_back(fact.text);
    ASSERT_EQ(learned.size(), 2u) << test::fileText(facts);
    for (const auto& text : learned) EXPECT_TRUE(user.wheelUntil(text, {})) << text << "\n" << user.driver.dump();
    EXPECT_TRUE(user.startingWith("Last updated ")) << user.driver.dump();
    EXPECT_EQ(curatorCalls(models), 2) << "a run asked more than twice: " << models.requests();
    test::saveScreen("about-you-scenario-3-learned");

    // 4. A fact typed into the field and Return is added as the user's own.
    const std::string typed = "I keep a paper diary.";
    ASSERT_TRUE(user.wheelUntil("Add something about you…", "text")) << user.driver.dump();
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            if (!user.driver.click("Add something about you…", "text")) return false;
            user.driver.selectLine();
            user.driver.type(typed);
            return user.driver.textOf("Add something about you…", "text") == std::optional<std::string>(typed);
        },
        20))
        << user.driver.dump();
    user.driver.pressReturn();
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            const auto all = storedFacts(facts);
            return std::any_of(all.begin(), all.end(), [&](const AboutFact& f) {
                return f.text == typed && f.origin == AboutFact::Origin::user && f.isUserEdited;
            });
        },
        20))
        << test::fileText(facts);
    EXPECT_TRUE(user.wheelUntil(typed, {})) << user.driver.dump();
    EXPECT_TRUE(user.driver.find("You wrote or changed this", "image", 3).has_value())
        << "four facts are the user's, each with the pencil\n"
        << user.driver.dump();
    test::saveScreen("about-you-scenario-4-typed");

    // 5. "Clear everything…" asks first; confirming empties the page and the file.
    ASSERT_TRUE(user.wheelUntil("Clear everything…", "push button")) << user.driver.dump();
    ASSERT_TRUE(user.click("Clear everything…", "push button"));
    ASSERT_TRUE(user.shows("Clear About you?")) << user.driver.dump();
    test::saveScreen("about-you-scenario-5-clear-dialog");
    ASSERT_TRUE(user.click("Clear everything", "push button"));
    EXPECT_TRUE(desktoptests::eventually([&] { return storedFacts(facts).empty(); }, 20)) << test::fileText(facts);
    EXPECT_TRUE(desktoptests::eventually([&] { return !user.driver.find("I keep a paper diary."); }, 20))
        << user.driver.dump();
    EXPECT_FALSE(user.driver.find("I am Ada, an engineer in Rotterdam.").has_value());
    test::saveScreen("about-you-scenario-6-cleared");
}
