// The application itself on a full desktop, used as a user would through Settings › Models, against
// the loopback model servers (corvan-daxel-fake-models): a local OpenAI-compatible server is added
// and tested, then Anthropic with a wrong key (refused while cloud processing is off, rejected at
// the fake's address) and the right one, which is kept in the Secret Service only. After a
// restart both providers are listed with Anthropic active. Without a Secret Service a key cannot
// be saved and the row says so. Each step leaves a screenshot.
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QString>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>

extern char** environ;

using namespace daxel;
namespace fs = std::filesystem;

namespace {

const std::string rightKey = "sk-ant-daxel-right-0042";
const std::string wrongKey = "sk-ant-daxel-wrong-0017";
const std::string modelID = "daxel-fake-7b";
// Qt names no password field on the accessibility bus, whatever its Accessible.name says.
const std::string keyField;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Starts `argv` with this process's environment, `changes` applied (an empty value removes the
/// variable), its standard input from `input` (or /dev/null) and its output appended to `log`.
pid_t spawnProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& changes,
                   const fs::path& log, int input = -1) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.contains(name)) environment.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/// The application on `data` in local-provider mode.
pid_t startApplication(const fs::path& data, const fs::path& log) {
    const std::map<std::string, std::string> changes = {{"CORVANELLE_DAXEL_DATA_DIR", data.string()},
                                                  {"CORVAN_DAXEL_LOCAL_PROVIDER", "1"},
                                                  {"CORVAN_DAXEL_API_URL", ""},
                                                  {"ANTHROPIC_API_KEY", ""},
                                                  {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                                  {"ASAN_OPTIONS", "detect_leaks=0"}};
    return spawnProgram({DAXEL_APPLICATION}, changes, log);
}

/// Starts a second instance, which hands over to the first and ends; true when it ended with 0.
bool reopen(const fs::path& data, const fs::path& log) {
    const pid_t second = startApplication(data, log);
    int status = -1;
    ::waitpid(second, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stopProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

/// The model servers, kept running while their standard input is open.
struct FakeModels {
    explicit FakeModels(const fs::path& log) : log(log) {
        std::array<int, 2> in{};
        if (::pipe2(in.data(), O_CLOEXEC) != 0) return;  // no other child keeps it open
        pid = spawnProgram({DAXEL_FAKE_MODELS, rightKey}, {}, log, in[0]);
        ::close(in[0]);
        input = in[1];
        desktoptests::eventually([&] { return fileText(log).find('\n') != std::string::npos; }, 10);
        const std::string text = fileText(log);
        address = text.substr(0, text.find('\n'));
    }
    ~FakeModels() {
        if (input >= 0) ::close(input);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    FakeModels(const FakeModels&) = delete;
    FakeModels& operator=(const FakeModels&) = delete;

    /// The request lines after the address.
    std::string requests() const {
        const std::string text = fileText(log);
        return text.substr(std::min(text.size(), text.find('\n') + 1));
    }

    fs::path log;
    pid_t pid = -1;
    int input = -1;
    std::string address;  ///< "http://127.0.0.1:PORT"
};

/// A user at the keyboard and mouse of the application with this process id.
struct SettingsUser {
    explicit SettingsUser(pid_t app) : driver(app) {}

    /// Scrolls the pane until the control is wholly inside the window, above the banner's
    /// place; false when it never shows. The wheel turns at the window's right edge, the pane's
    /// margin, where no control takes it. A control scrolled out of sight is not on the bus:
    /// then the wheel goes down a while, then up.
    /// It is where it is once two readings agree: the pane may still be moving from the wheel.
    bool reveal(const std::string& name, const std::string& role = {}) {
        int unseen = 0;
        std::optional<QRect> before;
        return desktoptests::eventually(
            [&] {
                const auto place = driver.find(name, role);
                const auto window = driver.window();
                if (!window) return false;
                if (!place) {
                    driver.wheel(QPoint(window->right() - 8, window->center().y()), unseen++ < 8 ? 3 : -3);
                    return false;
                }
                if (place->top() >= window->top() + 140 && place->bottom() <= window->bottom() - 70) {
                    const bool settled = before == place;
                    before = place;
                    return settled;
                }
                before.reset();
                driver.wheel(QPoint(window->right() - 8, window->center().y()),
                             place->bottom() > window->bottom() - 70 ? 2 : -2);
                return false;
            },
            20);
    }
    /// Where the control and the window are, for a failure's message.
    std::string where(const std::string& name, const std::string& role = {}) {
        const auto rect = [](const std::optional<QRect>& r) {
            return r ? std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) + "x" +
                           std::to_string(r->height())
                     : std::string("nowhere");
        };
        return name + " at " + rect(driver.find(name, role)) + ", window at " + rect(driver.window());
    }
    bool click(const std::string& name, const std::string& role = {}) { return reveal(name, role) && driver.click(name, role); }
    /// Replaces what the field holds with `text`, again while it does not read so (a key
    /// pressed while the click's focus was still on its way lands elsewhere). A password field
    /// reads as bullets, so only its length is compared.
    bool fill(const std::string& name, const std::string& role, const std::string& text) {
        return desktoptests::eventually(
            [&] {
                if (!click(name, role)) return false;
                // End, then Shift+Home selects the whole line (the window's menu holds Ctrl+A).
                keyboard.tap(107);
                keyboard.chord({test::evdev::leftShift, 102});
                driver.type(text);
                const auto now = driver.textOf(name, role);
                return now && (role == "password text" ? QString::fromStdString(*now).size() == static_cast<qsizetype>(text.size())
                                                       : *now == text);
            },
            10);
    }
    bool shows(const std::string& name, const std::string& role = {}, double seconds = 20) {
        return desktoptests::eventually([&] { return driver.find(name, role).has_value(); }, seconds);
    }
    std::optional<std::string> startingWith(const std::string& prefix, double seconds = 20) {
        std::optional<std::string> found;
        desktoptests::eventually([&] { return (found = driver.nameStartingWith(prefix)).has_value(); }, seconds);
        return found;
    }
    /// A provider's row, above its editor: typing into the editor may have scrolled the pane past
    /// it, so the pane is turned back up over the editor's heading until the row shows.
    std::optional<std::string> providerRowStartingWith(const std::string& prefix, const std::string& editorHeading,
                                                       double seconds = 20) {
        std::optional<std::string> found;
        desktoptests::eventually(
            [&] {
                if ((found = driver.nameStartingWith(prefix))) return true;
                driver.scrollUp(editorHeading, 3);
                return (found = driver.nameStartingWith(prefix)).has_value();
            },
            seconds);
        return found;
    }
    test::AccessibilityDriver driver;
    test::FakeKeyboard keyboard;
};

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

void enableAccessibility() {
    ASSERT_EQ(std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null"),
              0);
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
    FakeModels models(work / "fake-models.log");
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
    ASSERT_TRUE(user->driver.click("LM Studio", "menu item"));
    ASSERT_TRUE(user->shows("Endpoint", "text")) << user->driver.dump();
    ASSERT_TRUE(user->fill("Endpoint", "text", models.address + "/v1")) << user->driver.dump();
    for (const char* use : {"Extraction", "Summaries", "Recall", "Writing"})
        ASSERT_TRUE(user->fill(use, "text", modelID)) << use << "\n" << user->driver.dump();
    ASSERT_TRUE(user->click("Save Changes", "push button")) << user->driver.dump();
    ASSERT_TRUE(desktoptests::eventually(
        [&] {
            const auto s = stored();
            return s.ai.providers.size() == 1 && s.ai.providers[0].baseURL == models.address + "/v1" &&
                   s.ai.providers[0].models.recall == modelID && s.ai.providers[0].models.writing == modelID;
        },
        20))
        << fileText(data / "settings.json");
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
    EXPECT_TRUE(user->providerRowStartingWith("api.anthropic.com · Key in ", "Anthropic settings")) << user->driver.dump();
    EXPECT_TRUE(user->startingWith("Cloud processing is off, so Anthropic isn't used.")) << user->driver.dump();
    test::saveScreen("settings-scenario-05-anthropic-key-saved");

    ASSERT_TRUE(user->click("Test Connection", "push button")) << user->where("Test Connection", "push button");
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
    ASSERT_TRUE(user->click("Make Active", "push button")) << user->driver.dump();
    ASSERT_TRUE(desktoptests::eventually([&] { return !activeIsAnthropic(); }, 20)) << fileText(data / "settings.json");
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
    const auto error = user.startingWith("Keychain error ");
    EXPECT_TRUE(error) << user.driver.dump() << fileText(log);
    EXPECT_TRUE(user.providerRowStartingWith("api.anthropic.com · No key", "Anthropic settings")) << user.driver.dump();
    EXPECT_FALSE(user.driver.nameStartingWith("Key saved"));
    test::saveScreen("settings-scenario-no-secret-service");
    EXPECT_EQ(filesHolding(data, wrongKey), std::vector<std::string>{});
    EXPECT_EQ(fileText(log).find(wrongKey), std::string::npos);
}
