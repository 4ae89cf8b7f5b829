#pragma once
// Assembles Rader Ivadev from the service container and keeps it running: the coordinator, the
// overlay as its surface, the coordinator's hooks to the desktop (clipboard, frontmost
// application, window opening) and the fill shortcut, registered again whenever its settings
// change. Main actor only; owned by a std::shared_ptr.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelPlatform/Desktop/AccessibilityAnnouncer.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistHotKey.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistOverlay.hpp"
#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"
#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsModel.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace daxel::ui {

/// What Rader Ivadev needs of the desktop.
struct FieldAssistPlatform {
    MainActor& mainActor;
    Scheduler& scheduler;
    HotKeySystem& hotKeys;
    std::shared_ptr<desktop::Desktop> desktop;
    std::shared_ptr<desktop::Pasteboard> pasteboard;
    platform::SystemSounds& sounds;
    std::shared_ptr<desktop::AccessibilityAnnouncer> announcer;
    std::shared_ptr<FieldAssistPanelHost> panels;
};

class FieldAssistController : public std::enable_shared_from_this<FieldAssistController> {
public:
    using Done = std::function<void()>;

    /// None without a focused-field source or a fill service.
    static std::shared_ptr<FieldAssistController> make(const DaxelServices& services,
                                                       std::function<void(const WindowRequest&)> openWindow,
                                                       FieldAssistPlatform platform);
    ~FieldAssistController();

    /// Starts the overlay, then the coordinator, then applies the shortcut settings and follows
    /// their changes; `done` once running. A second start does nothing.
    void start(Done done = {});
    /// The reverse: stops following, drops the shortcut, stops the coordinator, then the overlay.
    void stop(Done done = {});
    bool isStarted() const { return isStarted_; }
    void fillFocusedField();

    const std::shared_ptr<FieldAssistCoordinator>& coordinator() const { return coordinator_; }
    const std::shared_ptr<FieldAssistOverlay>& overlay() const { return overlay_; }
    const FieldAssistHotKey& hotKey() const { return hotKey_; }

    /// The main window's builder of the Rader Ivadev pane: the first showing makes the one
    /// settings model (over the live coordinator), every showing a new pane over it.
    MainWindowEmbeds::FieldAssistBuilder mainWindowEmbed();
    const std::shared_ptr<FieldAssistSettingsModel>& settingsModel() const { return settingsModel_; }

    /// Gets the text about a shortcut that could not be taken.
    std::function<void(const std::string&)> onShortcutNotice;

    /// The notice for a chord another application holds.
    static std::string reservedNotice(const KeyboardShortcut& shortcut);

    FieldAssistController(FieldAssistPlatform platform, std::shared_ptr<SettingsStore> settings);

private:
    void applyShortcut(const ShortcutSettings& shortcuts);

    FieldAssistPlatform platform_;
    std::shared_ptr<FieldAssistCoordinator> coordinator_;
    std::shared_ptr<FieldAssistOverlay> overlay_;
    FieldAssistHotKey hotKey_;
    std::shared_ptr<SettingsStore> settings_;
    std::jthread settingsTask_;
    bool isStarted_ = false;
    /// Counts starts and stops, so a settings update of an earlier run is dropped.
    uint64_t run_ = 0;
    bool hasAppliedShortcut_ = false;
    std::optional<KeyboardShortcut> requestedShortcut_;
    std::shared_ptr<FieldAssistSettingsModel> settingsModel_;
    /// The pane on screen; the main window keeps only a plain pointer to it.
    std::shared_ptr<QObject> shownPane_;
};

}  // namespace daxel::ui
