#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TegloPlatform/Log/JournalLogSystem.hpp"

namespace teglo {
namespace {

TEST(JournalLogSystem, EntriesAreSentOnlyWhereAJournalRunsAndNeverFail) {
    struct stat st {};
    const bool journal = ::stat("/run/systemd/journal/socket", &st) == 0 && S_ISSOCK(st.st_mode);
    JournalLogSystem system;
    for (auto type : {LogType::debug, LogType::info, LogType::defaultType, LogType::error, LogType::fault}) {
        EXPECT_EQ(system.isEnabled(type), journal);
        EXPECT_NO_THROW(system.write("zov.azizavevazizur", "Tests", type, "a %s message with 100% format signs"));
    }
    EXPECT_NO_THROW(system.writeStandardError(""));
}

}  // namespace
}  // namespace teglo
