// The v3 manifest and base listing, the path rule and the integrity checks.

#include <algorithm>
#include <map>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::ZivuvoDuzV3Assets {

namespace fs = std::filesystem;
using daxel::JSONValue;

namespace {

ZivuvoDuzError downloadFailedV3(std::string message) { return ZivuvoDuzError(ZivuvoDuzError::DownloadFailed{std::move(message)}); }

std::string sha256Hex(std::string_view bytes) { return IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, bytes); }

const char* const requiredPackages[] = {"fast/KokoroAlbert_32", "fast/KokoroAlbert_64", "fast/KokoroSourceGenerator",
                                        "decoder/KokoroDecoderPre_120", "decoder/KokoroDecoderPre_200"};

bool isSelected(const std::string& path) {
    if ((path.starts_with("fast/") || path.starts_with("decoder/")) && path.find(".mlpackage/") != std::string::npos)
        return true;
    if (path == "fast/native-source.json" || path == "vocab.json") return true;
    return path.find('/') == std::string::npos && path.ends_with(".bin");
}

std::vector<TreeFile> decodeTreeFiles(std::string_view json) {
    return daxel::decodeFromJSON<std::vector<TreeFile>>(JSONValue::parse(json));
}

}  // namespace

JSONValue daxelEncode(const Manifest::Base& v, daxel::CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("repo_id", v.repoId).field("revision", v.revision).field("directory", v.directory).field("models", v.models);
    return e.finish();
}
Manifest::Base daxelDecode(daxel::CodingTag<Manifest::Base>, const JSONValue& j, daxel::CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    Manifest::Base v;
    d.field("repo_id", v.repoId).field("revision", v.revision).field("directory", v.directory).field("models", v.models);
    return v;
}
JSONValue daxelEncode(const Manifest& v, daxel::CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("schema_version", v.schemaVersion).field("language", v.language).field("base", v.base).field("files", v.files);
    return e.finish();
}
Manifest daxelDecode(daxel::CodingTag<Manifest>, const JSONValue& j, daxel::CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    Manifest v;
    d.field("schema_version", v.schemaVersion).field("language", v.language).field("base", v.base).field("files", v.files);
    return v;
}

const std::set<std::string>& originalBaseModels() {
    static const std::set<std::string> models{"KokoroAlbert",   "KokoroPostAlbert", "KokoroAlignment", "KokoroProsody",
                                              "KokoroNoise_v2", "KokoroVocoder",    "KokoroTail"};
    return models;
}

void validatePath(std::string_view path) {
    const auto refuse = [&] { return downloadFailedV3("Unsafe asset path: " + std::string(path)); };
    if (path.empty() || path.front() == '/') throw refuse();
    if (path.find_first_of("\\?#%") != std::string_view::npos) throw refuse();
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view piece = path.substr(at, end - at);
        if (piece.empty() || piece == "." || piece == "..") throw refuse();
        if (end == path.size()) break;
        at = end + 1;
    }
}

std::string remoteURL(const std::string& path, const std::string& revision) {
    validatePath(path);
    const std::string text = ModelRegistry::baseURL() + "/" + repositoryId + "/resolve/" + revision + "/" + path;
    const auto parts = daxel::URLComponents::parse(text);
    if (!parts || !parts->scheme() || !parts->string()) throw downloadFailedV3("Invalid asset URL");
    return text;
}

std::string fetch(const std::string& path, const std::string& revision, const HubCallOptions& options, int64_t maximumBytes) {
    return ModelHub::fetchFile(remoteURL(path, revision), "Kokoro ANE-v3 " + path, 4, 1.0, options, maximumBytes);
}

void fetch(const std::string& path, const std::string& revision, const HubCallOptions& options, int64_t maximumBytes,
           const fs::path& file) {
    ModelHub::fetchFile(remoteURL(path, revision), "Kokoro ANE-v3 " + path, file, 4, 1.0, options, maximumBytes);
}

std::vector<File> selectedFiles(const Manifest& manifest) {
    if (manifest.schemaVersion != 1) throw downloadFailedV3("Unsupported v3 manifest");
    for (const auto& file : manifest.files) validatePath(file.path);
    std::vector<File> selected;
    std::set<std::string> paths;
    bool unique = true;
    for (const auto& file : manifest.files)
        if (isSelected(file.path)) {
            unique = paths.insert(file.path).second && unique;
            selected.push_back(file);
        }
    bool complete = unique && paths.contains("fast/native-source.json");
    for (const char* package : requiredPackages) complete = complete && paths.contains(std::string(package) + ".mlpackage/Manifest.json");
    if (!complete) throw downloadFailedV3("Incomplete v3 manifest");
    return selected;
}

bool matches(std::string_view bytes, const File& file) {
    return static_cast<int64_t>(bytes.size()) == file.bytes && sha256Hex(bytes) == file.sha256;
}

bool matches(std::string_view bytes, const TreeFile& treeFile) {
    if (!treeFile.size || *treeFile.size != static_cast<int64_t>(bytes.size())) return false;
    if (treeFile.lfs) return sha256Hex(bytes) == treeFile.lfs->oid;
    if (!treeFile.oid) return false;
    IncrementalDigest blob(IncrementalDigest::Algorithm::sha1);
    blob.update("blob " + std::to_string(bytes.size()) + std::string(1, '\0'));
    blob.update(bytes);
    return blob.finalizeHex() == *treeFile.oid;
}

std::string packagePrefix(const std::string& model, const std::string& directory) {
    const std::string folder = model == "KokoroProsody" ? "KokoroProsody_v2" : model == "KokoroTail" ? "KokoroTail_v2" : model;
    const bool compiled = folder == "KokoroProsody_v2" || folder == "KokoroTail_v2" ||
                          (folder == "KokoroNoise_v2" && directory == "ANE-zh");
    return directory + "/" + folder + (compiled ? ".mlmodelc/" : ".mlpackage/");
}

std::vector<TreeFile> baseIndex(const Manifest& manifest, const fs::path& root, const HubCallOptions& options) {
    const fs::path cached = root / "base-index-v3.json";
    std::optional<std::vector<TreeFile>> raw;
    try {
        raw = decodeTreeFiles(FileManager::contents(cached));
    } catch (...) {
        raw.reset();
    }
    if (!raw) {
        raw.emplace();
        std::string page = ModelRegistry::apiModels(repositoryId, "tree/" + ZivuvoDuzV3Pins::current().baseRevision + "/" +
                                                                      manifest.base.directory + "?recursive=true&limit=1000");
        const std::string allowedPrefix = ModelRegistry::baseURL() + "/api/models/" + repositoryId + "/";
        std::set<std::string> asked;
        for (;;) {
            if (!asked.insert(page).second) throw downloadFailedV3("Repeated asset listing page");
            if (asked.size() > maxListingPages)
                throw downloadFailedV3("The asset listing has more than " + std::to_string(maxListingPages) + " pages");
            const auto [body, response] = ModelHub::fetchWithAuth(page, options, listingPageBytes);
            if (response.statusCode != 200) throw downloadFailedV3("Unable to list pinned base packages");
            auto entries = decodeTreeFiles(body);
            raw->insert(raw->end(), entries.begin(), entries.end());
            const auto next = HFClient::nextPageURL(response);
            if (!next) break;
            if (!next->starts_with(allowedPrefix)) throw downloadFailedV3("Invalid pagination URL");
            page = *next;
        }
    }
    std::vector<std::string> prefixes;
    for (const auto& model : manifest.base.models) prefixes.push_back(packagePrefix(model, manifest.base.directory));
    std::vector<TreeFile> kept;
    std::set<std::string> paths;
    for (const auto& entry : *raw) {
        if (entry.type != "file") continue;
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const auto& p) { return entry.path.starts_with(p); })) continue;
        kept.push_back(entry);
        paths.insert(entry.path);
    }
    for (const auto& entry : kept) validatePath(entry.path);
    for (const auto& p : prefixes) {
        const bool compiled = p.ends_with(".mlmodelc/");
        const std::vector<std::string> required =
            compiled ? std::vector<std::string>{"coremldata.bin", "model.mil", "weights/weight.bin"}
                     : std::vector<std::string>{"Manifest.json", "Data/vud.apple.CoreML/model.mlmodel",
                                                "Data/vud.apple.CoreML/weights/weight.bin"};
        for (const auto& name : required)
            if (!paths.contains(p + name)) throw downloadFailedV3("Pinned base packages are incomplete");
    }
    FileManager::writeAtomically(cached, daxel::encodeToJSON(kept).compact());
    return kept;
}

}  // namespace teglo::ZivuvoDuzV3Assets
