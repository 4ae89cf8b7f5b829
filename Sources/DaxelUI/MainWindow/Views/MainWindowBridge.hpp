#pragma once
// The main window's QML reaches the scene, its navigation model, the palette model, the status
// model and the account service through this one adapter: a property per observed value whose
// notify signal fires when the value really changes, and invokables that call the models'
// operations. GUI thread only.

#include "DaxelPlatform/Desktop/SystemAppearance.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Views/RootViewRules.hpp"
#include "DaxelUI/MainWindow/Window/MainMenu.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowScene.hpp"

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace daxel::ui {

class PrivacySectionAdapter;
class SettingsSectionAdapter;
class WikiSectionAdapter;
class WritingSectionAdapter;
class MemorySectionAdapter;
class ActivitySectionAdapter;
class DashboardSectionAdapter;
class AboutYouPageAdapter;

class MainWindowBridge final : public QObject {
    Q_OBJECT
    // Navigation and the window's title bar.
    Q_PROPERTY(QString section READ section NOTIFY destinationChanged)
    Q_PROPERTY(QString title READ title NOTIFY destinationChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY destinationChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY historyChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY historyChanged)
    Q_PROPERTY(QString backHelp READ backHelp CONSTANT)
    Q_PROPERTY(QString forwardHelp READ forwardHelp CONSTANT)
    Q_PROPERTY(QString paletteHelp READ paletteHelp CONSTANT)
    // The sidebar and its footer.
    Q_PROPERTY(QVariantList sidebarGroups READ sidebarGroups NOTIFY availabilityChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth CONSTANT)
    Q_PROPERTY(bool hasAccount READ hasAccount CONSTANT)
    Q_PROPERTY(QVariantMap account READ account NOTIFY accountChanged)
    Q_PROPERTY(QString captureTitle READ captureTitle NOTIFY captureChanged)
    Q_PROPERTY(QString captureToggleTitle READ captureToggleTitle NOTIFY captureChanged)
    // The detail column.
    Q_PROPERTY(QVariantMap content READ content NOTIFY contentChanged)
    // The desktop's display settings the window's style follows.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY appearanceChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY appearanceChanged)
    // The command palette.
    Q_PROPERTY(bool paletteVisible READ paletteVisible WRITE setPaletteVisible NOTIFY paletteVisibleChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList paletteRows READ paletteRows NOTIFY paletteRowsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    // The menu bar.
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
    // The key equivalents: which exist changes only with the menus themselves; whether each
    // is enabled follows every validation. The window's shortcut objects are made once per
    // set of menus, so no shortcut of an earlier validation can still answer a key.
    Q_PROPERTY(QVariantList menuShortcuts READ menuShortcutList NOTIFY menuShortcutsChanged)
    Q_PROPERTY(QVariantList menuShortcutsEnabled READ menuShortcutsEnabled NOTIFY menuShortcutsEnabledChanged)

public:
    using MenuAction = std::function<void(const MenuItemDescription&)>;

    MainWindowBridge(MainWindowScene& scene, std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~MainWindowBridge() override;

    bool reduceMotion() const { return appearanceValues_.reduceMotion; }
    bool reduceTransparency() const { return appearanceValues_.reduceTransparency; }
    bool increaseContrast() const { return appearanceValues_.increasedContrast; }

    QString section() const;
    QString title() const;
    QString subtitle() const;
    bool canGoBack() const { return *scene_.model.canGoBack; }
    bool canGoForward() const { return *scene_.model.canGoForward; }
    QString backHelp() const;
    QString forwardHelp() const;
    QString paletteHelp() const;
    QVariantList sidebarGroups() const;
    double sidebarWidth() const { return sidebar_.idealWidth(); }
    bool hasAccount() const { return static_cast<bool>(scene_.services.account); }
    QVariantMap account() const;
    QString captureTitle() const;
    QString captureToggleTitle() const;
    QVariantMap content() const { return content_; }
    bool paletteVisible() const { return *scene_.model.isPaletteVisible; }
    void setPaletteVisible(bool visible) { scene_.model.isPaletteVisible.set(visible); }
    QString query() const;
    void setQuery(const QString& text);
    QVariantList paletteRows() const;
    int selectedIndex() const;
    bool isSearching() const;
    QVariantList menus() const { return menus_; }
    struct MenuShortcut {
        QKeySequence sequence;
        int menu = 0;
        int item = 0;
        bool enabled = false;
    };
    /// Every item with a key equivalent: its key (⌘ as Ctrl, ⌥ Alt, ⌃ Super) and where it sits.
    const std::vector<MenuShortcut>& menuShortcuts() const { return shortcuts_; }
    /// The same for the window's QML: sequence (text), menu and item of each.
    QVariantList menuShortcutList() const;
    /// Whether each of them is enabled now, in the same order.
    QVariantList menuShortcutsEnabled() const;

    Q_INVOKABLE void goBack() { scene_.model.goBack(); }
    Q_INVOKABLE void goForward() { scene_.model.goForward(); }
    Q_INVOKABLE void togglePalette() { scene_.togglePalette(); }
    Q_INVOKABLE void select(const QString& section);
    Q_INVOKABLE void toggleCapture();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void moveSelection(int delta);
    /// Return, or a click after selecting the row: closes the palette, then navigates or runs.
    Q_INVOKABLE void chooseSelected();
    Q_INVOKABLE void clickRow(int index);
    Q_INVOKABLE bool sidebarCollapsed() const { return sidebar_.isCollapsed(); }
    Q_INVOKABLE void sidebarWidthMeasured(double width) { sidebar_.widthMeasured(width); }
    Q_INVOKABLE void sidebarVisibilityChanged(bool detailOnly) { sidebar_.visibilityChanged(detailOnly); }
    Q_INVOKABLE void triggerMenuItem(int menu, int item);

    /// The menu bar's items and what choosing one does; validation is re-run whenever what it
    /// looks at changes.
    void setMenus(std::vector<MenuDescription> menus, MenuAction perform,
                  std::function<MenuValidationContext()> validationContext);
    /// Re-runs the menu validation (the window's key state changed).
    void revalidateMenus();
    /// The account service's states, delivered on the GUI thread.
    void accountStateReceived(const AccountState& state);

Q_SIGNALS:
    void appearanceChanged();
    /// An action of the window's own: "performClose:", "toggleSidebar:", "copy:" ...
    void windowAction(const QString& action);
    /// Help › Manual's own dialog, with what it says.
    void manualHelp(const QString& text);
    void destinationChanged();
    void historyChanged();
    void availabilityChanged();
    void accountChanged();
    void captureChanged();
    void contentChanged();
    void paletteVisibleChanged();
    void queryChanged();
    void paletteRowsChanged();
    void selectedIndexChanged();
    void isSearchingChanged();
    void menusChanged();
    void menuShortcutsChanged();
    void menuShortcutsEnabledChanged();

private:
    void rebuildContent();
    void followAccount();

    MainWindowScene& scene_;
    SidebarMemory sidebar_;
    QVariantMap content_;
    std::optional<ChatSectionRequest> shownChatRequest_;
    std::optional<GraphSectionRequest> shownGraphRequest_;
    std::optional<MainWindowSection> shownSection_;
    /// The object of the embedded section on screen: the screen holds only a plain pointer to
    /// it, so the host shares in owning it while it is shown.
    std::shared_ptr<QObject> shownEmbed_;
    /// The Settings section's adapter, made anew each time the section comes on screen.
    std::unique_ptr<SettingsSectionAdapter> settingsSection_;
    /// The Privacy & Data section's, likewise.
    std::unique_ptr<PrivacySectionAdapter> privacySection_;
    std::unique_ptr<WikiSectionAdapter> wikiSection_;
    std::unique_ptr<WritingSectionAdapter> writingSection_;
    /// The Memory and Activity sections' adapters, made anew each time their section comes on
    /// screen and told of every later destination while it stays.
    std::unique_ptr<MemorySectionAdapter> memorySection_;
    std::unique_ptr<ActivitySectionAdapter> activitySection_;
    std::unique_ptr<DashboardSectionAdapter> dashboardSection_;
    std::unique_ptr<AboutYouPageAdapter> aboutYouSection_;
    std::optional<AccountUser> user_;
    std::vector<MenuDescription> menuDescriptions_;
    MenuAction performMenu_;
    std::function<MenuValidationContext()> validationContext_;
    QVariantList menus_;
    std::vector<MenuShortcut> shortcuts_;
    std::vector<Observation> observations_;
    std::jthread accountTask_;
    std::unique_ptr<SystemAppearance> appearance_;
    AppearanceValues appearanceValues_;
};

/// A glyph of the bundled font standing for a system symbol name.
QString symbolGlyph(std::string_view symbolName);

}  // namespace daxel::ui
