// The loading side of the model hub: availability checks, the compiled-model load loop, the one
// recovery after a failed load, the size diagnosis after a second failure, and cache clearing.

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/Download/ModelHubSupport.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloAudio/Shared/SystemInfo.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;
using namespace hubsupport;

namespace {

std::string expectedRevision(Repo repo) { return ModelRegistry::mapRevision(remotePath(repo), revision(repo)); }

std::vector<std::string> sorted(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    for (const std::string& name : a)
        if (!b.count(name)) out.insert(name);
    return out;
}

/// Why a first load failed decides what happens to the cache: offline, cancelled and transient
/// failures keep it (and are thrown on); anything else purges it for one more attempt.
void rethrowUnlessRecoverable(const std::exception_ptr& failure) {
    const std::string description = localizedDescription(failure);
    if (HFClient::offlineMode()) {
        ModelHub::logger().warning("Offline mode: load failed and re-download blocked. " + description);
        std::rethrow_exception(failure);
    }
    if (RetryPolicy::isCancellation(failure)) {
        ModelHub::logger().info("Load cancelled; preserving model cache. " + description);
        std::rethrow_exception(failure);
    }
    if (RetryPolicy::isRetryable(failure)) {
        ModelHub::logger().warning("Load failed with transient network error; preserving model cache for resume. " + description);
        std::rethrow_exception(failure);
    }
    ModelHub::logger().warning("First load failed: " + description);
    ModelHub::logger().info("Deleting cache and re-downloading\u2026");
}

/// Runs `attempt`; after a recoverable failure, purges `folder` and runs `again`. A second failure
/// that is not a cancellation is diagnosed before it is thrown.
template <class First, class Again, class Diagnose>
void withOneRecovery(const fs::path& folder, First&& attempt, Again&& again, Diagnose&& diagnose) {
    try {
        attempt();
        return;
    } catch (...) {
        rethrowUnlessRecoverable(std::current_exception());
    }
    ModelCache::purgeCorruptedCache(folder);
    again(diagnose);
}

/// Makes the required files present for loadWithRecovery.
void ensureAvailable(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                     const std::optional<std::string>& variant, const DownloadConfig& config,
                     const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    const fs::path folder = directory / folderName(repo);
    const std::set<std::string> additional = minus(requiredFiles, ModelNames::getRequiredModelNames(repo, variant));
    const std::vector<std::string> candidates = ModelCache::markerMatches(folder, expectedRevision(repo))
                                                    ? ModelCache::incompleteFiles(folder, requiredFiles)
                                                    : sorted(requiredFiles);
    if (candidates.empty()) {
        ModelHub::logger().info("Found " + folderName(repo) + " locally, no download needed");
        return;
    }
    if (HFClient::offlineMode()) {
        ModelHub::logger().error("Offline mode: required models missing or incomplete at " + folder.string() + ": " + listText(candidates));
        throw DownloadError::modelMissing(folderName(repo), candidates);
    }
    ModelHub::logger().info("Models missing or incomplete in cache at " + folder.string() + ": " + listText(candidates));
    ModelHub::download(repo, directory, variant, additional, config, progressHandler, options);
}

std::optional<fs::path> homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) return fs::path(account->pw_dir);
    return std::nullopt;
}

}  // namespace

void ModelHub::loadWithRecoveryErased(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                                      const std::optional<std::string>& variant, const DownloadConfig& config,
                                      const DownloadProgressHandler& progressHandler, const std::function<void()>& load,
                                      const CallOptions& options) {
    SystemInfo::logOnce(logger());
    auto available = [&] { ensureAvailable(repo, directory, requiredFiles, variant, config, progressHandler, options); };
    available();
    withOneRecovery(
        directory / folderName(repo), load,
        [&](auto&& diagnose) {
            available();
            try {
                load();
            } catch (...) {
                if (!RetryPolicy::isCancellation(std::current_exception())) diagnose();
                throw;
            }
        },
        [&] { logLoadFailureSizeDiagnosis(repo, directory, requiredFiles, options); });
}

ModelHub::ModelDictionary ModelHub::loadModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                                               MLComputeUnits computeUnits, const std::optional<std::string>& variant,
                                               const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                                               const CallOptions& options) {
    SystemInfo::logOnce(logger());
    ModelDictionary models;
    auto once = [&] { models = loadModelsOnce(repo, modelNames, directory, computeUnits, variant, config, progressHandler, options); };
    withOneRecovery(
        directory / folderName(repo), once,
        [&](auto&& diagnose) {
            try {
                once();
            } catch (...) {
                if (!RetryPolicy::isCancellation(std::current_exception())) diagnose();
                throw;
            }
        },
        [&] {
            std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
            required.insert(modelNames.begin(), modelNames.end());
            logLoadFailureSizeDiagnosis(repo, directory, required, options);
        });
    return models;
}

ModelHub::ModelDictionary ModelHub::loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                                                   MLComputeUnits computeUnits, const std::optional<std::string>& variant,
                                                   const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                                                   const CallOptions& options) {
    SystemInfo::logOnce(logger());
    FileManager::createDirectory(directory, true);
    const fs::path folder = directory / folderName(repo);
    const std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
    const std::set<std::string> additional = minus(std::set<std::string>(modelNames.begin(), modelNames.end()), required);
    std::set<std::string> all = required;
    all.insert(additional.begin(), additional.end());

    bool needsDownload = true;
    if (ModelCache::markerMatches(folder, expectedRevision(repo))) {
        const auto missing = ModelCache::missingModels(folder, all);
        if (missing.empty()) {
            logger().info("Found " + folderName(repo) + " locally, no download needed");
            if (progressHandler) progressHandler(DownloadProgress{0.5, DownloadPhase::downloading(0, 0)});
            needsDownload = false;
        } else if (HFClient::offlineMode()) {
            logger().error("Offline mode: required models missing at " + folder.string() + ": " + listText(missing));
            throw DownloadError::modelMissing(folderName(repo), missing);
        }
    } else if (HFClient::offlineMode()) {
        logger().error("Offline mode: required models missing at " + folder.string() + ": " + listText(sorted(all)));
        throw DownloadError::modelMissing(folderName(repo), sorted(all));
    }
    if (needsDownload) {
        logger().info("Models not found in cache at " + folder.string());
        download(repo, directory, variant, additional, config, progressHandler, options);
    }

    const MLModelConfiguration configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    ModelDictionary models;
    const size_t n = modelNames.size();
    for (size_t i = 0; i < n; ++i) {
        throwIfStopped(options.token);
        const std::string& name = modelNames[i];
        const fs::path location = folder / name;
        ModelCache::validateCompiledModelLayout(location, name);
        if (progressHandler)
            progressHandler(DownloadProgress{0.5 + (static_cast<double>(i) / 2) / static_cast<double>(n), DownloadPhase::compiling(name)});
        const auto start = std::chrono::steady_clock::now();
        models[name] = MLModel::load(location, configuration);
        const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2f", milliseconds);
        logger().info("Compiled model " + name + " in " + elapsed + " ms :: " + SystemInfo::summary());
    }
    if (progressHandler) progressHandler(DownloadProgress{1.0, DownloadPhase::compiling("")});
    return models;
}

void ModelHub::logLoadFailureSizeDiagnosis(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                                           const CallOptions& options) {
    if (HFClient::offlineMode()) return;
    const fs::path folder = directory / folderName(repo);
    const std::optional<std::string> sub = subPath(repo);
    std::vector<std::string> remotePaths;
    for (const std::string& name : requiredFiles) remotePaths.push_back(sub ? *sub + "/" + name : name);
    auto within = [](const std::string& path, const std::string& folder) {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
    };
    auto keep = [&](const std::string& path, bool isFolder) {
        for (const std::string& p : remotePaths)
            if (path == p || within(path, p) || (isFolder && within(p, path))) return true;
        return false;
    };
    std::vector<RemoteFile> listed;
    try {
        listed = HFTreeLister::listTree(remotePath(repo), expectedRevision(repo), sub.value_or(""), keep,
                                        HFTreeLister::fetch(HFClient::session(), options.token));
    } catch (...) {
        logger().warning("Load-failure size diagnosis unavailable: " + localizedDescription(std::current_exception()));
        return;
    }
    const auto undersized = ModelCache::undersizedFiles(listed, folder, sub);
    if (!undersized.empty()) {
        std::string joined;
        for (size_t i = 0; i < undersized.size(); ++i) joined += (i ? ", " : "") + undersized[i];
        logger().error("Load still failing and " + std::to_string(undersized.size()) + " " + folderName(repo) +
                       " file(s) are smaller than their published HuggingFace size \u2014 the cache is truncated; clear it "
                       "(ModelHub.clearCache) and re-download: " +
                       joined);
    } else {
        logger().error("Load still failing but all " + std::to_string(listed.size()) + " required " + folderName(repo) +
                       " files match their published HuggingFace sizes \u2014 the download is intact and re-downloading cannot fix "
                       "this. The model likely cannot run on this hardware/OS; try a different precision or variant.");
    }
}

void ModelHub::clearCache(Repo repo, const fs::path& directory) { FileManager::removeItem(directory / folderName(repo)); }

void ModelHub::clearAllCaches() {
    std::error_code ignored;
    fs::remove_all(MLModelConfigurationUtils::defaultModelsDirectory(), ignored);
    if (const auto home = homeDirectory()) fs::remove_all(*home / ".cache" / "tegloaudio", ignored);
    logger().info("All model caches cleared");
}

}  // namespace teglo
