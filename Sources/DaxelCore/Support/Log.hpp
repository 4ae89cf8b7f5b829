#pragma once
// The system's log: warnings that a person looking after the machine should be able to find
// (through the journal), such as a settings file that was set aside. Warnings and errors also go
// to standard error when it is a terminal, or when the system log cannot be reached (no
// /dev/log in a container or a minimal session), so they never vanish. Tests put their own sink
// in place to read what was logged.

#include <functional>
#include <string>
#include <string_view>

namespace daxel::Log {

enum class Level { info, warning, error };

/// Where messages go. The default sink is `systemSink()`.
using Sink = std::function<void(Level, std::string_view category, std::string_view message)>;

/// Where the system sink writes.
struct SystemLogTarget {
    /// The system log's socket.
    std::string socketPath = "/dev/log";
    /// Standard error's descriptor.
    int standardError = 2;
};

/// Every message to the system log under the bundle identifier; warnings and errors also to
/// standard error ("vud.corvanelle.daxel [category] warning: message") when that is a terminal
/// or when the message could not be handed to the system log.
Sink systemSink(SystemLogTarget target = {});

void info(std::string_view category, std::string_view message);
void warning(std::string_view category, std::string_view message);
void error(std::string_view category, std::string_view message);

/// Replaces the sink for as long as the object lives, then puts the previous one back.
class ScopedSink {
public:
    explicit ScopedSink(Sink sink);
    ~ScopedSink();
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink previous_;
};

}  // namespace daxel::Log
