#include "DaxelUI/DaxelAppController.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/MemoryChangeDetector.hpp"

#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Log.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelUI/AppKit/MainMenuInstaller.hpp"
#include "DaxelUI/AppKit/QtPanelWindow.hpp"
#include "DaxelUI/AppKit/QtScreens.hpp"
#include "DaxelUI/Chat/Views/ChatAnnouncementGate.hpp"
#include "DaxelUI/Chat/Views/ChatMarkdownView.hpp"
#include "DaxelUI/Chat/Views/ChatWorkspaceEmbed.hpp"
#include "DaxelPlatform/Desktop/Linux/DesktopPermissions.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxWorkspace.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"
#include "DaxelUI/Onboarding/SetupFlowView.hpp"

#include <QQuickView>

#include <tuple>

namespace daxel::ui {

namespace {

using Action = GlobalHotKeyCenter::Action;

/// The dictation key as the tour names it; the right-hand keys by their Linux names.
std::string dictationKeyLabel(DictationKey key) { return displayName(key); }

/// Puts a text on the clipboard as plain text; without a clipboard it copies nothing.
std::function<void(const std::string&)> plainTextCopier(std::shared_ptr<desktop::Pasteboard> pasteboard) {
    return [pasteboard = std::move(pasteboard)](const std::string& text) {
        if (pasteboard)
            pasteboard->replaceContents({desktop::PasteboardItem{{desktop::PasteboardType::plainText, text}}});
    };
}

}  // namespace

std::shared_ptr<DaxelAppController> DaxelAppController::make(
    MainActor& main, Desktop desktop, DaxelServices services, std::shared_ptr<AccessibilityPermissionChecking> permission,
    AppStatusModel::CoverageProbe coverageProbe, std::shared_ptr<OutboundPreviewWindowPresenter> outboundReview) {
    std::shared_ptr<DaxelAppController> controller(new DaxelAppController(
        main, std::move(desktop), std::move(services), std::move(permission), std::move(coverageProbe),
        std::move(outboundReview)));
    controller->wire();
    return controller;
}

std::shared_ptr<OutboundDataGate> DaxelAppController::makeOutboundDataGate(
    std::shared_ptr<SettingsStore> settings, std::shared_ptr<OutboundPreviewPresenting> presenter) {
    return std::make_shared<ConfirmingOutboundDataGate>(std::move(settings), std::move(presenter));
}

DaxelAppController::DaxelAppController(MainActor& main, Desktop desktop, DaxelServices services,
                                       std::shared_ptr<AccessibilityPermissionChecking> permission,
                                       AppStatusModel::CoverageProbe coverageProbe,
                                       std::shared_ptr<OutboundPreviewWindowPresenter> outboundReview)
    : main_(main),
      desktop_(std::move(desktop)),
      services_(std::move(services)),
      permission_(std::move(permission)),
      hotKeys_(desktop_.hotKeys),
      windows_(std::make_unique<SecondaryWindows>()),
      activation_(std::make_shared<ActivationPolicyController>(
          std::make_shared<SystemApplication>(),
          [&main](std::function<void()> work) { main.post(std::move(work)); })),
      outboundReview_(std::move(outboundReview)) {
    if (!desktop_.defaults) desktop_.defaults = std::make_shared<JSONFileUserDefaults>();
    if (!desktop_.scheduler) desktop_.scheduler = std::make_shared<SystemScheduler>();
    status_ = std::make_shared<AppStatusModel>(main_, services_, std::move(coverageProbe));
    status_->setLocked(services_.account != nullptr);
    keyRelease_ = std::make_shared<KeyReleaseTracker>(main_, *desktop_.scheduler, std::chrono::seconds(10));
    daxelModel_ = std::make_unique<DaxelViewModel>(services_, status_, keyRelease_, main_, *desktop_.scheduler);
    chatSessions_ = ChatSessionStore::make(services_, main_, desktop_.scheduler);
    reminders_ = std::make_shared<ReminderEngine>(services_, status_, main_, *desktop_.scheduler, desktop_.sounds);
    daxelModel_->setReminders(reminders_);
    drops_ = std::make_shared<DropEngine>(services_, main_, std::make_shared<desktop::linux_desktop::LinuxWorkspace>());
    drops_->copyText = plainTextCopier(desktop_.pasteboard);
    daxelModel_->setDrops(drops_);
    aboutYou_ = std::make_shared<AboutYouEngine>(services_, status_, main_, *desktop_.scheduler);
}

DaxelAppController::~DaxelAppController() {
    accountTask_.request_stop();
    if (outboundReview_) outboundReview_->onBacklogChange = {};
}

void DaxelAppController::wire() {
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    status_->setRouter(weak);
    daxelModel_->router = weak;
    daxelModel_->openURL = desktop_.openURL;
    daxelModel_->setChatSessions(chatSessions_ ? std::make_shared<ChatSessionsForPanel>(chatSessions_) : nullptr);
    daxelModel_->onOpenChatWindow = [weak](std::optional<TypedID<Conversation>> id) {
        if (auto self = weak.lock()) self->showChatWindow(std::move(id));
    };
    windows_->onClose = [weak](SecondaryWindows::Kind kind) {
        auto self = weak.lock();
        if (!self || kind != SecondaryWindows::Kind::onboarding || !self->setupModel_) return;
        self->setupModel_->stop();
        self->setupModel_.reset();
    };
    if (chatSessions_) {
        chatSessions_->setActions(chatActions());
        mainWindowEmbeds_.chat = MainWindowChatSection::embed(std::make_shared<ChatWorkspaceEmbed>(chatSessions_));
        mainWindowEmbeds_.openChatWindow = [weak](const std::optional<TypedID<Conversation>>& id) {
            if (auto self = weak.lock()) self->showChatWindow(id);
        };
        mainWindowEmbeds_.openFieldAssistChat = [weak](const FieldDescriptor& field) {
            auto self = weak.lock();
            if (!self || !self->daxelWindow_) return;
            self->daxelWindow_->followActiveScreen();
            self->main_.post([weak, field] {
                auto me = weak.lock();
                if (!me || !me->chatSessions_) return;
                me->chatSessions_->startFieldAssistChat(field);
                me->daxelModel_->open();
            });
        };
    }
    // The Graph section: one model over the container's graph service, with no memory lookup.
    if (services_.graph)
        mainWindowEmbeds_.graph =
            GraphExplorerSection::mainWindowEmbed(services_.graph, {}, main_, *desktop_.scheduler, status_);
    // The chats' empty state follows the memory too: its example questions come once there is
    // something to ask about.
    if (chatSessions_)
        followMemoryChanges(*status_, [weak] {
            if (auto self = weak.lock(); self && self->chatSessions_) self->chatSessions_->memoryChanged();
        });
    // A regular window open: the full menu; the last one closed: the minimal menu again.
    activation_->onPolicyChange = [weak](bool regular) {
        auto self = weak.lock();
        if (!self) return;
        if (!regular) return MainMenuInstaller::install(self->desktop_.quit);
        if (self->mainMenu_) self->mainMenu_->install();
    };
}

void DaxelAppController::await(std::function<void()> blocking, std::function<void()> then) {
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    auto resume = [weak, then] {
        if (weak.lock() && then) then();
    };
    main_.runBlocking(std::move(blocking), resume, [resume](std::exception_ptr error) {
        Log::error("app", "A background call failed: " + localizedDescription(error));
        resume();
    });
}

void DaxelAppController::start(std::function<void()> done) {
    MainMenuInstaller::install(desktop_.quit);
    status_->startObserving();
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    status_->refresh([weak, done] {
        auto self = weak.lock();
        if (!self) return;
        self->daxelModel_->startObserving();
        self->reminders_->start();
        self->drops_->start();
        if (self->chatSessions_) {
            self->chatSessions_->start();
            self->observeProviderChanges();
        }
        self->daxelModel_->observeDictation(self->services_.dictation);
        self->aboutYou_->start();
        auto panelWindow = self->desktop_.panelWindow;
        if (!panelWindow) {
            auto preferences = self->desktop_.accessibility ? self->desktop_.accessibility
                                                            : std::make_shared<AccessibilityPreferences>();
            std::shared_ptr<const WallClock> clock = self->services_.clock;
            if (!clock) clock = std::make_shared<SystemWallClock>();
            panelWindow = [&main = self->main_, preferences, clock](DaxelViewModel& model, DaxelLayoutModel& layout) {
                return QtPanelWindow::make(model, layout, main, preferences, clock);
            };
        }
        const auto& workspace = self->desktop_.workspace;
        self->daxelWindow_ = std::make_unique<DaxelWindowController>(
            *self->daxelModel_, self->main_, *self->desktop_.scheduler, panelWindow,
            DaxelWindowController::Environment{workspace, std::dynamic_pointer_cast<desktop::EditableDesktop>(workspace)});
        self->statusItem_ = std::make_unique<StatusItemController>(
            self->main_, self->desktop_.tray, self->status_, weak,
            [weak] {
                if (auto me = weak.lock()) me->togglePanel();
            },
            [weak] {
                if (auto me = weak.lock()) me->reviewCloudSends();
            },
            self->desktop_.quit, self->desktop_.trayLogo);
        if (self->outboundReview_) {
            self->outboundReview_->onBacklogChange = [weak](int count) {
                if (auto me = weak.lock()) me->outboundBacklogChanged(count);
            };
            self->outboundBacklogChanged(self->outboundReview_->backlogCount());
        } else {
            self->outboundBacklogChanged(0);
        }
        auto decide = [weak, done](bool signedInAndOnboarded) {
            auto me = weak.lock();
            if (!me) return;
            if (signedInAndOnboarded && me->status_->settings()->hasCompletedOnboarding) {
                me->activate(done);
                return;
            }
            me->showOnboarding();
            if (done) done();
        };
        auto account = self->services_.account;
        if (!account) return decide(true);
        auto state = std::make_shared<AccountState>(AccountState::checking());
        self->await([account] { account->restore(); },
                    [weak, account, state, decide] {
                        auto me = weak.lock();
                        if (!me) return;
                        me->observeAccount(account);
                        me->await([account, state] { *state = account->currentState(); },
                                  [state, decide] {
                                      const auto user = state->user();
                                      decide(user && user->onboardingCompleted);
                                  });
                    });
    });
}

void DaxelAppController::activate(std::function<void()> done) {
    if (isActive_) {
        if (done) done();
        return;
    }
    isActive_ = true;
    status_->setLocked(false);
    if (daxelWindow_) daxelWindow_->show();
    registerHotKeys();
    observeShortcutChanges();
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    auto capture = services_.capture;
    await([capture] { capture->start(); }, [weak, done] {
        auto self = weak.lock();
        self->startFieldAssist([weak, done] {
            auto me = weak.lock();
            auto dictation = me->services_.dictation;
            auto afterDictation = [weak, done] {
                auto it = weak.lock();
                if (it->status_->settings()->dictation.isEnabled && it->services_.dictation &&
                    !(it->desktop_.inputMonitoringGranted && it->desktop_.inputMonitoringGranted()))
                    it->daxelModel_->showToast(inputMonitoringToast, std::chrono::seconds(6));
                it->status_->refresh([weak, done] {
                    auto last = weak.lock();
                    if (!last) return;
                    if (!last->status_->settings()->capture.isEnabled)
                        last->daxelModel_->showToast(capturePausedToast, std::chrono::seconds(5));
                    if (done) done();
                });
            };
            if (dictation) return me->await([dictation] { dictation->activate(); }, afterDictation);
            afterDictation();
        });
    });
}

void DaxelAppController::deactivate(std::function<void()> done) {
    if (!isActive_) {
        if (done) done();
        return;
    }
    isActive_ = false;
    status_->setLocked(true);
    daxelModel_->dismiss();
    if (mainWindowController_) mainWindowController_->close();
    if (daxelWindow_) daxelWindow_->hide();
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    auto capture = services_.capture;
    await([capture] { capture->stop(); }, [weak, done] {
        auto self = weak.lock();
        auto finishDictation = [weak, done] {
            auto me = weak.lock();
            auto dictation = me->services_.dictation;
            if (dictation) return me->await([dictation] { dictation->deactivate(); }, done ? done : [] {});
            if (done) done();
        };
        if (self->fieldAssist_) {
            return self->fieldAssist_->stop(finishDictation);
        }
        finishDictation();
    });
}

void DaxelAppController::observeAccount(std::shared_ptr<AccountServicing> account) {
    accountTask_ = std::jthread();  // stops and joins the previous loop
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    accountTask_ = std::jthread([&main = main_, weak, stream = account->stateUpdates()](std::stop_token token) mutable {
        while (auto state = stream.next(token)) {
            if (!std::holds_alternative<AccountState::SignedOut>(state->value)) continue;
            main.post([weak] {
                auto self = weak.lock();
                if (!self || !self->isActive_) return;
                self->deactivate([weak] {
                    if (auto me = weak.lock()) me->showOnboarding();
                });
            });
        }
    });
}

void DaxelAppController::registerHotKeys() {
    const ShortcutSettings wanted = status_->settings()->shortcuts;
    if (registeredShortcuts_ && *registeredShortcuts_ == wanted) return;
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    auto handler = [weak](Action action) -> std::function<void()> {
        return [weak, action] {
            auto self = weak.lock();
            if (!self) return;
            switch (action) {
                case Action::togglePanel: return self->togglePanel();
                case Action::toggleCapture: return self->main_.post([status = self->status_] { status->toggleCapture(); });
                case Action::openMainWindow: return self->toggleMainWindow();
            }
        };
    };
    auto registerShortcut = [this, handler](const std::optional<KeyboardShortcut>& shortcut, Action action) {
        return hotKeys_.registerShortcut(shortcut, action, handler(action));
    };
    auto isReserved = desktop_.isReservedBySystem ? desktop_.isReservedBySystem
                                                  : std::function<bool(const KeyboardShortcut&)>(
                                                        [](const KeyboardShortcut&) { return false; });
    const auto outcome = HotKeyRegistration::apply(wanted, registeredShortcuts_, registerShortcut, isReserved);
    registeredShortcuts_ = outcome.registered;
    std::map<int, std::string> refused;
    for (const auto& [action, notice] : outcome.refused) {
        switch (action) {
            case Action::togglePanel: refused[0] = notice; break;
            case Action::toggleCapture: refused[1] = notice; break;
            case Action::openMainWindow: refused[2] = notice; break;
        }
    }
    status_->setRefusedShortcuts(std::move(refused));
    if (!outcome.notices.empty()) {
        std::string text;
        for (const auto& notice : outcome.notices) text += (text.empty() ? "" : " ") + notice;
        daxelModel_->showToast(text, std::chrono::seconds(6));
    }
    if (outcome.registered != wanted) {
        main_.post([status = status_, registered = outcome.registered] {
            status->updateSettings([registered](AppSettings& s) { s.shortcuts = registered; });
        });
    }
}

void DaxelAppController::observeProviderChanges() {
    // What the chats' model menus are made of: the active provider and the agent's two models.
    using Key = std::tuple<std::optional<ProviderConfiguration>, std::optional<std::string>, std::optional<std::string>>;
    const auto keyOf = [](const AppSettings& s) {
        return Key{s.ai.activeProvider(), s.agent.defaultModelID, s.agent.escalatedModelID};
    };
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    providerWatch_ = status_->settings().observe(
        [&main = main_, weak, keyOf, shown = std::make_shared<Key>(keyOf(*status_->settings()))](const AppSettings& s) {
            Key key = keyOf(s);
            if (key == *shown) return;
            *shown = std::move(key);
            main.post([weak] {
                if (auto self = weak.lock(); self && self->chatSessions_) self->chatSessions_->providerSettingsChanged();
            });
        });
}

void DaxelAppController::observeShortcutChanges() {
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    shortcutWatch_ = status_->settings().observe([&main = main_, weak](const AppSettings&) {
        main.post([weak] {
            if (auto self = weak.lock()) self->registerHotKeys();
        });
    });
}

void DaxelAppController::startFieldAssist(std::function<void()> done) {
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    if (!fieldAssist_) {
        if (!desktop_.sounds || !desktop_.fieldAssistPanels) {
            if (done) done();
            return;
        }
        FieldAssistPlatform platform{main_, *desktop_.scheduler, desktop_.hotKeys, desktop_.workspace, desktop_.pasteboard,
                                     *desktop_.sounds, desktop_.announcer,  desktop_.fieldAssistPanels};
        fieldAssist_ = FieldAssistController::make(
            services_,
            [weak](const WindowRequest& request) {
                if (auto self = weak.lock()) self->windowRouter().handle(request);
            },
            platform);
        if (!fieldAssist_) {
            if (done) done();
            return;
        }
        fieldAssist_->onShortcutNotice = [weak](const std::string& notice) {
            if (auto self = weak.lock()) self->daxelModel_->showToast(notice, std::chrono::seconds(6));
        };
        // The main window's Rader Ivadev pane exists once Rader Ivadev does.
        mainWindowEmbeds_.fieldAssist = fieldAssist_->mainWindowEmbed();
        if (windowRouter_) windowRouter_->embeds = mainWindowEmbeds_;
        if (mainWindowController_) {
            auto& scene = mainWindowController_->scene();
            scene.embeds = mainWindowEmbeds_;
            scene.model.updateAvailability(availability());
        }
    }
    fieldAssist_->start(std::move(done));
}

void DaxelAppController::togglePanel() {
    if (!isActive_) return showOnboarding();
    if (daxelWindow_) daxelWindow_->followActiveScreen();
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    main_.post([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->daxelModel_->state()->phase == DaxelPhase::open)
            self->daxelModel_->dismiss();
        else
            self->daxelModel_->open();
    });
}

void DaxelAppController::outboundBacklogChanged(int count) {
    if (!statusItem_) return;
    const int previous = statusItem_->pendingReviews();
    statusItem_->setPendingReviews(count);
    if (previous == 0 && count > 0 && !backlogAnnounced_) {
        backlogAnnounced_ = true;
        daxelModel_->showToast(backlogToast, std::chrono::seconds(4));
    }
}

void DaxelAppController::reviewCloudSends() {
    backlogAnnounced_ = false;
    if (outboundReview_) outboundReview_->reviewBacklog();
}

// MARK: Routing

void DaxelAppController::route(const WindowRequest& request) {
    if (!isActive_) return showOnboarding();
    daxelModel_->dismiss();
    windowRouter().handle(request);
}

void DaxelAppController::open(const WindowRequest& request) { route(request); }

void DaxelAppController::showSettings(SettingsTab tab) {
    using D = NavigationDestination;
    auto destination = [tab] {
        switch (tab) {
            case SettingsTab::privacy: return D::privacy(PrivacyPane::permissions);
            case SettingsTab::capture: return D::privacy(PrivacyPane::exclusions);
            case SettingsTab::models: return D::settings(SettingsPane::models);
            case SettingsTab::shortcuts: return D::settings(SettingsPane::shortcuts);
            case SettingsTab::data: return D::privacy(PrivacyPane::exportAndWipe);
        }
        return D::settings(SettingsPane::general);
    }();
    route(WindowRequest::mainWindow(destination));
    // The keys land on the pane asked for, as a click there would leave them.
    if (isActive_ && mainWindowController_) mainWindowController_->performWindowAction("focusSectionContent");
}

void DaxelAppController::showMemoryExplorer() { route(WindowRequest::mainWindow(NavigationDestination::memoryList())); }

void DaxelAppController::requestAccessibilityAccess() { permission_->openSystemSettings(); }

std::vector<MainWindowSection> DaxelAppController::mainWindowSections() const { return availability().sections(); }

MainWindowAvailability DaxelAppController::availability() const {
    return (windowRouter_ ? windowRouter_->embeds : mainWindowEmbeds_).availability(services_);
}

MainWindowController& DaxelAppController::mainWindow() {
    if (mainWindowController_) return *mainWindowController_;
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    auto replayTourLater = [weak] {
        if (auto self = weak.lock()) self->main_.post([weak] {
                if (auto me = weak.lock()) me->replayTour();
            });
    };
    MainWindowActions actions{
        [weak](const WindowRequest& request) {
            if (auto self = weak.lock()) self->route(request);
        },
        replayTourLater,
        [weak] {
            if (auto self = weak.lock()) self->requestAccessibilityAccess();
        },
    };
    auto scene = std::make_shared<MainWindowScene>(
        services_, status_, reminders_, aboutYou_, mainWindowEmbeds_,
        std::make_shared<UserDefaultsMainWindowPreferences>(desktop_.defaults), std::move(actions), main_,
        *desktop_.scheduler);
    // The Capture pane offers the desktop's running applications for exclusion.
    if (auto desktop = desktop_.workspace)
        scene->settingsPanes.runningApplications = [desktop] { return desktop->runningApplications(); };
    scene->pasteboard = desktop_.pasteboard;
    mainWindowController_ = std::make_shared<MainWindowController>(std::move(scene), activation_, desktop_.defaults);
    mainMenu_ = std::make_unique<MainMenuController>(mainWindowController_, replayTourLater);
    return *mainWindowController_;
}

WindowRouter& DaxelAppController::windowRouter() {
    if (!windowRouter_) {
        mainWindow();
        windowRouter_ = std::make_unique<WindowRouter>(mainWindowController_, services_, mainWindowEmbeds_);
    }
    return *windowRouter_;
}

NavigationDestination DaxelAppController::currentDestination() {
    return mainWindowController_ ? *mainWindowController_->scene().model.destination : NavigationDestination::dashboard();
}

void DaxelAppController::setEmbeds(MainWindowEmbeds embeds) {
    mainWindowEmbeds_ = std::move(embeds);
    windowRouter().embeds = mainWindowEmbeds_;
    if (mainWindowController_) {
        auto& scene = mainWindowController_->scene();
        scene.embeds = mainWindowEmbeds_;
        scene.model.updateAvailability(availability());
    }
}

void DaxelAppController::showChatWindow(std::optional<TypedID<Conversation>> conversation) {
    if (!isActive_) return showOnboarding();
    if (!chatSessions_) return;
    if (!chatWindow_) {
        chatWindow_ = std::make_unique<ChatWindowController>(chatSessions_, desktop_.defaults, desktop_.accessibility);
        chatWindow_->onVisibilityChange = [activation = activation_](bool visible) {
            if (visible)
                activation->windowWillShow("chat");
            else
                activation->windowDidClose("chat");
        };
    }
    daxelModel_->dismiss();
    chatWindow_->show(conversation);
}

ChatActions DaxelAppController::chatActions() {
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    ChatActions actions;
    actions.copy = plainTextCopier(desktop_.pasteboard);
    actions.openURL = [open = desktop_.openURL](const std::string& url) {
        if (open && ChatLinkRoute::of(url).kind == ChatLinkRoute::Kind::open) open(url);
    };
    actions.openApp = [](const std::string& id) {
        if (!id.empty()) desktop::linux_desktop::DesktopPermissions::launchDesktopEntry(id);
    };
    actions.openSettings = [weak](SettingsTab tab) {
        auto self = weak.lock();
        if (!self) return;
        self->daxelModel_->dismiss();
        self->showSettings(tab);
    };
    actions.showMemory = [weak](const TypedID<Memory>& id) {
        auto self = weak.lock();
        if (!self) return;
        self->daxelModel_->dismiss();
        self->route(WindowRequest::mainWindow(NavigationDestination::memory(id)));
    };
    actions.showSource = [weak](const TypedID<SourceRecord>& id) {
        auto self = weak.lock();
        if (!self) return;
        self->daxelModel_->dismiss();
        self->route(WindowRequest::mainWindow(NavigationDestination::activity(id)));
    };
    actions.willInsert = [weak] {
        if (auto self = weak.lock()) self->daxelModel_->dismiss();
    };
    actions.announce = [weak](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        if (self->desktop_.announcer) ChatAnnouncementGate::announce(*self->desktop_.announcer, text, 50);
    };
    return actions;
}

void DaxelAppController::toggleMainWindow() {
    if (mainWindowController_ && mainWindowController_->isKey() && isActive_) return mainWindowController_->close();
    route(WindowRequest::mainWindow(currentDestination()));
}

void DaxelAppController::reopen() {
    route(WindowRequest::mainWindow(currentDestination()));
}

void DaxelAppController::handleDeepLink(const std::string& url) {
    const auto parsed = URLComponents::parse(url);
    const auto host = parsed ? parsed->host() : std::nullopt;
    if (!host || *host != "auth") return;
    if (desktop_.activateApplication) desktop_.activateApplication();
    if (!isActive_) showOnboarding();
}

// MARK: Setup window and tour

void DaxelAppController::showOnboarding() {
    if (!setupModel_) setupModel_ = std::make_shared<SetupFlowModel>(main_, services_, status_, permission_);
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    auto closeSetup = [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->windows_->windows.find(SecondaryWindows::Kind::onboarding);
        if (it != self->windows_->windows.end()) it->second->close();
    };
    setupModel_->onReady = [weak, closeSetup](const AccountUser&) {
        closeSetup();
        if (auto self = weak.lock()) self->main_.post([weak] {
                if (auto me = weak.lock()) me->activate();
            });
    };
    setupModel_->onFinish = [weak, closeSetup](const AccountUser& user) {
        closeSetup();
        if (auto self = weak.lock()) self->main_.post([weak, user] {
                if (auto me = weak.lock()) me->activate([weak, user] {
                        if (auto it = weak.lock()) it->beginTour(user);
                    });
            });
    };
    setupModel_->onGoogleSignedIn = [weak] {
        auto self = weak.lock();
        if (self && !self->isActive_) self->showOnboarding();
    };
    if (desktop_.activateApplication) desktop_.activateApplication();
    auto existing = windows_->windows.find(SecondaryWindows::Kind::onboarding);
    if (existing != windows_->windows.end()) {
        existing->second->raise();
        existing->second->requestActivate();
        return;
    }
    auto view = SetupFlowView::makeWindow(setupModel_);
    QWindow* window = view.get();
    windows_->watch(window);
    windows_->windows.emplace(SecondaryWindows::Kind::onboarding, SecondaryWindows::Window(view.release()));
    window->show();
    window->raise();
    window->requestActivate();
}

void DaxelAppController::beginTour(const AccountUser& user) {
    if (!daxelWindow_) return;
    const auto placement = daxelWindow_->restingPlacement();
    if (!placement) return;
    std::string name(Text::trimmingWhiteSpace(user.firstName.value_or("")));
    if (name.empty()) {
        const auto words = Text::splitOnWhiteSpace(user.displayName());
        name = words.empty() ? "there" : std::string(words.front());
    }
    const auto& settings = *status_->settings();
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    tour_.present(name, QtPanelWindow::qtScreen(placement->screen), QRectF(QtScreens::qtGeometry(placement->frame)),
                  ShortcutFormatter::displayString(settings.shortcuts.togglePanel),
                  dictationKeyLabel(settings.dictation.key), [weak] {
                      auto self = weak.lock();
                      if (!self) return;
                      if (auto account = self->services_.account)
                          self->await([account] { account->completeOnboarding(); }, {});
                      self->daxelModel_->showToast(allSetToast, std::chrono::seconds(4));
                  });
}

void DaxelAppController::replayTour() {
    auto account = services_.account;
    if (!isActive_ || !account) return showOnboarding();
    auto state = std::make_shared<AccountState>(AccountState::checking());
    const std::weak_ptr<DaxelAppController> weak = weak_from_this();
    await([account, state] { *state = account->currentState(); }, [weak, state] {
        auto self = weak.lock();
        if (auto user = state->user()) return self->beginTour(*user);
        self->showOnboarding();
    });
}

}  // namespace daxel::ui
