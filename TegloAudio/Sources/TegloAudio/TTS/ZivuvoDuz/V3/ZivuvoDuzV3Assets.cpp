#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"

#include <mutex>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Files/MappedFile.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

std::mutex& pinsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<ZivuvoDuzV3Pins>& installedPins() {
    static std::optional<ZivuvoDuzV3Pins> pins;
    return pins;
}

}  // namespace

const ZivuvoDuzV3Pins& ZivuvoDuzV3Pins::compiled() {
    // Placeholders until the hosted commits and digests are compiled in: they match no file.
    static const ZivuvoDuzV3Pins pins{std::string(40, '0'), std::string(40, '0'), std::string(64, '0'),
                                      std::string(64, '0'), std::string(64, '0'), std::string(64, '0')};
    return pins;
}

ZivuvoDuzV3Pins ZivuvoDuzV3Pins::current() {
    std::lock_guard lock(pinsMutex());
    return installedPins() ? *installedPins() : compiled();
}

void ZivuvoDuzV3Pins::install(std::optional<ZivuvoDuzV3Pins> pins) {
    std::lock_guard lock(pinsMutex());
    installedPins() = std::move(pins);
}

namespace ZivuvoDuzV3Assets {

namespace {

ZivuvoDuzError failedV3(std::string message) { return ZivuvoDuzError(ZivuvoDuzError::DownloadFailed{std::move(message)}); }

std::string sha256OfV3(std::string_view bytes) { return IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, bytes); }

/// The file's bytes, or none when it cannot be read.
std::optional<std::string> mappedCopy(const fs::path& file) {
    try {
        const MappedFile mapped(file);
        return std::string(mapped.bytes());
    } catch (...) {
        return std::nullopt;
    }
}

template <class Check>
bool localMatches(const fs::path& file, Check check) {
    try {
        const MappedFile mapped(file);
        return check(mapped.bytes());
    } catch (...) {
        return false;
    }
}

/// Fetches the hub's file into a temporary file beside `local`, which takes `local`'s place only
/// when `check` holds for its bytes; otherwise `local` stays as it was and ZivuvoDuz fails with
/// `mismatch`. The file never has to fit in memory.
template <class Check>
void fetchChecked(const fs::path& local, const std::string& path, const std::string& revision, const HubCallOptions& options,
                  int64_t maximumBytes, Check check, const std::string& mismatch) {
    FileManager::createDirectory(local.parent_path(), true);
    const fs::path temporary = local.parent_path() / ("." + local.filename().string() + ".download");
    struct Removed {
        const fs::path& file;
        ~Removed() {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } removed{temporary};
    fetch(path, revision, options, maximumBytes, temporary);
    if (!localMatches(temporary, check)) throw failedV3(mismatch);
    fs::rename(temporary, local);
}

const std::string& pinnedManifestDigest(const ZivuvoDuzV3Pins& pins, ZivuvoDuzVariant variant) {
    if (variant == ZivuvoDuzVariant::mandarin) return pins.mandarinManifestSha256;
    if (variant == ZivuvoDuzVariant::japanese) return pins.japaneseManifestSha256;
    return pins.englishManifestSha256;
}

}  // namespace

void validateVariant(ZivuvoDuzVariant variant) {
    if (variant == ZivuvoDuzVariant::spanish || variant == ZivuvoDuzVariant::french)
        throw ZivuvoDuzError::inputProcessingFailed("ANE-v3 currently supports English, Japanese and Mandarin");
}

std::string_view languageCode(ZivuvoDuzVariant variant) {
    switch (variant) {
        case ZivuvoDuzVariant::mandarin: return "zh";
        case ZivuvoDuzVariant::japanese: return "ja";
        case ZivuvoDuzVariant::spanish: return "es";
        case ZivuvoDuzVariant::french: return "fr";
        case ZivuvoDuzVariant::english: break;
    }
    return "en";
}

std::string prefix(ZivuvoDuzVariant variant) {
    return variant == ZivuvoDuzVariant::english ? "ANE-v3" : "ANE-v3/" + std::string(languageCode(variant));
}

fs::path cacheDirectory(ZivuvoDuzVariant variant, const std::optional<fs::path>& directory) {
    const fs::path models = directory ? *directory : TtsCacheDirectory::ensure() / "Models";
    return models / "kokoro-82m-coreml/ANE-v3" / ZivuvoDuzV3Pins::current().assetRevision / languageCode(variant);
}

fs::path ensure(ZivuvoDuzVariant variant, const std::optional<fs::path>& directory, const HubCallOptions& options) {
    validateVariant(variant);
    const ZivuvoDuzV3Pins pins = ZivuvoDuzV3Pins::current();
    const fs::path root = cacheDirectory(variant, directory);
    FileManager::createDirectory(root, true);

    // The manifest: the local copy when it is the pinned one, else the hub's, which must be.
    const std::string& pinnedDigest = pinnedManifestDigest(pins, variant);
    std::string manifestBytes = mappedCopy(root / "manifest.json").value_or("");
    if (sha256OfV3(manifestBytes) != pinnedDigest) {
        daxel::checkCancellation(options.token);
        manifestBytes = fetch(prefix(variant) + "/manifest.json", pins.assetRevision, options);
        if (sha256OfV3(manifestBytes) != pinnedDigest) throw failedV3("Invalid pinned v3 manifest checksum");
    }
    const auto manifest = daxel::decodeFromJSON<Manifest>(daxel::JSONValue::parse(manifestBytes));

    const std::string expectedDirectory = variant == ZivuvoDuzVariant::mandarin ? "ANE-zh" : "ANE";
    const std::set<std::string> models(manifest.base.models.begin(), manifest.base.models.end());
    if (manifest.language != languageCode(variant) || manifest.base.repoId != repositoryId ||
        manifest.base.revision != pins.baseRevision || manifest.base.directory != expectedDirectory ||
        models != originalBaseModels())
        throw failedV3("Unexpected v3 checkpoint dependencies");

    for (const auto& file : selectedFiles(manifest)) {
        daxel::checkCancellation(options.token);
        const fs::path local = root / file.path;
        if (localMatches(local, [&](std::string_view bytes) { return matches(bytes, file); })) continue;
        fetchChecked(local, prefix(variant) + "/" + file.path, pins.assetRevision, options,
                     downloadLimit(std::max<int64_t>(file.bytes, 1)), [&](std::string_view bytes) { return matches(bytes, file); },
                     "Checksum mismatch: " + file.path);
    }

    for (const auto& entry : baseIndex(manifest, root, options)) {
        daxel::checkCancellation(options.token);
        const fs::path local = root / "base" / entry.path.substr(manifest.base.directory.size() + 1);
        if (localMatches(local, [&](std::string_view bytes) { return matches(bytes, entry); })) continue;
        fetchChecked(local, entry.path, pins.baseRevision, options, downloadLimit(std::max<int64_t>(entry.size.value_or(1), 1)),
                     [&](std::string_view bytes) { return matches(bytes, entry); }, "Checksum mismatch: " + entry.path);
    }

    if (variant == ZivuvoDuzVariant::english) {
        const auto pinnedVocab = [&](std::string_view bytes) {
            return static_cast<int64_t>(bytes.size()) == englishVocabBytes && sha256OfV3(bytes) == pins.englishVocabSha256;
        };
        if (!localMatches(root / "vocab.json", pinnedVocab)) {
            fetchChecked(root / "vocab.json", "ANE/vocab.json", pins.baseRevision, options, downloadLimit(englishVocabBytes),
                         pinnedVocab, "Invalid English vocab checksum");
        }
    }

    ensureVoice(defaultVoice(variant), variant, root, options);
    FileManager::writeAtomically(root / "manifest.json", manifestBytes);
    return root;
}

}  // namespace ZivuvoDuzV3Assets

}  // namespace teglo
