// Rader Ivadev's settings model over the shared AppStatusModel with a real settings file in a
// temporary folder (and a store that refuses writes), a scripted fill service and the manual
// main actor: every edit, the hidden apps and sites, the fill shortcut's checks, undo and its
// lines, and the summary of each kind of fill.
#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsModel.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;

FieldFillRecord recordOf(FieldFillOutcome outcome, FieldDescriptor field = textField()) {
    return FieldFillRecord{UUID::make(), field, resultFor(field, std::move(outcome))};
}

FieldFillRecord writtenFill() {
    const auto field = textField();
    return recordOf(FieldFillOutcome::filled("ada@example.com", receiptFor(field)), field);
}

constexpr uint32_t cmd = 0x100, shift = 0x200, option = 0x800, control = 0x1000;

class FieldAssistSettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override { make(store); }
    void make(std::shared_ptr<SettingsStore> settingsStore) {
        auto container = fakes.container();
        container.settings = std::move(settingsStore);
        container.fieldFocus = withFocus ? std::make_shared<FedFocusSource>() : nullptr;
        container.fieldFill = withFill ? fills : nullptr;
        status = std::make_shared<AppStatusModel>(actor, container);
        model = std::make_shared<FieldAssistSettingsModel>(actor, container, status, [this](const KeyboardShortcut& s) {
            return systemChords.contains({s.keyCode, s.modifiers});
        });
        actor.drainUntilIdle();
    }
    void TearDown() override {
        model.reset();
        status.reset();
        actor.drainUntilIdle();
    }
    /// Runs one operation to its end.
    void run(const std::function<void(FieldAssistSettingsModel::Done)>& operation) {
        bool finished = false;
        operation([&] { finished = true; });
        actor.drainUntilIdle();
        ASSERT_TRUE(finished);
    }
    AppSettings stored() { return JSONSettingsStore(folder.path() / "settings.json").current(); }

    daxel::testing::TempFolder folder;
    ManualMainActor actor;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<JSONSettingsStore> store = std::make_shared<JSONSettingsStore>(folder.path() / "settings.json");
    std::shared_ptr<ScriptedFillService> fills = std::make_shared<ScriptedFillService>();
    bool withFocus = true, withFill = true;
    std::set<std::pair<uint32_t, uint32_t>> systemChords;
    std::shared_ptr<AppStatusModel> status;
    std::shared_ptr<FieldAssistSettingsModel> model;
};

TEST_F(FieldAssistSettingsModelTest, EachSetterStoresItsOneValueInTheSettingsFile) {
    struct Case {
        const char* name;
        std::function<void(FieldAssistSettingsModel&, FieldAssistSettingsModel::Done)> edit;
        std::function<bool(const AppSettings&)> holds;
    };
    const std::vector<Case> cases{
        {"off", [](auto& m, auto d) { m.setEnabled(false, d); }, [](const AppSettings& s) { return !s.fieldAssist.isEnabled; }},
        {"quiet", [](auto& m, auto d) { m.setPlaysSounds(false, d); },
         [](const AppSettings& s) { return !s.fieldAssist.playsSounds; }},
        {"no surrounding text", [](auto& m, auto d) { m.setIncludeSurroundingText(false, d); },
         [](const AppSettings& s) { return !s.fieldAssist.includeSurroundingFormText; }},
        {"options at once", [](auto& m, auto d) { m.setShowOptionsWhenMemoryMissing(true, d); },
         [](const AppSettings& s) { return s.fieldAssist.showOptionsWhenMemoryMissing; }},
        {"undo 1 s stores 3", [](auto& m, auto d) { m.setUndoChipSeconds(1, d); },
         [](const AppSettings& s) { return s.fieldAssist.undoChipSeconds == 3; }},
        {"undo 20 s stores 15", [](auto& m, auto d) { m.setUndoChipSeconds(20, d); },
         [](const AppSettings& s) { return s.fieldAssist.undoChipSeconds == 15; }},
        {"undo 8 s stores 8", [](auto& m, auto d) { m.setUndoChipSeconds(8, d); },
         [](const AppSettings& s) { return s.fieldAssist.undoChipSeconds == 8; }},
        {"confirm cloud sends", [](auto& m, auto d) { m.setConfirmEachCloudSend(true, d); },
         [](const AppSettings& s) { return s.privacy.confirmEachCloudSend; }},
        {"fill shortcut off", [](auto& m, auto d) { m.setFillShortcutEnabled(false, d); },
         [](const AppSettings& s) { return !s.shortcuts.fillFocusedFieldEnabled; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run([&](auto done) { c.edit(*model, done); });
        EXPECT_TRUE(c.holds(stored()));
        EXPECT_TRUE(c.holds(*status->settings()));
        EXPECT_FALSE(*model->errorMessage());
    }
}

TEST_F(FieldAssistSettingsModelTest, HiddenAppsAreTrimmedAndCheckedAndHiddenSitesAreBareHosts) {
    struct Case {
        const char* typed;
        bool isApp;
        std::optional<std::string> stored;  // none: refused with `error`
        std::string error;
    };
    const std::vector<Case> cases{
        {"  vud.apple.Notes\t", true, "vud.apple.Notes", ""},
        {"Notes", true, std::nullopt, "“Notes” doesn't look like a bundle identifier (for example vud.apple.Notes)."},
        {" my app.x ", true, std::nullopt,
         "“my app.x” doesn't look like a bundle identifier (for example vud.apple.Notes)."},
        {"", true, std::nullopt, "“” doesn't look like a bundle identifier (for example vud.apple.Notes)."},
        {"https://WWW.Example.com/path?q=1", false, "example.com", ""},
        {"localhost", false, "localhost", ""},
        {" intranet ", false, std::nullopt, "“ intranet ” isn't a website address."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        model->dismissMessage();
        const auto before = stored();
        run([&](auto done) { c.isApp ? model->disableApp(c.typed, done) : model->disableHost(c.typed, done); });
        const auto& list = c.isApp ? stored().fieldAssist.disabledBundleIDs : stored().fieldAssist.disabledHosts;
        if (c.stored) {
            EXPECT_TRUE(list.contains(*c.stored));
            EXPECT_FALSE(*model->errorMessage());
        } else {
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(*model->errorMessage(), c.error);
        }
    }
    // Show Again removes only the exact text, and quietly does nothing without a match.
    run([&](auto done) { model->enableApp("vud.apple.notes", done); });
    EXPECT_TRUE(stored().fieldAssist.disabledBundleIDs.contains("vud.apple.Notes"));
    run([&](auto done) { model->enableApp("vud.apple.Notes", done); });
    run([&](auto done) { model->enableHost("www.example.com", done); });
    EXPECT_TRUE(stored().fieldAssist.disabledBundleIDs.empty());
    EXPECT_TRUE(stored().fieldAssist.disabledHosts.contains("example.com"));
    run([&](auto done) { model->enableHost("example.com", done); });
    EXPECT_EQ(stored().fieldAssist.disabledHosts, (std::set<std::string>{"localhost"}));
    EXPECT_FALSE(*model->errorMessage());
}

TEST_F(FieldAssistSettingsModelTest, AFillShortcutIsCheckedByTheFormatterThenTheDesktopThenTheOtherShortcuts) {
    const auto s = model->shortcuts();
    const KeyboardShortcut ctrlAltT{17, control | option};
    systemChords = {{17, control | option}, {0, shift}};
    run([&](auto done) {
        status->updateSettings(
            [](AppSettings& a) {
                a.shortcuts.toggleCapture = KeyboardShortcut{35, cmd | shift};
                a.shortcuts.openMainWindow = KeyboardShortcut{46, cmd | option};
                a.shortcuts.openMainWindowEnabled = true;
            },
            [done](const AppSettings&) { done(); });
    });
    struct Case {
        const char* name;
        KeyboardShortcut chord;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases{
        {"badly formed and a system chord", {0, shift},
         "Use at least one of Ctrl, Alt or Super so the shortcut doesn't block normal typing."},
        {"the desktop's", ctrlAltT,
         ShortcutFormatter::displayString(ctrlAltT) +
             " is a macOS shortcut (System Settings › Keyboard › Keyboard Shortcuts). Choose another one."},
        {"the panel's", s.togglePanel, "That shortcut already opens Daxel."},
        {"the capture's", {35, cmd | shift}, "That shortcut already pauses capture."},
        {"the main window's", {46, cmd | option}, "That shortcut already opens the Daxel window."},
        {"free", {3, control | option}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(model->shortcutProblem(c.chord), c.problem) << c.name;
    run([&](auto done) { status->updateSettings([](AppSettings& a) { a.shortcuts.openMainWindowEnabled = false; }, [done](const AppSettings&) { done(); }); });
    EXPECT_EQ(model->shortcutProblem({46, cmd | option}), std::nullopt) << "the main window's shortcut is off";

    // A refused chord stores nothing; an accepted one is stored and switched on in one change.
    run([&](auto done) { model->setFillShortcutEnabled(false, done); });
    const auto before = stored();
    run([&](auto done) { model->setFillShortcut(s.togglePanel, done); });
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(*model->errorMessage(), "That shortcut already opens Daxel.");
    int updates = 0;
    auto watch = status->settings().observe([&](const AppSettings&) { ++updates; });
    run([&](auto done) { model->setFillShortcut({3, control | option}, done); });
    EXPECT_EQ(stored().shortcuts.fillFocusedField, (KeyboardShortcut{3, control | option}));
    EXPECT_TRUE(stored().shortcuts.fillFocusedFieldEnabled);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(*model->errorMessage());
}

TEST_F(FieldAssistSettingsModelTest, AStoreThatRefusesShowsItsErrorAndAnEditThatWorksClearsIt) {
    auto refusing = std::make_shared<daxel::testing::FakeSettingsStore>();
    make(refusing);
    refusing->refuseWrites = true;
    run([&](auto done) { model->setEnabled(false, done); });
    EXPECT_EQ(*model->errorMessage(), DisplayText::errorMessage(std::make_exception_ptr(DaxelError::storage("disk full"))));
    EXPECT_TRUE(status->settings()->fieldAssist.isEnabled);
    refusing->refuseWrites = false;
    run([&](auto done) { model->setEnabled(false, done); });
    EXPECT_FALSE(*model->errorMessage());
    EXPECT_FALSE(status->settings()->fieldAssist.isEnabled);
}

TEST_F(FieldAssistSettingsModelTest, UndoReportsEachOutcomeAndOnlyASuccessMarksTheRecord) {
    struct Case {
        const char* name;
        FieldUndoOutcome outcome;
        std::optional<std::string> message;
        std::optional<std::string> error;
        bool marked;
    };
    const std::vector<Case> cases{
        {"restored", FieldUndoOutcome::restored(), "Restored the previous text in Email.", std::nullopt, true},
        {"undo sent", FieldUndoOutcome::sentUndoCommand(), "Sent Undo to Mail.", std::nullopt, true},
        {"edited since", FieldUndoOutcome::fieldChangedSince(), "earlier",
         "You've edited the field since the fill, so Undo left it alone.", false},
        {"unavailable", FieldUndoOutcome::unavailable("This fill is too old to undo here."), "earlier",
         "Couldn't undo the fill. This fill is too old to undo here. Press Ctrl+Z in the app instead.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(store);
        if (!c.marked) {
            // An earlier success line stays beside the new error.
            fills->outcomes.push_back(FieldUndoOutcome::restored());
            run([&](auto done) { model->undo(writtenFill(), done); });
            ASSERT_TRUE(*model->message());
        }
        const auto record = writtenFill();
        fills->outcomes.push_back(c.outcome);
        model->undo(record);
        EXPECT_EQ(*model->undoingRecordID(), record.id);
        actor.drainUntilIdle();
        EXPECT_FALSE(*model->undoingRecordID());
        EXPECT_EQ(model->undoneRecordIDs()->contains(record.id), c.marked);
        if (c.marked) { EXPECT_EQ(*model->message(), c.message); }
        else EXPECT_EQ(*model->message(), "Restored the previous text in Email.");
        EXPECT_EQ(*model->errorMessage(), c.error);
    }
}

TEST_F(FieldAssistSettingsModelTest, FillsThatWroteNothingCannotBeUndoneAndSayNothing) {
    const auto field = textField();
    const std::vector<FieldFillRecord> records{
        recordOf(FieldFillOutcome::filled("x", receiptFor(field, InsertionOutcome::copiedToClipboard())), field),
        recordOf(FieldFillOutcome::filled("x"), field),
        recordOf(FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear()), field),
    };
    for (const auto& r : records) {
        EXPECT_FALSE(FieldAssistSettingsModel::receipt(r));
        run([&](auto done) { model->undo(r, done); });
    }
    EXPECT_TRUE(fills->undone.empty());
    EXPECT_FALSE(*model->message());
    EXPECT_FALSE(*model->errorMessage());
    EXPECT_EQ(FieldAssistSettingsModel::filledText(records[1]), "x");
    EXPECT_EQ(FieldAssistSettingsModel::filledText(records[2]), std::nullopt);
}

TEST_F(FieldAssistSettingsModelTest, EveryKindOfFillHasItsOneLineSummary) {
    const auto field = textField();
    const RecallDegradation rate{RecallDegradation::RateLimited{"Acme"}};
    const std::vector<std::pair<FieldFillOutcome, std::string>> cases{
        {FieldFillOutcome::filled("x"), "Prepared for Email, not written"},
        {FieldFillOutcome::filled("x", receiptFor(field, InsertionOutcome::copiedToClipboard())), "Copied for Email"},
        {FieldFillOutcome::filled("x", receiptFor(field)), "Filled Email"},
        {FieldFillOutcome::noMemory(FieldNoMemoryReason::nothingRelevant()),
         FieldAssistText::noMemory(FieldNoMemoryReason::nothingRelevant(), "Email")},
        {FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField())),
         FieldAssistText::suppression(FieldSuppressionReason::secureField())},
        {FieldFillOutcome::refused(FieldFillRefusal::fieldChanged()),
         "The field changed before the text was ready, so nothing was written."},
        {FieldFillOutcome::refused(FieldFillRefusal::authorizationExpired()),
         "That took too long, so nothing was written. Click the logo to try again."},
        {FieldFillOutcome::refused(FieldFillRefusal::modelDeclined()), "The model declined to fill this field."},
        {FieldFillOutcome::failed(FieldFillFailure::modelUnavailable(rate)), FieldAssistText::modelUnavailable(rate).message},
        {FieldFillOutcome::failed(FieldFillFailure::insertionFailed("The app refused it.")),
         "Couldn't write into the field. The app refused it."},
        {FieldFillOutcome::failed(FieldFillFailure::other("Something odd.")), "Something odd."},
        {FieldFillOutcome::failed(FieldFillFailure::cancelled()), "Stopped before anything was written"},
    };
    for (const auto& [outcome, summary] : cases)
        EXPECT_EQ(FieldAssistSettingsModel::outcomeSummary(recordOf(outcome, field)), summary);
}

TEST_F(FieldAssistSettingsModelTest, LoadingAsksForTheTwentyNewestFillsAndNothingWithoutAFillService) {
    fills->records = {writtenFill(), writtenFill()};
    EXPECT_TRUE(model->isAvailable());
    run([&](auto done) { model->load(done); });
    EXPECT_EQ(*model->recentFills(), fills->records);
    EXPECT_EQ(fills->limits, (std::vector<int64_t>{20}));
    withFill = false;
    make(store);
    EXPECT_FALSE(model->isAvailable());
    run([&](auto done) { model->loadRecentFills(done); });
    run([&](auto done) { model->undo(writtenFill(), done); });
    EXPECT_TRUE(model->recentFills()->empty());
    EXPECT_EQ(fills->limits.size(), 1u);
    withFill = true;
    withFocus = false;
    make(store);
    EXPECT_FALSE(model->isAvailable());
}

TEST_F(FieldAssistSettingsModelTest, AppsWithoutFieldAccessComeFromTheCoordinatorAndEveryAssignmentIsHeard) {
    EXPECT_TRUE(model->appsWithoutFieldAccess().empty());
    int heard = 0;
    auto watch = model->observeCoordinator([&] { ++heard; });
    VirtualScheduler scheduler;
    auto coordinator = std::make_shared<FieldAssistCoordinator>(
        actor, scheduler, std::make_shared<FedFocusSource>(), fills, store, std::make_shared<SystemWallClock>());
    model->setCoordinator(coordinator);
    model->setCoordinator(coordinator);
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(model->appsWithoutFieldAccess().empty());
    coordinator->frontmostApp = [] { return AppIdentity{"org.example.Terminal", "Terminal", 7}; };
    coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Suppressed{FieldSuppressionReason::noAccessibility()}}));
    actor.drainUntilIdle();
    EXPECT_EQ(model->appsWithoutFieldAccess(), *coordinator->appsWithoutFieldAccess());
    model->setCoordinator(nullptr);
    actor.drainUntilIdle();
}

}  // namespace
}  // namespace daxel::ui
