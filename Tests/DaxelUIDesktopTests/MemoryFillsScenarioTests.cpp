// The application itself on a full desktop, started as a new user starts it: with an empty memory,
// capture on and an OpenAI-compatible provider at the loopback model server, whose extraction
// names the person "Ada Lovelace" wherever a capture shows that name. The Graph section says "No
// entities yet" and the chat window's empty state says nothing is in the memory yet; then the GTK
// fixture's window, which holds the name in its form and in a line, is captured and extracted,
// and without a restart the graph shows the person and the chat's empty state gives way to its
// example questions. Each step leaves a screenshot.
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace daxel;
using test::fileText;
namespace fs = std::filesystem;

namespace {

namespace fillsKey {
// evdev codes of a PC keyboard.
inline constexpr uint16_t four = 5, o = 24;
}  // namespace fillsKey

const std::string capturedPerson = "Ada Lovelace";

}  // namespace

TEST(MemoryFillsScenarioUnderOpenbox, anEmptyMemoryFillsAndTheGraphAndTheChatFollowWithoutARestart) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path work = fs::path(test::outputDir()) / "memory-fills-scenario";
    fs::remove_all(work);
    const fs::path data = work / "data", log = work / "app.log";
    fs::create_directories(data);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_SETTINGS) + " '" + data.string() + "'").c_str()), 0);
    test::FakeModels models(work / "fake-models.log", {"sk-ant-unused", "--extract", capturedPerson});
    ASSERT_TRUE(models.address.starts_with("http://")) << fileText(models.log);
    JSONSettingsStore(data / "settings.json").update([&](AppSettings& s) {
        test::useLocalModelServer(s, models.address);
        s.capture.isEnabled = true;
        s.capture.minimumInterval = 1;
        s.dictation.isEnabled = false;
        // Each capture is extracted as soon as it is stored.
        s.ai.extractionBatchSize = 1;
        s.ai.extractionInterval = 0;
    });

    test::RunningApplication app(data, log);
    ASSERT_TRUE(app.shown()) << app.output();
    test::ApplicationUser user(app.pid);

    // 1. The main window's Graph section on the empty memory.
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("Graph", {}, 60)) << app.output() << user.driver.dump();
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, fillsKey::four}, "No entities yet", 30)) << user.driver.dump();

    // 2. The chat window's empty state says the memory holds nothing yet.
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, test::evdev::leftShift, fillsKey::o}, "Message Daxel", 30))
        << user.driver.dump();
    ASSERT_TRUE(user.startingWith("Nothing is in your memory yet.")) << user.driver.dump();
    test::saveScreen("memory-fills-scenario-1-empty");

    // 3. The fixture's window, frontmost, is captured and extracted: the graph shows the person.
    // A line of the window names the person as well as the form's entry does. An application
    // slow to answer (a loaded machine) can leave the entry's text out of a reading; the entry's
    // text alone, when a later reading has it, is too small a change of this large window for the
    // capture to record it again within minutes, while a whole line is a change it records.
    desktoptests::FixtureApp notes("org.example.Notes", "Quarterly notes");
    ASSERT_EQ(notes.send("present"), "ok");
    ASSERT_EQ(notes.send("add " + capturedPerson + " reviews the quarterly report before it ships on Friday."), "ok");
    EXPECT_TRUE(user.shows(capturedPerson, "push button", 240))
        << user.driver.dump() << models.requests() << app.output();
    EXPECT_FALSE(user.driver.find("No entities yet")) << user.driver.dump();

    // 4. The chat window's empty state gives way to the example questions.
    EXPECT_TRUE(user.startingWith("Answers come from what you", 60)) << user.driver.dump();
    EXPECT_FALSE(user.startingWith("Nothing is in your memory yet.", 1)) << user.driver.dump();
    ASSERT_TRUE(test::reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    test::waitFor([] { return false; }, std::chrono::milliseconds(800));  // the window comes forward for the picture
    test::saveScreen("memory-fills-scenario-2-graph");
    user.keyboard.chord({test::evdev::leftCtrl, test::evdev::leftShift, fillsKey::o});
    test::waitFor([] { return false; }, std::chrono::milliseconds(800));
    test::saveScreen("memory-fills-scenario-3-chat");
}
