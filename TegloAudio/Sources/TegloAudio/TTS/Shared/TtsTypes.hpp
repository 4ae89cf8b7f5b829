#pragma once
// What every synthesis engine and the text front end share: the list of backends, the
// recommended voice, the compute-unit presets a caller names on a command line or in code, the
// root folder of the synthesis model cache and the shared synthesis error.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace teglo {

enum class TtsBackend {
    pocketTts,
    zivuvoDuz,
    styletts2,
    supertonic3,
    luxtts,
    neuTts,
    morvane,
    chatterbox,
    chatterboxNano,
    kestrin,
};

namespace TtsConstants {
inline constexpr const char* recommendedVoice = "af_heart";
}

enum class TtsComputeUnitPreset { default_, allAne, cpuAndGpu, cpuOnly, aneTailGpu };
DAXEL_ENUM(TtsComputeUnitPreset, (default_, "default"), (allAne, "allAne"), (cpuAndGpu, "cpuAndGpu"),
           (cpuOnly, "cpuOnly"), (aneTailGpu, "aneTailGpu"))

/// The code name ("allAne").
std::string_view rawValue(TtsComputeUnitPreset preset);
/// Exact, case-sensitive match of the code names.
std::optional<TtsComputeUnitPreset> presetFromRawValue(std::string_view rawValue);
/// The text lower-cased (never trimmed) and compared with each preset's command-line value and
/// aliases ("ALL-ANE", "gpu", "cpuOnly" and "m5" all name a preset; " cpu" does not).
std::optional<TtsComputeUnitPreset> presetFromCliValue(std::string_view cliValue);
/// "default", "all-ane", "cpu-and-gpu", "cpu-only", "ane-tail-gpu".
std::string_view cliValue(TtsComputeUnitPreset preset);
/// The one set of units for every model stage; none for `default_` and `aneTailGpu`, which stand
/// for a split per stage that the engine makes.
std::optional<MLComputeUnits> uniformUnits(TtsComputeUnitPreset preset);
const std::vector<TtsComputeUnitPreset>& allTtsComputeUnitPresets();

namespace TtsCacheDirectory {
/// "$HOME/.cache/tegloaudio", created with its missing parents when nothing is there; whatever
/// already exists at the path is taken as it is. Throws std::filesystem::filesystem_error when
/// the folder cannot be made.
std::filesystem::path ensure();
}  // namespace TtsCacheDirectory

class TTSError : public std::exception {
public:
    enum class Kind { downloadFailed, corruptedModel, modelNotFound, processingFailed };

    static TTSError downloadFailed(std::string message) { return {Kind::downloadFailed, std::move(message)}; }
    static TTSError corruptedModel(std::string name) { return {Kind::corruptedModel, std::move(name)}; }
    static TTSError modelNotFound(std::string name) { return {Kind::modelNotFound, std::move(name)}; }
    static TTSError processingFailed(std::string message) { return {Kind::processingFailed, std::move(message)}; }

    Kind kind() const noexcept { return kind_; }
    /// The message or model name the case carries.
    const std::string& payload() const noexcept { return payload_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    TTSError(Kind kind, std::string payload);
    Kind kind_;
    std::string payload_;
    std::string description_;
};

}  // namespace teglo
