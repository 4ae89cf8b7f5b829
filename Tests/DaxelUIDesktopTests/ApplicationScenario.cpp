#include "DaxelUIDesktopTests/ApplicationScenario.hpp"

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelStore/Settings/DocumentCoding.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/Settings/JSONTodoStore.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

extern char** environ;

namespace daxel::test {

namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path seededWorkFolder(const std::string& name) {
    const fs::path work = fs::path(outputDir()) / name;
    fs::remove_all(work);
    fs::create_directories(work / "data");
    const std::string seed = std::string(DAXEL_SEED_SETTINGS) + " '" + (work / "data").string() + "'";
    return std::system(seed.c_str()) == 0 ? work : fs::path();
}

fs::path scenarioDataFolder(const std::string& scenario, const std::string& preset) {
    const fs::path work = seededWorkFolder(scenario);
    if (work.empty()) return {};
    const fs::path data = work / "data";
    if (!preset.empty() &&
        std::system((std::string(DAXEL_SEED_MEMORY) + " '" + data.string() + "' " + preset).c_str()) != 0)
        return {};
    JSONSettingsStore(data / "settings.json").update([](AppSettings& s) { s.capture.isEnabled = false; });
    return data;
}

void seedOverdueReminder(const fs::path& data, const std::string& title) {
    std::ofstream(data / "reminders.json")
        << R"({"items":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":")" << title
        << R"(","isDone":false,"createdAt":"2024-01-01T00:00:00Z","dueAt":"2024-01-02T09:00:00Z","origin":"manual"}],)"
        << R"("reviewed":[]})";
}

std::optional<TodoItem> storedReminder(const fs::path& data, const std::string& title) {
    std::vector<TodoItem> items;
    try {
        items = DocumentCoding::decode<JSONTodoStore::Document>(fileText(data / "reminders.json")).items;
    } catch (...) {
        return std::nullopt;
    }
    for (const auto& item : items)
        if (item.title == title) return item;
    return std::nullopt;
}

pid_t spawnProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& changes,
                   const fs::path& log, int input) {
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

pid_t startApplication(const fs::path& data, const fs::path& log, const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> changes = {{"CORVANELLE_DAXEL_DATA_DIR", data.string()},
                                                  {"CORVAN_DAXEL_LOCAL_PROVIDER", "1"},
                                                  {"CORVAN_DAXEL_API_URL", ""},
                                                  {"ANTHROPIC_API_KEY", ""},
                                                  {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                                  {"ASAN_OPTIONS", "detect_leaks=0"}};
    for (const auto& [name, value] : more) changes[name] = value;
    return spawnProgram({DAXEL_APPLICATION}, changes, log);
}

bool reopen(const fs::path& data, const fs::path& log) {
    const pid_t second = startApplication(data, log);
    int status = -1;
    ::waitpid(second, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int stopProgram(pid_t pid) {
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunningApplication::RunningApplication(const fs::path& data, const fs::path& log)
    : log(log), pid(startApplication(data, log)) {}

bool RunningApplication::shown() const {
    return pid > 0 &&
           desktoptests::eventually([&] { return fileText(log).find("shown, ") != std::string::npos; }, 60);
}

bool enableAccessibility() {
    return std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                       "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null") == 0;
}

ServerProgram::ServerProgram(std::vector<std::string> argv, const fs::path& log) : log(log) {
    // The address is the log's first line: a log left by an earlier run would name that run's
    // server, long gone.
    std::error_code ignored;
    fs::remove(log, ignored);
    std::array<int, 2> in{};
    if (::pipe2(in.data(), O_CLOEXEC) != 0) return;  // no other child keeps it open
    pid = spawnProgram(std::move(argv), {}, log, in[0]);
    ::close(in[0]);
    input = in[1];
    desktoptests::eventually([&] { return fileText(log).find('\n') != std::string::npos; }, 10);
    const std::string text = fileText(log);
    address = text.substr(0, text.find('\n'));
}

ServerProgram::~ServerProgram() {
    if (input >= 0) ::close(input);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
}

std::string ServerProgram::requests() const {
    const std::string text = fileText(log);
    return text.substr(std::min(text.size(), text.find('\n') + 1));
}

namespace {

std::vector<std::string> withFakeModels(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DAXEL_FAKE_MODELS);
    return arguments;
}

}  // namespace

FakeModels::FakeModels(const fs::path& log, std::vector<std::string> arguments)
    : ServerProgram(withFakeModels(std::move(arguments)), log) {}

void useLocalModelServer(AppSettings& settings, const std::string& address) {
    const std::string model = "daxel-fake-7b";
    ProviderConfiguration local;
    local.id = TypedID<ProviderConfiguration>("5f0c3a52-8d1e-4b7a-9c2d-3e4f5a6b7c8d");
    local.kind = ProviderKind::openAICompatible;
    local.displayName = "Local server";
    local.baseURL = address + "/v1";
    local.models = TaskModels{model, model, model, model};
    settings.ai.providers = {local};
    settings.ai.activeProviderID = local.id;
}

bool ApplicationUser::shows(const std::string& name, const std::string& role, double seconds) {
    return desktoptests::eventually([&] { return driver.find(name, role).has_value(); }, seconds);
}

std::optional<std::string> ApplicationUser::startingWith(const std::string& prefix, double seconds) {
    std::optional<std::string> found;
    desktoptests::eventually([&] { return (found = driver.nameStartingWith(prefix)).has_value(); }, seconds);
    return found;
}

bool ApplicationUser::click(const std::string& name, const std::string& role, double seconds) {
    return desktoptests::eventually([&] { return driver.click(name, role); }, seconds);
}

bool ApplicationUser::clickStartingWith(const std::string& prefix, const std::string& role) {
    const auto name = startingWith(prefix);
    return name && click(*name, role);
}

bool ApplicationUser::wheelUntil(const std::string& name, const std::string& role) {
    return desktoptests::eventually(
        [&] {
            if (driver.find(name, role)) return true;
            if (const auto window = driver.window())
                driver.wheel(QPoint(window->right() - window->width() / 4, window->center().y()), 2);
            return false;
        },
        20);
}

bool ApplicationUser::reveal(const std::string& name, const std::string& role, RevealArea area) {
    int sweep = 0, turns = 0;
    // The way the sweeps start (down, then up, ...) and the way the wheel last turned a control
    // that was in sight.
    bool sweepDownFirst = true;
    int lastTurn = 0;
    std::optional<QRect> before;
    // On a loaded desktop the application takes its wheel events late: a reading taken just after
    // a turn may still show the pane where it was, and a turn judged on it is sent on top of the
    // one not yet taken, so that the pane then moves by both and overshoots. The next turn is
    // judged once this one has been taken (the control moved from where it was, or left the bus;
    // a pane at its end moves nothing, so that wait is bounded) and the control has come to rest
    // (two readings agree, or about two seconds).
    const auto wheelAndRest = [&](QPoint at, int notches, std::optional<QRect> from) {
        driver.wheel(at, notches);
        std::optional<QRect> last = driver.find(name, role);
        if (from) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (last == from && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                last = driver.find(name, role);
            }
        }
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto now = driver.find(name, role);
            if (now == last) return;
            last = now;
        }
    };
    return desktoptests::eventually(
        [&] {
            const auto place = driver.find(name, role);
            const auto window = driver.window();
            if (!window) return false;
            const QPoint wheelAt(window->right() - area.wheelInset.value_or(window->width() / 4), window->center().y());
            if (!place) {
                // A control the wheel carried out of sight left past the edge it was moving
                // toward: the sweeps start back the other way.
                if (lastTurn != 0) {
                    sweepDownFirst = lastTurn < 0;
                    sweep = 0;
                    turns = 0;
                    lastTurn = 0;
                }
                // Down, then up, then down again, each sweep longer than the last: on a loaded
                // desktop a sweep can end short of the item, which is then still beyond it.
                if (++turns > 8 * (sweep + 1)) {
                    ++sweep;
                    turns = 1;
                }
                wheelAndRest(wheelAt, (sweep % 2 == 0) == sweepDownFirst ? 3 : -3, std::nullopt);
                return false;
            }
            if (place->top() >= window->top() + area.top && place->bottom() <= window->bottom() - area.bottom) {
                const bool settled = before == place;
                before = place;
                lastTurn = 0;
                return settled;
            }
            before.reset();
            lastTurn = place->bottom() > window->bottom() - area.bottom ? 2 : -2;
            wheelAndRest(wheelAt, lastTurn, place);
            return false;
        },
        // A reading of the tree takes a second or more on a loaded desktop: two minutes leave
        // room for a sweep down and back up a long pane.
        120);
}

bool ApplicationUser::chordUntilShown(std::initializer_list<uint16_t> evdevCodes, const std::string& name,
                                      double seconds) {
    return desktoptests::eventually(
        [&] {
            keyboard.chord(evdevCodes);
            return desktoptests::eventually([&] { return driver.find(name).has_value(); }, 1);
        },
        seconds);
}

std::string ApplicationUser::where(const std::string& name, const std::string& role) {
    const auto rect = [](const std::optional<QRect>& r) {
        return r ? std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) + "x" +
                       std::to_string(r->height())
                 : std::string("nowhere");
    };
    return name + " at " + rect(driver.find(name, role)) + ", window at " + rect(driver.window());
}

bool SettingsUser::fill(const std::string& name, const std::string& role, const std::string& text) {
    return desktoptests::eventually(
        [&] {
            // Keys typed before the field has the focus would replace the field focused before.
            if (!click(name, role) || !driver.focusArrives(name, role)) return false;
            // End, then Shift+Home selects the whole line (the window's menu holds Ctrl+A).
            keyboard.tap(107);
            keyboard.chord({evdev::leftShift, 102});
            driver.type(text);
            const auto now = driver.textOf(name, role);
            return now && (role == "password text" ? QString::fromStdString(*now).size() == static_cast<qsizetype>(text.size())
                                                   : *now == text);
        },
        10);
}

std::optional<std::string> SettingsUser::providerRowStartingWith(const std::string& prefix, double seconds) {
    std::optional<std::string> found;
    desktoptests::eventually(
        [&] {
            if ((found = driver.nameStartingWith(prefix))) return true;
            if (const auto window = driver.window()) driver.wheel(QPoint(window->right() - 8, window->center().y()), -3);
            return (found = driver.nameStartingWith(prefix)).has_value();
        },
        seconds);
    return found;
}

}  // namespace daxel::test
