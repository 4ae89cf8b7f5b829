#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzModelCacheMigration.hpp"

#include <algorithm>

#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Files/MappedFile.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

fs::path backupOf(const fs::path& repoDirectory, const std::string& name) {
    return repoDirectory / (name + std::string(ZivuvoDuzModelCompatibility::backupSuffix));
}

bool markerPresent(const fs::path& bundle) {
    try {
        const MappedFile mil(bundle / "model.mil");
        return mil.bytes().find(ZivuvoDuzModelCompatibility::flexibleShapeMarker) != std::string_view::npos;
    } catch (...) {
        return false;
    }
}

/// A bundle converted for this runtime: its manifest reads and its backend's file is there.
bool completeRuntimeBundle(const fs::path& bundle) {
    try {
        const auto manifest = ModelBundle::read(bundle);
        if (manifest.backend == ModelBundle::torchScriptBackend)
            return FileManager::fileExists(bundle / ModelBundle::torchScriptFileName);
        return manifest.backend == ModelBundle::scriptedBackend;
    } catch (...) {
        return false;
    }
}

std::vector<std::string> sortedNames(const ModelNameSet& names) { return {names.begin(), names.end()}; }

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string currentErrorText() { return localizedDescription(std::current_exception()); }

}  // namespace

bool ZivuvoDuzModelCompatibility::isCurrentBundle(const fs::path& bundle) {
    return markerPresent(bundle) || completeRuntimeBundle(bundle);
}

std::vector<std::string> ZivuvoDuzModelCompatibility::existingBundlesRequiringMigration(const fs::path& repoDirectory,
                                                                                        const ModelNameSet& modelNames) {
    std::vector<std::string> legacy;
    for (const auto& name : sortedNames(modelNames)) {
        const auto bundle = repoDirectory / name;
        std::error_code error;
        if (fs::exists(bundle, error) && !isCurrentBundle(bundle)) legacy.push_back(name);
    }
    return legacy;
}

ZivuvoDuzModelCacheMigrationCoordinator& ZivuvoDuzModelCacheMigrationCoordinator::shared() {
    static ZivuvoDuzModelCacheMigrationCoordinator coordinator;
    return coordinator;
}

ZivuvoDuzModelCacheMigrationCoordinator::ZivuvoDuzModelCacheMigrationCoordinator(Download download)
    : logger_("ZivuvoDuzModelCacheMigration"), download_(std::move(download)) {
    if (!download_)
        download_ = [](Repo repo, const fs::path& models, const DownloadProgressHandler& progress,
                       const HubCallOptions& options) {
            ModelHub::download(repo, models, std::nullopt, {}, DownloadConfig::default_, progress, options);
        };
}

void ZivuvoDuzModelCacheMigrationCoordinator::repairIfNeeded(Repo repo, const fs::path& modelsDirectory,
                                                             const fs::path& repoDirectory,
                                                             const DownloadProgressHandler& progressHandler,
                                                             const HubCallOptions& options) {
    const fs::path key = repoDirectory.lexically_normal();
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return !inFlight_.contains(key); });
        inFlight_.insert(key);
    }
    struct Release {
        ZivuvoDuzModelCacheMigrationCoordinator& owner;
        const fs::path& key;
        ~Release() {
            {
                std::lock_guard lock(owner.mutex_);
                owner.inFlight_.erase(key);
            }
            owner.finished_.notify_all();
        }
    } release{*this, key};
    repair(repo, modelsDirectory, repoDirectory, progressHandler, options);
}

void ZivuvoDuzModelCacheMigrationCoordinator::repair(Repo repo, const fs::path& modelsDirectory,
                                                     const fs::path& repoDirectory,
                                                     const DownloadProgressHandler& progressHandler,
                                                     const HubCallOptions& options) {
    const auto& names = ModelNames::ZivuvoDuz::requiredCoreMLModels();
    recoverInterruptedMigration(repoDirectory, names);
    const auto legacy = ZivuvoDuzModelCompatibility::existingBundlesRequiringMigration(repoDirectory, names);
    if (legacy.empty()) return;
    logger_.warning("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: " + joinedNames(legacy));

    std::vector<std::string> moved;
    for (const auto& name : legacy) {
        try {
            FileManager::moveItem(repoDirectory / name, backupOf(repoDirectory, name));
        } catch (...) {
            rollback(moved, repoDirectory);
            throw;
        }
        moved.push_back(name);
    }
    try {
        download_(repo, modelsDirectory, progressHandler, options);
    } catch (...) {
        rollback(moved, repoDirectory);
        throw;
    }
    std::vector<std::string> stillLegacy;
    for (const auto& name : moved)
        if (!ZivuvoDuzModelCompatibility::isCurrentBundle(repoDirectory / name)) stillLegacy.push_back(name);
    if (!stillLegacy.empty()) {
        rollback(moved, repoDirectory);
        throw ZivuvoDuzError(ZivuvoDuzError::DownloadFailed{
            "Replacement bundles still lack FlexibleShapeInformation: " + joinedNames(stillLegacy)});
    }
    for (const auto& name : moved) {
        const auto backup = backupOf(repoDirectory, name);
        try {
            FileManager::removeItem(backup);
        } catch (...) {
            logger_.warning("Could not remove Kokoro ANE migration backup at " + backup.string() + ": " + currentErrorText());
        }
    }
    logger_.info("Kokoro ANE flexible-shape cache migration completed");
}

void ZivuvoDuzModelCacheMigrationCoordinator::recoverInterruptedMigration(const fs::path& repoDirectory,
                                                                          const ModelNameSet& modelNames) {
    for (const auto& name : sortedNames(modelNames)) {
        const auto backup = backupOf(repoDirectory, name);
        if (!FileManager::fileExists(backup)) continue;
        const auto bundle = repoDirectory / name;
        if (ZivuvoDuzModelCompatibility::isCurrentBundle(bundle)) {
            try {
                FileManager::removeItem(backup);
            } catch (...) {
                logger_.warning("Could not remove stale Kokoro ANE migration backup at " + backup.string() + ": " +
                                currentErrorText());
            }
            continue;
        }
        if (FileManager::fileExists(bundle)) FileManager::removeItem(bundle);
        FileManager::moveItem(backup, bundle);
        logger_.info("Recovered interrupted Kokoro ANE cache migration for " + name);
    }
}

void ZivuvoDuzModelCacheMigrationCoordinator::rollback(const std::vector<std::string>& moved, const fs::path& repoDirectory) {
    for (auto name = moved.rbegin(); name != moved.rend(); ++name) {
        const auto bundle = repoDirectory / *name;
        const auto backup = backupOf(repoDirectory, *name);
        try {
            if (FileManager::fileExists(bundle)) FileManager::removeItem(bundle);
            if (FileManager::fileExists(backup)) FileManager::moveItem(backup, bundle);
        } catch (...) {
            logger_.error("Failed to roll back Kokoro ANE cache migration for " + *name + ": " + currentErrorText());
        }
    }
}

}  // namespace teglo
