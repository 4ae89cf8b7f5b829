#include "TegloAudio/TTS/Shared/TtsTypes.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {

struct PresetRow {
    TtsComputeUnitPreset preset;
    std::string_view cli;
    std::vector<std::string_view> aliases;
    std::optional<MLComputeUnits> units;
};

const std::vector<PresetRow>& presetRows() {
    static const std::vector<PresetRow> rows = {
        {TtsComputeUnitPreset::default_, "default", {}, std::nullopt},
        {TtsComputeUnitPreset::allAne, "all-ane", {"ane", "neural-engine"}, MLComputeUnits::cpuAndNeuralEngine},
        {TtsComputeUnitPreset::cpuAndGpu, "cpu-and-gpu", {"cpuandgpu", "gpu"}, MLComputeUnits::cpuAndGPU},
        {TtsComputeUnitPreset::cpuOnly, "cpu-only", {"cpu", "cpuonly"}, MLComputeUnits::cpuOnly},
        {TtsComputeUnitPreset::aneTailGpu, "ane-tail-gpu", {"anetailgpu", "m5"}, std::nullopt},
    };
    return rows;
}

const PresetRow& rowOf(TtsComputeUnitPreset preset) {
    for (const auto& row : presetRows())
        if (row.preset == preset) return row;
    return presetRows().front();
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return std::filesystem::path("/");
}

}  // namespace

std::string_view rawValue(TtsComputeUnitPreset preset) { return daxel::enumText(preset); }

std::optional<TtsComputeUnitPreset> presetFromRawValue(std::string_view rawValue) {
    return daxel::parseEnum<TtsComputeUnitPreset>(rawValue);
}

std::optional<TtsComputeUnitPreset> presetFromCliValue(std::string_view cliValue) {
    const std::string lowered = daxel::Text::lowercased(cliValue);
    for (const auto& row : presetRows()) {
        if (lowered == row.cli) return row.preset;
        for (const auto alias : row.aliases)
            if (lowered == alias) return row.preset;
    }
    return std::nullopt;
}

std::string_view cliValue(TtsComputeUnitPreset preset) { return rowOf(preset).cli; }

std::optional<MLComputeUnits> uniformUnits(TtsComputeUnitPreset preset) { return rowOf(preset).units; }

const std::vector<TtsComputeUnitPreset>& allTtsComputeUnitPresets() {
    static const std::vector<TtsComputeUnitPreset> all = daxel::allCases<TtsComputeUnitPreset>();
    return all;
}

std::filesystem::path TtsCacheDirectory::ensure() {
    const auto folder = homeFolder() / ".cache" / "tegloaudio";
    std::error_code probe;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, probe))) std::filesystem::create_directories(folder);
    return folder;
}

TTSError::TTSError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {
    switch (kind_) {
    case Kind::downloadFailed: description_ = "Download failed: " + payload_; break;
    case Kind::corruptedModel: description_ = "Model " + payload_ + " is corrupted"; break;
    case Kind::modelNotFound: description_ = "Model " + payload_ + " not found"; break;
    case Kind::processingFailed: description_ = "Processing failed: " + payload_; break;
    }
}

}  // namespace teglo
