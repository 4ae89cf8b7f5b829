// The main window's navigation: the start, history, the sidebar's select, availability and the
// new-chat bookkeeping.
#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"

#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using D = NavigationDestination;

namespace {

const MainWindowAvailability noChat{false, true, true};

struct Navigation {
    test::Preferences prefs;
    std::unique_ptr<MainWindowModel> model;
    std::vector<D> announced;

    explicit Navigation(MainWindowAvailability availability = MainWindowAvailability::everything(),
                        std::optional<std::string> stored = std::nullopt) {
        if (stored) prefs.defaults->setValue("mainWindow.lastSection", JSONValue(*stored));
        model = std::make_unique<MainWindowModel>(availability, prefs.preferences);
        model->onNavigate = [this](const D& d) { announced.push_back(d); };
    }
};

D entity(const char* id) { return D::entity(TypedID<Node>(id)); }
D chat(const char* id) { return D::chat(TypedID<Conversation>(id)); }

}  // namespace

TEST(MainWindowNavigation, startsAtTheStoredSectionsDefaultResolvedWithoutRecordingIt) {
    struct Case {
        std::optional<std::string> stored;
        MainWindowAvailability availability;
        D expected;
    } cases[] = {
        {std::nullopt, MainWindowAvailability::everything(), D::dashboard()},
        {"settings", MainWindowAvailability::everything(), D::settings(SettingsPane::general)},
        {"about_you", MainWindowAvailability::everything(), D::aboutYou()},
        {"memory", MainWindowAvailability::everything(), D::memoryList()},
        {"graph", {true, false, true}, D::dashboard()},
        {"nonsense", MainWindowAvailability::everything(), D::dashboard()},
    };
    for (const auto& c : cases) {
        Navigation nav(c.availability, c.stored);
        EXPECT_EQ(*nav.model->destination, c.expected) << c.stored.value_or("(none)");
        EXPECT_TRUE(nav.model->lastInSection().empty());
        EXPECT_EQ(nav.prefs.stored(), c.stored);
        EXPECT_TRUE(nav.announced.empty());
        EXPECT_EQ(*nav.model->serial, 0);
    }
}

TEST(MainWindowNavigation, navigateRecordsHistoryAndSkipsAnEntryEqualToTheTop) {
    Navigation nav;
    auto& m = *nav.model;
    const D a = D::wiki(), b = D::aboutYou();
    for (const D& d : {a, b, a, b}) m.navigate(d);
    EXPECT_EQ(m.backStack(), (std::vector<D>{D::dashboard(), a, b, a}));
    EXPECT_EQ(*m.destination, b);
    EXPECT_EQ(*m.serial, 4);
    EXPECT_EQ(nav.prefs.stored(), "about_you");
    EXPECT_TRUE(*m.canGoBack);

    // The same destination again: serial and onNavigate only.
    nav.announced.clear();
    nav.prefs.defaults->setValue("mainWindow.lastSection", JSONValue("wiki"));
    m.navigate(b);
    EXPECT_EQ(m.backStack().size(), 4u);
    EXPECT_EQ(*m.serial, 5);
    EXPECT_EQ(nav.announced, std::vector<D>{b});
    EXPECT_EQ(nav.prefs.stored(), "wiki");
}

TEST(MainWindowNavigation, aMissingSectionLandsOnTheDashboardLikeAnyNavigation) {
    Navigation nav({true, false, true});
    auto& m = *nav.model;
    m.navigate(D::wiki());
    m.navigate(D::aboutYou());
    m.goBack();
    ASSERT_TRUE(*m.canGoForward);
    m.navigate(D::graph(TypedID<Node>("x")));
    EXPECT_EQ(*m.destination, D::dashboard());
    EXPECT_EQ(m.backStack(), (std::vector<D>{D::dashboard(), D::wiki()}));
    EXPECT_TRUE(m.forwardStack().empty());
    EXPECT_FALSE(*m.canGoForward);
}

TEST(MainWindowNavigation, replaceKeepsNoHistorySoTheNextPushDoesNotRepeatTheTop) {
    Navigation nav;
    auto& m = *nav.model;
    const D a = entity("a"), b = entity("b");
    m.navigate(a);
    m.navigate(b);
    const auto serial = *m.serial;
    nav.announced.clear();
    m.replace(b);  // already shown: nothing at all
    EXPECT_TRUE(nav.announced.empty());
    m.replace(a);
    EXPECT_EQ(*m.serial, serial);
    EXPECT_EQ(m.lastInSection().at(MainWindowSection::memory), a);
    EXPECT_EQ(nav.announced, std::vector<D>{a});
    EXPECT_EQ(m.backStack(), (std::vector<D>{D::dashboard(), a}));
    m.navigate(D::wiki());
    EXPECT_EQ(m.backStack(), (std::vector<D>{D::dashboard(), a}));
}

TEST(MainWindowNavigation, stacksKeepTheNewestFifty) {
    Navigation nav;
    auto& m = *nav.model;
    for (int i = 0; i < 51; ++i) m.navigate(entity(std::to_string(i).c_str()));
    ASSERT_EQ(m.backStack().size(), 50u);
    EXPECT_EQ(m.backStack().front(), entity("0"));  // the dashboard dropped out
    int backs = 0;
    while (*m.canGoBack) {
        m.goBack();
        ++backs;
    }
    EXPECT_EQ(backs, 50);
    EXPECT_EQ(*m.destination, entity("0"));
    const auto serial = *m.serial;
    m.goBack();  // nothing left: not even the serial moves
    EXPECT_EQ(*m.serial, serial);
    EXPECT_EQ(m.forwardStack().size(), 50u);
}

TEST(MainWindowNavigation, backAndForwardMirrorEachOtherAndANewNavigationDropsTheForwardStack) {
    Navigation nav;
    auto& m = *nav.model;
    m.navigate(D::wiki());
    m.navigate(D::aboutYou());
    m.goBack();
    EXPECT_EQ(*m.destination, D::wiki());
    EXPECT_EQ(m.forwardStack(), std::vector<D>{D::aboutYou()});
    m.goForward();
    EXPECT_EQ(*m.destination, D::aboutYou());
    EXPECT_EQ(*m.serial, 4);
    m.goBack();
    m.navigate(D::memoryList());
    EXPECT_FALSE(*m.canGoForward);
    EXPECT_TRUE(m.forwardStack().empty());
}

TEST(MainWindowNavigation, selectIgnoresMissingAndCurrentSectionsAndReturnsToTheLastDestinationOfASection) {
    Navigation nav(noChat);
    auto& m = *nav.model;
    m.select(MainWindowSection::chat);
    EXPECT_EQ(*m.serial, 0);
    m.navigate(entity("x"));
    m.select(MainWindowSection::memory);
    EXPECT_EQ(*m.destination, entity("x"));
    EXPECT_EQ(*m.serial, 1);
    m.select(MainWindowSection::settings);
    EXPECT_EQ(*m.destination, D::settings(SettingsPane::general));
    m.select(MainWindowSection::memory);
    EXPECT_EQ(*m.destination, entity("x"));
}

TEST(MainWindowNavigation, losingASectionPrunesBothStacksAndFallsBackToTheDashboard) {
    Navigation nav;
    auto& m = *nav.model;
    m.navigate(chat("1"));
    m.navigate(D::wiki());
    m.navigate(chat("2"));
    m.navigate(D::aboutYou());
    m.goBack();
    m.goBack();
    ASSERT_EQ(*m.destination, D::wiki());
    m.goForward();
    ASSERT_EQ(*m.destination, chat("2"));
    const auto serial = *m.serial;
    nav.announced.clear();
    m.updateAvailability(noChat);
    EXPECT_EQ(*m.destination, D::dashboard());
    EXPECT_EQ(m.backStack(), (std::vector<D>{D::dashboard(), D::wiki()}));
    EXPECT_EQ(m.forwardStack(), std::vector<D>{D::aboutYou()});
    EXPECT_EQ(nav.prefs.stored(), "dashboard");
    EXPECT_EQ(*m.serial, serial);
    EXPECT_EQ(nav.announced, std::vector<D>{D::dashboard()});
    nav.announced.clear();
    m.updateAvailability(noChat);
    EXPECT_TRUE(nav.announced.empty());
    EXPECT_EQ(m.backStack().size(), 2u);
}

TEST(MainWindowNavigation, losingTheLastEntriesTurnsTheHistoryFlagsOff) {
    Navigation nav;
    auto& m = *nav.model;
    m.navigate(chat("1"));
    m.navigate(chat("2"));
    m.goBack();
    ASSERT_TRUE(*m.canGoBack);
    ASSERT_TRUE(*m.canGoForward);
    m.updateAvailability(noChat);
    // Only the dashboard, under the chat, stays behind.
    EXPECT_EQ(m.backStack(), std::vector<D>{D::dashboard()});
    EXPECT_FALSE(*m.canGoForward);
}

TEST(MainWindowNavigation, oneNewChatIsConsumedForAnyNumberOfRequests) {
    Navigation nav;
    auto& m = *nav.model;
    EXPECT_FALSE(m.consumeNewChatRequest());
    m.requestNewChat();
    m.requestNewChat();
    EXPECT_EQ(*m.destination, D::chat());
    EXPECT_EQ(*m.newChatRequests, 2);
    EXPECT_TRUE(m.consumeNewChatRequest());
    EXPECT_FALSE(m.consumeNewChatRequest());
    m.requestNewChat();
    EXPECT_TRUE(m.consumeNewChatRequest());
}

TEST(MainWindowNavigation, observedFieldsNotifyOnlyOnARealChange) {
    Navigation nav;
    auto& m = *nav.model;
    int destinations = 0, backFlags = 0;
    auto o1 = m.destination.observe([&](const D&) { ++destinations; });
    auto o2 = m.canGoBack.observe([&](bool) { ++backFlags; });
    m.navigate(D::wiki());
    m.navigate(D::wiki());
    m.navigate(D::aboutYou());
    EXPECT_EQ(destinations, 2);
    EXPECT_EQ(backFlags, 1);
}

TEST(MainWindowVocabulary, titlesOfDestinationsAndTheSettingsTabMapping) {
    struct Case {
        D destination;
        std::string title;
        std::optional<SettingsTab> tab;
    } cases[] = {
        {D::memoryList(), "Memory", std::nullopt},
        {D::memory(TypedID<Memory>("m")), "Memory", std::nullopt},
        {entity("n"), "Entity", std::nullopt},
        {D::chat(), "Agent Chat", std::nullopt},
        {D::graph(), "Graph", std::nullopt},
        {D::privacy(PrivacyPane::ledger), "Privacy & Data › Data Flow", SettingsTab::privacy},
        {D::privacy(PrivacyPane::permissions), "Privacy & Data › Permissions", SettingsTab::privacy},
        {D::privacy(PrivacyPane::exclusions), "Privacy & Data › Capture", SettingsTab::capture},
        {D::privacy(PrivacyPane::exportAndWipe), "Privacy & Data › Export & Delete", SettingsTab::data},
        {D::settings(SettingsPane::models), "Settings › Models", SettingsTab::models},
        {D::settings(SettingsPane::shortcuts), "Settings › Shortcuts", SettingsTab::shortcuts},
        {D::settings(SettingsPane::appearance), "Settings › Appearance", std::nullopt},
        {D::fieldAssist(), "Rader Ivadev", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(title(c.destination), c.title);
        EXPECT_EQ(settingsTab(c.destination), c.tab) << c.title;
    }
    for (auto tab : {SettingsTab::privacy, SettingsTab::capture, SettingsTab::models, SettingsTab::shortcuts,
                     SettingsTab::data})
        EXPECT_EQ(settingsTab(destination(tab)), tab);
}

TEST(MainWindowVocabulary, availabilityListsSectionsInOrderAndResolvesMissingOnesToTheDashboard) {
    const MainWindowAvailability none{false, false, false};
    const auto sections = none.sections();
    EXPECT_EQ(sections.size(), 8u);
    EXPECT_EQ(sections.front(), MainWindowSection::dashboard);
    EXPECT_EQ(sections[1], MainWindowSection::memory);
    EXPECT_EQ(none.resolve(D::fieldAssist()), D::dashboard());
    EXPECT_EQ(none.resolve(D::wiki()), D::wiki());
    EXPECT_EQ(MainWindowAvailability::everything().sections().size(), 11u);
    EXPECT_EQ(commandKey(MainWindowSection::memory), "3");
    EXPECT_EQ(commandKey(MainWindowSection::privacy), std::nullopt);
}
