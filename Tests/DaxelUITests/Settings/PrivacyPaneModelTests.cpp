// The Privacy & Data panes' logic without a display: the Capture pane's lists, running
// applications, typed exclusions and switches over the real settings model; the Export & Delete
// pane's figures, export folder and actions over the real store; the Permissions pane's rows and
// retention choices; the data-flow rows and the ledger count.
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/MainWindow/Privacy/LedgerPane.hpp"
#include "DaxelUI/MainWindow/Privacy/PermissionsPane.hpp"
#include "DaxelUI/Views/Settings/CaptureSettingsPane.hpp"
#include "DaxelUI/Views/Settings/DataFlowLedger.hpp"
#include "DaxelUI/Views/Settings/DataSettingsPane.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelUITests/Settings/PrivacyFixtures.hpp"
#include "DaxelUITests/Settings/SettingsFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace daxel;
using namespace daxel::ui;

namespace {

/// 2025-03-07 09:05:30 UTC.
const Date march7 = Date::fromUnixSeconds(1741338330);

}  // namespace

// MARK: - Capture pane

TEST(CaptureSettingsPane, exclusionListsSortByTheCodePointsOfTheComposedText) {
    // Upper case before lower case; a decomposed "é" sorts as the composed one, after "z".
    const std::set<std::string> stored{"zed.app", "alpha", "Zeta", "f.app", "e\u0301clair", "Alpha"};
    EXPECT_EQ(CaptureSettingsPaneModel::sorted(stored),
              (std::vector<std::string>{"Alpha", "Zeta", "alpha", "f.app", "zed.app", "e\u0301clair"}));
    EXPECT_TRUE(CaptureSettingsPaneModel::sorted({}).empty());
}

TEST(CaptureSettingsPane, runningAppsAreRegularOthersNamedAndSortedRegardlessOfCase) {
    using desktop::ActivationPolicy;
    const std::vector<desktop::RunningApplication> running{
        test::runningApp(1, "org.example.Zed", "Zed"),
        test::runningApp(2, "org.example.alpha", "alpha"),
        test::runningApp(3, "org.example.Panel", "Panel", ActivationPolicy::accessory),
        test::runningApp(4, "org.example.Daemon", "Daemon", ActivationPolicy::prohibited),
        test::runningApp(5, std::nullopt, "No identifier"),
        test::runningApp(6, std::string(DaxelPaths::bundleIdentifier), "corvan-daxel"),
        test::runningApp(7, "org.example.Nameless", std::nullopt),
        test::runningApp(8, "org.example.MailOne", "Mail"),
        test::runningApp(9, "org.example.MailTwo", "mail"),
        test::runningApp(10, "org.example.Beta", ""),
    };
    const auto offered = offeredRunningApps(running, std::string(DaxelPaths::bundleIdentifier));
    EXPECT_EQ(offered, (std::vector<RunningAppEntry>{
                           {"alpha", "org.example.alpha"},
                           {"Mail", "org.example.MailOne"},  // equal names keep the desktop's order
                           {"mail", "org.example.MailTwo"},
                           {"org.example.Beta", "org.example.Beta"},
                           {"org.example.Nameless", "org.example.Nameless"},
                           {"Zed", "org.example.Zed"},
                       }));
}

TEST(CaptureSettingsPane, aScriptedDesktopListsItsApplicationsWithTheirActivationPolicies) {
    VirtualScheduler scheduler;
    desktop::ScriptedDesktop desk(scheduler, Date(700000000));
    desk.load(JSONValue::parse(R"({"apps": [
        {"pid": 30, "bundleID": "org.example.Menu", "name": "Menu", "activationPolicy": "accessory"},
        {"pid": 10, "bundleID": "org.example.Writer", "name": "Writer"},
        {"pid": 20, "bundleID": "org.example.Agent", "name": "Agent", "activationPolicy": "prohibited"}]})"));
    const auto running = desk.runningApplications();
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[0].activationPolicy, desktop::ActivationPolicy::regular) << "regular unless the fixture says";
    EXPECT_EQ(offeredRunningApps(running, "x"),
              (std::vector<RunningAppEntry>{{"Writer", "org.example.Writer"}}));
    EXPECT_THROW(desk.addApplication(JSONValue::parse(R"({"pid": 40, "activationPolicy": "dock"})")),
                 std::invalid_argument);
}

TEST(CaptureSettingsPane, theIntervalShowsOnlyItsWholeSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{2, "2 s"}, {5.9, "5 s"}, {60, "60 s"}, {12.0001, "12 s"},
                 {std::numeric_limits<double>::quiet_NaN(), "0 s"}};
    for (const auto& c : cases) EXPECT_EQ(CaptureSettingsPaneModel::intervalText(c.seconds), c.text) << c.seconds;
}

TEST(CaptureSettingsPane, accessibilityRowSaysNotAllowedOnlyWhenBlockedByThePermission) {
    test::SettingsBench b;
    CaptureSettingsPaneModel pane(*b.vm, {});
    const struct {
        CaptureState state;
        bool allowed;
    } cases[] = {
        {CaptureState::blockedByPermission(Permission::accessibility), false},
        {CaptureState::running(), true},
        {CaptureState::stopped(), true},
        {CaptureState::paused(PauseReason::user), true},
    };
    for (const auto& c : cases) {
        b.status->setCaptureState(c.state);
        const auto row = pane.accessibilityRow();
        EXPECT_EQ(row.allowed, c.allowed);
        EXPECT_EQ(row.label, c.allowed ? "Allowed" : "Not allowed");
        EXPECT_EQ(row.value, c.allowed ? b.status->presentation().title : "");
    }

    // The button goes to the router when there is one, and does nothing without.
    pane.openSystemSettings();
    auto router = std::make_shared<test::PermissionRouter>();
    b.status->setRouter(router);
    pane.openSystemSettings();
    EXPECT_EQ(router->accessibilityRequests, 1);
}

TEST(CaptureSettingsPane, typedExclusionsClearAtOnceAndCarryTheDeleteSwitch) {
    test::SettingsBench b;
    std::vector<std::string> asked;
    CaptureSettingsPaneModel pane(*b.vm, {{}, [&](const std::string& id) -> std::optional<std::string> {
                                              asked.push_back(id);
                                              if (id == "org.gnome.TextEditor") return "Text Editor";
                                              return std::nullopt;
                                          }});
    EXPECT_TRUE(pane.deleteHistory);

    // Spaces still start an exclusion, which the settings model refuses.
    pane.newApp = "   ";
    pane.addApp();
    EXPECT_EQ(pane.newApp, "");
    b.run();
    EXPECT_TRUE(b.vm->errorMessage()->has_value());
    EXPECT_TRUE(b.current().capture.excludedBundleIDs.empty());

    pane.deleteHistory = false;
    pane.newApp = "org.gnome.TextEditor";
    pane.addApp();
    EXPECT_EQ(pane.newApp, "");
    pane.newHost = "HTTPS://WWW.Mail.Example.com/inbox";
    pane.addHost();
    EXPECT_EQ(pane.newHost, "");
    b.run();
    EXPECT_EQ(b.current().capture.excludedBundleIDs, (std::set<std::string>{"org.gnome.TextEditor"}));
    EXPECT_EQ(b.current().capture.excludedHosts, (std::set<std::string>{"mail.example.com"}));
    EXPECT_TRUE(b.journal->calls().empty()) << "nothing was deleted with the switch off";

    // A running application replaces what was typed and is excluded at once, deleting its history.
    pane.deleteHistory = true;
    pane.newApp = "half-typed";
    pane.chooseRunningApp({"Files", "org.gnome.Nautilus"});
    EXPECT_EQ(pane.newApp, "");
    b.run();
    EXPECT_TRUE(b.current().capture.excludedBundleIDs.contains("org.gnome.Nautilus"));
    EXPECT_EQ(b.journal->calls(), (std::vector<std::string>{"deleteSourcesFrom"}));

    // Rows name the installed application, else show the identifier as the name too; they
    // keep the identifiers' order, not the names'.
    asked.clear();
    EXPECT_EQ(pane.excludedApps(), (std::vector<CaptureSettingsPaneModel::ExcludedApp>{
                                       {"org.gnome.Nautilus", "org.gnome.Nautilus"},
                                       {"Text Editor", "org.gnome.TextEditor"}}));
    EXPECT_EQ(asked.size(), 2u) << "looked up on each read";
    EXPECT_EQ(pane.excludedHosts(), (std::vector<std::string>{"mail.example.com"}));
}

TEST(CaptureSettingsPane, switchesAndTheStepperChangeOnlyTheirField) {
    test::SettingsBench b;
    b.seed([](AppSettings& s) {
        s.capture.isEnabled = true;
        s.capture.captureBrowserURLs = true;
        s.capture.captureFocusedFields = true;
        s.capture.minimumInterval = 4;
    });
    CaptureSettingsPaneModel pane(*b.vm, {});
    const auto before = b.current().capture;

    pane.setCaptureBrowserURLs(false);
    b.run();
    auto expected = before;
    expected.captureBrowserURLs = false;
    EXPECT_EQ(b.current().capture, expected);

    pane.setCaptureFocusedFields(false);
    pane.setMinimumInterval(7);
    b.run();
    expected.captureFocusedFields = false;
    expected.minimumInterval = 7;
    EXPECT_EQ(b.current().capture, expected);

    // The stepper's range holds whatever arrives.
    pane.setMinimumInterval(1);
    b.run();
    EXPECT_EQ(b.current().capture.minimumInterval, 2);
    pane.setMinimumInterval(600);
    b.run();
    EXPECT_EQ(b.current().capture.minimumInterval, 60);

    pane.setCaptureEnabled(false);
    b.run();
    EXPECT_FALSE(b.current().capture.isEnabled);
}

TEST(CaptureSettingsPane, aRefusedWriteLeavesTheStoredValueAndReportsTheError) {
    test::SettingsBench b;
    b.seed([](AppSettings& s) { s.capture.captureBrowserURLs = true; });
    CaptureSettingsPaneModel pane(*b.vm, {});
    b.settings->refuseWrites = true;
    pane.setCaptureBrowserURLs(false);
    b.run();
    EXPECT_TRUE(b.current().capture.captureBrowserURLs);
    EXPECT_TRUE(b.vm->errorMessage()->has_value());
}

// MARK: - Export & Delete pane

TEST(DataSettingsPane, figuresArePlainCountsAndTheOldestDateOnlyWhenThereIsOne) {
    StoreStatistics s;
    s.sourceCount = 1234;
    s.pendingExtractionCount = 5;
    s.nodeCount = 12000;
    s.edgeCount = 7;
    s.memoryCount = 0;
    s.databaseBytes = 2'500'000;
    using Row = DataSettingsPaneModel::Row;
    EXPECT_EQ(DataSettingsPaneModel::rows(s, "en_US", "UTC"), (std::vector<Row>{
                                                                  {"Captures", "1234 (5 waiting for extraction)"},
                                                                  {"Entities", "12000"},
                                                                  {"Relationships", "7"},
                                                                  {"Memories", "0"},
                                                                  {"Database size", "2.5 MB"},
                                                              }));
    s.oldestSourceAt = march7;
    const auto rows = DataSettingsPaneModel::rows(s, "en_US", "UTC");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back(), (Row{"Oldest capture", "Mar 7, 2025, 9:05\u202FAM"}));
}

TEST(DataSettingsPane, theExportFolderIsNamedInTheLocalesCalendarAndZone) {
    const struct {
        const char* locale;
        const char* zone;
        const char* name;
    } cases[] = {
        {"en_US", "UTC", "corvan-daxel Export 2025-03-07 0905"},
        {"de_DE", "Europe/Berlin", "corvan-daxel Export 2025-03-07 1005"},
        {"en_US", "America/Los_Angeles", "corvan-daxel Export 2025-03-07 0105"},
        {"th_TH", "UTC", "corvan-daxel Export 2568-03-07 0905"},  // Buddhist calendar
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataSettingsPaneModel::exportFolderName(march7, c.locale, c.zone), c.name) << c.locale;
    // Two exports within a minute get the same name; the store makes each its own folder.
    EXPECT_EQ(DataSettingsPaneModel::exportFolderName(march7.adding(20), "en_US", "UTC"),
              DataSettingsPaneModel::exportFolderName(march7, "en_US", "UTC"));
}

TEST(DataSettingsPane, theChooserCancelsSilentlyOrExportsIntoANewFolderInsideTheChoice) {
    test::SettingsBench b;
    auto chooser = std::make_shared<ScriptedFolderChooser>();
    DataSettingsPaneModel pane(*b.vm, {chooser, nullptr, b.clock});

    pane.exportEverything();
    b.run();
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].acceptLabel, "Export Here");
    EXPECT_EQ(chooser->requests[0].caption, "Choose a folder for the export.");
    EXPECT_TRUE(b.journal->calls().empty());
    EXPECT_FALSE(b.vm->message()->has_value());
    EXPECT_FALSE(b.vm->errorMessage()->has_value());

    const auto target = b.folder.path() / "exports";
    std::filesystem::create_directories(target);
    chooser->choice = target;
    pane.exportEverything();
    b.run();
    EXPECT_EQ(b.journal->calls(), (std::vector<std::string>{"exportAll"}));
    ASSERT_TRUE(b.vm->message()->has_value()) << b.vm->errorMessage()->value_or("");
    const std::string named = (target / DataSettingsPaneModel::exportFolderName(b.clock->now())).string();
    // One timestamped folder inside the chosen one, holding the files; the message names it.
    EXPECT_TRUE(b.vm->message()->value().ends_with(" files to " + named + ".")) << **b.vm->message();
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(named) / "manifest.json"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), std::filesystem::directory_iterator{}), 1);
}

// Where no file manager shows the database, the pane names where it is, with its path to
// copy, until dismissed or a try that shows it.
TEST(DataSettingsPane, aDatabaseNothingShowsIsNamedWithItsPathToCopy) {
    test::SettingsBench b;
    auto workspace = std::make_shared<ScriptedWorkspace>();
    workspace->answer = false;
    std::vector<std::string> copied;
    Environment environment{{"CORVANELLE_DAXEL_DATA_DIR", "/tmp/daxel-reveal"}};
    DataSettingsPaneModel pane(*b.vm, {nullptr, workspace, b.clock, [&] { return environment; },
                                       [&](const std::string& text) { copied.push_back(text); }});
    EXPECT_FALSE(pane.revealDatabase());
    EXPECT_EQ(pane.unrevealed, std::filesystem::path("/tmp/daxel-reveal/daxel.sqlite"));
    pane.copyUnrevealedPath();
    EXPECT_EQ(copied, std::vector<std::string>{"/tmp/daxel-reveal/daxel.sqlite"});
    pane.dismissUnrevealed();
    EXPECT_FALSE(pane.unrevealed);
    pane.copyUnrevealedPath();
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_FALSE(pane.revealDatabase());
    workspace->answer = true;
    EXPECT_TRUE(pane.revealDatabase());
    EXPECT_FALSE(pane.unrevealed);
}

TEST(DataSettingsPane, revealShowsTheDatabaseOfTheEnvironmentAndTheDialogsRunTheirAction) {
    test::SettingsBench b;
    auto workspace = std::make_shared<ScriptedWorkspace>();
    Environment environment{{"CORVANELLE_DAXEL_DATA_DIR", "/tmp/daxel-reveal"}};
    DataSettingsPaneModel pane(*b.vm, {nullptr, workspace, b.clock, [&] { return environment; }});
    pane.revealDatabase();
    environment["CORVANELLE_DAXEL_DATA_DIR"] = "/tmp/daxel-other";
    pane.revealDatabase();
    EXPECT_EQ(workspace->revealed, (std::vector<std::filesystem::path>{"/tmp/daxel-reveal/daxel.sqlite",
                                                                      "/tmp/daxel-other/daxel.sqlite"}));

    pane.confirmReset = true;
    pane.confirmRebuild();
    EXPECT_FALSE(pane.confirmReset);
    b.run();
    EXPECT_EQ(b.journal->calls(), (std::vector<std::string>{"resetDerivedKnowledge"}));
    EXPECT_EQ(**b.vm->message(), "Derived memories cleared. They'll be rebuilt from your captures.");

    b.journal->clear();
    pane.confirmWipe = true;
    pane.confirmDeleteEverything();
    EXPECT_FALSE(pane.confirmWipe);
    b.run();
    const auto calls = b.journal->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "capture.stop"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "wipeAll"), calls.end());
}

// MARK: - Permissions pane

TEST(PermissionsPane, theAccessibilityRowFollowsTheCaptureState) {
    const auto blocked = PermissionsPane::accessibilityRow(CaptureState::blockedByPermission(Permission::accessibility));
    EXPECT_EQ(blocked, (PermissionsPane::AccessibilityRow{false, "Accessibility: not allowed", "exclamationmark.triangle",
                                                          "Open System Settings…"}));
    for (const auto& state : {CaptureState::running(), CaptureState::stopped(), CaptureState::paused(PauseReason::user)})
        EXPECT_EQ(PermissionsPane::accessibilityRow(state),
                  (PermissionsPane::AccessibilityRow{true, "Accessibility: allowed", "checkmark.shield",
                                                     "Review in System Settings…"}));
}

TEST(PermissionsPane, retentionOptionsSelectOnlyTheirOwnValueAndForeverStoresNone) {
    const struct {
        std::optional<int64_t> stored;
        std::optional<std::size_t> index;
    } cases[] = {{std::nullopt, 0}, {0, 0}, {7, 1}, {30, 2}, {90, 3}, {365, 4},
                 {360, std::nullopt}, {366, std::nullopt}, {14, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(PermissionsPane::retentionIndex(c.stored), c.index) << c.stored.value_or(-999);
    std::vector<std::string> labels;
    std::vector<std::optional<int64_t>> stored;
    for (const auto& o : PermissionsPane::retentionOptions()) {
        labels.push_back(o.label);
        stored.push_back(PermissionsPane::retentionToStore(o.days));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Forever", "7 days", "30 days", "90 days", "1 year"}));
    EXPECT_EQ(stored, (std::vector<std::optional<int64_t>>{std::nullopt, 7, 30, 90, 365}));
}

TEST(PermissionsPane, rightNowShowsTheCloudOnlyWhenDataLeavesThisComputer) {
    const struct {
        AIDataFlow flow;
        const char* symbol;
    } cases[] = {
        {AIDataFlow::cloud("Anthropic"), "cloud"},
        {AIDataFlow::local("Ollama", true), "cloud"},
        {AIDataFlow::local("Ollama", false), "lock"},
        {AIDataFlow::cloudBlocked("Anthropic"), "lock"},
        {AIDataFlow::none(), "lock"},
    };
    for (const auto& c : cases) {
        const auto now = PermissionsPane::rightNow(c.flow);
        EXPECT_EQ(now.symbol, c.symbol) << c.flow.label();
        EXPECT_EQ(now.label, c.flow.label());
    }
    EXPECT_EQ(PermissionsPane::rightNow(AIDataFlow::cloudBlocked("Anthropic")).label,
              "Anthropic paused: cloud processing is off");
}

TEST(PermissionsPane, reviewOpensTheAccessibilitySettingsAddress) {
    std::vector<std::string> opened;
    bool installed = true;
    const auto open = [&](const std::string& url) {
        opened.push_back(url);
        return installed;
    };
    EXPECT_TRUE(PermissionsPane::openAccessibilitySettings(open));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], SystemAccessibilityPermission::settingsURL().value_or(""));
    installed = false;  // no settings program on this desktop: the pane says where instead
    EXPECT_FALSE(PermissionsPane::openAccessibilitySettings(open));
    EXPECT_FALSE(PermissionsPane::openAccessibilitySettings({}));  // nothing to open with: nothing happens
}

// MARK: - Data-flow rows and the ledger count

TEST(DataFlowLedger, rowsSayWhereWhatAndHowEachRequestWent) {
    OutboundTransmission local;
    local.id = TypedID<OutboundTransmission>("a");
    local.occurredAt = march7.adding(-300);
    local.providerName = "Ollama";
    local.endpointHost = "127.0.0.1";
    local.isLocal = true;
    local.modelID = "llama3";
    local.purpose = LLMPurpose::fieldAssist;
    local.byteCount = 1'234'567;
    local.payloadPreview = "Summarise: …";
    local.includedSourceIDs = {TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")};
    local.outcome = TransmissionOutcome::sent;

    auto failed = local;
    failed.id = TypedID<OutboundTransmission>("b");
    failed.isLocal = false;
    failed.providerName = "Anthropic";
    failed.endpointHost = "api.anthropic.com";
    failed.modelID = "claude";
    failed.purpose = LLMPurpose::extraction;
    failed.byteCount = 999;
    failed.includedSourceIDs = {};
    failed.outcome = TransmissionOutcome::failed;
    failed.errorDescription = "HTTP 500";
    failed.occurredAt = march7.adding(7200);  // later than now

    const auto rows = DataFlowLedger::rows({local, failed}, march7, "en_US");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].symbol, "desktopcomputer");
    EXPECT_EQ(rows[0].purpose, "Rader Ivadev");
    EXPECT_EQ(rows[0].providerAndModel, "Ollama \u00B7 llama3");
    EXPECT_EQ(rows[0].outcome, "Sent");
    EXPECT_FALSE(rows[0].outcomeIsWarning);
    EXPECT_EQ(rows[0].age, "5 min. ago");
    EXPECT_EQ(rows[0].destination, "127.0.0.1 \u00B7 1.2 MB \u00B7 2 captures");
    EXPECT_FALSE(rows[0].error.has_value());
    EXPECT_EQ(rows[0].preview, "Summarise: …");

    EXPECT_EQ(rows[1].symbol, "cloud");
    EXPECT_EQ(rows[1].outcome, "Failed");
    EXPECT_TRUE(rows[1].outcomeIsWarning);
    EXPECT_EQ(rows[1].age, "in 2 hr.");
    EXPECT_EQ(rows[1].destination, "api.anthropic.com \u00B7 999 bytes \u00B7 0 captures");
    EXPECT_EQ(rows[1].error, "HTTP 500");
    failed.includedSourceIDs = {local.includedSourceIDs.front()};
    EXPECT_EQ(DataFlowLedger::rows({failed}, march7, "en_US")[0].destination,
              "api.anthropic.com \u00B7 999 bytes \u00B7 1 capture");

    // Every outcome but `sent` is a warning.
    for (auto outcome : allCases<TransmissionOutcome>()) {
        failed.outcome = outcome;
        EXPECT_EQ(DataFlowLedger::row(failed, march7).outcomeIsWarning, outcome != TransmissionOutcome::sent);
    }
}

TEST(LedgerPane, countAndChoicesReadAsThePaneShowsThem) {
    const struct {
        int64_t rows;
        const char* text;
    } cases[] = {{0, "0 requests"}, {1, "1 request"}, {2, "2 requests"}, {1234, "1,234 requests"}};
    for (const auto& c : cases) EXPECT_EQ(LedgerPane::count(c.rows, "en_US"), c.text);

    std::vector<std::string> purposes, outcomes;
    for (const auto& p : LedgerPane::purposeChoices()) purposes.push_back(LedgerPane::label(p));
    for (const auto& o : LedgerPane::outcomeChoices()) outcomes.push_back(LedgerPane::label(o));
    EXPECT_EQ(purposes, (std::vector<std::string>{"All purposes", "Extraction", "Summary", "Recall", "Writing",
                                                  "Style learning", "Agent chat", "Rader Ivadev", "Reminders",
                                                  "About you"}));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"All outcomes", "Sent", "Sent, no reply recorded", "Declined",
                                                  "Blocked", "Failed"}));
}
