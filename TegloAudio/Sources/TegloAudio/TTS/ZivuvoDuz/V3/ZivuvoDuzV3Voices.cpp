// The v3 voice files: validated names, local copies checked by content, downloads converted.

#include <cmath>
#include <cstring>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Files/MappedFile.hpp"

namespace teglo::ZivuvoDuzV3Assets {

namespace fs = std::filesystem;

namespace {

ZivuvoDuzError invalidVoiceV3(std::string message) { return ZivuvoDuzError(ZivuvoDuzError::InvalidVoicePack{std::move(message)}); }

bool validLocalVoice(const fs::path& file) {
    try {
        const MappedFile mapped(file);
        return isValidVoiceFile(mapped.bytes());
    } catch (...) {
        return false;
    }
}

}  // namespace

void validateVoice(std::string_view voice, ZivuvoDuzVariant variant) {
    std::vector<std::string_view> prefixes;
    switch (variant) {
        case ZivuvoDuzVariant::english: prefixes = {"af_", "am_", "bf_", "bm_"}; break;
        case ZivuvoDuzVariant::mandarin: prefixes = {"zf_", "zm_"}; break;
        case ZivuvoDuzVariant::japanese: prefixes = {"jf_", "jm_"}; break;
        case ZivuvoDuzVariant::spanish:
        case ZivuvoDuzVariant::french: throw invalidVoiceV3("Unsupported ANE-v3 language");
    }
    for (const auto p : prefixes) {
        if (!voice.starts_with(p)) continue;
        const bool plain = std::all_of(voice.begin(), voice.end(), [](char ch) {
            return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || ch == '_';
        });
        if (plain) return;
        break;
    }
    throw invalidVoiceV3("Voice '" + std::string(voice) + "' does not belong to " + std::string(rawValue(variant)));
}

bool isValidVoiceFile(std::string_view bytes) {
    if (bytes.size() != voiceFileBytes) return false;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(float)) {
        float value;
        std::memcpy(&value, bytes.data() + at, sizeof(float));
        if (!std::isfinite(value)) return false;
    }
    return true;
}

std::string decodeEnglishVoice(std::string_view json) {
    const auto rows = daxel::decodeFromJSON<std::map<std::string, std::vector<float>>>(daxel::JSONValue::parse(json));
    std::string bytes;
    bytes.reserve(voiceFileBytes);
    for (int n = 1; n <= 510; ++n) {
        const auto row = rows.find(std::to_string(n));
        const bool valid = row != rows.end() && row->second.size() == 256 &&
                           std::all_of(row->second.begin(), row->second.end(), [](float v) { return std::isfinite(v); });
        if (!valid) throw invalidVoiceV3("Invalid English voice row " + std::to_string(n));
        bytes.append(reinterpret_cast<const char*>(row->second.data()), 256 * sizeof(float));
    }
    return bytes;
}

fs::path ensureVoice(std::string_view voice, ZivuvoDuzVariant variant, const fs::path& root, const HubCallOptions& options) {
    validateVoice(voice, variant);
    const std::string fileName = std::string(voice) + ".bin";
    if (validLocalVoice(root / fileName)) return root / fileName;
    const fs::path destination = root / "voices" / fileName;
    if (validLocalVoice(destination)) return destination;

    const std::string baseRevision = ZivuvoDuzV3Pins::current().baseRevision;
    const int64_t voiceLimit = downloadLimit(static_cast<int64_t>(voiceFileBytes));
    std::string bytes;
    switch (variant) {
        case ZivuvoDuzVariant::english:
            bytes = voice == "af_heart" ? fetch("ANE/" + fileName, baseRevision, options, voiceLimit)
                                        : decodeEnglishVoice(fetch("voices/" + std::string(voice) + ".json", baseRevision, options));
            break;
        case ZivuvoDuzVariant::mandarin: bytes = fetch("ANE-zh/voices/" + fileName, baseRevision, options, voiceLimit); break;
        default: bytes = fetch("ANE-ja/voices/" + fileName, baseRevision, options, voiceLimit); break;
    }
    if (!isValidVoiceFile(bytes)) throw invalidVoiceV3("Invalid downloaded voice size");
    FileManager::createDirectory(destination.parent_path(), true);
    FileManager::writeAtomically(destination, bytes);
    return destination;
}

}  // namespace teglo::ZivuvoDuzV3Assets
