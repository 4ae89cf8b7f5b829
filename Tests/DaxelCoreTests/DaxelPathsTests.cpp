#include <gtest/gtest.h>

#include <filesystem>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;

TEST(DaxelPaths, DataFolderRules) {
    const fs::path cwd = fs::current_path();
    struct Case {
        Environment env;
        fs::path folder;
    } cases[] = {
        {{{"CORVANELLE_DAXEL_DATA_DIR", "/tmp/daxel-data"}}, "/tmp/daxel-data"},
        {{{"CORVANELLE_DAXEL_DATA_DIR", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/Corvanelle Daxel"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/share/Corvanelle Daxel"},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/Corvanelle Daxel"},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}}, "/home/u/.local/share/Corvanelle Daxel"},
        {{{"CORVANELLE_DAXEL_DATA_DIR", "rel/dir"}}, cwd / "rel/dir"},
        {{{"CORVANELLE_DAXEL_DATA_DIR", "~/x"}}, cwd / "~/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaxelPaths::dataDirectory(c.env), c.folder);
        EXPECT_EQ(DaxelPaths::databaseURL(c.env), c.folder / "daxel.sqlite");
        EXPECT_EQ(DaxelPaths::settingsURL(c.env), c.folder / "settings.json");
        EXPECT_EQ(DaxelPaths::dataDirectory(c.env), DaxelPaths::dataDirectory(c.env));
    }
}

TEST(DaxelPaths, CacheFolderRules) {
    const struct {
        Environment env;
        fs::path folder;
    } cases[] = {
        {{{"HOME", "/home/u"}}, "/home/u/.cache/Corvanelle Daxel"},
        {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/xdg-cache"}}, "/xdg-cache/Corvanelle Daxel"},
        {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "relative"}}, "/home/u/.cache/Corvanelle Daxel"},
        {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", ""}}, "/home/u/.cache/Corvanelle Daxel"},
    };
    for (const auto& c : cases) EXPECT_EQ(DaxelPaths::cacheDirectory(c.env), c.folder);
}

TEST(DaxelPaths, LocatingCreatesNothing) {
    fs::path dir = fs::temp_directory_path() / ("daxel-paths-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Environment env{{"CORVANELLE_DAXEL_DATA_DIR", dir.string()}};
    (void)DaxelPaths::databaseURL(env);
    (void)DaxelPaths::settingsURL(env);
    EXPECT_FALSE(fs::exists(dir));
}

TEST(WallClock, FixedClockIsSeenByConsumersAndSystemClockMoves) {
    FixedWallClock fixed(Date(100));
    const WallClock& clock = fixed;
    EXPECT_EQ(clock.now(), Date(100));
    EXPECT_EQ(clock.now(), Date(100));
    SystemWallClock system;
    Date before = Date::systemNow();
    Date now = system.now();
    EXPECT_GE(now, before);
    EXPECT_GT(now.secondsSince2001, 700000000.0);
}

}  // namespace
}  // namespace daxel
