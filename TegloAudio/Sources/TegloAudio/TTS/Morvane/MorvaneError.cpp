#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"

namespace teglo {

namespace {

struct DescribeMorvane {
    std::string operator()(const MorvaneError::DownloadFailed& c) const { return "Morvane model download failed: " + c.message; }
    std::string operator()(const MorvaneError::ModelFileNotFound& c) const { return "Morvane model file not found: " + c.name; }
    std::string operator()(const MorvaneError::CorruptedModel& c) const {
        return "Morvane model " + c.name + " failed to load: " + c.underlying;
    }
    std::string operator()(const MorvaneError::PhonemizationFailed& c) const {
        return "Morvane phonemization failed: " + c.message;
    }
    std::string operator()(const MorvaneError::InputProcessingFailed& c) const {
        return "Morvane input processing failed: " + c.message;
    }
    std::string operator()(const MorvaneError::DurationOverflow& c) const {
        return "Predicted duration " + std::to_string(c.frames) + " frames exceeds the largest bucket (" +
               std::to_string(c.maxFrames) + "); shorten the input chunk.";
    }
    std::string operator()(const MorvaneError::PredictionFailed& c) const {
        return "Morvane CoreML prediction failed: " + c.message;
    }
    std::string operator()(const MorvaneError::NotInitialized&) const {
        return "Morvane backend is not initialized; call initialize() first.";
    }
};

}  // namespace

MorvaneError::MorvaneError(Case value) : DescribedError(std::move(value), DescribeMorvane{}) {}

}  // namespace teglo
