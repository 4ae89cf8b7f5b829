// The application itself on a full desktop, used as a user would through Settings › Models, against
// the loopback model servers (corvan-daxel-fake-models): a local OpenAI-compatible server is added
// and tested, then Anthropic with a wrong key (refused while cloud processing is off, rejected at
// the fake's address) and the right one, which is kept in the Secret Service only. After a
// restart both providers are listed with Anthropic active. The preset's menu item and one test
// are chosen by a screen reader's Press instead of a click. Without a Secret Service a key cannot
// be saved and the row says so. Each step leaves a screenshot.
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace daxel;
using test::fileText;
using test::SettingsUser;
using test::reopen;
using test::spawnProgram;
using test::startApplication;
using test::stopProgram;
namespace fs = std::filesystem;

namespace {

const std::string rightKey = "sk-ant-daxel-right-0042";
const std::string wrongKey = "sk-ant-daxel-wrong-0017";
const std::string modelID = "daxel-fake-7b";
// Qt names no password field on the accessibility bus, whatever its Accessible.name says.
const std::string keyField;

/// Opens Settings › Models in the main window of a running application.
::testing::AssertionResult openModelsPane(SettingsUser& user) {
    if (!desktoptests::eventually([&] { return user.driver.click("Settings"); }, 60))
        return ::testing::AssertionFailure() << "no Settings in the sidebar:\n" << user.driver.dump();
    if (!desktoptests::eventually([&] { return user.driver.click("Models", "push button"); }, 20))
        return ::testing::AssertionFailure() << "no Models pane:\n" << user.driver.dump();
    if (!user.shows("Add OpenAI-Compatible", "push button"))
        return ::testing::AssertionFailure() << "the Models pane did not show:\n" << user.driver.dump();
    return ::testing::AssertionSuccess();
}

void enableAccessibility() { ASSERT_TRUE(test::enableAccessibility()); }

/// A screen reader's Press on a control of the pane, revealed first as for a click (the driver
/// acts on controls shown).
bool press(SettingsUser& user, const std::string& name, const std::string& role) {
    return user.reveal(name, role) && user.driver.act(name, role, "Press");
}

/// Every file under `folder` that holds `secret`.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& secret) {
    std::vector<std::string> holding;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && fileText(entry.path()).find(secret) != std::string::npos)
            holding.push_back(entry.path().string());
    return holding;
}

}  // namespace

TEST(SettingsScenarioWithSecretService, aLocalServerAndAnthropicAreAddedTestedAndKeptAcrossARestart) {
    enableAccessibility();
    const fs::path work = fs::path(test::outputDir()) / "settings-scenario";
    fs::remove_all(work);
    const fs::path data = work / "data", log = work / "app.log";
    fs::create_directories(data);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_SETTINGS) + " '" + data.string() + "'").c_str()), 0);
    const auto stored = [&] { return JSONSettingsStore(data / "settings.json").current(); };
    test::FakeModels models(work / "fake-models.log", {rightKey});
    ASSERT_TRUE(models.address.starts_with("http://")) << fileText(models.log);

    pid_t app = startApplication(data, log);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t& pid;
        ~Stop() {
            if (pid > 0) stopProgram(pid);
        }
    } stopAtEnd{app};

    // 1. A second start brings the main window; Settings opens on Models.
    ASSERT_TRUE(desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60))
        << fileText(log);
    ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    auto user = std::make_unique<SettingsUser>(app);
    ASSERT_TRUE(openModelsPane(*user));
    test::saveScreen("settings-scenario-01-models-empty");

    // 2. LM Studio, pointed at the fake's OpenAI-compatible server with one model for all four uses.
    ASSERT_TRUE(user->click("Add OpenAI-Compatible", "push button"));
    ASSERT_TRUE(user->shows("LM Studio", "menu item")) << user->driver.dump();
    test::saveScreen("settings-scenario-02-presets");
    // The preset is chosen as a screen reader chooses it: its menu item's Press.
    ASSERT_TRUE(user->driver.act("LM Studio", "menu item", "Press")) << user->driver.dump();
    ASSERT_TRUE(user->shows("Endpoint", "text")) << user->driver.dump();
    ASSERT_TRUE(user->fill("Endpoint", "text", models.address + "/v1")) << user->driver.dump();
    for (const char* use : {"Extraction", "Summaries", "Recall", "Writing"})
        ASSERT_TRUE(user->fill(use, "text", modelID)) << use << "\n" << user->driver.dump();
    const auto endpointBeforeSave = user->driver.textOf("Endpoint", "text");
    test::saveScreen("settings-scenario-02b-lm-studio-filled");
    ASSERT_TRUE(user->click("Save Changes", "push button")) << user->driver.dump();
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            const auto s = stored();
            return s.ai.providers.size() == 1 && s.ai.providers[0].baseURL == models.address + "/v1" &&
                   s.ai.providers[0].models.recall == modelID && s.ai.providers[0].models.writing == modelID;
        },
        20))
        << "the endpoint read before saving: " << endpointBeforeSave.value_or("<none>") << "\n"
        << fileText(data / "settings.json") << user->driver.dump() << fileText(log);
    test::saveScreen("settings-scenario-03-lm-studio-saved");

    ASSERT_TRUE(user->click("Test Connection", "push button")) << user->where("Test Connection", "push button");
    const auto connected = user->startingWith("Connected to " + modelID + " in ");
    EXPECT_TRUE(connected) << user->driver.dump();
    EXPECT_NE(models.requests().find("POST /v1/chat/completions"), std::string::npos) << models.requests();
    test::saveScreen("settings-scenario-04-lm-studio-connected");

    // 3. Anthropic with a wrong key: kept in the keyring, but nothing is sent while cloud
    //    processing is off.
    ASSERT_TRUE(user->click("Add Anthropic", "push button")) << user->driver.dump();
    ASSERT_TRUE(user->shows("Anthropic settings")) << user->driver.dump();
    ASSERT_TRUE(user->fill(keyField, "password text", wrongKey)) << user->driver.dump();
    user->driver.pressReturn();
    const auto saved = user->startingWith("Key saved to your ");
    ASSERT_TRUE(saved) << user->driver.dump();
    EXPECT_NE(saved->find("Cloud processing is off, so Anthropic"), std::string::npos) << *saved;
    EXPECT_TRUE(user->providerRowStartingWith("api.anthropic.com · Key in ")) << user->driver.dump();
    EXPECT_TRUE(user->startingWith("Cloud processing is off, so Anthropic isn't used.")) << user->driver.dump();
    test::saveScreen("settings-scenario-05-anthropic-key-saved");

    // Tested through a screen reader's Press, which does what the click above did for LM Studio.
    ASSERT_TRUE(press(*user, "Test Connection", "push button")) << user->where("Test Connection", "push button");
    EXPECT_TRUE(user->shows("Cloud processing is off, so no request was sent.")) << user->driver.dump();
    EXPECT_EQ(models.requests().find("/v1/messages"), std::string::npos) << models.requests();
    test::saveScreen("settings-scenario-06-anthropic-blocked");

    // 4. At the fake's address the wrong key is rejected, the right one connects.
    ASSERT_TRUE(user->fill("Endpoint", "text", models.address)) << user->driver.dump();
    ASSERT_TRUE(user->click("Test Connection", "push button")) << user->where("Test Connection", "push button");
    // The provider's error reads as the server's type and message.
    EXPECT_TRUE(user->shows("The key was rejected: authentication_error: invalid x-api-key")) << user->driver.dump();
    EXPECT_NE(models.requests().find("POST /v1/messages key not matched"), std::string::npos) << models.requests();
    test::saveScreen("settings-scenario-07-anthropic-rejected");

    ASSERT_TRUE(user->fill(keyField, "password text", rightKey))
        << user->driver.dump();
    user->driver.pressReturn();
    ASSERT_TRUE(desktoptests::eventually(
        [&] { return KeychainSecretStore::application()->secret("anthropic-api-key") == rightKey; }, 20));
    ASSERT_TRUE(user->click("Test Connection", "push button")) << user->where("Test Connection", "push button");
    EXPECT_TRUE(user->startingWith("Connected to claude-sonnet-5-5 in ")) << user->driver.dump();
    EXPECT_NE(models.requests().find("POST /v1/messages key matched"), std::string::npos) << models.requests();
    test::saveScreen("settings-scenario-08-anthropic-connected");

    // 5. Anthropic is made the active provider.
    const auto anthropicID = [&]() -> std::string {
        for (const auto& p : stored().ai.providers)
            if (p.kind == ProviderKind::anthropic) return p.id.rawValue;
        return {};
    };
    ASSERT_FALSE(anthropicID().empty());
    // Adding Anthropic made it active; LM Studio is made active and then Anthropic again.
    const auto activeIsAnthropic = [&] {
        const auto id = stored().ai.activeProviderID;
        return id && id->rawValue == anthropicID();
    };
    EXPECT_TRUE(activeIsAnthropic());
    // The provider list may have scrolled away while the editor below it was in use.
    ASSERT_TRUE(user->reveal("Make Active", "push button")) << user->driver.dump();
    ASSERT_TRUE(user->click("Make Active", "push button")) << user->driver.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return !activeIsAnthropic(); }, 20)) << fileText(data / "settings.json");
    ASSERT_TRUE(user->reveal("Make Active", "push button")) << user->driver.dump();
    ASSERT_TRUE(user->click("Make Active", "push button")) << user->driver.dump();
    ASSERT_TRUE(desktoptests::eventually(activeIsAnthropic, 20))
        << fileText(data / "settings.json");
    test::saveScreen("settings-scenario-09-anthropic-active");

    // The key is in the Secret Service alone: not in settings.json, any file of the data folder
    // or the log.
    EXPECT_EQ(KeychainSecretStore::application()->secret("anthropic-api-key"), rightKey);
    const auto s = stored();
    ASSERT_EQ(s.ai.providers.size(), 2u);
    for (const auto& key : {rightKey, wrongKey}) {
        EXPECT_EQ(filesHolding(data, key), std::vector<std::string>{}) << key;
        EXPECT_EQ(fileText(log).find(key), std::string::npos) << key;
        EXPECT_EQ(fileText(models.log).find(key), std::string::npos) << key;
    }
    EXPECT_NE(fileText(data / "settings.json").find("\"anthropic-api-key\""), std::string::npos);

    // 6. After a restart both rows are listed, "Active" on Anthropic's.
    user.reset();
    stopProgram(app);
    const fs::path restartLog = work / "app-restarted.log";
    app = startApplication(data, restartLog);
    ASSERT_GT(app, 0);
    ASSERT_TRUE(desktoptests::eventually([&] { return fileText(restartLog).find("shown, ") != std::string::npos; }, 60))
        << fileText(restartLog);
    ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    user = std::make_unique<SettingsUser>(app);
    ASSERT_TRUE(openModelsPane(*user));
    ASSERT_TRUE(user->shows("LM Studio")) << user->driver.dump();
    const auto anthropicRow = user->driver.find("Anthropic");
    const auto active = user->driver.find("Active");
    ASSERT_TRUE(anthropicRow && active) << user->driver.dump();
    EXPECT_LT(std::abs(anthropicRow->center().y() - active->center().y()), 30) << user->driver.dump();
    // Both serve on the loopback interface now, so both rows read as local.
    EXPECT_TRUE(user->driver.find("127.0.0.1 · Local", {}, 1)) << user->driver.dump();
    test::saveScreen("settings-scenario-10-after-restart");
    EXPECT_EQ(fileText(restartLog).find(rightKey), std::string::npos);
}

TEST(SettingsScenarioWithoutSecretService, savingAKeyShowsTheKeychainErrorAndTheRowKeepsNoKey) {
    const fs::path work = fs::path(test::outputDir()) / "settings-scenario-no-secret-service";
    fs::remove_all(work);
    const fs::path data = work / "data", log = work / "app.log";
    fs::create_directories(data);
    ASSERT_EQ(std::system((std::string(DAXEL_SEED_SETTINGS) + " '" + data.string() + "'").c_str()), 0);

    // A session bus of its own that starts every service a session bus starts here but the
    // Secret Service and the keyring. This program (its suite runs alone) and the application
    // use it, so the accessibility bus is started anew from it.
    const fs::path config = work / "bus.conf", socket = work / "bus", services = work / "services";
    fs::create_directories(services);
    for (const auto& entry : fs::directory_iterator("/usr/share/dbus-1/services")) {
        const std::string name = entry.path().filename().string();
        if (name.find("ecret") == std::string::npos && name.find("keyring") == std::string::npos)
            fs::copy_file(entry.path(), services / name);
    }
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket.string() << "</listen><auth>EXTERNAL</auth><servicedir>" << services.string()
                          << "</servicedir><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    const pid_t bus = spawnProgram({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config.string()},
                                   {}, work / "bus.log");
    ASSERT_GT(bus, 0);
    struct StopBus {
        pid_t pid;
        ~StopBus() { stopProgram(pid); }
    } stopBus{bus};
    ASSERT_TRUE(desktoptests::eventually([&] { return fs::exists(socket); }, 10)) << fileText(work / "bus.log");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    enableAccessibility();
    const pid_t app = startApplication(data, log);
    ASSERT_GT(app, 0);
    struct Stop {
        pid_t pid;
        ~Stop() { stopProgram(pid); }
    } stopAtEnd{app};
    ASSERT_TRUE(desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60))
        << fileText(log);
    ASSERT_TRUE(reopen(data, work / "app-second.log")) << fileText(work / "app-second.log");
    SettingsUser user(app);
    ASSERT_TRUE(openModelsPane(user));

    ASSERT_TRUE(user.click("Add Anthropic", "push button")) << user.driver.dump();
    ASSERT_TRUE(user.fill(keyField, "password text", wrongKey)) << user.driver.dump();
    user.driver.pressReturn();
    const auto error = user.startingWith("Keyring error ");
    EXPECT_TRUE(error) << user.driver.dump() << fileText(log);
    EXPECT_TRUE(user.providerRowStartingWith("api.anthropic.com · No key")) << user.driver.dump();
    EXPECT_FALSE(user.driver.nameStartingWith("Key saved"));
    test::saveScreen("settings-scenario-no-secret-service");
    EXPECT_EQ(filesHolding(data, wrongKey), std::vector<std::string>{});
    EXPECT_EQ(fileText(log).find(wrongKey), std::string::npos);
}
