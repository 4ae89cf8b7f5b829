#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"

namespace teglo {

namespace {

struct DescribeLuxTtsError {
    std::string operator()(const LuxTtsError::DownloadFailed& c) const {
        return "LuxTTS model download failed: " + c.message;
    }
    std::string operator()(const LuxTtsError::ModelFileNotFound& c) const {
        return "LuxTTS model file not found: " + c.name;
    }
    std::string operator()(const LuxTtsError::CorruptedModel& c) const {
        return "LuxTTS model " + c.name + " failed to load: " + c.underlying;
    }
    std::string operator()(const LuxTtsError::TokenizerFailed& c) const {
        return "LuxTTS tokenizer failure: " + c.message;
    }
    std::string operator()(const LuxTtsError::InvalidPromptAudio& c) const {
        return "LuxTTS prompt audio invalid: " + c.message;
    }
    std::string operator()(const LuxTtsError::InputTooLong& c) const {
        return "LuxTTS input exceeds the fixed CoreML shape bucket: " + c.message;
    }
    std::string operator()(const LuxTtsError::DegenerateDuration& c) const {
        return "LuxTTS duration estimate is degenerate: features length " + std::to_string(c.featuresLength) +
               " < token count " + std::to_string(c.tokensCount) +
               " yields < 1 frame per token, which would collapse every frame onto the pad slot "
               "(prompt too short or too many tokens)";
    }
    std::string operator()(const LuxTtsError::InferenceFailed& c) const {
        return "LuxTTS inference failed at " + c.stage + ": " + c.underlying;
    }
    std::string operator()(const LuxTtsError::NotInitialized&) const {
        return "LuxTTS is not initialized. Call initialize() first.";
    }
};

}  // namespace

LuxTtsError::LuxTtsError(Case value) : DescribedError(std::move(value), DescribeLuxTtsError{}) {}

}  // namespace teglo
