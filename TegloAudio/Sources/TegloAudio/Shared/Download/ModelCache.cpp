#include "TegloAudio/Shared/Download/ModelCache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace fs = std::filesystem;
using FileManager::Access;

namespace {

const AppLogger& cacheLogger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool hasBundleExtension(const fs::path& path) { return path.extension() == ".mlmodelc"; }

void writeRevisionMarker(const fs::path& folder, const std::string& revision) {
    FileManager::writeAtomically(folder / ModelCache::revisionMarkerName, revision + "\n");
}

/// The bundle a relative path lies in: the pieces up to the first one ending ".mlmodelc".
std::optional<std::string> bundleOf(const std::string& rel) {
    std::string joined;
    size_t start = 0;
    while (start <= rel.size()) {
        const size_t slash = std::min(rel.find('/', start), rel.size());
        const std::string piece = rel.substr(start, slash - start);
        if (!piece.empty()) {
            joined += (joined.empty() ? "" : "/") + piece;
            if (endsWith(piece, ".mlmodelc")) return joined;
        }
        start = slash + 1;
    }
    return std::nullopt;
}

void deleteIgnoringMissing(const fs::path& path) {
    try {
        FileManager::removeItem(path);
    } catch (const PlatformError& e) {
        if (!ModelCache::isMissingFile(e)) throw;
    }
}

bool isHexDigest(const std::string& id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string asciiLowercased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string lowercasedContentID(const RemoteFile::ContentID& id) {
    return asciiLowercased(std::visit([](const auto& value) { return value.value; }, id));
}

/// True when `path` is `root` or lies below it (both absolute and normal).
bool isAtOrBelow(const fs::path& path, const fs::path& root) {
    const fs::path rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::optional<std::string> ModelCache::readRevisionMarker(const fs::path& folder) {
    std::string text;
    try {
        text = FileManager::contents(folder / revisionMarkerName);
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    if (!daxel::Text::isValidUTF8(text)) return std::nullopt;
    return std::string(daxel::Text::trimmingWhiteSpace(text));
}

bool ModelCache::markerMatches(const fs::path& folder, const std::string& revision) {
    std::string text;
    try {
        text = FileManager::contents(folder / revisionMarkerName);
    } catch (const PlatformError&) {
        return revision == "main";
    }
    return daxel::Text::isValidUTF8(text) && daxel::Text::trimmingWhiteSpace(text) == revision;
}

void ModelCache::prepareForDownload(const fs::path& folder, const std::string& revision) {
    if (markerMatches(folder, revision)) {
        FileManager::createDirectory(folder, true);
        return;
    }
    std::error_code ignored;
    if (fs::symlink_status(folder, ignored).type() != fs::file_type::not_found) FileManager::removeItem(folder);
    FileManager::createDirectory(folder, true);
    if (revision != "main") writeRevisionMarker(folder, revision);
}

std::optional<ModelCache::LegacyContents> ModelCache::legacyCacheContents(const fs::path& folder, const std::string& revision) {
    if (revision == "main") return std::nullopt;
    std::error_code failure;
    if (fs::symlink_status(folder / revisionMarkerName, failure).type() != fs::file_type::not_found) return std::nullopt;
    if (!FileManager::isDirectory(folder)) return std::nullopt;
    const fs::path root = fs::weakly_canonical(folder, failure);
    if (failure) return std::nullopt;

    LegacyContents contents;
    if (hasBundleExtension(root)) contents.bundles.insert("");
    fs::recursive_directory_iterator walk(root, failure);
    if (failure) return contents;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(failure)) {
        if (failure) break;
        const fs::path entry = walk->path();
        const std::string rel = entry.lexically_relative(root).generic_string();
        if (hasBundleExtension(entry)) {
            contents.bundles.insert(rel);
            walk.disable_recursion_pending();
            continue;
        }
        if (endsWith(rel, ".partial") || endsWith(rel, ".partial.etag")) continue;
        const auto attributes = FileManager::attributesIfPresent(entry);
        if (attributes && attributes->type == FileManager::FileType::regular) contents.files.insert(rel);
    }
    return contents;
}

void ModelCache::adoptLegacyCache(const fs::path& folder, const std::string& revision, const std::vector<RemoteFile>& files,
                                  const std::optional<std::string>& subPath) {
    requireContainedPaths(files, subPath);
    const auto legacy = legacyCacheContents(folder, revision);
    if (!legacy) return;

    const bool folderIsBundle = hasBundleExtension(folder);
    std::set<std::string> expectedFiles, expectedBundles, badBundles;
    std::set<fs::path> filesToDelete;
    std::vector<std::pair<fs::path, std::optional<std::string>>> kept;
    for (const RemoteFile& file : files) {
        const std::string rel = relativePath(file.path, subPath);
        const std::optional<std::string> bundle = folderIsBundle ? std::optional<std::string>("") : bundleOf(rel);
        if (bundle) expectedBundles.insert(*bundle);
        expectedFiles.insert(rel);
        const fs::path location = folder / rel;
        if (hasMatchingContent(file, location)) kept.emplace_back(location, bundle);
        else if (bundle) badBundles.insert(*bundle);
        else filesToDelete.insert(location);
    }
    std::set<std::string> bundlesToDelete = badBundles;
    for (const std::string& bundle : legacy->bundles)
        if (!expectedBundles.count(bundle)) bundlesToDelete.insert(bundle);
    for (const std::string& file : legacy->files)
        if (!expectedFiles.count(file)) filesToDelete.insert(folder / file);

    std::vector<fs::path> deletions;
    for (const std::string& bundle : bundlesToDelete) deletions.push_back(bundle.empty() ? folder : folder / bundle);
    for (const fs::path& file : filesToDelete) deletions.push_back(file);
    auto addPartials = [&deletions](const fs::path& file) {
        deletions.emplace_back(file.string() + ".partial");
        deletions.emplace_back(file.string() + ".partial.etag");
    };
    for (const fs::path& file : filesToDelete) addPartials(file);
    for (const auto& [location, bundle] : kept)
        if (!bundle || !bundlesToDelete.count(*bundle)) addPartials(location);

    for (const fs::path& path : deletions) deleteIgnoringMissing(path);
    FileManager::createDirectory(folder, true);
    writeRevisionMarker(folder, revision);
}

void ModelCache::createDirectoryRobustly(const fs::path& directory, const fs::path& root) {
    if (FileManager::isDirectory(directory)) return;
    const fs::path target = fs::absolute(directory).lexically_normal();
    fs::path limit = fs::absolute(root).lexically_normal();
    if (limit.filename().empty()) limit = limit.parent_path();
    fs::path current = "/";
    for (const fs::path& component : target.relative_path()) {
        if (component.empty()) continue;
        current /= component;
        const auto attributes = FileManager::attributesIfPresent(current);
        if (!attributes) {
            FileManager::createDirectory(directory, true);
            return;
        }
        if (attributes->type == FileManager::FileType::directory) continue;
        // A file stands where a folder is needed: ours to replace only inside the models folder.
        if (!isAtOrBelow(current, limit)) throw FileManager::error(ENOTDIR, Access::write, current, "Couldn\u2019t create the folder");
        cacheLogger().warning("Removing file blocking directory creation: " + current.string());
        FileManager::removeItem(current);
        FileManager::createDirectory(current, false);
    }
}

std::vector<std::string> ModelCache::missingModels(const fs::path& folder, const std::set<std::string>& models) {
    std::vector<std::string> missing;
    for (const std::string& name : models)
        if (!FileManager::fileExists(folder / name)) missing.push_back(name);
    return missing;
}

void ModelCache::verifyModelsPresent(const fs::path& folder, const std::set<std::string>& models) {
    const auto missing = missingModels(folder, models);
    if (!missing.empty()) throw DownloadError::modelNotFound(missing.front());
}

std::vector<std::string> ModelCache::incompleteFiles(const fs::path& folder, const std::set<std::string>& requiredFiles) {
    std::vector<std::string> incomplete;
    for (const std::string& name : requiredFiles) {
        const fs::path location = folder / name;
        if (!endsWith(name, ".mlmodelc")) {
            if (!FileManager::fileExists(location)) incomplete.push_back(name);
            continue;
        }
        try {
            validateCompiledModelLayout(location, name);
        } catch (const PlatformError&) {
            incomplete.push_back(name);
            continue;
        }
        std::error_code failure;
        fs::recursive_directory_iterator walk(location, failure);
        if (failure) continue;
        for (const fs::recursive_directory_iterator end; walk != end; walk.increment(failure)) {
            if (failure) break;
            if (walk->path().extension() == ".partial") {
                incomplete.push_back(name);
                break;
            }
        }
    }
    return incomplete;
}

void ModelCache::validateCompiledModelLayout(const fs::path& bundle, const std::string& name) {
    if (!FileManager::fileExists(bundle))
        throw PlatformError(PlatformError::cocoaDomain, FileManager::noSuchFileError, {nullptr, bundle.string(), "Model file not found: " + name});
    if (!FileManager::isDirectory(bundle))
        throw PlatformError(PlatformError::cocoaDomain, FileManager::readCorruptFileError,
                            {nullptr, bundle.string(), "Model path is not a directory: " + name});
    const fs::path manifest = bundle / "coremldata.bin";
    if (!FileManager::fileExists(manifest)) {
        cacheLogger().error("Missing coremldata.bin in " + name);
        throw PlatformError(PlatformError::cocoaDomain, FileManager::readCorruptFileError,
                            {nullptr, manifest.string(), "Missing coremldata.bin in model: " + name});
    }
}

std::vector<std::string> ModelCache::undersizedFiles(const std::vector<RemoteFile>& remote, const fs::path& folder,
                                                     const std::optional<std::string>& subPath) {
    std::vector<std::string> lines;
    for (const RemoteFile& file : remote) {
        if (file.size <= 0) continue;
        const std::string rel = relativePath(file.path, subPath);
        int64_t local = 0;
        if (isContainedPath(rel)) {
            try {
                if (const auto attributes = FileManager::attributesIfPresent(folder / rel)) local = attributes->size;
            } catch (const PlatformError&) {
            }
        }
        if (local < file.size)
            lines.push_back(rel + " (" + std::to_string(local) + "/" + std::to_string(file.size) + " bytes)");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void ModelCache::purgeCorruptedCache(const fs::path& folder) {
    try {
        FileManager::removeItem(folder);
        cacheLogger().info("Successfully deleted corrupted cache at " + folder.string());
    } catch (const PlatformError& e) {
        if (e.domain() == PlatformError::cocoaDomain && e.code() == FileManager::noSuchFileError) return;
        cacheLogger().warning("Failed to delete cache: " + e.localizedDescription());
        cacheLogger().info("Will attempt to overwrite during re-download");
    } catch (const std::exception& e) {
        cacheLogger().warning(std::string("Failed to delete cache: ") + e.what());
        cacheLogger().info("Will attempt to overwrite during re-download");
    }
}

bool ModelCache::isMissingFile(const PlatformError& error) {
    if (error.domain() == PlatformError::cocoaDomain &&
        (error.code() == FileManager::noSuchFileError || error.code() == FileManager::readNoSuchFileError))
        return true;
    if (error.domain() == PlatformError::posixDomain && error.code() == ENOENT) return true;
    if (error.userInfo().underlying) return isMissingFile(*error.userInfo().underlying);
    return false;
}

bool ModelCache::isMissingFile(const std::exception_ptr& error) {
    if (!error) return false;
    return isMissingFile(PlatformError::from(error));
}

std::string ModelCache::hashFile(const fs::path& file, IncrementalDigest& digest) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } input{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (input.fd < 0) throw FileManager::error(errno, Access::read, file, "Couldn\u2019t open");
    const auto block = std::make_unique<char[]>(hashBlockSize);
    while (true) {
        const ssize_t n = ::read(input.fd, block.get(), hashBlockSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileManager::error(errno, Access::read, file, "Couldn\u2019t read");
        if (n == 0) break;
        digest.update(block.get(), static_cast<size_t>(n));
    }
    return digest.finalizeHex();
}

bool ModelCache::hasMatchingContent(const RemoteFile& record, const fs::path& location) {
    if (!record.contentID) return false;
    const auto attributes = FileManager::attributesIfPresent(location);
    if (!attributes || attributes->type != FileManager::FileType::regular) return false;
    const int64_t size = attributes->size;
    if (record.size >= 0 && record.size != size) return false;
    const auto digest = startContentDigest(record, size);
    if (!digest) return false;
    try {
        return contentIDMatches(record, hashFile(location, *digest));
    } catch (const PlatformError& e) {
        if (isMissingFile(e)) return false;
        throw;
    }
}

std::unique_ptr<IncrementalDigest> ModelCache::startContentDigest(const RemoteFile& record, int64_t size) {
    if (!hasWellFormedContentID(record)) return nullptr;
    const bool isBlob = std::holds_alternative<RemoteFile::GitBlobSHA1>(*record.contentID);
    if (isBlob && size < 0) return nullptr;
    auto digest = std::make_unique<IncrementalDigest>(isBlob ? IncrementalDigest::Algorithm::sha1 : IncrementalDigest::Algorithm::sha256);
    if (isBlob) {
        const std::string header = "blob " + std::to_string(size);
        digest->update(header.c_str(), header.size() + 1);  // with its NUL
    }
    return digest;
}

bool ModelCache::contentIDMatches(const RemoteFile& record, const std::string& hex) {
    return record.contentID && lowercasedContentID(*record.contentID) == hex;
}

bool ModelCache::hasWellFormedContentID(const RemoteFile& record) {
    if (!record.contentID) return false;
    const bool isBlob = std::holds_alternative<RemoteFile::GitBlobSHA1>(*record.contentID);
    const std::string id = lowercasedContentID(*record.contentID);
    return id.size() == (isBlob ? 40u : 64u) && isHexDigest(id);
}

std::string ModelCache::relativePath(const std::string& path, const std::optional<std::string>& subPath) {
    if (subPath && path.size() > subPath->size() && path.compare(0, subPath->size(), *subPath) == 0 && path[subPath->size()] == '/')
        return path.substr(subPath->size() + 1);
    return path;
}

bool ModelCache::isContainedPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

void ModelCache::requireContainedPath(const std::string& path) {
    if (!isContainedPath(path)) throw DownloadError::invalidResponse();
}

void ModelCache::requireContainedPaths(const std::vector<RemoteFile>& listing, const std::optional<std::string>& subPath) {
    for (const RemoteFile& file : listing) {
        requireContainedPath(file.path);
        requireContainedPath(relativePath(file.path, subPath));
    }
}

}  // namespace teglo
