#pragma once
// The system's log: warnings that a person looking after the machine should be able to find
// (through the journal), such as a settings file that was set aside. Tests put their own sink
// in place to read what was logged.

#include <functional>
#include <string>
#include <string_view>

namespace daxel::Log {

enum class Level { info, warning, error };

/// Where messages go. The default sink writes to the system log under the bundle identifier.
using Sink = std::function<void(Level, std::string_view category, std::string_view message)>;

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
