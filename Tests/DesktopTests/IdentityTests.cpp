// The Linux desktop's own rules that need no display: who a window belongs to (on fake
// application entries), the role table, and the preference file.

#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"
#include "DaxelPlatform/Desktop/Linux/AtspiAccessibility.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelPlatform/Desktop/Linux/RoleTable.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace daxel::desktop::linux_desktop;
namespace fs = std::filesystem;

class LinuxDesktopIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("daxel-identity-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "system");
    }
    void TearDown() override { fs::remove_all(root_); }

    void entry(const std::string& folder, const std::string& id, const std::string& body) {
        std::ofstream(root_ / folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << body;
    }
    std::vector<fs::path> folders() const { return {root_ / "home", root_ / "system"}; }

    fs::path root_;
};

// A session without an accessibility bus (no session bus, no display to find one through):
// the accessibility layer reports no bus however often it is started, and never ends the
// process, as libatspi would if its main context were set after a first start found no bus.
TEST_F(LinuxDesktopIdentity, AccessibilityStartedAgainWithoutABusReportsNoBus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string runtime = (root_ / "home").string();
    EXPECT_EXIT(
        {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::unsetenv("AT_SPI_BUS_ADDRESS");
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            int found = 0;
            for (int round = 0; round < 3; ++round) {
                auto accessibility = AtspiAccessibility::start();
                if (accessibility->applicationElement(12345)) ++found;
            }
            // This process ran the fixture afresh and made a folder of its own, which no
            // TearDown removes once it exits.
            fs::remove_all(root_);
            std::_Exit(found == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LinuxDesktopIdentity, ResolvesIdentityFromWindowClues) {
    entry("system", "org.gnome.Evolution", "Name=Evolution\n");
    entry("system", "firefox-esr", "Name=Firefox ESR\nStartupWMClass=Firefox-esr\n");
    entry("system", "kitty", "Name=kitty\n");
    entry("system", "org.kde.konsole", "Name=Konsole\nStartupWMClass=konsole\n[Desktop Action new]\nName=New Window\n");
    // The user's own entry overrides the system's.
    entry("home", "org.gnome.World.Secrets", "Name=Secrets (mine)\n");
    entry("system", "org.gnome.World.Secrets", "Name=Secrets\n");
    entry("system", "gone", "Name=Gone\nHidden=true\nStartupWMClass=Gone\n");

    struct Case {
        const char* what;
        WindowClues clues;
        ResolvedIdentity expected;
    } cases[] = {
        {"GTK id with an entry", {"org.gnome.Evolution", std::nullopt, "evolution", "Evolution"},
         {"org.gnome.Evolution", "Evolution"}},
        {"GTK id beats Flatpak and class", {"org.example.Alpha", "org.other.App", "alpha", "Alpha"},
         {"org.example.Alpha", "Alpha"}},
        {"GTK id without entry or class", {"org.example.Alpha", std::nullopt, std::nullopt, std::nullopt},
         {"org.example.Alpha", "org.example.Alpha"}},
        {"Flatpak id", {std::nullopt, "org.gnome.World.Secrets", "secrets", "Secrets"},
         {"org.gnome.World.Secrets", "Secrets (mine)"}},
        {"entry by StartupWMClass", {std::nullopt, std::nullopt, "Navigator", "Firefox-esr"},
         {"firefox-esr", "Firefox ESR"}},
        {"entry by StartupWMClass of the instance", {std::nullopt, std::nullopt, "konsole", "Konsole"},
         {"org.kde.konsole", "Konsole"}},
        {"entry by file name, any case", {std::nullopt, std::nullopt, "kitty", "Kitty"}, {"kitty", "kitty"}},
        {"no entry: the class", {std::nullopt, std::nullopt, "xterm", "XTerm"}, {"XTerm", "XTerm"}},
        {"hidden entries do not count", {std::nullopt, std::nullopt, "gone", "Gone"}, {"Gone", "Gone"}},
        {"nothing known", {}, {std::nullopt, std::nullopt}},
        {"empty strings are absent", {"", "", "", ""}, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveIdentity(c.clues, folders()), c.expected) << c.what;
}

TEST_F(LinuxDesktopIdentity, ReadsFlatpakIDAndFolders) {
    EXPECT_EQ(flatpakIDFromInfo("[Application]\nname=org.mozilla.firefox\nruntime=x\n"), "org.mozilla.firefox");
    EXPECT_EQ(flatpakIDFromInfo("[Instance]\nname=not-this\n[Application]\r\nname=org.chromium.Chromium\r\n"),
              "org.chromium.Chromium");
    EXPECT_EQ(flatpakIDFromInfo("[Runtime]\nname=org.freedesktop.Platform\n"), std::nullopt);
    EXPECT_EQ(flatpakIDFromInfo(""), std::nullopt);

    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto dataHome = saved("XDG_DATA_HOME"), dataDirs = saved("XDG_DATA_DIRS");
    ::setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_.string() + "/a::" + root_.string() + "/b").c_str(), 1);
    EXPECT_EQ(applicationFolders(),
              (std::vector<fs::path>{root_ / "home/applications", root_ / "a/applications", root_ / "b/applications"}));
    ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(applicationFolders(), (std::vector<fs::path>{root_ / "home/applications", "/usr/local/share/applications",
                                                           "/usr/share/applications"}));
    for (auto& [name, value] : {std::pair{"XDG_DATA_HOME", dataHome}, std::pair{"XDG_DATA_DIRS", dataDirs}}) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
}

RoleFacts f(int role, std::string_view name, bool multiLine = false, bool editable = false, bool isLeaf = false,
            bool hasTextOrName = false, std::optional<std::string> inputType = std::nullopt) {
    return RoleFacts{role, name, multiLine, editable, isLeaf, hasTextOrName, std::move(inputType)};
}

TEST(LinuxDesktopRoles, MapsRolesOfOneTable) {
    struct Case {
        RoleFacts facts;
        MappedRole expected;
    } cases[] = {
        {f(ATSPI_ROLE_FRAME, "frame"), {"AXWindow", std::nullopt, "frame"}},
        {f(ATSPI_ROLE_DIALOG, "dialog"), {"AXWindow", std::nullopt, "dialog"}},
        {f(ATSPI_ROLE_PASSWORD_TEXT, "password text", false, true, true, true),
         {"AXTextField", "AXSecureTextField", "password text"}},
        {f(ATSPI_ROLE_ENTRY, "entry"), {"AXTextField", std::nullopt, "entry"}},
        {f(ATSPI_ROLE_TEXT, "text", true, true), {"AXTextArea", std::nullopt, "text"}},
        {f(ATSPI_ROLE_TEXT, "text", false, true), {"AXTextField", std::nullopt, "text"}},
        {f(ATSPI_ROLE_ENTRY, "entry", false, true, true, false, "email"), {"AXTextField", std::nullopt, "email entry"}},
        {f(ATSPI_ROLE_ENTRY, "entry", false, true, true, false, "search"),
         {"AXTextField", "AXSearchField", "search entry"}},
        {f(ATSPI_ROLE_TERMINAL, "terminal"), {"AXTextArea", "AXTerminal", "terminal"}},
        {f(ATSPI_ROLE_DOCUMENT_WEB, "document web"), {"AXWebArea", std::nullopt, "document web"}},
        {f(ATSPI_ROLE_TREE, "tree"), {"AXOutline", std::nullopt, "tree"}},
        {f(ATSPI_ROLE_FORM, "form"), {"AXGroup", "AXLandmarkForm", "form"}},
        {f(ATSPI_ROLE_PUSH_BUTTON, "push button"), {"AXButton", std::nullopt, "push button"}},
        {f(ATSPI_ROLE_LABEL, "label"), {"AXStaticText", std::nullopt, "label"}},
        // Text that cannot be edited is shown text when it is a leaf, else a group.
        {f(ATSPI_ROLE_TEXT, "text", true, false, true, true), {"AXStaticText", std::nullopt, "text"}},
        {f(ATSPI_ROLE_PARAGRAPH, "paragraph", false, false, true, true), {"AXStaticText", std::nullopt, "paragraph"}},
        {f(ATSPI_ROLE_PARAGRAPH, "paragraph", false, false, true, false), {"AXGroup", std::nullopt, "paragraph"}},
        {f(ATSPI_ROLE_PANEL, "panel", false, false, false, true), {"AXGroup", std::nullopt, "panel"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mapRole(c.facts), c.expected) << c.facts.roleName;
    EXPECT_TRUE(isPasswordRole(ATSPI_ROLE_PASSWORD_TEXT));
    EXPECT_FALSE(isPasswordRole(ATSPI_ROLE_ENTRY));
}

TEST_F(LinuxDesktopIdentity, KeepsPreferencesInAPrivateFile) {
    const fs::path file = root_ / "config" / "Corvanelle Daxel" / "user-defaults.json";
    {
        daxel::desktop::LinuxDesktop desktop(file);
        EXPECT_EQ(desktop.boolPreference("DaxelCapture.didPromptForAccessibility"), std::nullopt);
        desktop.setBoolPreference("DaxelCapture.didPromptForAccessibility", true);
        desktop.setBoolPreference("Other", false);
        EXPECT_EQ(desktop.boolPreference("DaxelCapture.didPromptForAccessibility"), true);
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\n  \"DaxelCapture.didPromptForAccessibility\" : true,\n  \"Other\" : false\n}");

    // A damaged file reads as empty and is set aside, not overwritten, by the next write.
    std::ofstream(file) << "{not json";
    daxel::desktop::LinuxDesktop desktop(file);
    EXPECT_EQ(desktop.boolPreference("Other"), std::nullopt);
    desktop.setBoolPreference("Other", true);
    EXPECT_EQ(desktop.boolPreference("Other"), true);
    std::ifstream aside(file.string() + ".damaged");
    std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "{not json");
}

}  // namespace
