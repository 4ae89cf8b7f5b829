#pragma once
// The root of the user interface. It owns the status model, the panel, the tray item, the global
// hot keys, the setup window and tour, the main window with its router, and decides when the
// system is active: signed in (when there is an account service), the user's onboarding done and
// setup recorded. Active, the panel shows, the shortcuts work, capture, Rader Ivadev and dictation
// run; inactive, every window request opens the setup window. Main actor only.

#include "DaxelAI/Transparency/ConfirmingOutboundDataGate.hpp"
#include "DaxelPlatform/HotKeys/HotKeySystem.hpp"
#include "DaxelUI/AppKit/OutboundPreviewWindowPresenter.hpp"
#include "DaxelUI/AppKit/SecondaryWindows.hpp"
#include "DaxelUI/AppKit/StatusItemController.hpp"
#include "DaxelUI/Drops/DropEngine.hpp"
#include "DaxelUI/Input/GlobalHotKeyCenter.hpp"
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"
#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"
#include "DaxelUI/AppKit/DaxelWindowController.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUI/MainWindow/Window/WindowRouter.hpp"
#include "DaxelUI/Onboarding/WelcomeTourController.hpp"
#include "DaxelUI/AboutYou/AboutYouEngine.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUI/Chat/AppKit/ChatWindowController.hpp"
#include "DaxelUI/FieldAssist/FieldAssistController.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"
#include "DaxelUI/Onboarding/SetupFlowModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace daxel::ui {

class DaxelAppController final : public DaxelRouting, public std::enable_shared_from_this<DaxelAppController> {
public:
    /// What the controller asks of the desktop beyond the services.
    struct Desktop {
        TrayHost& tray;
        HotKeySystem& hotKeys;
        std::function<bool(const KeyboardShortcut&)> isReservedBySystem;
        /// Whether key events can be listened to (for the dictation key).
        std::function<bool()> inputMonitoringGranted;
        std::function<void(const std::string& url)> openURL;
        /// Asks the application to end (the tray's Quit).
        std::function<void()> quit;
        /// Brings the application's windows forward.
        std::function<void()> activateApplication;
        /// The logo of the tray button, or none.
        std::optional<std::string> trayLogo;
        /// Where the main window keeps its last section and frame; the user's standard file when
        /// none is given.
        std::shared_ptr<UserDefaults> defaults;
        /// The main window's timers (the palette's searches); a scheduler of its own when none
        /// is given.
        std::shared_ptr<Scheduler> scheduler;
        /// Rader Ivadev's desktop: the workspace it follows, the clipboard it copies to, the
        /// sounds it plays, the announcer it speaks through and its panels. Without sounds or
        /// panels Rader Ivadev stays off.
        std::shared_ptr<desktop::Desktop> workspace{};
        std::shared_ptr<desktop::Pasteboard> pasteboard{};
        std::shared_ptr<platform::SystemSounds> sounds{};
        std::shared_ptr<desktop::AccessibilityAnnouncer> announcer{};
        std::shared_ptr<FieldAssistPanelHost> fieldAssistPanels{};
        /// Reduce Motion, Reduce Transparency and Increase Contrast for the panel; all off when
        /// none is given.
        std::shared_ptr<AccessibilityPreferences> accessibility{};
        /// The panel's window on the controller's model; the Qt window when none is given.
        DaxelWindowController::WindowFactory panelWindow{};
    };

    /// Builds the controller and the objects it owns; starts nothing.
    static std::shared_ptr<DaxelAppController> make(MainActor& main, Desktop desktop, DaxelServices services,
                                                    std::shared_ptr<AccessibilityPermissionChecking> permission,
                                                    AppStatusModel::CoverageProbe coverageProbe,
                                                    std::shared_ptr<OutboundPreviewWindowPresenter> outboundReview);
    ~DaxelAppController() override;

    /// The gate that wraps every provider: the settings decide, the presenter asks the user.
    static std::shared_ptr<OutboundDataGate> makeOutboundDataGate(std::shared_ptr<SettingsStore> settings,
                                                                  std::shared_ptr<OutboundPreviewPresenting> presenter);

    /// Start-up, once: menu, status, panel (hidden), tray item, backlog, then activation or setup.
    void start(std::function<void()> done = {});

    // DaxelRouting
    void showSettings(SettingsTab tab) override;
    void showMemoryExplorer() override;
    void showOnboarding() override;
    void requestAccessibilityAccess() override;
    void open(const WindowRequest& request) override;
    std::vector<MainWindowSection> mainWindowSections() const override;

    void showChatWindow(std::optional<TypedID<Conversation>> conversation);
    void toggleMainWindow();
    void reopen();
    void handleDeepLink(const std::string& url);

    // Read access.
    const std::shared_ptr<AppStatusModel>& status() const { return status_; }
    bool isActive() const { return isActive_; }
    DaxelViewModel& daxelModel() { return *daxelModel_; }
    DaxelWindowController* daxelWindow() const { return daxelWindow_.get(); }
    StatusItemController* statusItem() const { return statusItem_.get(); }
    const std::shared_ptr<ChatSessionStore>& chatSessions() const { return chatSessions_; }
    /// Null until the chat window is first asked for.
    ChatWindowController* chatWindow() const { return chatWindow_.get(); }
    /// What every chat receives of the application: the clipboard, the opener, settings, the
    /// panel's dismissal before an insertion, and spoken announcements.
    ChatActions chatActions();
    const std::shared_ptr<FieldAssistController>& fieldAssist() const { return fieldAssist_; }
    const std::shared_ptr<ReminderEngine>& reminders() const { return reminders_; }
    const std::shared_ptr<DropEngine>& drops() const { return drops_; }
    const std::shared_ptr<AboutYouEngine>& aboutYou() const { return aboutYou_; }
    SecondaryWindows& windows() { return *windows_; }
    WelcomeTourController& tour() { return tour_; }
    const std::optional<ShortcutSettings>& registeredShortcuts() const { return registeredShortcuts_; }
    MainWindowController* mainWindowController() const { return mainWindowController_.get(); }
    MainMenuController* mainMenu() const { return mainMenu_.get(); }
    ActivationPolicyController& activation() { return *activation_; }
    /// The review of waiting background sends (the tray's action).
    void reviewCloudSends();

    /// The toasts, word for word.
    static constexpr const char* inputMonitoringToast = "Dictation needs Input Monitoring. Allow it in Settings \u203A Dictation.";
    static constexpr const char* capturePausedToast =
        "Capture is still paused, as you left it. Resume from the daxel or the menu bar.";
    static constexpr const char* backlogToast = "A background cloud send is waiting for your review in the menu bar.";
    static constexpr const char* allSetToast = "You're all set. Click the daxel any time.";

private:
    DaxelAppController(MainActor& main, Desktop desktop, DaxelServices services,
                       std::shared_ptr<AccessibilityPermissionChecking> permission,
                       AppStatusModel::CoverageProbe coverageProbe,
                       std::shared_ptr<OutboundPreviewWindowPresenter> outboundReview);
    void wire();

    void activate(std::function<void()> done = {});
    void deactivate(std::function<void()> done = {});
    void observeAccount(std::shared_ptr<AccountServicing> account);
    void registerHotKeys();
    void observeShortcutChanges();
    /// The chats read their model menus again when the provider chosen in Settings changes.
    void observeProviderChanges();
    void startFieldAssist(std::function<void()> done);
    void togglePanel();
    void outboundBacklogChanged(int count);
    void beginTour(const AccountUser& user);
    void replayTour();
    void route(const WindowRequest& request);
    MainWindowController& mainWindow();
    WindowRouter& windowRouter();
    MainWindowAvailability availability() const;
    /// The main window's destination when it exists, else the Dashboard.
    NavigationDestination currentDestination();
    void setEmbeds(MainWindowEmbeds embeds);
    /// Runs `blocking` off the main actor and `then` back on it, while the controller lives.
    void await(std::function<void()> blocking, std::function<void()> then);

    MainActor& main_;
    Desktop desktop_;
    DaxelServices services_;
    std::shared_ptr<AccessibilityPermissionChecking> permission_;
    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<KeyReleaseTracker> keyRelease_;
    std::unique_ptr<DaxelViewModel> daxelModel_;
    std::unique_ptr<DaxelWindowController> daxelWindow_;
    std::unique_ptr<StatusItemController> statusItem_;
    GlobalHotKeyCenter hotKeys_;
    std::unique_ptr<SecondaryWindows> windows_;
    std::optional<ShortcutSettings> registeredShortcuts_;
    std::shared_ptr<SetupFlowModel> setupModel_;
    WelcomeTourController tour_;
    bool isActive_ = false;
    std::jthread accountTask_;
    std::shared_ptr<ActivationPolicyController> activation_;
    std::shared_ptr<MainWindowController> mainWindowController_;
    std::unique_ptr<MainMenuController> mainMenu_;
    std::unique_ptr<WindowRouter> windowRouter_;
    MainWindowEmbeds mainWindowEmbeds_;
    std::shared_ptr<OutboundPreviewWindowPresenter> outboundReview_;
    std::shared_ptr<ChatSessionStore> chatSessions_;
    std::unique_ptr<ChatWindowController> chatWindow_;
    std::shared_ptr<ReminderEngine> reminders_;
    std::shared_ptr<DropEngine> drops_;
    std::shared_ptr<AboutYouEngine> aboutYou_;
    std::shared_ptr<FieldAssistController> fieldAssist_;
    bool backlogAnnounced_ = false;
    Observation shortcutWatch_;
    Observation providerWatch_;
};

}  // namespace daxel::ui
