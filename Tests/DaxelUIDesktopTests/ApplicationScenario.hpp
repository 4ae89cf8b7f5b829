#pragma once
// What the scenarios that drive the application itself share: starting it (and the programs
// around it) with a changed environment, handing over to it from a second start, stopping it,
// its seeded data folder, the loopback model servers (corvan-daxel-fake-models), and a user who
// finds, clicks and waits for its controls over the accessibility bus.

#include "DaxelCore/Todo/TodoItem.hpp"
#include "DaxelUIDesktopTests/AccessibilityDriver.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace daxel {
struct AppSettings;
}

namespace daxel::test {

/// The whole of a file; empty when it cannot be read.
std::string fileText(const std::filesystem::path& file);

/// A new folder `name` under the test output, emptied first, holding the data folder "data"
/// seeded as a user who finished setup leaves it (corvan-daxel-seed-settings); empty when the
/// seeding failed.
std::filesystem::path seededWorkFolder(const std::string& name);

/// The data folder of one scenario, "data" in `seededWorkFolder(scenario)`, with the memory
/// preset `preset` (corvan-daxel-seed-memory; none when empty) and capture off, so that nothing
/// on the test's desktop is captured meanwhile. Empty when a seed program failed.
std::filesystem::path scenarioDataFolder(const std::string& scenario, const std::string& preset);

/// Writes the data folder's reminders.json with one open reminder of this title, due on
/// 2 January 2024 at 09:00 UTC: overdue, so the application alerts it at start.
void seedOverdueReminder(const std::filesystem::path& data, const std::string& title);

/// The to-do of this title in the data folder's reminders.json; none while it is not there or the
/// file cannot be read (it may be between two writes).
std::optional<TodoItem> storedReminder(const std::filesystem::path& data, const std::string& title);

/// Starts `argv` with this process's environment, `changes` applied (an empty value removes the
/// variable), its standard input from `input` (or /dev/null) and its output appended to `log`;
/// -1 when it could not start.
pid_t spawnProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& changes,
                   const std::filesystem::path& log, int input = -1);

/// The application on `data` in local-provider mode, with Qt's accessibility bridge on, and the
/// environment `changes` applied after those (as `spawnProgram` does).
pid_t startApplication(const std::filesystem::path& data, const std::filesystem::path& log,
                       const std::map<std::string, std::string>& changes = {});

/// Starts a second instance, which hands over to the first and ends; true when it ended with 0.
bool reopen(const std::filesystem::path& data, const std::filesystem::path& log);

/// Ends a started program with SIGTERM and waits for it; its exit status (-1 when it did not
/// exit by itself, or for a process id of 0 or below, which is never signalled).
int stopProgram(pid_t pid);

/// The application started on a data folder in local-provider mode, stopped when this goes.
struct RunningApplication {
    RunningApplication(const std::filesystem::path& data, const std::filesystem::path& log);
    ~RunningApplication() { stopProgram(pid); }
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    /// Waits until it logged that its first window was shown.
    bool shown() const;
    std::string output() const { return fileText(log); }

    std::filesystem::path log;
    pid_t pid;
};

/// Turns the session's accessibility bus on, as a screen reader does.
bool enableAccessibility();

/// A loopback server program, kept running while its standard input is open; its first line of
/// output is its address, every later line one request. Its log starts empty.
struct ServerProgram {
    ServerProgram(std::vector<std::string> argv, const std::filesystem::path& log);
    ~ServerProgram();
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    /// The request lines after the address.
    std::string requests() const;

    std::filesystem::path log;
    pid_t pid = -1;
    int input = -1;
    std::string address;  ///< "http://127.0.0.1:PORT"
};

/// The model servers (corvan-daxel-fake-models).
struct FakeModels : ServerProgram {
    /// `arguments` follow the program's name (the Anthropic key, then an optional field value).
    FakeModels(const std::filesystem::path& log, std::vector<std::string> arguments);
};

/// Makes the loopback model server at `address` the active OpenAI-compatible provider, its
/// "/v1" serving every task.
void useLocalModelServer(AppSettings& settings, const std::string& address);

/// A user at the keyboard and mouse of the application with this process id.
struct ApplicationUser {
    explicit ApplicationUser(pid_t app) : driver(app) {}

    bool shows(const std::string& name, const std::string& role = {}, double seconds = 20);
    /// The full name of the first showing element whose name starts with `prefix`.
    std::optional<std::string> startingWith(const std::string& prefix, double seconds = 20);
    bool click(const std::string& name, const std::string& role = {}, double seconds = 20);
    /// Clicks the first showing element whose name starts with `prefix`.
    bool clickStartingWith(const std::string& prefix, const std::string& role = {});
    /// Turns the wheel over the detail pane (the window's right half) until the element shows.
    bool wheelUntil(const std::string& name, const std::string& role);
    /// Where `reveal` wants a control: this far below the window's top and above its bottom,
    /// the wheel turning this far left of its right edge (none: a quarter of its width).
    struct RevealArea {
        int top = 120;
        int bottom = 80;
        std::optional<int> wheelInset;
    };
    /// Turns the wheel until the control stands wholly inside the area; false when it never
    /// shows. A control scrolled out of sight is not on the bus: then the wheel goes down a
    /// while, then up a while, and so on. It is where it is once two readings agree: the pane may
    /// still be moving from the wheel.
    bool reveal(const std::string& name, const std::string& role, RevealArea area);
    bool reveal(const std::string& name, const std::string& role) { return reveal(name, role, RevealArea{}); }
    /// Presses the chord again until the element shows (a key pressed while the window was still
    /// taking the focus lands nowhere).
    bool chordUntilShown(std::initializer_list<uint16_t> evdevCodes, const std::string& name, double seconds = 20);
    /// Where the control and the window are, for a failure's message.
    std::string where(const std::string& name, const std::string& role = {});

    AccessibilityDriver driver;
    FakeKeyboard keyboard;
};

/// A user of Settings, whose panes scroll under a banner: a control is revealed before it is
/// clicked.
struct SettingsUser : ApplicationUser {
    explicit SettingsUser(pid_t app) : ApplicationUser(app) {}

    /// Scrolls the pane until the control is wholly inside the window, above the banner's
    /// place. The wheel turns at the window's right edge, the pane's margin, where no control
    /// takes it.
    bool reveal(const std::string& name, const std::string& role = {}) {
        return ApplicationUser::reveal(name, role, {140, 70, 8});
    }
    bool click(const std::string& name, const std::string& role = {}) { return reveal(name, role) && driver.click(name, role); }
    /// Replaces what the field holds with `text`, again while it does not read so (a key
    /// pressed while the click's focus was still on its way lands elsewhere). A password field
    /// reads as bullets, so only its length is compared.
    bool fill(const std::string& name, const std::string& role, const std::string& text);
    /// A provider's row, above its editor: typing into the editor may have scrolled the pane past
    /// it, so the pane is turned back up until the row shows, by the wheel at the pane's right
    /// margin (over the editor's heading a banner that came meanwhile would take the wheel).
    std::optional<std::string> providerRowStartingWith(const std::string& prefix, double seconds = 20);
};

}  // namespace daxel::test
