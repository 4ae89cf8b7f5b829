#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"

namespace teglo {

namespace {

struct DescribeKestrin {
    std::string operator()(const KestrinError::DownloadFailed& c) const { return "Kestrin model download failed: " + c.message; }
    std::string operator()(const KestrinError::ModelFileNotFound& c) const { return "Kestrin model file not found: " + c.name; }
    std::string operator()(const KestrinError::CorruptedModel& c) const {
        return "Kestrin model " + c.name + " failed to load: " + c.underlying;
    }
    std::string operator()(const KestrinError::UnsupportedComputeUnits& c) const {
        return "Kestrin does not support compute units " + c.units +
               ": the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine.";
    }
    std::string operator()(const KestrinError::InputProcessingFailed& c) const {
        return "Kestrin input processing failed: " + c.message;
    }
    std::string operator()(const KestrinError::DurationOverflow& c) const {
        return "Predicted duration " + std::to_string(c.frames) + " frames exceeds the model limit (" +
               std::to_string(c.maxFrames) + "); shorten the input.";
    }
    std::string operator()(const KestrinError::PredictionFailed& c) const {
        return "Kestrin CoreML prediction failed: " + c.message;
    }
    std::string operator()(const KestrinError::NotInitialized&) const {
        return "Kestrin backend is not initialized; call initialize() first.";
    }
};

}  // namespace

KestrinError::KestrinError(Case value) : DescribedError(std::move(value), DescribeKestrin{}) {}

}  // namespace teglo
