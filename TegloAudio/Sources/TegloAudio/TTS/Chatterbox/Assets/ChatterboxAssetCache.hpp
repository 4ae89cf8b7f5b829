#pragma once
// How both Chatterbox engines find their asset set in the synthesis model cache: the first
// missing model folder or auxiliary file calls the hub download for the whole repository and
// then fetches the auxiliary files still missing one by one; the models load for CPU and GPU;
// auxiliary files that fail to load are deleted and fetched once more (never offline, never
// after a cancellation).

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::ChatterboxAssetCache {

struct Plan {
    Repo repo;
    /// The hub's variant of the repository's model set, if any.
    std::optional<std::string> variant;
    /// Model folders, in the order they are loaded.
    std::vector<std::string> models;
    std::vector<std::string> auxFiles;
    /// Leads each fetched file's description ("chatterbox" gives "chatterbox tables/...").
    std::string fetchName;
    std::string downloadingMessage;
    /// Followed by the repository folder's path.
    std::string foundMessage;
    const AppLogger* logger;
};

/// The synthesis cache root + "Models", made if missing.
std::filesystem::path defaultCacheRoot();

/// The repository folder inside `base`, every expected path present once this returns.
std::filesystem::path ensure(const std::filesystem::path& base, const Plan& plan, const DownloadProgressHandler& progressHandler,
                             const HubCallOptions& options);

/// Loads the plan's models from `repoDir` into `into`, one target for each, in order.
void loadModels(const std::filesystem::path& repoDir, const Plan& plan, const HubCallOptions& options,
                std::initializer_list<std::shared_ptr<MLModel>*> into);

/// Runs `load`; when it fails, deletes the auxiliary files, fetches them again and runs it once more.
void loadAuxRepairingOnce(const std::filesystem::path& repoDir, const Plan& plan, const HubCallOptions& options,
                          const std::function<void()>& load);

}  // namespace teglo::ChatterboxAssetCache
