// The user-defaults file: values survive a new instance, the file is private, a damaged file is
// set aside rather than overwritten, and the last-section preference reads only known sections.
#include "DaxelUI/MainWindow/Navigation/MainWindowPreferences.hpp"

#include "DaxelStoreTests/TempFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace daxel;
using namespace daxel::ui;

TEST(UserDefaultsFile, valuesSurviveANewInstanceInAPrivateFile) {
    daxel::testing::TempFolder folder;
    const auto file = folder.path() / "Corvanelle Daxel" / "user-defaults.json";
    {
        JSONFileUserDefaults defaults(file);
        defaults.setValue("mainWindow.sidebarWidth", JSONValue(250.5));
        defaults.setValue("mainWindow.sidebarCollapsed", JSONValue(true));
        defaults.setValue("gone", JSONValue("x"));
        defaults.removeValue("gone");
    }
    JSONFileUserDefaults again(file);
    EXPECT_EQ(again.number("mainWindow.sidebarWidth"), 250.5);
    EXPECT_EQ(again.boolean("mainWindow.sidebarCollapsed"), true);
    EXPECT_EQ(again.value("gone"), std::nullopt);
    EXPECT_EQ(again.string("mainWindow.sidebarWidth"), std::nullopt);  // another type
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(UserDefaultsFile, aDamagedFileReadsAsEmptyAndIsSetAsideBeforeTheNextWrite) {
    daxel::testing::TempFolder folder;
    const auto file = folder.path() / "user-defaults.json";
    std::ofstream(file) << "{ not json";
    JSONFileUserDefaults defaults(file);
    EXPECT_EQ(defaults.value("a"), std::nullopt);
    defaults.setValue("a", JSONValue(1));
    EXPECT_EQ(defaults.number("a"), 1.0);
    std::ifstream aside(file.string() + ".damaged");
    std::string kept((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(kept, "{ not json");
}

TEST(MainWindowPreferences, theLastSectionIsItsRawTextAndNoneRemovesTheKey) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsMainWindowPreferences prefs(defaults);
    EXPECT_EQ(prefs.lastSection(), std::nullopt);
    prefs.setLastSection(MainWindowSection::aboutYou);
    EXPECT_EQ(defaults->string("mainWindow.lastSection"), "about_you");
    EXPECT_EQ(prefs.lastSection(), MainWindowSection::aboutYou);
    defaults->setValue("mainWindow.lastSection", JSONValue("About_You"));
    EXPECT_EQ(prefs.lastSection(), std::nullopt);
    prefs.setLastSection(std::nullopt);
    EXPECT_EQ(defaults->value("mainWindow.lastSection"), std::nullopt);
}
