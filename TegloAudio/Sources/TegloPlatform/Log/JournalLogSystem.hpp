#pragma once
// The real log backend: entries go to the systemd journal (priority from the entry type, the
// subsystem as the syslog identifier, the category as TEGLO_CATEGORY), console lines to file
// descriptors 2 and 1. Where no journal runs (no socket at /run/systemd/journal/socket, as in
// containers), every entry type reads as disabled and nothing is sent.

#include "TegloPlatform/Log/LogSystem.hpp"

namespace teglo {

class JournalLogSystem final : public LogSystem {
public:
    JournalLogSystem();

    bool isEnabled(LogType type) const override;
    void write(std::string_view subsystem, std::string_view category, LogType type,
               std::string_view message) override;
    void writeStandardError(std::string_view bytes) override;
    void writeStandardOutput(std::string_view bytes) override;

private:
    bool journalAvailable_ = false;
};

}  // namespace teglo
