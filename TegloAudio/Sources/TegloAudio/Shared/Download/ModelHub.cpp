#include "TegloAudio/Shared/Download/ModelHub.hpp"

#include <algorithm>
#include <atomic>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/ModelHubSupport.hpp"
#include "TegloAudio/Shared/Download/ProgressReporter.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Below `folder`: begins with folder + "/".
bool isBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && startsWith(path, folder) && path[folder.size()] == '/';
}

/// The listed path as it stands in a file address.
std::string percentEncodedPath(const std::string& path) {
    daxel::URLComponents components;
    components.setPath(path);
    return components.percentEncodedPath();
}

/// A listing that refuses every folder and keeps the files `keep` accepts.
HFTreeLister::Include rootFilesOnly(std::function<bool(const std::string&)> keep) {
    return [keep = std::move(keep)](const std::string& path, bool isFolder) { return !isFolder && keep(path); };
}

/// The live byte counts of one file as the call reports them: never fewer than reported before
/// (a transfer that starts again from 0 stays silent until it passes the earlier mark) and
/// never more than the listed size that the totals count for it.
ByteProgressHandler keptProgress(ByteProgressHandler report, int64_t listedSize) {
    if (!report) return {};
    auto highest = std::make_shared<std::atomic<int64_t>>(-1);
    return [report = std::move(report), listedSize, highest](int64_t written, int64_t total) {
        const int64_t kept = listedSize > 0 ? std::min(written, listedSize) : written;
        int64_t previous = highest->load();
        while (kept > previous)
            if (highest->compare_exchange_weak(previous, kept)) return report(kept, total);
    };
}

}  // namespace

namespace hubsupport {

CallSession::CallSession(const std::optional<URLSessionConfiguration>& configuration) {
    if (configuration) own_ = std::make_unique<URLSession>(*configuration);
}

CallSession::~CallSession() {
    if (own_) own_->finishTasksAndInvalidate();
}

URLSession& CallSession::get() const { return own_ ? *own_ : HFClient::session(); }

std::string listText(const std::vector<std::string>& names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
    return out + "]";
}

void transferFile(const RemoteFile& record, const fs::path& destination, const std::string& remotePath, const std::string& revision,
                  const DownloadConfig& config, ByteProgressHandler onProgress, const ModelHub::CallOptions& options,
                  const HFTreeLister::Fetch& fetch, std::stop_token token) {
    URLRequest request;
    request.url = ModelRegistry::resolveModel(remotePath, percentEncodedPath(record.path), revision);
    request.timeoutInterval = config.timeout;
    HFClient::authorize(request);

    FileDownloader::Options transfer;
    transfer.partialFileURL = fs::path(destination.string() + ".partial");
    transfer.onProgress = keptProgress(std::move(onProgress), record.size);
    transfer.maxAttempts = 4;
    transfer.minBackoff = 1;
    transfer.config = config;
    transfer.configuration = options.configuration;
    transfer.scheduler = options.scheduler;
    transfer.token = token;
    // What the file is checked against: the listed entry, or the one listed again after the file
    // changed on the hub during the transfer. Only the file downloader's thread touches it.
    auto expected = std::make_shared<RemoteFile>(record);
    // Bytes joined from two versions of a file (a resume the server did not guard) have the
    // right size but not the listed content: the digest catches them before they are cached.
    // It is taken while the bytes arrive, for the entry and size known then; a file checked
    // against another entry or size (listed again, or a size the response did not give) is
    // read once more.
    auto digested = std::make_shared<std::optional<std::pair<RemoteFile, int64_t>>>();
    transfer.startDigest = [expected, digested](int64_t size) {
        auto digest = ModelCache::startContentDigest(*expected, size);
        *digested = digest ? std::optional(std::pair(*expected, size)) : std::nullopt;
        return digest;
    };
    transfer.checkContent = [expected, digested](const fs::path& file, const std::optional<std::string>& digest) {
        if (!ModelCache::hasWellFormedContentID(*expected)) return;
        const bool lfs = std::holds_alternative<RemoteFile::LFSSHA256>(*expected->contentID);
        const bool streamed = digest && *digested && (*digested)->first.contentID == expected->contentID &&
                              (lfs || (*digested)->second == FileDownloader::fileSize(file));
        if (streamed ? !ModelCache::contentIDMatches(*expected, *digest) : !ModelCache::hasMatchingContent(*expected, file))
            throw DownloadError::invalidArtifact(expected->path, "content digest mismatch");
    };
    // A resume answered with the whole file: the file changed since it was listed, so its entry
    // is listed once more and the new file is checked against that.
    transfer.onFileReplaced = [expected, record, remotePath, revision, fetch, relisted = false]() mutable -> int64_t {
        if (!relisted) {
            relisted = true;
            const auto slash = record.path.rfind('/');
            const std::string folder = slash == std::string::npos ? "" : record.path.substr(0, slash);
            const auto fresh = HFTreeLister::listTree(remotePath, revision, folder,
                                                      rootFilesOnly([&](const std::string& path) { return path == record.path; }), fetch);
            if (fresh.empty()) throw DownloadError::invalidArtifact(record.path, "no longer listed on the hub");
            ModelHub::logger().info("Listed " + record.path + " again: it changed on the hub during its download");
            *expected = fresh.front();
        }
        return expected->size;
    };
    fs::path finished;
    try {
        finished = FileDownloader::download(request, record.path, record.size, transfer);
    } catch (const DownloadError& e) {
        // A failure names the repository as well as the file.
        if (const auto* failed = e.as<DownloadError::DownloadFailed>(); failed && failed->path == record.path)
            throw DownloadError::downloadFailed(remotePath + "/" + record.path, failed->underlying);
        throw;
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), remotePath + "/" + record.path);
    }

    std::error_code ignored;
    if (fs::symlink_status(destination, ignored).type() != fs::file_type::not_found) {
        try {
            FileManager::removeItem(destination);
        } catch (const PlatformError&) {
        }
    }
    FileManager::moveItem(finished, destination);
}

void throwIfStopped(const std::stop_token& token) {
    if (token.stop_requested()) throw daxel::CancellationError();
}

}  // namespace hubsupport

using namespace hubsupport;

namespace {

/// Adopts a legacy copy of the folder, prepares it for the revision and returns what is to be
/// downloaded: the listing again, without the entries only the adoption needed.
std::vector<RemoteFile> prepareCacheFolder(const std::vector<RemoteFile>& listing, const fs::path& folder, Repo repo,
                                           const std::string& revision, const std::optional<std::string>& subPath, bool includeRootFiles,
                                           const HFTreeLister::Fetch& fetch) {
    std::set<std::string> listedPaths;
    for (const RemoteFile& f : listing) listedPaths.insert(f.path);
    const auto adoption = ModelHub::filesForLegacyAdoption(listing, folder, repo, revision, subPath, includeRootFiles, fetch);
    ModelCache::adoptLegacyCache(folder, revision, adoption, subPath);
    ModelCache::prepareForDownload(folder, revision);
    std::vector<RemoteFile> downloads;
    for (const RemoteFile& f : adoption)
        if (listedPaths.count(f.path)) downloads.push_back(f);
    return downloads;
}

int64_t totalBytesOf(const std::vector<RemoteFile>& files) {
    int64_t total = 0;
    for (const RemoteFile& f : files) total += std::max<int64_t>(f.size, 0);
    return total;
}

}  // namespace

const AppLogger& ModelHub::logger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

URLSession& ModelHub::session() { return HFClient::session(); }
bool ModelHub::offlineMode() { return HFClient::offlineMode(); }
void ModelHub::setOfflineMode(bool offline) { HFClient::setOfflineMode(offline); }

HFTreeLister::Include ModelHub::repoIncludeRule(const std::optional<std::string>& subPath, std::vector<std::string> patterns) {
    return [subPath, patterns = std::move(patterns)](const std::string& path, bool isFolder) {
        const bool bundle = endsWith(path, ".mlmodelc") || endsWith(path, ".mlpackage") || contains(path, ".mlmodelc/") ||
                            contains(path, ".mlpackage/");
        auto any = [&](auto&& test) { return std::any_of(patterns.begin(), patterns.end(), test); };
        const bool inside = any([&](const std::string& p) { return startsWith(path, p); });
        const bool leads = any([&](const std::string& p) { return startsWith(p, path + "/"); });
        const bool unrestricted = patterns.empty();
        if (isFolder) {
            if (!subPath) return unrestricted || inside || leads;
            if (bundle && !unrestricted) return any([&](const std::string& p) { return startsWith(path + "/", p); }) || leads;
            return path == *subPath || isBelow(path, *subPath) || inside || leads;
        }
        if (!subPath)
            return unrestricted || inside || any([&](const std::string& p) { return path + "/" == p; }) || endsWith(path, ".json") ||
                   endsWith(path, ".txt");
        if (!isBelow(path, *subPath)) return false;
        if (bundle) return unrestricted || inside;
        return unrestricted || inside || endsWith(path, ".json") || endsWith(path, ".model") || endsWith(path, ".bin");
    };
}

std::vector<RemoteFile> ModelHub::filesForLegacyAdoption(std::vector<RemoteFile> listing, const fs::path& folder, Repo repo,
                                                         const std::string& revision, const std::optional<std::string>& subPath,
                                                         bool includeRepoRootFiles, const HFTreeLister::Fetch& fetch) {
    const auto legacy = ModelCache::legacyCacheContents(folder, revision);
    if (!legacy) return listing;
    const auto& bundles = legacy->bundles;
    const auto& files = legacy->files;
    auto legacyRule = [&](const std::string& path, bool isFolder) {
        const std::string rel = ModelCache::relativePath(path, subPath);
        if (files.count(rel)) return true;
        for (const std::string& a : bundles)
            if (a.empty() || a == rel || startsWith(rel, a + "/")) return true;
        if (!isFolder) return false;
        for (const std::string& a : bundles)
            if (startsWith(a, rel + "/")) return true;
        for (const std::string& b : files)
            if (startsWith(b, rel + "/")) return true;
        return false;
    };
    std::vector<RemoteFile> legacyListing = HFTreeLister::listTree(remotePath(repo), revision, subPath.value_or(""), legacyRule, fetch);

    std::set<std::string> relatives;
    for (const RemoteFile& f : listing) relatives.insert(ModelCache::relativePath(f.path, subPath));
    for (const RemoteFile& f : legacyListing) relatives.insert(ModelCache::relativePath(f.path, subPath));
    std::set<std::string> rootNames;
    for (const std::string& file : files)
        if (file.find('/') == std::string::npos && !relatives.count(file)) rootNames.insert(file);
    if (includeRepoRootFiles && subPath && !rootNames.empty()) {
        auto root = HFTreeLister::listTree(remotePath(repo), revision, "",
                                           rootFilesOnly([&](const std::string& path) { return rootNames.count(path) > 0; }), fetch);
        legacyListing.insert(legacyListing.end(), root.begin(), root.end());
    }

    std::set<std::string> seen;
    for (const RemoteFile& f : listing) seen.insert(f.path);
    for (RemoteFile& f : legacyListing)
        if (seen.insert(f.path).second) listing.push_back(std::move(f));
    return listing;
}

void ModelHub::download(Repo repo, const fs::path& directory, const std::optional<std::string>& variant,
                        const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
                        const DownloadProgressHandler& progressHandler, const CallOptions& options) {
    const std::string folder = folderName(repo);
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("download(" + folder + ")");
    logger().info("Downloading " + folder + " from HuggingFace...");
    CallSession session(options.configuration);

    const fs::path repoFolder = directory / folder;
    const std::string revisionToFetch = ModelRegistry::mapRevision(remotePath(repo), revision(repo));
    std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(additionalModelNames.begin(), additionalModelNames.end());
    const std::optional<std::string> sub = subPath(repo);
    std::vector<std::string> patterns;
    for (const std::string& name : required) patterns.push_back(sub ? *sub + "/" + name + "/" : name + "/");

    if (progressHandler) progressHandler(DownloadProgress{0.0, DownloadPhase::listing()});
    const auto fetch = HFTreeLister::fetch(session.get(), options.token);
    std::vector<RemoteFile> listing =
        HFTreeLister::listTree(remotePath(repo), revisionToFetch, sub.value_or(""), repoIncludeRule(sub, patterns), fetch);

    if (sub) {
        // Required plain files that live at the repository root rather than in the sub-path.
        std::set<std::string> listedNames;
        for (const RemoteFile& f : listing) listedNames.insert(lastComponent(f.path));
        std::set<std::string> missing;
        for (const std::string& name : required)
            if (!endsWith(name, ".mlmodelc") && !endsWith(name, ".mlpackage") && !listedNames.count(lastComponent(name)))
                missing.insert(name);
        if (!missing.empty()) {
            auto root = HFTreeLister::listTree(
                remotePath(repo), revisionToFetch, "",
                rootFilesOnly([&](const std::string& path) { return missing.count(lastComponent(path)) > 0; }), fetch);
            listing.insert(listing.end(), root.begin(), root.end());
        }
    }
    // Listed paths become paths on disk: none may lead out of the folder.
    ModelCache::requireContainedPaths(listing, sub);

    const auto downloads = prepareCacheFolder(listing, repoFolder, repo, revisionToFetch, sub, true, fetch);
    const int64_t totalBytes = totalBytesOf(downloads);
    int64_t completedBytes = 0;
    const int count = static_cast<int>(downloads.size());
    logger().info("Found " + std::to_string(count) + " files to download");
    const ProgressReporter reporter{progressHandler, 0.5};

    for (int i = 0; i < count; ++i) {
        throwIfStopped(options.token);
        const RemoteFile& entry = downloads[static_cast<size_t>(i)];
        const fs::path destination = repoFolder / ModelCache::relativePath(entry.path, sub);
        const bool present = FileManager::fileExists(destination);
        if (!present) {
            ModelCache::createDirectoryRobustly(destination.parent_path(), directory);
            if (entry.size == 0) {
                FileManager::createEmptyFile(destination);
                continue;
            }
            transferFile(entry, destination, remotePath(repo), revisionToFetch, config,
                         reporter.liveBytesCallback(completedBytes, totalBytes, i, count), options, fetch, options.token);
        }
        completedBytes += std::max<int64_t>(entry.size, 0);
        if (present) continue;
        if ((i + 1) % 10 == 0 || i == count - 1)
            logger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(count) + " files");
        if (progressHandler) {
            const double ratio = totalBytes >= 1 ? static_cast<double>(completedBytes) / static_cast<double>(totalBytes)
                                                 : static_cast<double>(i + 1) / count;
            progressHandler(DownloadProgress{std::min(ratio, 1.0) * 0.5, DownloadPhase::downloading(i + 1, count)});
        }
    }

    ModelCache::verifyModelsPresent(repoFolder, required);
    logger().info("Downloaded all required models for " + folder);
}

void ModelHub::download(Repo repo, const std::string& subdirectory, const fs::path& to, const DownloadConfig& config,
                        const DownloadProgressHandler& progressHandler, const std::function<bool(const std::string&)>& shouldSkip,
                        const CallOptions& options) {
    const std::string label = "download(" + folderName(repo) + "/" + subdirectory + ")";
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled(label);
    CallSession session(options.configuration);
    if (progressHandler) progressHandler(DownloadProgress{0.0, DownloadPhase::listing()});
    const std::string revisionToFetch = ModelRegistry::mapRevision(remotePath(repo), revision(repo));

    const auto fetch = HFTreeLister::fetch(session.get(), options.token);
    auto include = [&shouldSkip](const std::string& path, bool) { return !(shouldSkip && shouldSkip(path)); };
    const std::vector<RemoteFile> listing = HFTreeLister::listTree(remotePath(repo), revisionToFetch, subdirectory, include, fetch);
    // Listed paths become paths on disk: none may lead out of `to`.
    ModelCache::requireContainedPaths(listing, std::nullopt);

    const fs::path cacheFolder = to / subdirectory;
    const auto downloads = prepareCacheFolder(listing, cacheFolder, repo, revisionToFetch, subdirectory, false, fetch);
    const int count = static_cast<int>(downloads.size());
    logger().info("Found " + std::to_string(count) + " files in " + subdirectory);
    const int64_t totalBytes = totalBytesOf(downloads);
    if (progressHandler) progressHandler(DownloadProgress{count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count)});
    const auto tracker = std::make_shared<ConcurrentProgress>(ProgressReporter{progressHandler, 1.0}, totalBytes, count);

    if (count > 0) {
        const size_t window = static_cast<size_t>(std::min(std::max(config.maxConcurrentFiles, 1), count));
        daxel::TaskGroup group(window, options.token);
        for (int i = 0; i < count; ++i) {
            group.add([&, i](std::stop_token token) {
                throwIfStopped(token);
                const RemoteFile& record = downloads[static_cast<size_t>(i)];
                const fs::path destination = to / record.path;
                const bool existed = FileManager::fileExists(destination);
                if (!existed) {
                    FileManager::createDirectory(destination.parent_path(), true);
                    if (record.size == 0) {
                        FileManager::createEmptyFile(destination);
                    } else {
                        const ByteProgressHandler live = record.size > 0 && progressHandler ? tracker->liveBytesCallback(i) : nullptr;
                        transferFile(record, destination, remotePath(repo), revisionToFetch, config, live, options, fetch, token);
                    }
                }
                const int completed = tracker->completeFile(i, record.size);
                if (!existed && (completed % 5 == 0 || completed == count))
                    logger().info("Downloaded " + std::to_string(completed) + "/" + std::to_string(count) + " " + subdirectory + " files");
            });
        }
        group.wait();
    }
    logger().info("Downloaded " + subdirectory + " from " + folderName(repo));
}

std::string ModelHub::fetchFile(const std::string& url, const std::string& description, int maxAttempts, double minBackoff,
                                const CallOptions& options, int64_t maximumBytes) {
    return FileDownloader::fetchData(url, description, maxAttempts, minBackoff, options.scheduler, options.token, maximumBytes,
                                     options.deadline.value_or(0));
}

void ModelHub::fetchFile(const std::string& url, const std::string& description, const fs::path& file, int maxAttempts,
                         double minBackoff, const CallOptions& options, int64_t maximumBytes) {
    FileDownloader::fetchToFile(url, description, file, maxAttempts, minBackoff, options.scheduler, options.token, maximumBytes,
                                options.deadline.value_or(0));
}

std::pair<std::string, HTTPURLResponse> ModelHub::fetchWithAuth(const std::string& url, const CallOptions& options,
                                                                int64_t maximumBytes) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchWithAuth(" + url + ")");
    URLRequest request;
    request.url = url;
    request.timeoutInterval = 1800;
    request.maximumBodyBytes = maximumBytes;
    request.deadline = downloadDeadline(maximumBytes);
    HFClient::authorize(request);
    try {
        return HFClient::session().data(request, options.token);
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), url);
    }
}

}  // namespace teglo
