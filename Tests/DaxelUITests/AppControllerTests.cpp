#include "DaxelUI/DaxelAppController.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/HotKeys/ScriptedHotKeySystem.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelUI/Chat/AppKit/ChatWindowController.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "QtTestApplication.hpp"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace daxel;
using namespace daxel::ui;

class FakeAccount final : public AccountServicing {
public:
    explicit FakeAccount(AccountState state) : state_(std::move(state)) {}
    AsyncStream<AccountState> stateUpdates() override { return feed_.subscribe(currentState()); }
    AccountState currentState() override {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void restore() override { ++restores; }
    void signIn(const std::string&, const std::string&) override {}
    SignUpOutcome signUp(const std::string&, const std::string&, const std::optional<std::string>&,
                         const std::optional<std::string>&) override {
        return SignUpOutcome::verificationEmailSent;
    }
    void forgotPassword(const std::string&) override {}
    void signInWithGoogle(std::function<void(const std::string&)>) override {}
    void cancelGoogleSignIn() override {}
    void signOut() override { set(AccountState::signedOut()); }
    void completeOnboarding() override { ++onboardingCompletions; }
    std::string accessToken() override { return "token"; }

    void set(AccountState state) {
        {
            std::lock_guard lock(mutex_);
            state_ = state;
        }
        feed_.yield(state);
    }
    std::atomic<int> restores{0};
    std::atomic<int> onboardingCompletions{0};

private:
    std::mutex mutex_;
    AccountState state_;
    AsyncStreamBroadcaster<AccountState> feed_{BufferingPolicy::unbounded()};
};

class RecordingDictation final : public DictationControlling {
public:
    void activate() override { calls.push_back("activate"); }
    void deactivate() override { calls.push_back("deactivate"); }
    AsyncStream<DictationStatus> statusUpdates() override { return AsyncStream<DictationStatus>::makeStream().stream; }
    void toggle() override {}
    void cancel() override {}
    SpeechModelState modelState(SpeechEngineKind) override { return SpeechModelState::ready(); }
    void prepare(SpeechEngineKind) override {}
    AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> modelStateUpdates() override {
        return AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>>::makeStream().stream;
    }
    std::vector<std::string> calls;
};

class CountingPermission final : public AccessibilityPermissionChecking {
public:
    bool isTrusted() override { return true; }
    void requestTrust() override {}
    void openSystemSettings() override { ++opened; }
    int opened = 0;
};

struct ControllerFixture : ::testing::Test {
    daxel::test::QtTestApplication app;
    ManualMainActor main;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<FakeAccount> account;
    std::shared_ptr<RecordingDictation> dictation = std::make_shared<RecordingDictation>();
    std::shared_ptr<CountingPermission> permission = std::make_shared<CountingPermission>();
    ScriptedTrayHost tray;
    ScriptedHotKeySystem hotKeys;
    bool inputMonitoring = true;
    int quits = 0;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<DaxelAppController> controller;
    std::vector<std::string> toasts;
    Observation toastWatch;
    std::shared_ptr<desktop::ScriptedPasteboard> pasteboard = std::make_shared<desktop::ScriptedPasteboard>();
    std::shared_ptr<desktop::RecordingAnnouncer> announcer = std::make_shared<desktop::RecordingAnnouncer>();
    std::vector<std::string> openedURLs;

    void settings(std::function<void(AppSettings&)> change) {
        auto s = fakes.settings->current();
        change(s);
        fakes.settings->replace(s);
    }
    /// Services a test adds to the fakes' container before the controller is made.
    std::function<void(DaxelServices&)> extraServices;
    void make(std::optional<AccountState> state) {
        auto services = fakes.container();
        if (extraServices) extraServices(services);
        if (state) {
            account = std::make_shared<FakeAccount>(*state);
            services.account = account;
        }
        services.dictation = dictation;
        DaxelAppController::Desktop desktop{tray,
                                            hotKeys,
                                            [](const KeyboardShortcut&) { return false; },
                                            [this] { return inputMonitoring; },
                                            [this](const std::string& url) { openedURLs.push_back(url); },
                                            [this] { ++quits; },
                                            [] {},
                                            std::nullopt,
                                            defaults,
                                            scheduler,
                                            {},
                                            pasteboard,
                                            {},
                                            announcer,
                                            {}};
        controller = DaxelAppController::make(main, desktop, services, permission, {}, nullptr);
        toastWatch = controller->daxelModel().toast().observe([this](const std::optional<std::string>& t) {
            if (t) toasts.push_back(*t);
        });
    }
    /// Whole seconds of virtual time until the panel model clears its toast; -1 when it stays.
    int secondsUntilToastClears() {
        for (int seconds = 1; seconds <= 30; ++seconds) {
            scheduler->advance(std::chrono::seconds(1));
            settle();
            if (!controller->daxelModel().toast()->has_value()) return seconds;
        }
        return -1;
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            main.drainUntilIdle();
            QCoreApplication::processEvents();
            std::this_thread::yield();
        }
    }
    // The account feed and the deactivation's steps run on threads of their own: settle until
    // the condition holds or ten seconds of real time have passed, whatever the machine's load.
    bool settleUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool setupWindowOpen() { return controller->windows().windows.contains(SecondaryWindows::Kind::onboarding); }
    bool panelVisible() {
        auto* window = controller->daxelWindow() ? dynamic_cast<QWindow*>(&controller->daxelWindow()->window()) : nullptr;
        return window && window->isVisible();
    }
    void closeSetupWindow() {
        controller->windows().windows.at(SecondaryWindows::Kind::onboarding)->close();
        settle();
    }
    void finishSetup() {
        // The permission panel's Continue. The account state reaches the flow from a thread of
        // its own: until it has, Continue does nothing, so it is pressed again.
        settleUntil([this] {
            if (!setupWindowOpen()) return true;
            auto* view =
                static_cast<QQuickView*>(controller->windows().windows.at(SecondaryWindows::Kind::onboarding).get());
            QMetaObject::invokeMethod(view->rootContext()->contextProperty("setup").value<QObject*>(), "finish");
            return false;
        });
    }
};

static AccountUser onboardedUser(bool completed = true) {
    AccountUser user;
    user.email = "ada@example.com";
    user.firstName = "  Ada ";
    user.onboardingCompleted = completed;
    return user;
}

TEST_F(ControllerFixture, firstLaunchOpensSetupAndRegistersNoShortcut) {
    make(std::nullopt);
    controller->start();
    settle();
    EXPECT_FALSE(controller->isActive());
    EXPECT_TRUE(setupWindowOpen());
    EXPECT_FALSE(panelVisible());
    EXPECT_TRUE(hotKeys.grabs().empty());
    EXPECT_FALSE(*controller->status()->isLocked()) << "no account service: nothing to lock";
    // The tray's open action brings the same setup window forward.
    QWindow* first = controller->windows().windows.at(SecondaryWindows::Kind::onboarding).get();
    auto menu = tray.click();
    ASSERT_TRUE(menu);
    for (auto& item : *menu)
        if (item.title.starts_with("Show the daxel (")) item.action();
    settle();
    EXPECT_EQ(controller->windows().windows.at(SecondaryWindows::Kind::onboarding).get(), first);
    // Routing while inactive ends in the setup window, never in the main window.
    controller->showSettings(SettingsTab::capture);
    EXPECT_EQ(controller->mainWindowController(), nullptr);

    finishSetup();
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(fakes.capture->calls(), std::vector<std::string>{"start"}) << "without an account service, capture starts";
    EXPECT_FALSE(setupWindowOpen());
    EXPECT_TRUE(fakes.settings->current().hasCompletedOnboarding);
    ASSERT_TRUE(controller->tour().isShowing()) << "finishing setup shows the tour after activating";
    EXPECT_EQ(controller->tour().model()->greetingFirstLine(), "Hey there,");
}

TEST_F(ControllerFixture, anOnboardedAccountActivatesInOrderAndSignOutDeactivates) {
    settings([](AppSettings& s) {
        s.hasCompletedOnboarding = true;
        s.capture.isEnabled = false;
        s.dictation.isEnabled = true;
    });
    inputMonitoring = false;
    // The Privacy & Data section the window opens on reads the store's figures.
    extraServices = [](DaxelServices& services) {
        services.store = std::make_shared<SharedStoreInterfaces>(std::make_shared<SQLiteMemoryStore>(
            StoreLocation::inMemory(), false, std::make_shared<FixedWallClock>(Date(700000000))));
    };
    make(AccountState::signedIn(onboardedUser()));
    EXPECT_TRUE(*controller->status()->isLocked());
    controller->start();
    settle();
    EXPECT_EQ(account->restores, 1);
    EXPECT_TRUE(controller->isActive());
    EXPECT_FALSE(*controller->status()->isLocked());
    EXPECT_TRUE(panelVisible());
    EXPECT_FALSE(setupWindowOpen());
    const auto grabbed = hotKeys.grabs();
    EXPECT_FALSE(grabbed.empty());
    EXPECT_EQ(fakes.capture->calls(), std::vector<std::string>{"start"});
    EXPECT_EQ(dictation->calls, std::vector<std::string>{"activate"});
    EXPECT_EQ(toasts, (std::vector<std::string>{std::string(DaxelAppController::inputMonitoringToast),
                                                std::string(DaxelAppController::capturePausedToast)}));

    // Active: a window request reaches the main window at its destination, and the window
    // turning the application regular brings the full menu into its menu bar.
    controller->showSettings(SettingsTab::capture);
    settle();
    ASSERT_NE(controller->mainWindowController(), nullptr);
    auto& mainWindow = *controller->mainWindowController();
    EXPECT_EQ(*mainWindow.scene().model.destination, NavigationDestination::privacy(PrivacyPane::exclusions));
    ASSERT_NE(mainWindow.window(), nullptr);
    EXPECT_TRUE(mainWindow.window()->isVisible());
    EXPECT_TRUE(controller->activation().isRegular());
    ASSERT_NE(mainWindow.bridge(), nullptr);
    EXPECT_EQ(mainWindow.bridge()->menus().size(), 6) << "Daxel, File, Edit, View, Window and Help";
    EXPECT_EQ(UserDefaultsMainWindowPreferences(defaults).lastSection(), MainWindowSection::privacy)
        << "the section is kept in the defaults the controller was given";
    // The window's own actions reach the controller.
    mainWindow.scene().actions.requestAccessibilityAccess();
    EXPECT_EQ(permission->opened, 1);

    account->signOut();
    EXPECT_TRUE(settleUntil([this] { return !controller->isActive() && setupWindowOpen(); }));
    EXPECT_FALSE(controller->isActive());
    EXPECT_TRUE(*controller->status()->isLocked());
    EXPECT_FALSE(panelVisible());
    EXPECT_FALSE(controller->mainWindowController()->window()->isVisible());
    EXPECT_FALSE(controller->activation().isRegular()) << "the last window closed";
    EXPECT_EQ(fakes.capture->calls(), (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(dictation->calls, (std::vector<std::string>{"activate", "deactivate"}));
    EXPECT_TRUE(setupWindowOpen());
    EXPECT_EQ(hotKeys.grabs(), grabbed) << "the hot keys stay registered while inactive";

    // Finishing setup again reactivates and shows the tour; its end completes onboarding. (An
    // account whose onboarding is complete would need no setup: the flow would call onReady.)
    account->set(AccountState::signedIn(onboardedUser(false)));
    settle();
    finishSetup();
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(fakes.capture->calls(), (std::vector<std::string>{"start", "stop", "start"}));
    ASSERT_TRUE(controller->tour().isShowing());
    EXPECT_EQ(controller->tour().model()->greetingFirstLine(), "Hey Ada,");

    // Closing the tour completes onboarding at the account service and says all is set.
    toasts.clear();
    EXPECT_EQ(account->onboardingCompletions, 0);
    controller->tour().model()->press(TourKey::escape);
    EXPECT_TRUE(settleUntil([this] { return !controller->tour().isShowing() && account->onboardingCompletions > 0; }));
    EXPECT_EQ(account->onboardingCompletions, 1);
    EXPECT_EQ(toasts, std::vector<std::string>{std::string(DaxelAppController::allSetToast)});
    EXPECT_EQ(secondsUntilToastClears(), 4);
}

TEST_F(ControllerFixture, setupOpensWhenTheAccountIsNotReady) {
    struct Case {
        const char* name;
        AccountState state;
        bool setupDone;
    };
    const Case cases[] = {
        {"signed out", AccountState::signedOut(), true},
        {"onboarding not completed", AccountState::signedIn(onboardedUser(false)), true},
        {"setup not recorded", AccountState::signedIn(onboardedUser()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings([&](AppSettings& s) { s.hasCompletedOnboarding = c.setupDone; });
        make(c.state);
        controller->start();
        settle();
        EXPECT_FALSE(controller->isActive());
        EXPECT_TRUE(setupWindowOpen());
        closeSetupWindow();
        EXPECT_FALSE(setupWindowOpen());
        controller.reset();
        settle();
    }
}

TEST_F(ControllerFixture, deepLinksAndTheBacklogToast) {
    make(std::nullopt);
    controller->handleDeepLink("corvan-daxel://auth");
    EXPECT_TRUE(setupWindowOpen());
    closeSetupWindow();
    controller->handleDeepLink("corvan-daxel://elsewhere");
    EXPECT_FALSE(setupWindowOpen());
    settings([](AppSettings& s) { s.hasCompletedOnboarding = true; });
    controller->start();
    settle();
    ASSERT_TRUE(controller->isActive());
    controller->handleDeepLink("corvan-daxel://auth");
    EXPECT_FALSE(setupWindowOpen()) << "active: no window changes";
}

TEST(AppControllerBacklog, theWaitingSendToastShowsOncePerReview) {
    daxel::test::QtTestApplication app;
    ManualMainActor main;
    daxel::testing::StatusServices fakes;
    fakes.settings->replace([&] {
        auto s = fakes.settings->current();
        s.hasCompletedOnboarding = true;
        return s;
    }());
    ScriptedTrayHost tray;
    ScriptedHotKeySystem hotKeys;
    class NoPanels final : public ReviewPanelHost {
    public:
        void show(const OutboundPreview&, std::function<void(bool)>, std::function<void()>) override {}
        void close() override {}
        void rememberFocus() override {}
        void restoreFocus() override {}
    };
    auto presenter = std::make_shared<OutboundPreviewWindowPresenter>(main, std::make_unique<NoPanels>());
    auto scheduler = std::make_shared<VirtualScheduler>();
    DaxelAppController::Desktop desktop{tray,          hotKeys, {}, [] { return true; }, {}, [] {}, [] {}, std::nullopt,
                                        std::make_shared<InMemoryUserDefaults>(), scheduler, {}, {}, {}, {}, {}};
    auto controller = DaxelAppController::make(main, desktop, fakes.container(), std::make_shared<CountingPermission>(),
                                               {}, presenter);
    std::vector<std::string> toasts;
    auto watch = controller->daxelModel().toast().observe([&](const std::optional<std::string>& t) {
        if (t) toasts.push_back(*t);
    });
    controller->start();
    main.drainUntilIdle();
    const auto backlogToasts = [&] { return std::count(toasts.begin(), toasts.end(), DaxelAppController::backlogToast); };
    presenter->onBacklogChange(1);
    presenter->onBacklogChange(2);
    EXPECT_EQ(controller->statusItem()->pendingReviews(), 2);
    EXPECT_EQ(backlogToasts(), 1);
    presenter->onBacklogChange(0);
    presenter->onBacklogChange(1);
    EXPECT_EQ(backlogToasts(), 1) << "not again before the user reviewed";
    scheduler->advance(std::chrono::seconds(4));
    main.drainUntilIdle();
    EXPECT_FALSE(controller->daxelModel().toast()->has_value()) << "shown for 4 s";
    controller->reviewCloudSends();
    presenter->onBacklogChange(0);
    presenter->onBacklogChange(1);
    EXPECT_EQ(backlogToasts(), 2);
    // Nothing may keep the status model, and with it the threads that post to this main actor, past
    // the controller.
    const std::weak_ptr<AppStatusModel> status = controller->status();
    controller.reset();
    main.drainUntilIdle();
    EXPECT_TRUE(status.expired());
}

namespace {
class UnusedAgent final : public AgentService {
public:
    AsyncStream<AgentEvent> send(const AgentTurnRequest&) override { throw std::logic_error("not used"); }
    Conversation startConversation(const ConversationOrigin&, const std::optional<std::string>&) override {
        throw std::logic_error("not used");
    }
};

/// An agent and a memory in `folder` holding the one conversation "c1", for the chat store.
std::function<void(DaxelServices&)> chatServices(const std::filesystem::path& folder) {
    auto sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "memory.sqlite"), false,
                                                      std::make_shared<FixedWallClock>(Date(700000000)));
    sqlite->createConversation(Conversation::make(TypedID<Conversation>("c1"), "Kept", false, std::nullopt,
                                                  ConversationOrigin::daxel(), std::nullopt, std::nullopt, false,
                                                  Date(700000000)));
    return [sqlite](DaxelServices& services) {
        services.agent = std::make_shared<UnusedAgent>();
        services.conversations = sqlite;
        services.store = std::make_shared<SharedStoreInterfaces>(sqlite);
        services.clock = std::make_shared<FixedWallClock>(Date(700000000));
    };
}
}  // namespace

TEST_F(ControllerFixture, theChatStoreNeedsAnAgentAndAConversationStoreAndStartsWithTheApplication) {
    make(std::nullopt);
    EXPECT_EQ(controller->chatSessions(), nullptr);

    daxel::testing::TempFolder folder;
    extraServices = [&](DaxelServices& services) { services.agent = std::make_shared<UnusedAgent>(); };
    make(std::nullopt);
    EXPECT_EQ(controller->chatSessions(), nullptr) << "an agent alone is not enough";
    extraServices = chatServices(folder.path());
    make(std::nullopt);
    auto store = controller->chatSessions();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->dependencies().deltaInterval, std::chrono::milliseconds(33));
    controller->start();
    ASSERT_TRUE(settleUntil([&] { return store->list().items()->size() == 1; }));
    EXPECT_EQ(*(*store->current())->scrollToken(), 1) << "the first chat was loaded";
}

TEST_F(ControllerFixture, theApplicationFillsTheChatsActionsAndOpensTheChatWindowOnceActive) {
    daxel::testing::TempFolder folder;
    extraServices = chatServices(folder.path());
    make(std::nullopt);
    auto store = controller->chatSessions();
    ASSERT_NE(store, nullptr);
    const ChatActions& actions = (*store->current())->actions;

    actions.copy("the budget");
    EXPECT_EQ(pasteboard->plainText(), std::optional<std::string>("the budget"));
    for (const char* url : {"https://example.com/notes", "mailto:ada@example.com", "file:///etc/passwd", "javascript:x"})
        actions.openURL(url);
    EXPECT_EQ(openedURLs, (std::vector<std::string>{"https://example.com/notes", "mailto:ada@example.com"}))
        << "only web and mail addresses reach the opener";
    EXPECT_TRUE(actions.showSource && actions.showMemory) << "the matches of an answer without a model open";
    actions.announce("Daxel said: Yes., 1 source");
    ASSERT_EQ(announcer->announcements().size(), 1u);
    EXPECT_EQ(announcer->announcements().front(), (desktop::RecordingAnnouncer::Announcement{"Daxel said: Yes., 1 source", 50}));
    actions.openApp("no-such-application-anywhere");  // nothing installed: nothing happens

    // Not yet active: the setup window instead of the chat window or the settings.
    controller->showChatWindow(TypedID<Conversation>("c1"));
    EXPECT_EQ(controller->chatWindow(), nullptr);
    EXPECT_TRUE(setupWindowOpen());
    closeSetupWindow();
    actions.openSettings(SettingsTab::models);
    EXPECT_TRUE(setupWindowOpen());
    closeSetupWindow();

    settings([](AppSettings& s) { s.hasCompletedOnboarding = true; });
    controller->start();
    settle();
    ASSERT_TRUE(controller->isActive());
    controller->showChatWindow(TypedID<Conversation>("c1"));
    settle();
    ASSERT_NE(controller->chatWindow(), nullptr);
    EXPECT_TRUE(controller->chatWindow()->isVisible());
    EXPECT_EQ((*store->current())->conversationID(), TypedID<Conversation>("c1"));
    EXPECT_TRUE(controller->activation().isRegular()) << "the chat window counts as an open window";
    controller->chatWindow()->close();
    settle();
    EXPECT_FALSE(controller->activation().isRegular());

    // A match under an answer without a model opens its capture in Activity, its memory in Memory.
    const ChatActions& active = (*store->current())->actions;
    active.showSource(TypedID<SourceRecord>("src-1"));
    settle();
    ASSERT_NE(controller->mainWindowController(), nullptr);
    EXPECT_EQ(*controller->mainWindowController()->scene().model.destination,
              NavigationDestination::activity(TypedID<SourceRecord>("src-1")));
    active.showMemory(TypedID<Memory>("mem-1"));
    settle();
    EXPECT_EQ(*controller->mainWindowController()->scene().model.destination,
              NavigationDestination::memory(TypedID<Memory>("mem-1")));

    // A notice's "Open Models Settings" leaves the keys on the Models pane's first control, not
    // nowhere (where Tab would start again at the sidebar).
    active.openSettings(SettingsTab::models);
    settle();
    auto* window = controller->mainWindowController()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(*controller->mainWindowController()->scene().model.destination,
              NavigationDestination::settings(SettingsPane::models));
    const std::function<QQuickItem*(QQuickItem*)> findPane = [&](QQuickItem* at) -> QQuickItem* {
        if (at->objectName() == "modelSettingsView") return at;
        for (auto* child : at->childItems())
            if (auto* found = findPane(child)) return found;
        return nullptr;
    };
    QQuickItem* pane = nullptr;
    EXPECT_TRUE(settleUntil([&] { return (pane = findPane(window->contentItem())) != nullptr; }));
    ASSERT_NE(pane, nullptr);
    QQuickItem* focused = nullptr;
    EXPECT_TRUE(settleUntil([&] { return (focused = window->activeFocusItem()) && focused != window->contentItem(); }));
    ASSERT_NE(focused, nullptr);
    bool inPane = false;
    for (QQuickItem* at = focused; at && !inPane; at = at->parentItem()) inPane = at == pane;
    EXPECT_TRUE(inPane) << focused->objectName().toStdString() << " " << focused->metaObject()->className();
    EXPECT_EQ(focused, pane->nextItemInFocusChain(true)) << "the pane's first control";
}
