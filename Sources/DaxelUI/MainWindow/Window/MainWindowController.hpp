#pragma once
// Owns the one main window: made at the first show around the QML root view over the scene,
// shown at a requested destination, reported to the activation controller under "main" while
// open, and kept (with its frame, saved under "CorvanelleDaxel.Main") after it closes. GUI
// thread only.

#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"
#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"
#include "DaxelUI/MainWindow/Window/MainMenu.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowScene.hpp"
#include "DaxelUI/MainWindow/Window/WindowRouter.hpp"

#include <QSize>

#include <functional>
#include <memory>
#include <string_view>

class QQmlEngine;
class QQuickWindow;

namespace daxel::ui {

class MainWindowBridge;

class MainWindowController final : public MainWindowPresenting {
public:
    static constexpr std::string_view frameKey = "CorvanelleDaxel.Main";
    static constexpr int contentWidth = 1120;
    static constexpr int contentHeight = 740;
    /// The smallest window every section is laid out for: what a small laptop's screen leaves.
    static inline const QSize minimumSize{800, 600};

    MainWindowController(std::shared_ptr<MainWindowScene> scene, std::shared_ptr<ActivationPolicyController> activation,
                         std::shared_ptr<UserDefaults> defaults = std::make_shared<JSONFileUserDefaults>());
    ~MainWindowController() override;
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    /// Navigates, makes the window when needed, restores it when minimised, reports it and
    /// brings it to the front.
    void show(const NavigationDestination& destination) override;
    /// Closes the window as its close button would.
    void close();
    bool isVisible() const;
    /// The window exists and is the active window.
    bool isKey() const;

    MainWindowScene& scene() { return *scene_; }
    /// Null until the first show.
    QQuickWindow* window() const { return window_; }
    MainWindowBridge* bridge() const { return bridge_; }

    /// The menu bar's content (from the menu controller), kept for a window made later.
    void setMenus(std::vector<MenuDescription> menus, std::function<void(const MenuItemDescription&)> perform,
                  std::function<MenuValidationContext()> validationContext);
    /// Hands one of the window's own actions (close, minimise, full screen, the sidebar, editing)
    /// to the window.
    void performWindowAction(std::string_view action);
    /// Shows Help › Manual's own dialog with this text (where to read the manual).
    void showManualHelp(const std::string& text);

    /// The window's close: the palette closes, the activation controller hears of it.
    void windowWillClose();

private:
    void makeWindow();
    void restoreFrame();
    void saveFrame();

    std::shared_ptr<MainWindowScene> scene_;
    std::shared_ptr<ActivationPolicyController> activation_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<QQmlEngine> engine_;
    MainWindowBridge* bridge_ = nullptr;
    QQuickWindow* window_ = nullptr;
    struct Menus {
        std::vector<MenuDescription> menus;
        std::function<void(const MenuItemDescription&)> perform;
        std::function<MenuValidationContext()> validationContext;
    };
    std::optional<Menus> menus_;
};

/// The application's full menu, with the actions of its own items against the main window. The
/// application installs it whenever it turns regular.
class MainMenuController {
public:
    /// `openManual` opens the installed manual in the desktop's viewer and says whether it did
    /// (by default the manual page or the README, as xdg-open would); when it did not, the main
    /// window shows its own Help (`MainMenu::manualHelp`) over what `installedManual` finds (by
    /// default the manual page and README beside the program's prefix, then under /usr).
    MainMenuController(std::weak_ptr<MainWindowController> controller, std::function<void()> openSetupGuide,
                       std::function<bool()> openManual = {}, std::function<InstalledManual()> installedManual = {});

    /// Builds the menu afresh and makes it the application's menu (the main window's menu bar),
    /// taking over from the minimal menu.
    void install();
    /// Whether the item is enabled now, and its check mark.
    MenuItemValidation validateMenuItem(const MenuItemDescription& item) const;
    MenuValidationContext validationContext() const;
    /// Carries out an item: the menu controller's own actions, the window's, or the
    /// application's (hide, quit).
    void perform(const MenuItemDescription& item);

    // The own actions.
    void openSettings();
    void openPrivacy();
    void showWindow();
    void setupGuide();
    void openManual();
    void showKeyboardShortcuts();
    void newChat();
    void openChatWindow();
    void showSection(int tag);
    void togglePalette();
    void goBack();
    void goForward();

private:
    std::weak_ptr<MainWindowController> controller_;
    std::function<void()> openSetupGuide_;
    std::function<bool()> openManual_;
    std::function<InstalledManual()> installedManual_;
};

}  // namespace daxel::ui
