#pragma once
// The model behind Rader Ivadev's settings pane: reads the Rader Ivadev section and the shortcuts
// of the settings document through the shared AppStatusModel, edits them one value at a time,
// keeps the apps and websites where the logo stays hidden, checks a new fill shortcut against
// the desktop and the program's other shortcuts, lists this run's fills and undoes one through
// the fill service. It reports in two lines: `message` (an undo that worked) and `errorMessage`
// (a refused check, a failed write or a failed undo).
//
// The model never tells the engine of an edit: the coordinator follows the settings store.
// Main actor only; the fill service's blocking calls run off it. Operations take an optional
// `done`, called on the main actor once the operation has finished.

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace daxel::ui {

class FieldAssistSettingsModel : public std::enable_shared_from_this<FieldAssistSettingsModel> {
public:
    using Done = std::function<void()>;
    using SystemShortcutCheck = std::function<bool(const KeyboardShortcut&)>;

    static constexpr int64_t recentFillLimit = 20;

    /// `isSystemShortcut` defaults to the desktop's own key bindings.
    FieldAssistSettingsModel(MainActor& mainActor, DaxelServices services, std::shared_ptr<AppStatusModel> status,
                             SystemShortcutCheck isSystemShortcut = {});

    // Observed state.
    const Observed<std::vector<FieldFillRecord>>& recentFills() const { return recentFills_; }
    const Observed<std::optional<std::string>>& message() const { return message_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observed<std::optional<UUID>>& undoingRecordID() const { return undoingRecordID_; }
    const Observed<std::set<UUID>>& undoneRecordIDs() const { return undoneRecordIDs_; }

    /// The live engine, set by the controller; every assignment is announced.
    const std::shared_ptr<FieldAssistCoordinator>& coordinator() const { return coordinator_; }
    void setCoordinator(std::shared_ptr<FieldAssistCoordinator> coordinator);
    /// Heard on every assignment of the coordinator.
    [[nodiscard]] Observation observeCoordinator(std::function<void()> observer);

    const std::shared_ptr<AppStatusModel>& status() const { return status_; }
    const DaxelServices& services() const { return services_; }

    // Derived.
    /// A focused-field source and a fill service are both there.
    bool isAvailable() const { return services_.fieldFocus && services_.fieldFill; }
    const FieldAssistSettings& settings() const { return status_->settings()->fieldAssist; }
    const ShortcutSettings& shortcuts() const { return status_->settings()->shortcuts; }
    /// The coordinator's apps without field access; empty without a coordinator.
    std::vector<AppIdentity> appsWithoutFieldAccess() const;

    /// Refreshes the app status, then loads the recent fills.
    void load(Done done = {});
    /// The 20 newest fills of this run; nothing changes without a fill service.
    void loadRecentFills(Done done = {});

    void setEnabled(bool enabled, Done done = {});
    void setPlaysSounds(bool plays, Done done = {});
    void setIncludeSurroundingText(bool include, Done done = {});
    void setShowOptionsWhenMemoryMissing(bool show, Done done = {});
    /// Stores the seconds within 3 ... 15.
    void setUndoChipSeconds(double seconds, Done done = {});
    void setConfirmEachCloudSend(bool confirm, Done done = {});
    /// Adds the identifier, trimmed of spaces and tabs, when it looks like a bundle identifier.
    void disableApp(const std::string& bundleID, Done done = {});
    /// Removes exactly that identifier.
    void enableApp(const std::string& bundleID, Done done = {});
    /// Adds the typed website's bare host, when it has one.
    void disableHost(const std::string& typed, Done done = {});
    /// Removes exactly that host.
    void enableHost(const std::string& host, Done done = {});
    /// Stores the chord and turns the fill shortcut on in one change, unless it is refused.
    void setFillShortcut(const KeyboardShortcut& shortcut, Done done = {});
    void setFillShortcutEnabled(bool enabled, Done done = {});
    /// Why the chord cannot be the fill shortcut; none when it can.
    std::optional<std::string> shortcutProblem(const KeyboardShortcut& shortcut) const;
    /// Undoes the fill through the fill service and says how it went.
    void undo(const FieldFillRecord& record, Done done = {});
    void dismissMessage();

    /// The receipt an undo needs: a fill written into the field; none for one only prepared or
    /// only put on the clipboard.
    static std::optional<FieldInsertionReceipt> receipt(const FieldFillRecord& record);
    /// The one-line summary of the record in the list.
    static std::string outcomeSummary(const FieldFillRecord& record);
    /// The text of a filled outcome, written or not; none otherwise.
    static std::optional<std::string> filledText(const FieldFillRecord& record);

private:
    void edit(std::function<void(AppSettings&)> change, Done done);
    void refuse(std::string reason, Done done);

    MainActor& main_;
    DaxelServices services_;
    std::shared_ptr<AppStatusModel> status_;
    SystemShortcutCheck isSystemShortcut_;
    std::shared_ptr<FieldAssistCoordinator> coordinator_;
    Observed<int> coordinatorSerial_{0};

    Observed<std::vector<FieldFillRecord>> recentFills_;
    Observed<std::optional<std::string>> message_;
    Observed<std::optional<std::string>> errorMessage_;
    Observed<std::optional<UUID>> undoingRecordID_;
    Observed<std::set<UUID>> undoneRecordIDs_;
};

}  // namespace daxel::ui
