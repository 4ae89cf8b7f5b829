#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"

#include <algorithm>

#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"

namespace teglo {

namespace {

struct Describe {
    std::string operator()(const StyleTTS2Error::ModelFileNotFound& c) const {
        return "StyleTTS2 model file not found: " + c.name;
    }
    std::string operator()(const StyleTTS2Error::CorruptedModel& c) const {
        return "StyleTTS2 model appears corrupted: " + c.name + " (" + c.underlying + ")";
    }
    std::string operator()(const StyleTTS2Error::DownloadFailed& c) const {
        return "StyleTTS2 download failed: " + c.message;
    }
    std::string operator()(const StyleTTS2Error::UnsupportedReferenceAudio& c) const {
        return "StyleTTS2 reference audio could not be loaded: " + c.message;
    }
    std::string operator()(const StyleTTS2Error::TextTooLong& c) const {
        return "Text produced " + std::to_string(c.tokenCount) + " tokens; StyleTTS2 max bucket holds " +
               std::to_string(c.maxLength) + ".";
    }
    std::string operator()(const StyleTTS2Error::NoBucketAvailable& c) const {
        const auto& sizes = StyleTTS2Constants::bucketTokenSizes;
        const int64_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
        return "No StyleTTS2 token-axis bucket fits " + std::to_string(c.tokenCount) + " tokens (max bucket = " +
               std::to_string(largest) + ").";
    }
    std::string operator()(const StyleTTS2Error::PhonemizationFailed& c) const {
        return "StyleTTS2 phonemization failed: " + c.message;
    }
    std::string operator()(const StyleTTS2Error::InferenceFailed& c) const {
        return "StyleTTS2 " + c.stage + " inference failed: " + c.underlying;
    }
    std::string operator()(const StyleTTS2Error::InvalidTensorShape& c) const {
        return "StyleTTS2 " + c.stage + " tensor shape mismatch: expected " + c.expected + ", got " + c.got;
    }
    std::string operator()(const StyleTTS2Error::NotInitialized&) const {
        return "StyleTTS2 manager has not been initialized. Call initialize() first.";
    }
};

}  // namespace

StyleTTS2Error::StyleTTS2Error(Case value) : DescribedError(std::move(value), Describe{}) {}

}  // namespace teglo
