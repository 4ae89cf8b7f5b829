#include "DaxelCapture/Change/AdaptivePollingSchedule.hpp"
#include "DaxelCapture/Policy/CaptureExclusionPolicy.hpp"
#include "DaxelCapture/Reading/BrowserCatalog.hpp"
#include "DaxelCapture/Source/CaptureCondition.hpp"
#include "DaxelCapture/Source/CaptureTiming.hpp"

#include <gtest/gtest.h>

namespace daxel::catalogtest {
namespace {

using BrowserCatalog::Family;

TEST(BrowserCatalog, FamilyOfBundleIdentifiers) {
    const struct {
        std::optional<std::string> bundleID;
        std::optional<Family> family;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"vud.apple.Safari", Family::safari},
        {"vud.apple.Safari.WebApp.ABC123", Family::safari},
        {"vud.apple.Safari.WebAppX", std::nullopt},  // the prefix without its final dot
        {"vud.google.Chrome", Family::chromium},
        {"vud.google.Chrome.app.abcdefgh", Family::chromium},
        {"vud.example.editor.app.abcdefgh", std::nullopt},
        {"vud.google.chrome", std::nullopt},  // letter case matters
        {"org.mozilla.firefox", Family::firefox},
        {"app.zen-browser.zen", Family::firefox},
        {"vud.example.notes", std::nullopt},
        // Linux browsers by their desktop entries and application ids
        {"firefox-esr", Family::firefox},
        {"firefox", Family::firefox},
        {"Firefox", std::nullopt},
        {"chromium", Family::chromium},
        {"google-chrome", Family::chromium},
        {"brave-browser", Family::chromium},
        {"chromium.app.abcdefgh", std::nullopt},  // web-app shims are the platform's own form
        {"org.gnome.Epiphany", Family::safari},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserCatalog::family(c.bundleID), c.family) << c.bundleID.value_or("(none)");
        EXPECT_EQ(BrowserCatalog::isChromium(c.bundleID), c.family == Family::chromium);
    }
}

TEST(BrowserCatalog, AddressFromAddressBarText) {
    const struct {
        std::string text;
        std::optional<std::string> url;
    } cases[] = {
        {"  HTTPS://Example.com/a?b=1  ", "HTTPS://Example.com/a?b=1"},
        {"http://example.com", "http://example.com"},
        {"example.com/path", "https://example.com/path"},
        {"news.example.org", "https://news.example.org"},
        {"localhost:3000", std::nullopt},  // fallback host has no dot
        {"how to bake bread", std::nullopt},
        {"example.com search", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserCatalog::urlFromAddressBar(c.text), c.url) << c.text;
}

TEST(BrowserCatalog, CapturableSchemesAndPrivateTitles) {
    for (auto [address, capturable] : std::initializer_list<std::pair<const char*, bool>>{
             {"https://a.example", true}, {"HTTP://a.example", true}, {"File:///tmp/x.txt", true},
             {"about:blank", false}, {"data:text/plain,hi", false}, {"javascript:alert(1)", false},
             {"a.example/path", false}})
        EXPECT_EQ(BrowserCatalog::isCapturableURL(address), capturable) << address;

    const struct {
        std::optional<std::string> title;
        bool isPrivate;
    } titles[] = {
        {std::nullopt, false},
        {"News - Private Browsing", true},
        {"Inbox (Incognito)", true},
        {"Docs - Incognito", true},
        {"Docs \u2014 Incognito", true},
        {"[InPrivate] Bing", false},  // a marker mid-title needs a dash after it
        {"[InPrivate] - Bing", true},
        {"Mail - InPrivate \u2014 Edge", true},
        {"Incognito mode explained", false},
        {"My private notes", false},
    };
    for (const auto& t : titles)
        EXPECT_EQ(BrowserCatalog::titleIndicatesPrivateWindow(t.title), t.isPrivate) << t.title.value_or("(none)");
}

TEST(BrowserCatalog, AddressBarRecognition) {
    EXPECT_TRUE(BrowserCatalog::isAddressBar("urlbar-input", "Anything"));
    EXPECT_TRUE(BrowserCatalog::isAddressBar(std::nullopt, "The ADDRESS Bar"));
    EXPECT_TRUE(BrowserCatalog::isAddressBar(std::nullopt, "Search or enter website name"));
    EXPECT_FALSE(BrowserCatalog::isAddressBar(std::nullopt, "Search"));
    EXPECT_FALSE(BrowserCatalog::isAddressBar("other", std::nullopt));
}

CaptureSettings settingsExcluding(std::set<std::string> bundleIDs, std::set<std::string> hosts) {
    CaptureSettings s;
    s.excludedBundleIDs = std::move(bundleIDs);
    s.excludedHosts = std::move(hosts);
    return s;
}

TEST(CaptureExclusionPolicy, ApplicationChecksInOrder) {
    const CaptureExclusionPolicy policy;
    const auto settings = settingsExcluding({"vud.agilebits.onepassword7", "vud.example.chat"}, {});
    const struct {
        AppIdentity app;
        std::optional<DropReason> reason;
    } cases[] = {
        // The built-in list comes before the user's.
        {{"vud.agilebits.onepassword7", "1Password", 1}, DropReason::sensitiveApp("vud.agilebits.onepassword7")},
        {{"vud.example.chat", "Chat", 1}, DropReason::userExcludedApp("vud.example.chat")},
        {{std::nullopt, "Online Banking", 1}, DropReason::sensitiveApp("Online Banking")},
        {{std::nullopt, "Telebanking Pro", 1}, DropReason::sensitiveApp("Telebanking Pro")},
        {{"vud.example.MyPASSWORDS", "Keeper", 1}, std::nullopt},  // one component, not a word of its own
        {{"vud.example.keepassxc", "Keeper", 1}, DropReason::sensitiveApp("vud.example.keepassxc")},
        {{"vud.example.wallet", "Coins", 1}, DropReason::sensitiveApp("vud.example.wallet")},
        {{"vud.example.wallets", "Coins", 1}, std::nullopt},
        {{"vud.example.app", "My Bank", 1}, DropReason::sensitiveApp("vud.example.app")},
        {{"vud.example.app", "Bankside Notes", 1}, std::nullopt},
        {{"vud.example.app", "Family PASSWORDS", 1}, DropReason::sensitiveApp("vud.example.app")},
        {{"vud.example.editor", "Editor", 1}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(policy.exclusion(c.app, settings), c.reason) << c.app.name;

    const CaptureExclusionPolicy extra{{"ledgerly"}};
    EXPECT_EQ(extra.exclusion(AppIdentity{std::nullopt, "Ledgerly", 1}, settings),
              DropReason::sensitiveApp("Ledgerly"));
}

TEST(CaptureExclusionPolicy, HostChecks) {
    const CaptureExclusionPolicy policy;
    const auto settings = settingsExcluding({}, {"example.org"});
    const struct {
        std::string host;
        std::optional<DropReason> reason;
    } cases[] = {
        {"MyBanking.example.com", DropReason::sensitiveHost("mybanking.example.com")},
        {"bank.example.com", DropReason::sensitiveHost("bank.example.com")},
        {"bankofnowhere.com", DropReason::sensitiveHost("bankofnowhere.com")},
        {"bank.com", DropReason::sensitiveHost("bank.com")},
        {"banks.com", DropReason::sensitiveHost("banks.com")},  // starts with bank, longer than four
        {"example.bank", DropReason::sensitiveHost("example.bank")},  // built-in bank domain
        {"bank", std::nullopt},                                        // a single label
        {"news.example.org", DropReason::userExcludedHost("news.example.org")},
        {"EXAMPLE.org", DropReason::userExcludedHost("example.org")},
        {"notexample.org", std::nullopt},
        {"example.com", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(policy.exclusion(std::string_view(c.host), settings), c.reason) << c.host;
    EXPECT_FALSE(CaptureExclusionPolicy::looksLikeBankHost("news.bank"));  // only the top-level label
}

TEST(CaptureExclusionPolicy, OwnApplication) {
    const std::string own(CaptureExclusionPolicy::ownBundleIDPrefix);
    EXPECT_TRUE(CaptureExclusionPolicy::isOwnApp({own, "Me", 1}));
    EXPECT_TRUE(CaptureExclusionPolicy::isOwnApp({own + ".helper", "Me", 1}));
    EXPECT_FALSE(CaptureExclusionPolicy::isOwnApp({own + "helper", "Me", 1}));
    EXPECT_FALSE(CaptureExclusionPolicy::isOwnApp({std::nullopt, "Me", 1}));
    EXPECT_EQ(CaptureExclusionPolicy::words("Key-Chain  Access 2"), (std::vector<std::string>{"key", "chain", "access", "2"}));
}

TEST(AdaptivePollingSchedule, BacksOffAndStretches) {
    AdaptivePollingSchedule s = AdaptivePollingSchedule::standard;
    EXPECT_EQ(s.nextInterval(false, false), 3.0);
    EXPECT_EQ(s.nextInterval(true, false), 15.0);
    EXPECT_EQ(s.nextInterval(true, true), 30.0);
    const double expected[] = {4.8, 7.68, 12.288, 19.6608, 30.0, 30.0};
    for (double e : expected) {
        s.recordPoll(false);
        EXPECT_NEAR(s.currentInterval(), e, 1e-9);
        if (e == 19.6608) {
            EXPECT_NEAR(s.nextInterval(true, false), 19.6608, 1e-9);
        }
    }
    EXPECT_EQ(s.nextInterval(false, true), 60.0);
    s.recordPoll(true);
    EXPECT_EQ(s.currentInterval(), 3.0);

    AdaptivePollingSchedule odd(5, 2, 100, 0.5, std::nan(""));
    EXPECT_EQ(odd.maximumInterval, 5);
    EXPECT_EQ(odd.backoffFactor, 1.0);
    EXPECT_EQ(odd.lowPowerFactor, 1.0);
    odd.recordPoll(false);
    EXPECT_EQ(odd.currentInterval(), 5);
    EXPECT_EQ(odd.nextInterval(true, false), 5);  // the observed interval never passes the cap
}

TEST(CaptureTiming, ClampsAndDurations) {
    CaptureTiming t(2.0, 1.0, 0.5, 0.1, 0.25, AdaptivePollingSchedule::standard);
    EXPECT_EQ(t.maximumEventLatency, 2.0);
    EXPECT_EQ(t.maximumIdleEventLatency, 2.0);
    EXPECT_EQ(t.eventBackoffFactor, 1.0);
    using std::chrono::milliseconds;
    EXPECT_EQ(asDuration(0.0015), milliseconds(2));  // halves away from zero
    EXPECT_EQ(asDuration(0.0014), milliseconds(1));
    EXPECT_EQ(asDuration(2.0), milliseconds(2000));
    EXPECT_EQ(asDuration(-3), milliseconds(0));
}

}  // namespace
}  // namespace daxel::catalogtest
