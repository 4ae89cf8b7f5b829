#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out;
}

struct Describe {
    std::string operator()(const ZivuvoDuzError::ModelNotLoaded& c) const {
        return "ZivuvoDuz model '" + c.name + "' not loaded. Call initialize() first.";
    }
    std::string operator()(const ZivuvoDuzError::DownloadFailed& c) const { return "ZivuvoDuz download failed: " + c.reason; }
    std::string operator()(const ZivuvoDuzError::VocabMissing& c) const {
        return "ZivuvoDuz vocab.json not found at " + c.url.string() + ".";
    }
    std::string operator()(const ZivuvoDuzError::VocabParseFailed& c) const {
        return "ZivuvoDuz vocab.json at " + c.url.string() + " is malformed: " + c.reason;
    }
    std::string operator()(const ZivuvoDuzError::VoicePackMissing& c) const {
        return "ZivuvoDuz voice pack not found at " + c.url.string() + ".";
    }
    std::string operator()(const ZivuvoDuzError::VoiceNotFound& c) const {
        return "ZivuvoDuz voice '" + c.voice + "' is not available for the " + std::string(rawValue(c.variant)) +
               " variant. Available: " + joined(c.available);
    }
    std::string operator()(const ZivuvoDuzError::InvalidVoicePack& c) const {
        return "ZivuvoDuz voice pack is invalid: " + c.reason;
    }
    std::string operator()(const ZivuvoDuzError::PhonemeSequenceTooLong& c) const {
        return "ZivuvoDuz phoneme sequence has " + std::to_string(c.count) + " characters (max 510).";
    }
    std::string operator()(const ZivuvoDuzError::InputProcessingFailed& c) const {
        return "ZivuvoDuz input processing failed: " + c.reason;
    }
    std::string operator()(const ZivuvoDuzError::AcousticFramesExceedCap& c) const {
        return "ZivuvoDuz PostAlbert produced T_a=" + std::to_string(c.have) + " frames > MAX_FRAMES=" +
               std::to_string(c.cap) + ". Chunk the input.";
    }
    std::string operator()(const ZivuvoDuzError::PredictionFailed& c) const {
        return "ZivuvoDuz stage '" + c.stage + "' failed: " + localizedDescription(c.underlying);
    }
    std::string operator()(const ZivuvoDuzError::UnexpectedOutputShape& c) const {
        return "ZivuvoDuz stage '" + c.stage + "' returned unexpected shape (expected " + c.expected + ", got " +
               c.got + ").";
    }
    std::string operator()(const ZivuvoDuzError::NonFiniteModelOutput& c) const {
        return "ZivuvoDuz stage '" + c.stage + "' returned non-finite values in '" + c.output +
               "'. The CoreML runtime mis-executed the model on this OS (seen on iOS 27 betas).";
    }
    std::string operator()(const ZivuvoDuzError::AudioConversionFailed& c) const {
        return "ZivuvoDuz audio conversion failed: " + c.reason;
    }
};

}  // namespace

ZivuvoDuzError::ZivuvoDuzError(Case value) : DescribedError(std::move(value), Describe{}) {}

}  // namespace teglo
