// The tests' temporary folders: named after the process that made them, and swept away once that
// process has ended (a test killed by a timeout never removes its own).

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DaxelStoreTests/TempFolder.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using daxel::testing::TempFolder;

pid_t spawnProgram(const char* program, const char* argument) {
    pid_t pid = 0;
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    return ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

TEST(TempFolder, ItsNameTellsTheProcessThatMadeIt) {
    EXPECT_EQ(TempFolder::maker(TempFolder().path().filename().string()), ::getpid());
    const struct {
        const char* name;
        std::optional<pid_t> maker;
    } cases[] = {
        {"daxel-test-4242-AbC012", 4242},
        {"daxel-test-1-XXXXXX", 1},
        {"daxel-test-AbC012", std::nullopt},  // named before folders carried their process
        {"daxel-test--AbC012", std::nullopt},
        {"daxel-test-0-AbC012", std::nullopt},
        {"daxel-test-12x-AbC012", std::nullopt},
        {"daxel-test-4242-AbC01", std::nullopt},
        {"daxel-test-4242-AbC0123", std::nullopt},
        {"daxel-test-99999999999-AbC012", std::nullopt},
        {"daxel-package.4242-AbC012", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TempFolder::maker(c.name), c.maker) << c.name;
}

TEST(TempFolder, TheSweepRemovesTheFoldersOfEndedProcessesOnly) {
    const pid_t ended = spawnProgram("true", nullptr);
    ASSERT_GT(ended, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const pid_t running = spawnProgram("sleep", "60");
    ASSERT_GT(running, 0);

    const fs::path temporary = fs::temp_directory_path();
    const fs::path leftOver = temporary / ("daxel-test-" + std::to_string(ended) + "-ended0");
    const fs::path inUse = temporary / ("daxel-test-" + std::to_string(running) + "-inUse0");
    std::string pattern = (temporary / "daxel-test-XXXXXX").string();  // named before folders carried their process
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path unnamed = pattern;
    for (const fs::path& folder : {leftOver, inUse, unnamed}) fs::create_directories(folder / "store");
    daxel::testing::writeFile(leftOver / "store" / "memory.sqlite", std::string(4096, 'x'));
    ::chmod((leftOver / "store").c_str(), 0500);  // a test that took away write access
    const TempFolder mine;

    TempFolder::sweepFoldersOfEndedProcesses();
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_TRUE(fs::exists(inUse / "store"));
    EXPECT_TRUE(fs::exists(unnamed / "store"));
    EXPECT_TRUE(fs::exists(mine.path()));

    ::kill(running, SIGKILL);
    ::waitpid(running, &status, 0);
    std::error_code ec;
    fs::remove_all(inUse, ec);
    fs::remove_all(unnamed, ec);
    fs::remove_all(leftOver, ec);
}

}  // namespace
