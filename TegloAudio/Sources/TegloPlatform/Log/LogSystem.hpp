#pragma once
// Where the toolkit's log lines go: the system log (one entry per message, tagged with the
// logger's subsystem and category and one of five entry types) and the process's standard
// error and standard output, which carry the console mirror and its failure line.
//
// Two backends: JournalLogSystem, the systemd journal and the real file descriptors 2 and 1,
// and InMemoryLogSystem, which records everything for tests. One backend is current per process;
// it starts as the journal.

#include <memory>
#include <string>
#include <string_view>

namespace teglo {

/// The system log's entry types, from least to most severe.
enum class LogType { debug, info, defaultType, error, fault };

class LogSystem {
public:
    virtual ~LogSystem() = default;

    /// Whether entries of this type are recorded at all; a disabled type is skipped by callers.
    virtual bool isEnabled(LogType type) const = 0;
    /// Records one entry. Never blocks on a missing log service and never fails.
    virtual void write(std::string_view subsystem, std::string_view category, LogType type,
                       std::string_view message) = 0;
    /// Writes the bytes to standard error with one write call; throws std::system_error when
    /// the write fails.
    virtual void writeStandardError(std::string_view bytes) = 0;
    /// Writes the bytes to standard output; failures are ignored.
    virtual void writeStandardOutput(std::string_view bytes) = 0;

    /// The process's current backend.
    static std::shared_ptr<LogSystem> current();
    /// Replaces the current backend (tests install an in-memory one); null restores the journal.
    static void setCurrent(std::shared_ptr<LogSystem> system);
};

}  // namespace teglo
