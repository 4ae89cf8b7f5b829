#pragma once
// The one error of the Morvane engine; each case describes itself in a fixed form.

#include <cstdint>
#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct MorvaneErrorCases {
    struct DownloadFailed { std::string message; };
    struct ModelFileNotFound { std::string name; };
    struct CorruptedModel { std::string name; std::string underlying; };
    struct PhonemizationFailed { std::string message; };
    struct InputProcessingFailed { std::string message; };
    struct DurationOverflow { int64_t frames; int64_t maxFrames; };
    struct PredictionFailed { std::string message; };
    struct NotInitialized {};
    using Case = std::variant<DownloadFailed, ModelFileNotFound, CorruptedModel, PhonemizationFailed,
                              InputProcessingFailed, DurationOverflow, PredictionFailed, NotInitialized>;
};

class MorvaneError : public MorvaneErrorCases, public DescribedError<MorvaneErrorCases::Case> {
public:
    using Case = MorvaneErrorCases::Case;

    explicit MorvaneError(Case value);

    static MorvaneError downloadFailed(std::string message) { return MorvaneError(DownloadFailed{std::move(message)}); }
    static MorvaneError modelFileNotFound(std::string name) { return MorvaneError(ModelFileNotFound{std::move(name)}); }
    static MorvaneError corruptedModel(std::string name, std::string underlying) {
        return MorvaneError(CorruptedModel{std::move(name), std::move(underlying)});
    }
    static MorvaneError phonemizationFailed(std::string message) {
        return MorvaneError(PhonemizationFailed{std::move(message)});
    }
    static MorvaneError inputProcessingFailed(std::string message) {
        return MorvaneError(InputProcessingFailed{std::move(message)});
    }
    static MorvaneError durationOverflow(int64_t frames, int64_t maxFrames) {
        return MorvaneError(DurationOverflow{frames, maxFrames});
    }
    static MorvaneError predictionFailed(std::string message) { return MorvaneError(PredictionFailed{std::move(message)}); }
    static MorvaneError notInitialized() { return MorvaneError(NotInitialized{}); }
};

}  // namespace teglo
