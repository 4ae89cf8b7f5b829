#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo {

namespace {

struct Describe {
    std::string operator()(const PocketTTSError::DownloadFailed& c) const { return "Download failed: " + c.message; }
    std::string operator()(const PocketTTSError::CorruptedModel& c) const { return "Model " + c.name + " is corrupted"; }
    std::string operator()(const PocketTTSError::ModelNotFound& c) const { return "Model " + c.message + " not found"; }
    std::string operator()(const PocketTTSError::ProcessingFailed& c) const {
        return "Processing failed: " + c.message;
    }
};

}  // namespace

PocketTTSError::PocketTTSError(Case value) : DescribedError(std::move(value), Describe{}) {}

}  // namespace teglo
