#pragma once
// The About pane's logic: the version line from the application's information, the data folder
// with its reveal, and the store's figures, loaded each time the pane comes on screen (a failed
// load hides them). Also the managed-models pane's one value. Main actor only.

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelPlatform/Desktop/Workspace.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace daxel::ui {

/// The application's information entries ("CFBundleShortVersionString", "CFBundleVersion"),
/// set once by the program's entry; empty in programs that set none.
class BundleInfo {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;
    static Entries main();
    static void setMain(Entries entries);
};

class AboutPaneModel {
public:
    AboutPaneModel(std::shared_ptr<MemoryStore> store, std::shared_ptr<Workspace> workspace, MainActor& main,
                   std::function<Environment()> environment = DaxelPaths::processEnvironment);
    AboutPaneModel(const AboutPaneModel&) = delete;
    AboutPaneModel& operator=(const AboutPaneModel&) = delete;

    /// The pane came on screen: loads the figures again.
    void appear();
    /// The data folder, computed again from the environment on each read.
    std::filesystem::path dataFolder() const;
    /// Shows the data folder in the file manager; where nothing showed it, `unrevealed` names it.
    void revealDataFolder();
    /// The folder no file manager showed, until dismissed or the next try.
    std::optional<std::filesystem::path> unrevealed;

    const Observed<std::optional<StoreStatistics>>& statistics() const { return statistics_; }

    /// "Development build" without a short version; "Version 2.1 (57)"; "Version 2.1".
    static std::string versionText(const BundleInfo::Entries& info);
    static std::string versionText() { return versionText(BundleInfo::main()); }

private:
    std::shared_ptr<MemoryStore> store_;
    std::shared_ptr<Workspace> workspace_;
    MainActor& main_;
    std::function<Environment()> environment_;
    Observed<std::optional<StoreStatistics>> statistics_;
    uint64_t generation_ = 0;
    WeakSelf<AboutPaneModel> self_{this};
};

namespace ManagedModelsPane {
/// "On" while cloud processing is on, else "Off".
std::string_view sentToDaxel(bool cloudProcessingEnabled);
}

}  // namespace daxel::ui
