// The panel's one live model over the real status model, a real drop engine on a vault in a
// temporary folder, the reminder and chat stores as the application has them, a scripted
// dictation stream, the manual main actor and virtual time.
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Settings/FileDropVault.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUITests/Panel/ScriptedDictation.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace daxel;
using namespace daxel::ui;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

static std::string presentationName(const PillPresentation& p) {
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, PillPresentation::Idle>) return c.activity ? "idle(activity)" : "idle";
            if constexpr (std::is_same_v<C, PillPresentation::Results>)
                return "results(" + std::to_string(static_cast<int>(c.contentHeight)) + ")";
            if constexpr (std::is_same_v<C, PillPresentation::Hover>) return "hover";
            if constexpr (std::is_same_v<C, PillPresentation::Toast>) return "toast";
            if constexpr (std::is_same_v<C, PillPresentation::Reminder>) return "reminder";
            if constexpr (std::is_same_v<C, PillPresentation::Drop>) return "drop";
            if constexpr (std::is_same_v<C, PillPresentation::Dictation>) return "dictation";
        },
        p.value);
}

/// The open chats as the panel asks them, set and recorded by the tests.
class ScriptedPanelChat final : public PanelChat {
public:
    std::optional<TypedID<Conversation>> conversationID;
    std::size_t turnCount = 0;
    bool showingHistory = false;
    std::optional<TypedID<Conversation>> highlighted;
    std::vector<int> highlightMoves;
    std::size_t sends = 0;
    std::vector<FieldDescriptor> fieldAssistChats;
    std::function<void()> layoutChange;

    std::optional<TypedID<Conversation>> currentConversationID() const override { return conversationID; }
    std::size_t currentTurnCount() const override { return turnCount; }
    bool isShowingHistory() const override { return showingHistory; }
    std::optional<TypedID<Conversation>> highlightedID() const override { return highlighted; }
    void setOnLayoutChange(std::function<void()> onChange) override { layoutChange = std::move(onChange); }
    void send() override { ++sends; }
    bool handleEscape() override {
        if (!showingHistory) return false;
        toggleHistory();
        return true;
    }
    void toggleHistory() override {
        showingHistory = !showingHistory;
        if (layoutChange) layoutChange();
    }
    void openHighlighted() override {
        if (!highlighted) return;
        conversationID = highlighted;
        showingHistory = false;
        if (layoutChange) layoutChange();
    }
    void moveHighlight(int by) override { highlightMoves.push_back(by); }
    void startFieldAssistChat(const FieldDescriptor& field) override { fieldAssistChats.push_back(field); }
};

class PanelRecordingRouter final : public DaxelRouting {
public:
    void showSettings(SettingsTab tab) override { calls.push_back("settings:" + std::string(SettingsTabs::rawValue(tab))); }
    void showMemoryExplorer() override { calls.push_back("explorer"); }
    void showOnboarding() override { calls.push_back("onboarding"); }
    void requestAccessibilityAccess() override { calls.push_back("accessibility"); }
    std::vector<std::string> calls;
};


static TodoItem panelReminder(const std::string& title) {
    TodoItem item;
    item.id = UUID::make();
    item.title = title;
    return item;
}

struct PanelModelFixture : ::testing::Test {
    daxel::testing::TempFolder root;
    ManualMainActor main;
    VirtualScheduler scheduler;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(Date(760000000));
    std::shared_ptr<FileDropVault> vault = std::make_shared<FileDropVault>(
        root.path() / "home" / "corvan-daxel", root.path() / "data" / "drops.json", clock,
        [](const fs::path&) { return false; });
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(main, fakes.container());
    std::shared_ptr<KeyReleaseTracker> keys = std::make_shared<KeyReleaseTracker>(main, scheduler, 10s);
    std::unique_ptr<DaxelViewModel> model;
    std::shared_ptr<ReminderEngine> reminders;
    std::shared_ptr<DropEngine> drops;
    std::shared_ptr<ScriptedPanelChat> chat = std::make_shared<ScriptedPanelChat>();
    std::shared_ptr<PanelRecordingRouter> router = std::make_shared<PanelRecordingRouter>();
    std::vector<std::string> changes;

    PanelModelFixture() {
        fs::create_directories(root.path() / "data");
        auto services = fakes.container();
        model = std::make_unique<DaxelViewModel>(services, status, keys, main, scheduler);
        reminders = std::make_shared<ReminderEngine>(services, status, main, scheduler);
        drops = std::make_shared<DropEngine>(withDrops(services), main, std::make_shared<ScriptedWorkspace>());
        model->onPresentationChange = [this] { changes.push_back(presentationName(model->presentation())); };
        model->setReminders(reminders);
        model->setDrops(drops);
        model->router = router;
    }
    DaxelServices withDrops(DaxelServices services) {
        services.drops = vault;
        return services;
    }
    std::string shown() const { return presentationName(model->presentation()); }
    void capturing(bool on) {
        auto s = fakes.settings->current();
        s.capture.isEnabled = on;
        fakes.settings->replace(s);
        status->setSettings(s);
        status->setCaptureState(on ? CaptureState::running() : CaptureState::stopped());
    }
    /// Moves virtual time on and runs what the timers posted.
    void advance(MonotonicClock::Duration by) {
        scheduler.advance(by);
        main.drainUntilIdle();
    }
    template <class Pred>
    bool drainUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            main.drainUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    void openPanel() {
        model->open();
        main.drainUntilIdle();
    }
};

TEST_F(PanelModelFixture, thePillShowsTheFirstThatAppliesOfDictationDropReminderAndToast) {
    model->startObserving();
    auto dictation = std::make_shared<PanelScriptedDictation>();
    dictation->publish({DictationPhase::failed("No microphone."), 0, ""});
    model->observeDictation(dictation);
    ASSERT_TRUE(drainUntil([&] { return !std::holds_alternative<DictationPhase::Idle>(model->dictation()->phase.value); }));
    model->setDropTargeted(true);
    reminders->active.set(panelReminder("Call the printer"));
    model->reminderChanged();
    model->showToast("Saved 1 file.", 60s);
    EXPECT_EQ(shown(), "dictation");

    dictation->publish({});
    ASSERT_TRUE(drainUntil([&] { return shown() != "dictation"; }));
    EXPECT_EQ(shown(), "drop");
    model->setDropTargeted(false);
    EXPECT_EQ(shown(), "reminder");
    reminders->dismissActive();
    EXPECT_EQ(shown(), "toast");
    advance(60s);
    EXPECT_EQ(shown(), "idle(activity)") << "capture is off";
    EXPECT_EQ(changes, (std::vector<std::string>{"dictation", "drop", "reminder", "toast", "idle(activity)"}));
    model->observeDictation(nullptr);
}

TEST_F(PanelModelFixture, aDropTargetCountsOnlyWithAnEngineThatKeepsFiles) {
    auto services = fakes.container();
    model->setDrops(std::make_shared<DropEngine>(services, main, std::make_shared<ScriptedWorkspace>()));
    model->setDropTargeted(true);
    EXPECT_EQ(shown(), "idle(activity)");
    model->setDrops(drops);
    model->setDropTargeted(true);
    EXPECT_EQ(shown(), "drop");
}

TEST_F(PanelModelFixture, theIdlePillShowsActivityWhileBusyOrNotCapturing) {
    struct Case {
        const char* name;
        bool capture;
        PipelineStatus::Phase pipeline;
        bool hover;
        std::string expected;
    };
    const Case cases[] = {
        {"capturing, quiet", true, PipelineStatus::Phase::idle, false, "idle"},
        {"capturing, busy", true, PipelineStatus::Phase::indexing, false, "idle(activity)"},
        {"capture off, quiet", false, PipelineStatus::Phase::idle, false, "idle(activity)"},
        {"capture off, hovered", false, PipelineStatus::Phase::idle, true, "hover"},
        {"capturing, busy, hovered", true, PipelineStatus::Phase::extracting, true, "hover"},
    };
    model->startObserving();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->dismiss();
        capturing(c.capture);
        PipelineStatus pipeline;
        pipeline.phase = c.pipeline;
        status->applyPipelineStatus(pipeline);
        if (c.hover) model->pointerEntered();
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(PanelModelFixture, busyToBusySendsNoEvent) {
    model->startObserving();
    int stateChanges = 0;
    auto watch = model->state().observe([&](const DaxelState&) { ++stateChanges; });
    PipelineStatus pipeline;
    pipeline.phase = PipelineStatus::Phase::ingesting;
    status->applyPipelineStatus(pipeline);
    pipeline.phase = PipelineStatus::Phase::indexing;
    status->applyPipelineStatus(pipeline);
    EXPECT_EQ(stateChanges, 1);
    EXPECT_TRUE(model->state()->isBackgroundActive);
    pipeline.phase = PipelineStatus::Phase::idle;
    status->applyPipelineStatus(pipeline);
    EXPECT_EQ(stateChanges, 2);
    EXPECT_FALSE(model->state()->isBackgroundActive);
}

TEST_F(PanelModelFixture, toastsReplaceEachOtherAndOnlyTheNewestTimerClears) {
    model->showToast("First", 3s);
    advance(1s);
    model->showToast("Second", 3s);
    EXPECT_EQ(*model->toast(), "Second") << "replaced at once";
    advance(2s);
    EXPECT_EQ(*model->toast(), "Second") << "the first timer was cancelled";
    advance(1s);
    EXPECT_EQ(*model->toast(), std::nullopt) << "cleared 3 s after the second call";
}

TEST_F(PanelModelFixture, theSameToastTwiceChangesThePresentationOnce) {
    model->showToast("Saved.", 5s);
    model->showToast("Saved.", 5s);
    EXPECT_EQ(changes, std::vector<std::string>{"toast"});
}

TEST_F(PanelModelFixture, aToastWhileOpenIsTheNoticeAndStillClears) {
    openPanel();
    changes.clear();
    model->showToast("Saved 2 files.", 4s);
    EXPECT_EQ(shown(), "results(250)");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(model->panelNotice(), "Saved 2 files.");
    advance(4s);
    EXPECT_EQ(model->panelNotice(), std::nullopt);
    EXPECT_EQ(*model->toast(), std::nullopt);
    model->dismiss();
    model->showToast("Later", 4s);
    EXPECT_EQ(model->panelNotice(), std::nullopt) << "no notice while collapsed";
}

TEST_F(PanelModelFixture, theOpenPanelIsSizedByItsTabAndChat) {
    const fs::path folder = root.path() / "home" / "corvan-daxel" / "Plans";
    fs::create_directories(folder);
    struct Case {
        const char* name;
        bool sessions;
        PanelTab tab;
        bool browsing;
        std::size_t turns;
        bool history;
        double expected;
    };
    const Case cases[] = {
        {"files, browsing", true, PanelTab::files, true, 0, false, 440},
        {"files, browsing, no sessions", false, PanelTab::files, true, 0, false, 440},
        {"chat tab, browsing", true, PanelTab::chat, true, 0, false, 250},
        {"no sessions", false, PanelTab::chat, false, 3, true, 250},
        {"empty chat", true, PanelTab::chat, false, 0, false, 250},
        {"a turn", true, PanelTab::chat, false, 1, false, 440},
        {"history", true, PanelTab::chat, false, 0, true, 440},
        {"files, not browsing, a turn", true, PanelTab::files, false, 1, false, 440},
    };
    openPanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chat->turnCount = c.turns;
        chat->showingHistory = c.history;
        model->setChatSessions(c.sessions ? chat : nullptr);
        drops->resetBrowsing();
        if (c.browsing) drops->enter(folder);
        model->setPanelTab(c.tab);
        EXPECT_EQ(model->chatContentHeight(), c.expected);
        EXPECT_EQ(model->presentation(), PillPresentation::results(c.expected));
    }
}

TEST_F(PanelModelFixture, theChatsLayoutChangeResizesThePanel) {
    model->setChatSessions(chat);
    openPanel();
    changes.clear();
    chat->toggleHistory();
    EXPECT_EQ(changes, std::vector<std::string>{"results(440)"});
}

TEST_F(PanelModelFixture, keysDoNothingUnlessOpen) {
    model->setChatSessions(chat);
    for (auto command : {DaxelKeyCommand::escape, DaxelKeyCommand::submit, DaxelKeyCommand::moveUp,
                         DaxelKeyCommand::moveDown, DaxelKeyCommand::newQuery, DaxelKeyCommand::openSettings,
                         DaxelKeyCommand::openExplorer}) {
        EXPECT_FALSE(model->handle(command));
        model->pointerEntered();
        EXPECT_FALSE(model->handle(command)) << "hovered";
        model->pointerExited();
    }
    EXPECT_TRUE(router->calls.empty());
    EXPECT_EQ(chat->sends, 0u);
    EXPECT_FALSE(chat->showingHistory);
}

TEST_F(PanelModelFixture, escapeInFilesStepsBackBeforeItCollapses) {
    const fs::path folder = root.path() / "home" / "corvan-daxel" / "Plans";
    fs::create_directories(folder);
    model->setChatSessions(chat);
    chat->showingHistory = true;
    openPanel();
    model->setPanelTab(PanelTab::files);
    drops->enter(folder);
    EXPECT_EQ(shown(), "results(440)");
    EXPECT_TRUE(model->handle(DaxelKeyCommand::escape));
    EXPECT_TRUE(model->state()->isExpanded()) << "stepped back";
    EXPECT_FALSE(drops->isBrowsing());
    EXPECT_TRUE(chat->showingHistory) << "the chat is not asked in files";
    EXPECT_TRUE(model->handle(DaxelKeyCommand::escape));
    EXPECT_FALSE(model->state()->isExpanded());
}

TEST_F(PanelModelFixture, theChatTakesItsKeysWithAndWithoutTheHistoryList) {
    const TypedID<Conversation> highlighted("c-7");
    struct Case {
        const char* name;
        bool history;
        std::optional<TypedID<Conversation>> highlight;
        DaxelKeyCommand command;
        bool handled;
        bool staysOpen;
        bool historyAfter;
        std::size_t sends;
        std::vector<int> moves;
        std::optional<TypedID<Conversation>> current;
    };
    const Case cases[] = {
        {"escape closes the list", true, {}, DaxelKeyCommand::escape, true, true, false, 0, {}, {}},
        {"escape without list collapses", false, {}, DaxelKeyCommand::escape, true, false, false, 0, {}, {}},
        {"return opens the highlighted", true, highlighted, DaxelKeyCommand::submit, true, true, false, 0, {}, highlighted},
        {"return with nothing highlighted", true, {}, DaxelKeyCommand::submit, true, true, true, 0, {}, {}},
        {"return sends", false, {}, DaxelKeyCommand::submit, true, true, false, 1, {}, {}},
        {"up in the list", true, {}, DaxelKeyCommand::moveUp, true, true, true, 0, {-1}, {}},
        {"down in the list", true, {}, DaxelKeyCommand::moveDown, true, true, true, 0, {1}, {}},
        {"up without list", false, {}, DaxelKeyCommand::moveUp, false, true, false, 0, {}, {}},
        {"down without list", false, {}, DaxelKeyCommand::moveDown, false, true, false, 0, {}, {}},
        {"ctrl+k shows the list", false, {}, DaxelKeyCommand::newQuery, true, true, true, 0, {}, {}},
        {"ctrl+k hides the list", true, {}, DaxelKeyCommand::newQuery, true, true, false, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chat = std::make_shared<ScriptedPanelChat>();
        chat->showingHistory = c.history;
        chat->highlighted = c.highlight;
        model->setChatSessions(chat);
        model->setPanelTab(PanelTab::chat);
        openPanel();
        EXPECT_EQ(model->handle(c.command), c.handled);
        EXPECT_EQ(model->state()->isExpanded(), c.staysOpen);
        EXPECT_EQ(chat->showingHistory, c.historyAfter);
        EXPECT_EQ(chat->sends, c.sends);
        EXPECT_EQ(chat->highlightMoves, c.moves);
        EXPECT_EQ(chat->conversationID, c.current);
        model->dismiss();
    }
}

TEST_F(PanelModelFixture, withoutChatKeysFollowThePanelsOwnRules) {
    openPanel();
    EXPECT_FALSE(model->handle(DaxelKeyCommand::submit));
    EXPECT_FALSE(model->handle(DaxelKeyCommand::moveUp));
    EXPECT_FALSE(model->handle(DaxelKeyCommand::newQuery));
    EXPECT_TRUE(model->handle(DaxelKeyCommand::openSettings));
    EXPECT_TRUE(model->handle(DaxelKeyCommand::openExplorer));
    EXPECT_EQ(router->calls, (std::vector<std::string>{"settings:privacy", "explorer"}));
    EXPECT_TRUE(model->handle(DaxelKeyCommand::escape));
    EXPECT_FALSE(model->state()->isExpanded());
}

TEST_F(PanelModelFixture, settingsAndExplorerAreConsumedWithoutARouter) {
    model->setChatSessions(chat);
    model->router.reset();
    openPanel();
    EXPECT_TRUE(model->handle(DaxelKeyCommand::openSettings));
    EXPECT_TRUE(model->handle(DaxelKeyCommand::openExplorer));
    EXPECT_TRUE(model->state()->isExpanded());
    EXPECT_TRUE(router->calls.empty());
}

TEST_F(PanelModelFixture, openingRaisesFocusAndRefreshesCoverageForNoApp) {
    status->setCoverageNote(CoverageNote{"Partly readable", "Some text is hidden."});
    model->open();
    EXPECT_EQ(*model->focusToken(), 1);
    EXPECT_TRUE(model->state()->isExpanded());
    main.drainUntilIdle();
    EXPECT_EQ(*status->coverageNote(), std::nullopt) << "capture is off, so the refresh clears the note";
    model->toggleFromHotKey();
    EXPECT_FALSE(model->state()->isExpanded());
    model->toggleFromHotKey();
    EXPECT_TRUE(model->state()->isExpanded());
    EXPECT_EQ(*model->focusToken(), 2);
}

TEST_F(PanelModelFixture, theChatWindowOpensOnTheCurrentConversationAfterCollapsing) {
    std::vector<std::optional<TypedID<Conversation>>> opened;
    std::vector<bool> expandedWhenCalled;
    model->onOpenChatWindow = [&](std::optional<TypedID<Conversation>> id) {
        opened.push_back(id);
        expandedWhenCalled.push_back(model->state()->isExpanded());
    };
    openPanel();
    model->openChatWindow();
    model->setChatSessions(chat);
    openPanel();
    model->openChatWindow();
    chat->conversationID = TypedID<Conversation>("c-1");
    openPanel();
    model->openChatWindow();
    EXPECT_EQ(opened, (std::vector<std::optional<TypedID<Conversation>>>{std::nullopt, std::nullopt,
                                                                        TypedID<Conversation>("c-1")}));
    EXPECT_EQ(expandedWhenCalled, (std::vector<bool>{false, false, false}));
}

TEST_F(PanelModelFixture, aFieldAssistChatOpensThePanelOnlyWithChat) {
    FieldDescriptor field;
    model->openFieldAssistChat(field);
    EXPECT_FALSE(model->state()->isExpanded());
    model->setChatSessions(chat);
    model->openFieldAssistChat(field);
    EXPECT_TRUE(model->state()->isExpanded());
    EXPECT_EQ(chat->fieldAssistChats.size(), 1u);
}

TEST_F(PanelModelFixture, aDropsSentenceEndsTheTargetAndShowsForThreeSeconds) {
    drops->start();
    const fs::path desk = root.path() / "desk";
    fs::create_directories(desk);
    { std::ofstream(desk / "notes.txt") << "ship on Friday"; }
    model->setDropTargeted(true);
    EXPECT_EQ(shown(), "drop");
    drops->drop({"file://" + (desk / "notes.txt").string()});
    main.drainUntilIdle();
    EXPECT_FALSE(*model->isDropTargeted());
    ASSERT_TRUE(model->toast()->has_value());
    EXPECT_EQ(**model->toast(), *drops->lastMessage.get());
    EXPECT_EQ(shown(), "toast");
    advance(2900ms);
    EXPECT_TRUE(model->toast()->has_value());
    advance(100ms);
    EXPECT_FALSE(model->toast()->has_value());
}

TEST_F(PanelModelFixture, theDictationMirrorFollowsTheNewestStreamOnly) {
    auto first = std::make_shared<PanelScriptedDictation>();
    auto second = std::make_shared<PanelScriptedDictation>();
    model->observeDictation(first);
    first->publish({DictationPhase::listening(), 0.5f, "hello"});
    ASSERT_TRUE(drainUntil([&] { return model->dictation()->partial == "hello"; }));
    EXPECT_EQ(shown(), "dictation");
    model->observeDictation(second);
    first->publish({DictationPhase::transcribing(), 0, "from the old one"});
    second->publish({DictationPhase::inserted(), 0, "new"});
    ASSERT_TRUE(drainUntil([&] { return model->dictation()->partial == "new"; }));
    main.drainUntilIdle();
    EXPECT_EQ(model->dictation()->phase, DictationPhase::inserted());
    model->observeDictation(nullptr);
    second->publish({});
    main.drainUntilIdle();
    EXPECT_EQ(model->dictation()->phase, DictationPhase::inserted()) << "no stream followed any more";
}

TEST_F(PanelModelFixture, callbacksOfAModelThatIsGoneDoNothing) {
    model->startObserving();
    model->setChatSessions(chat);
    model->showToast("Soon gone", 2s);
    model->open();
    model.reset();
    reminders->active.set(panelReminder("Pay rent"));
    reminders->dismissActive();
    chat->toggleHistory();
    if (drops->onNavigate) drops->onNavigate();
    PipelineStatus pipeline;
    pipeline.phase = PipelineStatus::Phase::indexing;
    status->applyPipelineStatus(pipeline);
    capturing(true);
    advance(3s);
    SUCCEED();
}
