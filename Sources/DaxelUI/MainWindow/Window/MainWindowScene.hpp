#pragma once
// The object graph behind the one main window: the service container, the shared status model,
// the navigation model, the window actions, the embedded section builders and the view model of
// every section, each made at its first read and kept for the life of the application. It runs
// the palette's and the File menu's commands, keeps the settings tab in step with the
// destination and gives embedded sections their context. Main actor only.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardViewModel.hpp"
#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"
#include "DaxelUI/MainWindow/Palette/CommandPaletteModel.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"
#include "DaxelUI/MainWindow/Privacy/LedgerViewModel.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiViewModel.hpp"
#include "DaxelUI/MainWindow/Writing/VoiceViewModel.hpp"
#include "DaxelUI/MainWindow/Writing/WritingProfilesViewModel.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsPaneContext.hpp"
#include "DaxelUI/MainWindow/Window/SectionPlaceholder.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include <functional>
#include <memory>

namespace daxel::ui {

class AppStatusModel;
class ReminderEngine;
class AboutYouEngine;

/// How the window reaches the rest of the application.
struct MainWindowActions {
    /// Routes a window request (the application opens the setup flow instead until it is set up).
    std::function<void(const WindowRequest&)> open;
    std::function<void()> showOnboarding;
    std::function<void()> requestAccessibilityAccess;
};

class MainWindowScene {
public:
    MainWindowScene(DaxelServices services, std::shared_ptr<AppStatusModel> status,
                    std::shared_ptr<ReminderEngine> reminders, std::shared_ptr<AboutYouEngine> aboutYou,
                    MainWindowEmbeds embeds, std::shared_ptr<MainWindowPreferences> preferences,
                    MainWindowActions actions, MainActor& mainActor, Scheduler& scheduler);
    MainWindowScene(const MainWindowScene&) = delete;
    MainWindowScene& operator=(const MainWindowScene&) = delete;

    const DaxelServices services;
    const std::shared_ptr<AppStatusModel> status;
    MainWindowModel model;
    MainWindowActions actions;
    /// Replaced by the application when its embedded builders change (it then also updates the
    /// model's availability).
    MainWindowEmbeds embeds;
    /// The one reminder engine of the application; absent in window-only tests.
    const std::shared_ptr<ReminderEngine> reminders;
    /// The one About You engine of the application; absent in window-only tests.
    const std::shared_ptr<AboutYouEngine> aboutYou;
    /// The desktop pieces the Settings section's own panes use; tests replace them.
    SettingsPaneContext settingsPanes = SettingsPaneContext::system();
    /// Where the Writing section's try-it draft is copied; none copies nothing.
    std::shared_ptr<desktop::Pasteboard> pasteboard;
    MainActor& mainActor() const { return main_; }
    Scheduler& scheduler() const { return scheduler_; }

    // The section view models, made at their first read.
    /// The Dashboard's model over the scene's services and status, in the user's calendar.
    DashboardViewModel& dashboard();
    /// The one Wiki model of the window, over the services' store.
    WikiViewModel& wiki();
    /// The one settings model of the window, over the scene's services and status.
    SettingsViewModel& settings();
    /// The Memory section's explorer, on its entities, over the services' store, settings and clock.
    MemoryExplorerViewModel& memory();
    /// A second, separate explorer for the Activity section, on its captures.
    MemoryExplorerViewModel& activity();
    /// The style profiles over the services' store and clock.
    WritingProfilesViewModel& writing();
    /// The Your Voice model over the services' voice store, voice writer, settings and clock.
    VoiceViewModel& voice();
    /// The data-flow ledger over the services' store and clock.
    LedgerViewModel& ledger();
    CommandPaletteModel& palette();
    /// Which section view models exist so far.
    bool hasSettings() const { return settings_ != nullptr; }
    bool hasPalette() const { return palette_ != nullptr; }
    bool hasDashboard() const { return dashboard_ != nullptr; }

    /// A fresh context for an embedded section; its closures do nothing once the scene is gone.
    MainWindowEmbedContext embedContext() const;

    /// The memory may hold new or changed records (the pipeline reported): the Memory, Activity
    /// and Wiki lists made so far load again, keeping their selection.
    void memoryChanged();

    /// Runs a palette or menu command and returns at once.
    void run(PaletteCommand command);
    /// Opens the palette (resetting it) or closes it.
    void togglePalette();

private:
    void syncSettingsTab(const NavigationDestination& destination);

    MainActor& main_;
    Scheduler& scheduler_;
    std::unique_ptr<DashboardViewModel> dashboard_;
    std::unique_ptr<WritingProfilesViewModel> writing_;
    std::unique_ptr<VoiceViewModel> voice_;
    std::unique_ptr<WikiViewModel> wiki_;
    std::unique_ptr<SettingsViewModel> settings_;
    std::unique_ptr<LedgerViewModel> ledger_;
    std::unique_ptr<MemoryExplorerViewModel> memory_, activity_;
    std::unique_ptr<CommandPaletteModel> palette_;
    WeakSelf<MainWindowScene> self_{this};
};

}  // namespace daxel::ui
