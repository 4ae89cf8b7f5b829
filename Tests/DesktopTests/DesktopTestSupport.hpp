#pragma once
// Helpers of the desktop tests: the GTK fixture program as a child process driven over its
// standard input, waiting for something to come true on the live desktop, and calls to the
// mocked D-Bus services of with-desktop.sh.

#include "DaxelCore/Support/AsyncStream.hpp"

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace daxel::desktoptests {

/// Polls `condition` until it holds or `seconds` pass; answers whether it held.
template <class F>
bool eventually(F&& condition, double seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

/// The process in front once it has stayed there a second (or after 30 s of changes): the window
/// manager activates new windows on its own time, so only after that does presenting another
/// program make a change that must be seen. `frontPid` reads the window system's front now.
template <class F>
int32_t settledFront(F&& frontPid) {
    int32_t settled = frontPid();
    for (auto quietSince = std::chrono::steady_clock::now(), giveUp = quietSince + std::chrono::seconds(30);
         std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1) && std::chrono::steady_clock::now() < giveUp;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (const int32_t now = frontPid(); now != settled) {
            settled = now;
            quietSince = std::chrono::steady_clock::now();
        }
    }
    return settled;
}

/// Collects what a stream yields on a thread of its own.
template <class T>
class Collected {
public:
    explicit Collected(AsyncStream<T>& stream)
        : task_([this, &stream](std::stop_token token) {
              while (auto value = stream.next(token)) {
                  std::lock_guard lock(mutex_);
                  seen_.push_back(*value);
              }
          }) {}
    bool saw(const T& value) const {
        std::lock_guard lock(mutex_);
        return std::find(seen_.begin(), seen_.end(), value) != seen_.end();
    }
    /// The last value seen that `matches`, if any.
    template <class P>
    std::optional<T> last(P&& matches) const {
        std::lock_guard lock(mutex_);
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (matches(*it)) return *it;
        return std::nullopt;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> seen_;
    std::jthread task_;
};

/// The fixture program: the one built beside the tests, else the one DAXEL_DESKTOP_FIXTURE names.
/// The desktop's org.gnome.desktop.interface settings with the scheme and the GTK theme reset;
/// none where the schema is not installed.
inline GSettings* resetInterfaceSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema) return nullptr;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    g_settings_reset(settings, "color-scheme");
    g_settings_reset(settings, "gtk-theme");
    return settings;
}

inline std::string fixtureProgram() {
#ifdef DAXEL_DESKTOP_FIXTURE
    return DAXEL_DESKTOP_FIXTURE;
#else
    const char* named = std::getenv("DAXEL_DESKTOP_FIXTURE");
    return named ? named : "";
#endif
}

/// One running instance of the fixture program.
class FixtureApp {
public:
    FixtureApp(const std::string& applicationID, const std::string& title) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = fixtureProgram();
        char* argv[] = {program.data(), const_cast<char*>(applicationID.c_str()), const_cast<char*>(title.c_str()),
                        nullptr};
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (spawned != 0) throw std::runtime_error("could not start the fixture program");
        const std::string first = readLine(20);
        if (first != "ready") throw std::runtime_error("the fixture program said \"" + first + "\" instead of ready");
    }

    ~FixtureApp() {
        if (pid_ > 0) {
            ::close(input_);  // it ends at the end of its input
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = 0;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        ::close(output_);
    }
    FixtureApp(const FixtureApp&) = delete;
    FixtureApp& operator=(const FixtureApp&) = delete;

    int32_t pid() const { return static_cast<int32_t>(pid_); }

    /// The "event ..." lines the program printed so far (without the prefix), after reading
    /// what arrives within `seconds`.
    std::vector<std::string> events(double seconds = 0.3) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        takeEvents();
        return events_;
    }
    void clearEvents() {
        events(0.2);
        events_.clear();
    }

    /// Sends one command and answers the program's reply ("ok" or "error: ...").
    std::string send(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("could not write to the fixture program");
        return readLine(10);
    }

private:
    /// Moves complete "event ..." lines out of the buffer.
    void takeEvents() {
        static constexpr std::string_view prefix = "event ";
        std::string rest;
        size_t start = 0;
        for (size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = buffer_.substr(start, end - start);
            if (line.rfind(prefix, 0) == 0) events_.push_back(line.substr(prefix.size()));
            else rest += line + "\n";
        }
        rest += buffer_.substr(start);
        buffer_ = rest;
    }

    std::string readLine(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            takeEvents();
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "timeout";
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) return "ended";
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = 0;
    int input_ = -1, output_ = -1;
    std::string buffer_;
    std::vector<std::string> events_;
};

/// Calls a method of a mocked service; answers whether it succeeded.
inline bool callBus(GBusType type, const char* name, const char* path, const char* interface, const char* method,
                    GVariant* parameters) {
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, nullptr);
    if (!bus) return false;
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (answer) g_variant_unref(answer);
    if (error) g_error_free(error);
    g_object_unref(bus);
    return answer != nullptr;
}

/// Makes a mock emit one signal whose single argument is a Boolean.
inline bool emitBooleanSignal(GBusType type, const char* name, const char* path, const char* interface,
                              const char* signal, bool value) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&args, "v", g_variant_new_boolean(value));
    return callBus(type, name, path, "org.freedesktop.DBus.Mock", "EmitSignal",
                   g_variant_new("(sssav)", interface, signal, "b", &args));
}

/// Changes one property of a mocked object, which announces the change.
inline bool updateProperty(GBusType type, const char* name, const char* path, const char* interface,
                           const char* property, GVariant* value) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", property, value);
    return callBus(type, name, path, "org.freedesktop.DBus.Mock", "UpdateProperties",
                   g_variant_new("(sa{sv})", interface, &changed));
}

}  // namespace daxel::desktoptests
