// The plain rules behind the window's views and menus: sidebar rows and help texts, the account
// row, the subtitle, the sidebar's remembered width and state, menu validation, the panel's
// window button and the time windows.
#include "DaxelUI/MainWindow/Shared/TimeWindowFilter.hpp"
#include "DaxelUI/MainWindow/Views/RootViewRules.hpp"
#include "DaxelUI/MainWindow/Views/SidebarContent.hpp"
#include "DaxelUI/MainWindow/Views/WindowMenuButtonItems.hpp"
#include "DaxelUI/MainWindow/Window/MainMenu.hpp"

#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;
using S = MainWindowSection;

namespace {

std::vector<std::string> titles(const SidebarGroup& g) {
    std::vector<std::string> out;
    for (const auto& r : g.rows) out.push_back(r.title);
    return out;
}

}  // namespace

TEST(Sidebar, groupsDropMissingSectionsAndTheirEmptyHeadersWhileHelpKeepsTheDigits) {
    const auto all = SidebarContent::groups(MainWindowAvailability::everything());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].header, std::nullopt);
    EXPECT_EQ(titles(all[0]), (std::vector<std::string>{"Dashboard", "Agent Chat"}));
    EXPECT_EQ(all[1].header, "Knowledge");
    EXPECT_EQ(all[1].rows.size(), 6u);
    EXPECT_EQ(all[2].header, "Control");
    EXPECT_EQ(titles(all[2]), (std::vector<std::string>{"Rader Ivadev", "Privacy & Data", "Settings"}));
    EXPECT_EQ(all[2].rows[0].help, "Rader Ivadev (⌘9)");
    EXPECT_EQ(all[2].rows[1].help, "Privacy & Data");
    EXPECT_EQ(all[2].rows[2].symbolName, "gearshape");

    const auto noChat = SidebarContent::groups({false, true, true});
    EXPECT_EQ(titles(noChat[0]), std::vector<std::string>{"Dashboard"});
    EXPECT_EQ(noChat[1].rows[1].help, "Graph (⌘4)");

    const auto fewer = SidebarContent::groups({true, false, false});
    EXPECT_EQ(fewer[1].rows.size(), 5u);
    EXPECT_EQ(fewer[2].rows.size(), 2u);
}

TEST(Sidebar, theAccountRowNamesTheUserOrSaysNotSignedIn) {
    AccountUser firstOnly;
    firstOnly.email = "ada@example.com";
    firstOnly.firstName = "ada";
    AccountUser noName;
    noName.email = "zoe@example.com";
    struct Case {
        std::optional<AccountUser> user;
        AccountRowText text;
    } cases[] = {
        {firstOnly, {"A", "ada", "ada@example.com", "Signed in as ada@example.com"}},
        {noName, {"Z", "zoe@example.com", std::nullopt, "Signed in as zoe@example.com"}},
        {std::nullopt, {"?", "Not signed in", std::nullopt, "Not signed in"}},
    };
    for (const auto& c : cases) EXPECT_EQ(AccountRowText::of(c.user), c.text);
}

TEST(RootView, subtitlesNameOnlyThePanesOfSettingsAndPrivacy) {
    EXPECT_EQ(MainWindowRootView::subtitle(D::settings(SettingsPane::general)), "General");
    EXPECT_EQ(MainWindowRootView::subtitle(D::settings(SettingsPane::appearance)), "Appearance");
    EXPECT_EQ(MainWindowRootView::subtitle(D::privacy(PrivacyPane::ledger)), "Data Flow");
    EXPECT_EQ(MainWindowRootView::subtitle(D::privacy(PrivacyPane::exportAndWipe)), "Export & Delete");
    EXPECT_EQ(MainWindowRootView::subtitle(D::dashboard()), "");
    EXPECT_EQ(MainWindowRootView::subtitle(D::entity(TypedID<Node>("x"))), "");
}

TEST(RootView, theSidebarWidthIsStoredOnlyWhenItChangesToAtLeast190AfterTheFirstMeasurement) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    SidebarMemory memory(defaults);
    EXPECT_EQ(memory.idealWidth(), 214);
    EXPECT_FALSE(memory.isCollapsed());
    memory.widthMeasured(230);  // the first measurement
    EXPECT_EQ(defaults->value("mainWindow.sidebarWidth"), std::nullopt);
    memory.widthMeasured(250);
    EXPECT_EQ(defaults->number("mainWindow.sidebarWidth"), 250);
    memory.widthMeasured(0);  // collapsing
    memory.visibilityChanged(true);
    EXPECT_EQ(defaults->number("mainWindow.sidebarWidth"), 250);
    EXPECT_EQ(defaults->boolean("mainWindow.sidebarCollapsed"), true);
    SidebarMemory nextRun(defaults);
    EXPECT_EQ(nextRun.idealWidth(), 250);
    EXPECT_TRUE(nextRun.isCollapsed());
    nextRun.visibilityChanged(false);
    EXPECT_EQ(defaults->boolean("mainWindow.sidebarCollapsed"), false);
}

TEST(MainMenu, theMenusInOrderWithTheirKeysAndTags) {
    const auto menus = MainMenu::menus();
    std::vector<std::string> names;
    for (const auto& m : menus) names.push_back(m.title);
    EXPECT_EQ(names, (std::vector<std::string>{"Daxel", "File", "Edit", "View", "Window", "Help"}));
    const auto& view = menus[3].items;
    EXPECT_EQ(view[2].title, "Memory");
    EXPECT_EQ(view[2].key, "3");
    EXPECT_EQ(view[2].tag, 3);
    EXPECT_EQ(view[9].title, "Privacy & Data");
    EXPECT_EQ(view[9].key, "");
    EXPECT_EQ(view[10].tag, 11);
    EXPECT_EQ(view[16].title, "Toggle Sidebar");
    EXPECT_EQ(view[16].modifiers, (KeyModifiers{KeyModifiers::command, KeyModifiers::control}));
    EXPECT_EQ(menus[1].items[1].modifiers, (KeyModifiers{KeyModifiers::command, KeyModifiers::shift}));
    EXPECT_EQ(menus[4].items[3].title, "Daxel");
    EXPECT_EQ(menus[4].items[3].key, "0");
}

TEST(MainMenu, thisDesktopShowsOnlyItemsThatDoSomethingHereWithoutStraySeparators) {
    auto titles = [](const MenuDescription& menu) {
        std::vector<std::string> out;
        for (const auto& i : menu.items) out.push_back(i.isSeparator() ? "-" : i.title);
        return out;
    };
    const auto shown = MainMenu::shownOnThisDesktop(MainMenu::menus());
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(titles(shown[0]), (std::vector<std::string>{"Settings…", "-", "Quit"}));
    EXPECT_EQ(titles(shown[1]), (std::vector<std::string>{"New Chat", "Open Chat in Window", "-", "Close Window"}));
    EXPECT_EQ(titles(shown[2]), (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(shown[3]), titles(MainMenu::menus()[3]));
    EXPECT_EQ(titles(shown[4]), (std::vector<std::string>{"Minimize", "-", "Daxel"}));
    // Help opens with the manual and the key list, which the desktop has no own item for.
    EXPECT_EQ(titles(shown[5]), (std::vector<std::string>{"Manual", "Keyboard Shortcuts", "-", "Setup Guide",
                                                           "Privacy & Data"}));
    EXPECT_TRUE(shown[5].items[0].isOwn);
    // With the desktop's keys: F1 alone for the manual, Ctrl+/ for the key list.
    EXPECT_EQ(shown[5].items[0].key, "F1");
    EXPECT_TRUE(shown[5].items[0].modifiers.isEmpty());
    EXPECT_EQ(shown[5].items[1].key, "/");
    EXPECT_EQ(shown[5].items[1].modifiers, KeyModifiers::command);

    // A menu left with nothing, or only separators, is not shown; doubled separators become one.
    const MenuItemDescription zoom{"Zoom", "performZoom:", "", KeyModifiers::command, false, 0};
    const MenuItemDescription close{"Close", "performClose:", "w", KeyModifiers::command, false, 0};
    const auto odd = MainMenu::shownOnThisDesktop(
        {{"Empty", {zoom, {}, {}}}, {"Kept", {{}, close, {}, zoom, {}, close, {}}}});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(titles(odd[0]), (std::vector<std::string>{"Close", "-", "Close"}));
}

TEST(MainMenu, theManualsHelpNamesWhatIsInstalledAndWhereTheReadmeIs) {
    const std::string noViewer = "No program that shows manuals is installed. ";
    const std::string page = "Read the manual in a terminal with \u201cman corvan-daxel\u201d";
    struct Case {
        InstalledManual installed;
        std::string help;
    } cases[] = {
        {{true, "/home/ana/.local/share/doc/corvan-daxel"},
         noViewer + page + ", or open README.md in /home/ana/.local/share/doc/corvan-daxel with a text editor."},
        {{true, ""}, noViewer + page + "."},
        {{false, "/usr/share/doc/corvan-daxel"},
         noViewer + "Read the manual: open README.md in /usr/share/doc/corvan-daxel with a text editor."},
        {{false, ""},
         "No manual is installed with this copy of corvan-daxel, which runs from the folder it was built in. Read "
         "README.md at the top of its source folder, or install it with \u201cmake install\u201d and read the manual with "
         "\u201cman corvan-daxel\u201d."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed.readmeFolder);
        EXPECT_EQ(MainMenu::manualHelp(c.installed), c.help);
    }
}

TEST(MainMenu, validationDisablesWindowItemsWhileTheWindowIsNotKeyAndKeepsTheCheckMark) {
    const auto menus = MainMenu::menus();
    auto find = [&](const std::string& menu, const std::string& title) {
        for (const auto& m : menus)
            if (m.title == menu)
                for (const auto& i : m.items)
                    if (i.title == title) return i;
        ADD_FAILURE() << title;
        return MenuItemDescription{};
    };
    MenuValidationContext notKey{true, false, S::memory, MainWindowAvailability::everything(), true, true};
    MenuValidationContext keyNoChat{true, true, S::memory, {false, true, true}, true, false};
    struct Case {
        const char* menu;
        const char* title;
        MenuItemValidation whenNotKey, whenKeyWithoutChat;
    } cases[] = {
        {"View", "Memory", {false, true}, {true, true}},
        {"View", "Wiki", {false, false}, {true, false}},
        {"View", "Agent Chat", {false, false}, {false, false}},
        {"View", "Go to…", {false, {}}, {true, {}}},
        {"View", "Back", {false, {}}, {true, {}}},
        {"View", "Forward", {false, {}}, {false, {}}},
        {"File", "New Chat", {false, {}}, {false, {}}},
        {"File", "Open Chat in Window", {false, {}}, {false, {}}},
        {"Daxel", "Settings…", {true, {}}, {true, {}}},
        {"Window", "Daxel", {true, {}}, {true, {}}},
        {"Help", "Setup Guide", {true, {}}, {true, {}}},
        {"Help", "Privacy & Data", {true, {}}, {true, {}}},
        {"Edit", "Copy", {true, {}}, {true, {}}},
    };
    for (const auto& c : cases) {
        const auto item = find(c.menu, c.title);
        EXPECT_EQ(MainMenu::validateMenuItem(item, notKey), c.whenNotKey) << c.title;
        EXPECT_EQ(MainMenu::validateMenuItem(item, keyNoChat), c.whenKeyWithoutChat) << c.title;
    }
    MenuValidationContext noController;
    noController.hasController = false;
    EXPECT_FALSE(MainMenu::validateMenuItem(find("Daxel", "Settings…"), noController).enabled);
    MenuItemDescription strayTag{"X", "showSection:", "", KeyModifiers::command, true, 12};
    EXPECT_FALSE(MainMenu::validateMenuItem(strayTag, keyNoChat).enabled);
}

TEST(WindowMenuButton, offersOnlyThePrincipalSectionsInTheirFixedOrder) {
    using namespace DaxelWindowMenuButton;
    EXPECT_EQ(menuItems(MainWindowAvailability::everything().sections()),
              (std::vector<S>{S::dashboard, S::chat, S::memory, S::graph, S::settings}));
    EXPECT_EQ(menuItems(MainWindowAvailability{false, true, true}.sections()),
              (std::vector<S>{S::dashboard, S::memory, S::graph, S::settings}));
    EXPECT_EQ(menuItems(MainWindowAvailability{false, false, true}.sections()),
              (std::vector<S>{S::dashboard, S::memory, S::settings}));
    EXPECT_EQ(menuItems({S::settings, S::activity, S::memory, S::dashboard, S::privacy}),
              (std::vector<S>{S::dashboard, S::memory, S::settings}));
    EXPECT_EQ(clickRequest(), WindowRequest::mainWindow(D::dashboard()));
    EXPECT_EQ(request(S::settings), WindowRequest::mainWindow(D::settings(SettingsPane::general)));
    EXPECT_EQ(tooltip, "Open Daxel (hold for sections)");
}

TEST(TimeWindowFilter, fixedSpansEndingAtTheGivenMoment) {
    const Date t(800000000.25);
    struct Case {
        TimeWindowFilter filter;
        std::optional<double> seconds;
        const char* title;
    } cases[] = {
        {TimeWindowFilter::any, std::nullopt, "Any time"},
        {TimeWindowFilter::day, 86'400, "Last 24 hours"},
        {TimeWindowFilter::week, 604'800, "Last 7 days"},
        {TimeWindowFilter::month, 2'592'000, "Last 30 days"},
    };
    for (const auto& c : cases) {
        const auto span = interval(c.filter, t);
        EXPECT_EQ(title(c.filter), c.title);
        ASSERT_EQ(span.has_value(), c.seconds.has_value());
        if (!span) continue;
        EXPECT_EQ(span->end(), t);
        EXPECT_EQ(span->start, Date(800000000.25 - *c.seconds));
    }
    EXPECT_EQ(parseEnum<TimeWindowFilter>("year"), std::nullopt);
    EXPECT_EQ(parseEnum<TimeWindowFilter>("week"), TimeWindowFilter::week);
}
