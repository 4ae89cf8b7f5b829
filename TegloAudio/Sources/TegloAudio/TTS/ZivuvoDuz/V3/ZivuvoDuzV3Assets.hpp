#pragma once
// The pinned v3 assets of the Kokoro engine: a manifest pinned by its SHA-256 names the v3 files
// with sizes and digests; the base packages of the stage chain are checked against the hub's
// listing at a pinned revision; the English vocabulary and the voices are checked by content.
// `ensure` installs a complete, verified asset root for English, Mandarin or Japanese.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzVariant.hpp"

namespace teglo {

/// The values of the hosted v3 assets: two hub commits and four digests. The compiled values
/// are placeholders that match no hosted file, so a real hub fails closed ("Invalid pinned v3
/// manifest checksum") until the hosted values are compiled in.
struct ZivuvoDuzV3Pins {
    std::string assetRevision;
    std::string baseRevision;
    std::string englishManifestSha256;
    std::string mandarinManifestSha256;
    std::string japaneseManifestSha256;
    std::string englishVocabSha256;

    static const ZivuvoDuzV3Pins& compiled();
    /// The values in force: the compiled ones unless a test installed others.
    static ZivuvoDuzV3Pins current();
    /// Installs `pins` in place of the compiled values (none restores them); for tests.
    static void install(std::optional<ZivuvoDuzV3Pins> pins);
};

namespace ZivuvoDuzV3Assets {

inline constexpr const char* repositoryId = "TegloInference/kokoro-82m-coreml";
inline constexpr int64_t englishVocabBytes = 1416;
/// The bound of a small file whose size nothing pins (the manifest, an English voice's JSON).
inline constexpr int64_t smallFileLimit = int64_t{8} << 20;
/// The base listing is read in at most this many pages of at most `listingPageBytes` each.
inline constexpr std::size_t maxListingPages = 64;
inline constexpr int64_t listingPageBytes = int64_t{8} << 20;
inline constexpr std::size_t voiceFileBytes = 522240;

struct File {
    std::string path;
    int64_t bytes = 0;
    std::string sha256;
    bool operator==(const File&) const = default;
};
DAXEL_RECORD(File, path, bytes, sha256)

struct Manifest {
    struct Base {
        std::string repoId;
        std::string revision;
        std::string directory;
        std::vector<std::string> models;
    };
    int64_t schemaVersion = 0;
    std::string language;
    Base base;
    std::vector<File> files;
};
daxel::JSONValue daxelEncode(const Manifest::Base& base, daxel::CodingContext& c);
Manifest::Base daxelDecode(daxel::CodingTag<Manifest::Base>, const daxel::JSONValue& j, daxel::CodingContext& c);
daxel::JSONValue daxelEncode(const Manifest& manifest, daxel::CodingContext& c);
Manifest daxelDecode(daxel::CodingTag<Manifest>, const daxel::JSONValue& j, daxel::CodingContext& c);

struct TreeFile {
    struct LFS {
        std::string oid;
        bool operator==(const LFS&) const = default;
    };
    std::string type;
    std::string path;
    std::optional<int64_t> size;
    std::optional<std::string> oid;
    std::optional<LFS> lfs;
    bool operator==(const TreeFile&) const = default;
};
DAXEL_RECORD(TreeFile::LFS, oid)
DAXEL_RECORD(TreeFile, type, path, size, oid, lfs)

/// The seven base model names the manifest must list.
const std::set<std::string>& originalBaseModels();

/// Refuses (ZivuvoDuzError::DownloadFailed "Unsafe asset path: " + path) an empty path, a
/// leading "/", any "\\", "?", "#" or "%", and an empty, "." or ".." piece.
void validatePath(std::string_view path);
/// baseURL/<repository>/resolve/<revision>/<path>, after the path rule.
std::string remoteURL(const std::string& path, const std::string& revision);
/// The bytes of a hub file at `revision` (4 attempts).
/// More than `maximumBytes` fails without retry (the pinned or listed size with a margin, where
/// one is known).
std::string fetch(const std::string& path, const std::string& revision, const HubCallOptions& options = {},
                  int64_t maximumBytes = smallFileLimit);
/// The same fetch written to `file` instead of memory, for the model files; a failure leaves no
/// file there.
void fetch(const std::string& path, const std::string& revision, const HubCallOptions& options, int64_t maximumBytes,
           const std::filesystem::path& file);
/// The v3 files the pipeline needs, in manifest order; refuses other schemas, unsafe paths
/// and manifests without the required packages.
std::vector<File> selectedFiles(const Manifest& manifest);
/// Size first, then the SHA-256.
bool matches(std::string_view bytes, const File& file);
/// Size, then the large-file SHA-256 or else the Git blob id.
bool matches(std::string_view bytes, const TreeFile& treeFile);
/// "<directory>/<folder>.<mlmodelc|mlpackage>/" of a base model name.
std::string packagePrefix(const std::string& model, const std::string& directory);
/// The verified listing of the base packages, from "base-index-v3.json" or the hub, written
/// (again) to "base-index-v3.json" in `root`.
std::vector<TreeFile> baseIndex(const Manifest& manifest, const std::filesystem::path& root,
                                const HubCallOptions& options = {});

/// Refuses Spanish and French.
void validateVariant(ZivuvoDuzVariant variant);
/// "en", "zh", "ja", "es", "fr".
std::string_view languageCode(ZivuvoDuzVariant variant);
/// "ANE-v3" for English, else "ANE-v3/" + the language code.
std::string prefix(ZivuvoDuzVariant variant);
/// models directory / "kokoro-82m-coreml/ANE-v3/" + asset revision + "/" + language code.
std::filesystem::path cacheDirectory(ZivuvoDuzVariant variant,
                                     const std::optional<std::filesystem::path>& directory = std::nullopt);
/// A complete, verified asset root for the variant; a stop on `options.token` before any file
/// ends the run with daxel::CancellationError.
std::filesystem::path ensure(ZivuvoDuzVariant variant, const std::optional<std::filesystem::path>& directory = std::nullopt,
                             const HubCallOptions& options = {});

/// Refuses Spanish and French and names outside the language's prefixes and [a-z0-9_].
void validateVoice(std::string_view voice, ZivuvoDuzVariant variant);
/// The 522240 bytes of the binary form of an English JSON voice.
std::string decodeEnglishVoice(std::string_view json);
/// 522240 bytes of finite floats.
bool isValidVoiceFile(std::string_view bytes);
/// A valid voice file of the asset root, fetched into "voices/" when no valid copy is there.
std::filesystem::path ensureVoice(std::string_view voice, ZivuvoDuzVariant variant, const std::filesystem::path& root,
                                  const HubCallOptions& options = {});

}  // namespace ZivuvoDuzV3Assets

}  // namespace teglo
