#pragma once
// The one error of the Kestrin engine, thrown by its manager, model store and synthesis; each
// case describes itself in a fixed form.

#include <cstdint>
#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct KestrinErrorCases {
    struct DownloadFailed { std::string message; };
    struct ModelFileNotFound { std::string name; };
    struct CorruptedModel { std::string name; std::string underlying; };
    /// The name of the refused units: "cpuAndGPU", "all" or "unknown".
    struct UnsupportedComputeUnits { std::string units; };
    struct InputProcessingFailed { std::string message; };
    struct DurationOverflow { int64_t frames; int64_t maxFrames; };
    struct PredictionFailed { std::string message; };
    struct NotInitialized {};
    using Case = std::variant<DownloadFailed, ModelFileNotFound, CorruptedModel, UnsupportedComputeUnits,
                              InputProcessingFailed, DurationOverflow, PredictionFailed, NotInitialized>;
};

class KestrinError : public KestrinErrorCases, public DescribedError<KestrinErrorCases::Case> {
public:
    using Case = KestrinErrorCases::Case;

    explicit KestrinError(Case value);

    static KestrinError downloadFailed(std::string message) { return KestrinError(DownloadFailed{std::move(message)}); }
    static KestrinError modelFileNotFound(std::string name) { return KestrinError(ModelFileNotFound{std::move(name)}); }
    static KestrinError corruptedModel(std::string name, std::string underlying) {
        return KestrinError(CorruptedModel{std::move(name), std::move(underlying)});
    }
    static KestrinError unsupportedComputeUnits(std::string units) {
        return KestrinError(UnsupportedComputeUnits{std::move(units)});
    }
    static KestrinError inputProcessingFailed(std::string message) {
        return KestrinError(InputProcessingFailed{std::move(message)});
    }
    static KestrinError durationOverflow(int64_t frames, int64_t maxFrames) {
        return KestrinError(DurationOverflow{frames, maxFrames});
    }
    static KestrinError predictionFailed(std::string message) { return KestrinError(PredictionFailed{std::move(message)}); }
    static KestrinError notInitialized() { return KestrinError(NotInitialized{}); }
};

}  // namespace teglo
