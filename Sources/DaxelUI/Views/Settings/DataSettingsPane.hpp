#pragma once
// The Export & Delete pane of Privacy & Data: what the memory holds, the database file revealed
// in the file manager, the export of every table into a new folder inside one the user chooses,
// and the two destructive actions behind their confirmations. Every action is one of the
// settings model's data operations; the pane keeps only the two dialog flags. Main actor only.

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelPlatform/Desktop/Workspace.hpp"
#include "DaxelUI/Views/Settings/FolderChooser.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class SettingsViewModel;

class DataSettingsPaneModel {
public:
    struct Sources {
        std::shared_ptr<FolderChooser> chooser;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<const WallClock> clock;
        std::function<Environment()> environment = DaxelPaths::processEnvironment;
        /// Puts a text on the clipboard; none copies nothing.
        std::function<void(const std::string&)> copyText = {};
    };
    DataSettingsPaneModel(SettingsViewModel& model, Sources sources);

    // Pane-local state.
    bool confirmReset = false;
    bool confirmWipe = false;
    /// The database file, while no file manager showed it, until dismissed or the next try.
    std::optional<std::filesystem::path> unrevealed;

    struct Row {
        std::string label;
        std::string value;
        bool operator==(const Row&) const = default;
    };
    /// The figure rows; none while there are no statistics ("Loading…" is shown instead).
    static std::vector<Row> rows(const StoreStatistics& statistics, std::string_view locale = {},
                                 std::string_view timeZone = {});
    /// "corvan-daxel Export " and the local date and time as "yyyy-MM-dd HHmm".
    static std::string exportFolderName(Date now, std::string_view locale = {}, std::string_view timeZone = {});

    /// Asks for a folder and, unless cancelled, starts the export into a new folder inside it.
    void exportEverything();
    /// Shows the database file in the file manager; where nothing showed it, `unrevealed` names
    /// it. Returns whether it showed.
    bool revealDatabase();
    /// Puts the unrevealed file's path on the clipboard.
    void copyUnrevealedPath() const;
    void dismissUnrevealed() { unrevealed.reset(); }
    /// The dialogs' action buttons; each closes its dialog.
    void confirmRebuild();
    void confirmDeleteEverything();

private:
    SettingsViewModel& model_;
    Sources sources_;
};

}  // namespace daxel::ui
