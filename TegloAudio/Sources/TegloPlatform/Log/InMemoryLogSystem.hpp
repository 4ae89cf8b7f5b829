#pragma once
// A log backend that keeps every entry and every console write in memory, for tests. Entry
// types can be switched off, and standard error can be made to fail.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "TegloPlatform/Log/LogSystem.hpp"

namespace teglo {

class InMemoryLogSystem final : public LogSystem {
public:
    struct Entry {
        std::string subsystem;
        std::string category;
        LogType type = LogType::defaultType;
        std::string message;
        bool operator==(const Entry&) const = default;
    };

    bool isEnabled(LogType type) const override;
    void write(std::string_view subsystem, std::string_view category, LogType type,
               std::string_view message) override;
    void writeStandardError(std::string_view bytes) override;
    void writeStandardOutput(std::string_view bytes) override;

    /// Entries of `type` are no longer recorded (isEnabled answers false).
    void disable(LogType type);
    /// Every later standard-error write fails with `error` (an errno value).
    void failStandardError(int error);

    std::vector<Entry> entries() const;
    /// Each standard-error write, one element per write call.
    std::vector<std::string> standardErrorWrites() const;
    std::string standardOutput() const;
    /// The messages of recorded entries that contain `text`.
    std::vector<std::string> messagesContaining(std::string_view text) const;

private:
    mutable std::mutex mutex_;
    std::set<LogType> disabled_;
    int stderrError_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::string> stderrWrites_;
    std::string stdout_;
};

}  // namespace teglo
