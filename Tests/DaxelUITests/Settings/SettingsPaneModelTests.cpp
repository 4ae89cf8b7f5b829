// The Settings section's own panes as plain models: General (fields saved on Return, steppers,
// the daily guide, the account), Dictation (one field per change, the model's state, the Input
// Monitoring poll), the recorder's key handler, the About figures and version, the appearance
// rows.

#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/MainWindow/Settings/AboutPane.hpp"
#include "DaxelUI/MainWindow/Settings/AppearanceSettingsPane.hpp"
#include "DaxelUI/MainWindow/Settings/DictationSettingsPane.hpp"
#include "DaxelUI/MainWindow/Settings/GeneralSettingsPane.hpp"
#include "DaxelUI/Views/Settings/ShortcutRecorder.hpp"

#include "../Onboarding/SetupFlowFixtures.hpp"
#include "ScriptedModelDictation.hpp"
#include "SettingsFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace daxel::test {
namespace {

using ui::AboutPaneModel;
using ui::DictationSettingsPaneModel;
using ui::GeneralSettingsPaneModel;

AccountUser paneUser() {
    AccountUser user;
    user.id = "u1";
    user.email = "ada@example.org";
    user.plan = "pro PLAN";
    return user;
}

struct GeneralBench {
    SettingsBench env;
    std::shared_ptr<testing::ScriptedAccount> account = std::make_shared<testing::ScriptedAccount>();
    int onboardingShown = 0;
    std::unique_ptr<GeneralSettingsPaneModel> pane;

    explicit GeneralBench(bool withAccount = true) { make(withAccount); }
    void make(bool withAccount = true) {
        pane = std::make_unique<GeneralSettingsPaneModel>(env.status, withAccount ? account : nullptr,
                                                          [this] { ++onboardingShown; }, env.main);
        pane->appear();
        env.run();
    }
};

TEST(GeneralSettingsPane, textFieldsSaveTrimmedOnReturnOnlyAndBlankClearsTheSetting) {
    struct Case {
        const char* typed;
        std::optional<std::string> stored;
    } cases[] = {
        {"  Ada Lovelace \n", "Ada Lovelace"}, {"   ", std::nullopt}, {"\t\n", std::nullopt}, {"", std::nullopt},
        {"claude-x", "claude-x"},              {"\u00A0m\u2003", "m"},
    };
    for (const auto& c : cases) {
        GeneralBench b;
        b.env.seed([](AppSettings& s) {
            s.userDisplayName = "Old";
            s.agent.defaultModelID = "old-default";
            s.agent.escalatedModelID = "old-strong";
        });
        b.pane->appear();
        EXPECT_EQ(b.pane->name, "Old");
        EXPECT_EQ(b.pane->defaultModel, "old-default");
        b.pane->name = c.typed;
        b.pane->defaultModel = c.typed;
        b.pane->strongerModel = c.typed;
        b.env.run();
        EXPECT_EQ(b.env.settings->writes, 1) << "typing saves nothing (the seed was the one write)";
        b.pane->commitName();
        b.pane->commitDefaultModel();
        b.pane->commitStrongerModel();
        b.env.run();
        EXPECT_EQ(b.env.current().userDisplayName, c.stored) << c.typed;
        EXPECT_EQ(b.env.current().agent.defaultModelID, c.stored) << c.typed;
        EXPECT_EQ(b.env.current().agent.escalatedModelID, c.stored) << c.typed;
        EXPECT_EQ(b.pane->name, c.typed) << "the field keeps what was typed";
    }
}

TEST(GeneralSettingsPane, steppersStayInTheirRangesAndTheGuideComesBackAt200) {
    GeneralBench b;
    struct Step {
        int64_t asked, stored;
    };
    for (auto [asked, stored] : {Step{0, 1}, Step{-3, 1}, Step{7, 7}, Step{20, 20}, Step{21, 20}}) {
        b.pane->setLookupsPerAnswer(asked);
        b.env.run();
        EXPECT_EQ(b.env.current().agent.maxToolCallsPerTurn, stored) << asked;
    }
    for (auto [asked, stored] : {Step{5, 10}, Step{10, 10}, Step{20, 20}, Step{25, 20}, Step{5000, 5000}, Step{9000, 5000}}) {
        b.pane->setCallsPerDay(asked);
        b.env.run();
        EXPECT_EQ(b.env.current().ai.dailyCallSoftLimit, stored) << asked;
    }
    b.pane->setCallsPerDay(350);
    b.env.run();
    b.pane->setDailyGuide(true);  // already on: keeps the stored limit
    b.env.run();
    EXPECT_EQ(b.env.current().ai.dailyCallSoftLimit, 350);
    b.pane->setDailyGuide(false);
    b.env.run();
    EXPECT_EQ(b.env.current().ai.dailyCallSoftLimit, std::nullopt);
    b.pane->setDailyGuide(true);
    b.env.run();
    EXPECT_EQ(b.env.current().ai.dailyCallSoftLimit, 200) << "not the earlier limit";
    b.pane->setAllowScreenContext(false);
    b.env.run();
    EXPECT_FALSE(b.env.current().agent.allowScreenContext);
}

TEST(GeneralSettingsPane, quickChangesOfDifferentFieldsKeepEachOther) {
    GeneralBench b;
    b.pane->name = "Ada";
    b.pane->commitName();
    b.pane->setLookupsPerAnswer(4);
    b.pane->setAllowScreenContext(false);
    b.pane->setDailyGuide(true);
    b.env.run();
    EXPECT_EQ(b.env.current().userDisplayName, "Ada");
    EXPECT_EQ(b.env.current().agent.maxToolCallsPerTurn, 4);
    EXPECT_FALSE(b.env.current().agent.allowScreenContext);
    EXPECT_EQ(b.env.current().ai.dailyCallSoftLimit, 200);
}

TEST(GeneralSettingsPane, aFailedSaveShowsItsSentenceUntilTheNextSuccessAndChangesNothing) {
    GeneralBench b;
    const auto before = b.env.current();
    b.env.settings->refuseWrites = true;
    b.pane->setAllowScreenContext(false);
    b.env.run();
    ASSERT_TRUE(b.pane->errorMessage()->has_value());
    EXPECT_EQ(**b.pane->errorMessage(), DisplayText::errorMessage(std::make_exception_ptr(DaxelError::storage("disk full"))));
    EXPECT_EQ(b.env.current(), before) << "the switch goes on showing the stored value";
    b.env.settings->refuseWrites = false;
    b.pane->setLookupsPerAnswer(3);
    b.env.run();
    EXPECT_FALSE(b.pane->errorMessage()->has_value());
}

TEST(GeneralSettingsPane, theAccountFollowsTheServiceAndSignOutOnlyAsksIt) {
    GeneralBench none(false);
    EXPECT_FALSE(none.pane->account()->has_value());
    none.pane->signOut();  // nothing to ask
    none.env.run();

    GeneralBench b;
    EXPECT_FALSE(b.pane->account()->has_value()) << "checking shows no account";
    b.account->publish(AccountState::signedIn(paneUser()));
    ASSERT_TRUE(testing::settle(b.env.main, [&] { return b.pane->account()->has_value(); }));
    EXPECT_EQ((*b.pane->account())->email, "ada@example.org");
    b.pane->signOut();
    ASSERT_TRUE(testing::settle(b.env.main, [&] { return !b.pane->account()->has_value(); }));
    EXPECT_EQ(b.account->calls(), std::vector<std::string>{"signOut"});
    b.pane->openSetupGuide();
    EXPECT_EQ(b.onboardingShown, 1);
    b.pane.reset();  // the listener ends with the pane
}

TEST(GeneralSettingsPane, planWordsAreCapitalised) {
    struct Case {
        const char* plan;
        const char* shown;
    } cases[] = {{"pro", "Pro"}, {"pro PLAN", "Pro Plan"}, {"", ""}, {"éLITE team", "Élite Team"}, {"x  y", "X  Y"}};
    for (const auto& c : cases) EXPECT_EQ(GeneralSettingsPaneModel::planTitle(c.plan), c.shown) << c.plan;
}

struct DictationBench {
    SettingsBench env;
    VirtualScheduler scheduler;
    std::shared_ptr<ScriptedModelDictation> dictation = std::make_shared<ScriptedModelDictation>();
    std::atomic<bool> granted = false;
    int requests = 0;
    std::unique_ptr<DictationSettingsPaneModel> pane;

    explicit DictationBench(bool withService = true) {
        pane = std::make_unique<DictationSettingsPaneModel>(
            env.status, withService ? dictation : nullptr,
            DictationSettingsPaneModel::Permission{[this] { return granted.load(); }, [this] { ++requests; }}, env.main,
            scheduler);
    }
    ~DictationBench() { pane.reset(); }
    /// Virtual time moves on; the poll's check is posted to the main actor and taken.
    void tick() {
        scheduler.advance(std::chrono::seconds(1));
        env.run();
    }
};

TEST(DictationSettingsPane, everyControlSavesItsOneFieldEvenWithDictationOff) {
    DictationBench b;
    b.env.seed([](AppSettings& s) { s.dictation.isEnabled = false; });
    b.pane->appear();
    b.pane->setMode(DictationMode::toggle);
    b.pane->setKey(DictationKey::rightCommand);
    b.pane->setEngine(SpeechEngineKind::parakeet);
    b.pane->setTidiesText(false);
    b.pane->setPlaysSounds(false);
    b.pane->setLanguage(7);
    b.env.run();
    const auto& d = b.env.current().dictation;
    EXPECT_FALSE(d.isEnabled);
    EXPECT_EQ(d.mode, DictationMode::toggle);
    EXPECT_EQ(d.key, DictationKey::rightCommand);
    EXPECT_EQ(d.engine, SpeechEngineKind::parakeet);
    EXPECT_FALSE(d.tidiesText);
    EXPECT_FALSE(d.playsSounds);
    EXPECT_EQ(d.languageCode, "de-DE") << "German";
    b.pane->setEnabled(true);
    b.pane->setLanguage(0);
    b.pane->setLanguage(99);  // no such row
    b.env.run();
    EXPECT_TRUE(b.env.current().dictation.isEnabled);
    EXPECT_EQ(b.env.current().dictation.languageCode, std::nullopt) << "the desktop's own language";
    EXPECT_EQ(DictationSettingsPaneModel::footer(DictationMode::toggle),
              "Press the key to start, press it again to stop and type what you said.");
}

TEST(DictationSettingsPane, theLanguageTableHasFourteenRowsAndUnknownCodesShowTheFirst) {
    const auto& rows = DictationSettingsPaneModel::languages();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0].label, "Follow my Mac");
    EXPECT_EQ(rows[13].label, "Chinese");
    EXPECT_EQ(rows[13].code, "zh-CN");
    EXPECT_EQ(DictationSettingsPaneModel::languageRow(std::nullopt), 0u);
    EXPECT_EQ(DictationSettingsPaneModel::languageRow("pt-BR"), 9u);
    EXPECT_EQ(DictationSettingsPaneModel::languageRow("xx-YY"), 0u);
}

TEST(DictationSettingsPane, downloadingTextCutsThePercentToAWholeNumber) {
    struct Case {
        double fraction;
        const char* text;
    } cases[] = {{0.426, "Downloading 42%"},
                 {0, "Downloading 0%"},
                 {0.999, "Downloading 99%"},
                 {1, "Downloading 100%"},
                 {1.5, "Downloading 100%"},
                 {-0.2, "Downloading 0%"},
                 {std::numeric_limits<double>::quiet_NaN(), "Downloading 0%"},
                 {std::numeric_limits<double>::infinity(), "Downloading 0%"}};
    for (const auto& c : cases) EXPECT_EQ(DictationSettingsPaneModel::downloadingText(c.fraction), c.text) << c.fraction;
}

TEST(DictationSettingsPane, theSaveErrorStaysThroughLaterSuccessesUntilThePaneIsMadeAnew) {
    DictationBench b;
    b.env.settings->refuseWrites = true;
    b.pane->setEnabled(false);
    b.env.run();
    ASSERT_TRUE(b.pane->errorMessage()->has_value());
    EXPECT_TRUE(b.env.current().dictation.isEnabled) << "the stored switch stays";
    b.env.settings->refuseWrites = false;
    b.pane->setTidiesText(false);
    b.env.run();
    EXPECT_FALSE(b.env.current().dictation.tidiesText);
    EXPECT_TRUE(b.pane->errorMessage()->has_value());
    DictationBench again;
    EXPECT_FALSE(again.pane->errorMessage()->has_value());
}

TEST(DictationSettingsPane, theModelStateFollowsTheServiceOnlyWhileThePaneIsShown) {
    DictationBench b;
    b.dictation->first = SpeechModelState::ready();
    b.pane->appear();
    ASSERT_TRUE(testing::settle(b.env.main, [&] {
        return *b.pane->parakeet() == SpeechModelState::ready() && b.dictation->subscriptions.load() == 1;
    }));
    b.pane->downloadModel();
    b.env.run();
    EXPECT_EQ(b.dictation->preparedEngines(), std::vector<SpeechEngineKind>{SpeechEngineKind::parakeet});
    b.dictation->send(SpeechEngineKind::appleOnDevice, SpeechModelState::failed("other engine"));
    b.dictation->send(SpeechEngineKind::parakeet, SpeechModelState::downloading(0.426));
    ASSERT_TRUE(testing::settle(b.env.main, [&] { return *b.pane->parakeet() == SpeechModelState::downloading(0.426); }));
    b.dictation->send(SpeechEngineKind::parakeet, SpeechModelState::failed("network down"));
    ASSERT_TRUE(testing::settle(b.env.main, [&] { return *b.pane->parakeet() == SpeechModelState::failed("network down"); }));
    b.pane->disappear();
    b.dictation->send(SpeechEngineKind::parakeet, SpeechModelState::ready());
    b.env.run();
    EXPECT_EQ(*b.pane->parakeet(), SpeechModelState::failed("network down")) << "no following once gone";
    b.pane->appear();  // shown again: read afresh
    ASSERT_TRUE(testing::settle(b.env.main, [&] { return *b.pane->parakeet() == SpeechModelState::ready(); }));
    EXPECT_EQ(b.dictation->subscriptions.load(), 2);
}

TEST(DictationSettingsPane, withoutAServiceTheModelStaysNotDownloadedAndDownloadDoesNothing) {
    DictationBench b(false);
    b.env.seed([](AppSettings& s) { s.dictation.engine = SpeechEngineKind::parakeet; });
    b.pane->appear();
    b.pane->downloadModel();
    b.env.run();
    EXPECT_FALSE(b.pane->hasService());
    EXPECT_EQ(*b.pane->parakeet(), SpeechModelState::notDownloaded());
    EXPECT_TRUE(b.dictation->preparedEngines().empty());
}

TEST(DictationSettingsPane, theInputMonitoringHintFollowsTheOneSecondPollWhileShown) {
    DictationBench b;
    EXPECT_FALSE(*b.pane->hasInputMonitoring());
    b.granted = true;
    EXPECT_FALSE(*b.pane->hasInputMonitoring()) << "read when made, then by the poll";
    b.pane->appear();
    EXPECT_TRUE(*b.pane->hasInputMonitoring()) << "the poll checks at once";
    b.granted = false;
    b.tick();
    EXPECT_FALSE(*b.pane->hasInputMonitoring());
    b.pane->requestInputMonitoring();
    EXPECT_EQ(b.requests, 1);
    b.pane->disappear();
    b.granted = true;
    b.tick();
    b.tick();
    EXPECT_FALSE(*b.pane->hasInputMonitoring()) << "the poll ends with the pane";
}

TEST(ShortcutRecorderKeys, escapeCancelsAChordNeedsCtrlAltOrSuperAndANamedKey) {
    using ui::ShortcutRecorderKeys::handle;
    using ui::ShortcutRecorderKeys::Outcome;
    const KeyModifiers none, shift = KeyModifiers::shift, ctrl = KeyModifiers::command, alt = KeyModifiers::option,
                             super = KeyModifiers::control;
    struct Case {
        uint32_t key;
        KeyModifiers modifiers;
        Outcome outcome;
        uint32_t mask;
    } cases[] = {
        {53, none, Outcome::cancel, 0},
        {53, ctrl | shift, Outcome::cancel, 0},
        {40, none, Outcome::keepRecording, 0},
        {40, shift, Outcome::keepRecording, 0},
        {40, ctrl | shift, Outcome::record, 0x300},
        {51, ctrl, Outcome::record, 0x100},
        {49, alt, Outcome::record, 0x800},
        {0, super, Outcome::record, 0x1000},
        {105, ctrl, Outcome::keepRecording, 0},  // F13 has no name
        {82, alt, Outcome::keepRecording, 0},    // a numeric-pad key
    };
    for (const auto& c : cases) {
        const auto d = handle(c.key, c.modifiers);
        EXPECT_EQ(d.outcome, c.outcome) << c.key << " " << int(c.modifiers.rawValue);
        if (c.outcome == Outcome::record) EXPECT_EQ(d.shortcut, (KeyboardShortcut{c.key, c.mask})) << c.key;
        else EXPECT_EQ(d.shortcut, std::nullopt);
    }
}

TEST(ShortcutRecorderKeys, titleAndClearFollowTheChordAndTheRecordingState) {
    using namespace ui::ShortcutRecorderKeys;
    const KeyboardShortcut chord{40, 0x300};
    EXPECT_EQ(title(chord, true), "Press keys\u2026");
    EXPECT_EQ(title(std::nullopt, false), "None");
    EXPECT_EQ(title(chord, false), "Ctrl+Shift+K");
    struct Case {
        bool allows;
        bool has;
        bool recording;
        bool offered;
    } cases[] = {{true, true, false, true},
                 {false, true, false, false},
                 {true, false, false, false},
                 {true, true, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(offersClear(c.allows, c.has ? std::optional(chord) : std::nullopt, c.recording), c.offered);
}

TEST(ShortcutRecording, recordsOnceThenStopsAndIgnoresKeysWhenIdle) {
    ui::ShortcutRecording r;
    std::vector<std::pair<int, int>> recorded;
    QObject::connect(&r, &ui::ShortcutRecording::recorded, [&](int k, int m) { recorded.emplace_back(k, m); });
    r.keyPressed(40, KeyModifiers{KeyModifiers::command, KeyModifiers::shift});
    EXPECT_TRUE(recorded.empty()) << "idle";
    r.press();
    EXPECT_TRUE(r.recording());
    EXPECT_EQ(r.title().toStdString(), "Press keys\u2026");
    r.keyPressed(40, KeyModifiers::shift);
    EXPECT_TRUE(r.recording());
    r.keyPressed(40, KeyModifiers{KeyModifiers::command, KeyModifiers::shift});
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(recorded, (std::vector<std::pair<int, int>>{{40, 0x300}}));
    r.press();
    r.keyPressed(53, KeyModifiers::command);
    EXPECT_FALSE(r.recording());
    r.press();
    r.press();  // the button again: no change
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(r.title().toStdString(), "None") << "shows only what its owner passes in";
}

TEST(AboutPane, versionTextFromTheApplicationsInformation) {
    struct Case {
        ui::BundleInfo::Entries info;
        const char* text;
    } cases[] = {
        {{}, "Development build"},
        {{{"CFBundleVersion", "57"}}, "Development build"},
        {{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "57"}}, "Version 2.1 (57)"},
        {{{"CFBundleShortVersionString", "2.1"}}, "Version 2.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(AboutPaneModel::versionText(c.info), c.text);
}

TEST(AboutPane, figuresLoadOnEachAppearanceAndTheDataFolderFollowsTheEnvironment) {
    SettingsBench env;
    auto workspace = std::make_shared<ScriptedWorkspace>();
    std::string folder = "/tmp/daxel-about-one";
    AboutPaneModel pane(env.store, workspace, env.main, [&] {
        return Environment{{std::string(DaxelPaths::dataDirectoryEnvironmentKey), folder}};
    });
    EXPECT_FALSE(pane.statistics()->has_value());
    pane.appear();
    env.run();
    ASSERT_TRUE(pane.statistics()->has_value());
    EXPECT_EQ((*pane.statistics())->sourceCount, 0);
    EXPECT_EQ((*pane.statistics())->memoryCount, 0);
    EXPECT_EQ(DisplayText::integer(0, "en_US"), "0");
    EXPECT_EQ(DisplayText::integer(1234, "en_US"), "1,234");
    EXPECT_EQ(pane.dataFolder(), "/tmp/daxel-about-one");
    folder = "/tmp/daxel-about-two";
    pane.revealDataFolder();
    EXPECT_EQ(workspace->revealed, std::vector<std::filesystem::path>{"/tmp/daxel-about-two"});
}

TEST(AboutPane, aFailingStatisticsQueryHidesTheFigures) {
    SettingsBench env;
    env.store->failing.insert("statistics");
    AboutPaneModel pane(env.store, nullptr, env.main);
    pane.appear();
    env.run();
    EXPECT_FALSE(pane.statistics()->has_value());
    pane.revealDataFolder();  // no workspace: nothing happens
}

TEST(AppearanceSettingsPane, rowsReadOffWhenOffAndTheirOwnTextWhenOn) {
    using ui::AppearanceSettingsPane::rows;
    EXPECT_EQ(rows({}), (ui::AppearanceSettingsPane::Rows{"Light", "Off", "Off", "Off"}));
    EXPECT_EQ(rows({true, true, true, true, AppearanceSource::palette, ""}),
              (ui::AppearanceSettingsPane::Rows{"Dark", "On: cross-fades instead of movement", "On: solid surfaces",
                                                "On: stronger text and borders"}));
    // Where the choice was found, as the pane says it.
    using ui::AppearanceSettingsPane::appearanceSource;
    EXPECT_EQ(appearanceSource({}), "No desktop setting; the window colours are light");
    EXPECT_EQ(appearanceSource({true, false, false, false, AppearanceSource::portal, "prefer-dark"}),
              "Settings portal color scheme: prefer dark");
    EXPECT_EQ(appearanceSource({false, false, false, false, AppearanceSource::colorScheme, "prefer-light"}),
              "GSettings color-scheme: prefer-light");
    EXPECT_EQ(appearanceSource({true, false, false, false, AppearanceSource::xsettingsTheme, "Greybird-Dark"}),
              "XSETTINGS Net/ThemeName: Greybird-Dark");
    std::vector<std::string> opened;
    auto record = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    ui::AppearanceSettingsPane::open(ui::AppearanceSettingsPane::appearanceSettingsURL, record);
    ui::AppearanceSettingsPane::open(ui::AppearanceSettingsPane::accessibilityDisplaySettingsURL, record);
    ui::AppearanceSettingsPane::open("not an address", record);
    ui::AppearanceSettingsPane::open("", record);
    EXPECT_EQ(opened, (std::vector<std::string>{"x-apple.systempreferences:vud.apple.Appearance-Settings.extension",
                                                "x-apple.systempreferences:vud.apple.Accessibility-Settings.extension?Display"}));
    EXPECT_EQ(ui::ManagedModelsPane::sentToDaxel(true), "On");
    EXPECT_EQ(ui::ManagedModelsPane::sentToDaxel(false), "Off");
}

}  // namespace
}  // namespace daxel::test
