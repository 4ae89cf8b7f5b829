#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"

#include "TegloAudio/TTS/Supertonic3/Supertonic3Constants.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

namespace {

struct DescribeSupertonic3Error {
    std::string operator()(const Supertonic3Error::ModelFileNotFound& c) const {
        return "Supertonic3 model file not found: " + c.name;
    }
    std::string operator()(const Supertonic3Error::CorruptedModel& c) const {
        return "Supertonic3 model appears corrupted: " + c.name + " (" + c.underlying + ")";
    }
    std::string operator()(const Supertonic3Error::DownloadFailed& c) const {
        return "Supertonic3 download failed: " + c.message;
    }
    std::string operator()(const Supertonic3Error::UnsupportedLanguage& c) const {
        std::string available;
        for (const auto& code : Supertonic3Constants::availableLanguages)
            available += (available.empty() ? "" : ", ") + std::string(code);
        return "Supertonic3 unsupported language '" + c.code + "'. Available: " + available;
    }
    std::string operator()(const Supertonic3Error::VoiceStyleLoadFailed& c) const {
        return "Supertonic3 voice style load failed at " + c.path + ": " + c.underlying;
    }
    std::string operator()(const Supertonic3Error::VoiceStyleShapeMismatch& c) const {
        return "Supertonic3 voice style " + c.component + " shape mismatch: expected " + describeShape(c.expected) +
               ", got " + describeShape(c.got);
    }
    std::string operator()(const Supertonic3Error::UnicodeIndexerLoadFailed& c) const {
        return "Supertonic3 unicode_indexer.json load failed: " + c.message;
    }
    std::string operator()(const Supertonic3Error::ConfigLoadFailed& c) const {
        return "Supertonic3 tts.json load failed: " + c.message;
    }
    std::string operator()(const Supertonic3Error::TextTooLong& c) const {
        return "Supertonic3 input chunk has " + std::to_string(c.charCount) + " chars; max chunk length is " +
               std::to_string(c.maxLength) + ".";
    }
    std::string operator()(const Supertonic3Error::InferenceFailed& c) const {
        return "Supertonic3 " + c.stage + " inference failed: " + c.underlying;
    }
    std::string operator()(const Supertonic3Error::InvalidTensorShape& c) const {
        return "Supertonic3 " + c.stage + " tensor shape mismatch: expected " + c.expected + ", got " + c.got;
    }
    std::string operator()(const Supertonic3Error::NotInitialized&) const {
        return "Supertonic3 manager has not been initialized. Call initialize() first.";
    }
    std::string operator()(const Supertonic3Error::EmptyText&) const {
        return "Supertonic3 received empty text after normalization.";
    }
};

}  // namespace

Supertonic3Error::Supertonic3Error(Case value) : DescribedError(std::move(value), DescribeSupertonic3Error{}) {}

}  // namespace teglo
