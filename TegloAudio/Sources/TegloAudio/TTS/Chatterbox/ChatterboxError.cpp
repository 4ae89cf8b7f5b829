#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"

#include <cstdio>
#include <set>

#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"

namespace teglo {

namespace {

struct DescribeChatterboxError {
    std::string operator()(const ChatterboxError::DownloadFailed& c) const { return "Chatterbox download failed: " + c.message; }
    std::string operator()(const ChatterboxError::ModelNotFound& c) const { return "Chatterbox model not found: " + c.message; }
    std::string operator()(const ChatterboxError::MalformedAsset& c) const {
        return "Chatterbox asset is malformed: " + c.message;
    }
    std::string operator()(const ChatterboxError::UnsupportedLanguage& c) const {
        std::string codes;
        for (const auto& code : ChatterboxConstants::supportedLanguages()) codes += (codes.empty() ? "" : ", ") + code;
        return "Chatterbox language '" + c.code + "' is not supported by the TegloAudio frontend yet " +
               "(needs language-specific text preprocessing). Supported: " + codes;
    }
    std::string operator()(const ChatterboxError::TextTooLong& c) const {
        return "Text tokenizes to " + std::to_string(c.tokens) + " BPE tokens but the usable budget is " +
               std::to_string(c.max) + " (the prefill window minus the voice's conditioning); split the text";
    }
    std::string operator()(const ChatterboxError::GenerationTooLong& c) const {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(c.max) / 25.0);
        return "Generated " + std::to_string(c.tokens) + " speech tokens but the usable budget is " +
               std::to_string(c.max) + " \u2248 " + seconds + " s of audio " +
               "(the flow bucket minus the voice's prompt tokens); split the text " +
               "or load ChatterboxNanoOutputCapacity.extended (Nano only)";
    }
    std::string operator()(const ChatterboxError::ProcessingFailed& c) const {
        return "Chatterbox synthesis failed: " + c.message;
    }
};

}  // namespace

ChatterboxError::ChatterboxError(Case value) : DescribedError(std::move(value), DescribeChatterboxError{}) {}

}  // namespace teglo
