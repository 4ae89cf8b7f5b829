#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxAssetCache.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::ChatterboxAssetCache {

namespace fs = std::filesystem;

namespace {

void ensureAuxAssets(const fs::path& repoDir, const Plan& plan, const HubCallOptions& options) {
    for (const auto& path : plan.auxFiles) {
        const fs::path destination = repoDir / path;
        if (FileManager::fileExists(destination)) continue;
        FileManager::createDirectory(destination.parent_path(), true);
        const std::string url = ModelRegistry::resolveModel(remotePath(plan.repo), path, "main");
        AssetDownloader::fetchToFile(url, plan.fetchName + " " + path, destination,
                                     HFClient::session(), *plan.logger, options.token);
    }
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

fs::path defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    FileManager::createDirectory(root, true);
    return root;
}

fs::path ensure(const fs::path& base, const Plan& plan, const DownloadProgressHandler& progressHandler,
                const HubCallOptions& options) {
    const fs::path repoDir = base / folderName(plan.repo);
    bool missing = false;
    for (const auto* paths : {&plan.models, &plan.auxFiles})
        for (const auto& path : *paths)
            if (!missing) missing = !FileManager::fileExists(repoDir / path);
    if (missing) {
        plan.logger->info(plan.downloadingMessage);
        ModelHub::download(plan.repo, base, plan.variant, {}, DownloadConfig::default_, progressHandler, options);
        ensureAuxAssets(repoDir, plan, options);
    } else {
        plan.logger->info(plan.foundMessage + repoDir.string());
    }
    return repoDir;
}

void loadModels(const fs::path& repoDir, const Plan& plan, const HubCallOptions& options,
                std::initializer_list<std::shared_ptr<MLModel>*> into) {
    MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuAndGPU;
    daxel::checkCancellation(options.token);
    auto target = into.begin();
    for (const auto& name : plan.models) {
        if (target == into.end()) break;
        **target++ = MLModel::load(repoDir / name, configuration);
    }
}

void loadAuxRepairingOnce(const fs::path& repoDir, const Plan& plan, const HubCallOptions& options,
                          const std::function<void()>& load) {
    try {
        load();
        return;
    } catch (...) {
        const auto error = std::current_exception();
        if (ModelHub::offlineMode()) {
            plan.logger->warning("Offline mode: aux assets failed to load and re-fetch blocked. " + describe(error));
            throw;
        }
        if (RetryPolicy::isCancellation(error)) throw;
        plan.logger->warning("Aux assets failed to load (" + describe(error) + "); re-fetching");
    }
    for (const auto& path : plan.auxFiles) {
        std::error_code ignored;
        fs::remove(repoDir / path, ignored);
    }
    ensureAuxAssets(repoDir, plan, options);
    try {
        load();
    } catch (...) {
        // Files that fail their check twice are not kept: the next call fetches them again.
        if (!RetryPolicy::isCancellation(std::current_exception()))
            for (const auto& path : plan.auxFiles) {
                std::error_code ignored;
                fs::remove(repoDir / path, ignored);
            }
        throw;
    }
}

}  // namespace teglo::ChatterboxAssetCache
