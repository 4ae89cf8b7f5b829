#pragma once
// Repair of stage-model caches left by older installations: legacy bundles (without the
// flexible-shape metadata) are moved aside, the repository is downloaded again, the fresh
// bundles are checked, and the old copies are then deleted or put back. A repair interrupted
// before is finished or undone first.
//
// A bundle B of a repository folder R is current when R/B/"model.mil" holds the flexible-shape
// marker, or when R/B holds this runtime's manifest and the backend file it names; it is legacy
// when R/B exists and is not current. A missing bundle is neither.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"

namespace teglo {

namespace ZivuvoDuzModelCompatibility {

inline constexpr std::string_view flexibleShapeMarker = "[FlexibleShapeInformation =";
inline constexpr std::string_view backupSuffix = ".pre-flexible-shape-migration";

/// True when the bundle folder exists and is current.
bool isCurrentBundle(const std::filesystem::path& bundle);
/// The legacy bundles among `modelNames` in `repoDirectory`, in ascending order. Never fails:
/// what cannot be read counts as legacy.
std::vector<std::string> existingBundlesRequiringMigration(const std::filesystem::path& repoDirectory,
                                                           const ModelNameSet& modelNames);

}  // namespace ZivuvoDuzModelCompatibility

class ZivuvoDuzModelCacheMigrationCoordinator {
public:
    /// Downloads `repo` into the models folder; the hub's download by default.
    using Download = std::function<void(Repo repo, const std::filesystem::path& modelsDirectory,
                                        const DownloadProgressHandler& progressHandler, const HubCallOptions& options)>;

    static ZivuvoDuzModelCacheMigrationCoordinator& shared();

    explicit ZivuvoDuzModelCacheMigrationCoordinator(Download download = {});

    /// Recovers an interrupted repair, then replaces the legacy stage bundles of `repoDirectory`
    /// (inside `modelsDirectory`). Passes on file-system and download errors; throws
    /// ZivuvoDuzError::DownloadFailed when a fresh bundle is still legacy. Repairs of one folder
    /// never overlap: a second one waits for the first and then looks again.
    void repairIfNeeded(Repo repo, const std::filesystem::path& modelsDirectory,
                        const std::filesystem::path& repoDirectory, const DownloadProgressHandler& progressHandler = {},
                        const HubCallOptions& options = {});

private:
    void repair(Repo repo, const std::filesystem::path& modelsDirectory, const std::filesystem::path& repoDirectory,
                const DownloadProgressHandler& progressHandler, const HubCallOptions& options);
    void recoverInterruptedMigration(const std::filesystem::path& repoDirectory, const ModelNameSet& modelNames);
    void rollback(const std::vector<std::string>& moved, const std::filesystem::path& repoDirectory);

    AppLogger logger_;
    Download download_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::set<std::filesystem::path> inFlight_;
};

}  // namespace teglo
