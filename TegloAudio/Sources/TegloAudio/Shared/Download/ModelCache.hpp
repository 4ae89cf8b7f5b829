#pragma once
// The rules for one model folder on disk: the revision marker that says which hub revision the
// folder holds, the adoption of an older unmarked folder whose files still match the hub's
// content identifiers, the checks for missing, incomplete and undersized files and for the
// layout of a compiled bundle, robust folder creation and the purge of a corrupt folder.
// Stateless; every operation works directly on the file system and may run on any thread.
// Failures are the file manager's platform errors unless a step says otherwise.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

class ModelCache {
public:
    static constexpr const char* revisionMarkerName = ".tegloaudio-revision";
    static constexpr size_t hashBlockSize = 1048576;

    /// The content of an unmarked folder for which a pinned revision is asked: the compiled
    /// bundles (the empty path when the folder itself is one) and the regular files outside them.
    struct LegacyContents {
        std::set<std::string> bundles;
        std::set<std::string> files;
        bool operator==(const LegacyContents&) const = default;
    };

    /// The trimmed marker text; none when the marker cannot be read or is not UTF-8.
    static std::optional<std::string> readRevisionMarker(const std::filesystem::path& folder);
    /// True when the folder holds `revision`: its marker says so, or it has no readable marker
    /// and the revision is "main".
    static bool markerMatches(const std::filesystem::path& folder, const std::string& revision);

    /// Keeps a folder already at `revision`; wipes and re-creates (and marks) any other.
    static void prepareForDownload(const std::filesystem::path& folder, const std::string& revision);
    static std::optional<LegacyContents> legacyCacheContents(const std::filesystem::path& folder, const std::string& revision);
    /// Keeps the legacy files whose content matches `files`, deletes the rest and marks the
    /// folder. Entries whose path could leave the folder are refused (invalidResponse) before
    /// anything is touched.
    static void adoptLegacyCache(const std::filesystem::path& folder, const std::string& revision,
                                 const std::vector<RemoteFile>& files, const std::optional<std::string>& subPath);

    /// Creates `directory` with its parents, replacing a plain file that stands where a folder
    /// of the path is needed, but only at or below `root`; a file above it is an error.
    static void createDirectoryRobustly(const std::filesystem::path& directory, const std::filesystem::path& root);

    static std::vector<std::string> missingModels(const std::filesystem::path& folder, const std::set<std::string>& models);
    /// Throws DownloadError.modelNotFound naming the first missing model.
    static void verifyModelsPresent(const std::filesystem::path& folder, const std::set<std::string>& models);
    static std::vector<std::string> incompleteFiles(const std::filesystem::path& folder, const std::set<std::string>& requiredFiles);
    static void validateCompiledModelLayout(const std::filesystem::path& bundle, const std::string& name);
    /// "rel (local/listed bytes)" for each listed file smaller on disk than listed, sorted.
    static std::vector<std::string> undersizedFiles(const std::vector<RemoteFile>& remote, const std::filesystem::path& folder,
                                                    const std::optional<std::string>& subPath);
    /// Deletes the folder; logs instead of failing.
    static void purgeCorruptedCache(const std::filesystem::path& folder);
    static bool isMissingFile(const std::exception_ptr& error);
    static bool isMissingFile(const PlatformError& error);

    /// Reads the file in 1 MiB blocks into `digest` and returns its hex rendering.
    static std::string hashFile(const std::filesystem::path& file, IncrementalDigest& digest);
    /// True when the file at `location` holds exactly the listed content: same size, and the
    /// digest the record's content identifier names.
    static bool hasMatchingContent(const RemoteFile& record, const std::filesystem::path& location);
    /// True when the record's identifier has the length of its kind and only hex digits.
    static bool hasWellFormedContentID(const RemoteFile& record);
    /// The digest the record's content identifier names, ready for the bytes of a file of `size`
    /// bytes (a git blob's digest begins with its size); none when the identifier is not well
    /// formed, or names a git blob and the size is not known (below 0).
    static std::unique_ptr<IncrementalDigest> startContentDigest(const RemoteFile& record, int64_t size);
    /// True when `hex`, the digest of a file's bytes started by `startContentDigest`, is the
    /// record's content identifier.
    static bool contentIDMatches(const RemoteFile& record, const std::string& hex);

    /// The path relative to the folder of a sub-path `subPath`: without "subPath/" when it
    /// begins with it.
    static std::string relativePath(const std::string& path, const std::optional<std::string>& subPath);
    /// True when joining `path` to a folder stays inside it: no empty, "." or ".." component, no
    /// leading "/", no NUL.
    static bool isContainedPath(std::string_view path);
    /// Throws DownloadError.invalidResponse for a listed path that is not contained.
    static void requireContainedPath(const std::string& path);
    /// Throws DownloadError.invalidResponse for a listed path (or its path relative to the
    /// sub-path) that could leave the folder it is joined to.
    static void requireContainedPaths(const std::vector<RemoteFile>& listing, const std::optional<std::string>& subPath);
};

}  // namespace teglo
