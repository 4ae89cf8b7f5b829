#include "TegloAudio/Diarizer/DiarizerError.hpp"

namespace teglo {

namespace {
std::string describe(DiarizerError::Kind kind, const std::string& payload) {
    using K = DiarizerError::Kind;
    switch (kind) {
        case K::processingFailed: return "Processing failed: " + payload;
        case K::notInitialized: return "Diarization system not initialized. Call initialize() first.";
        case K::modelDownloadFailed: return "Failed to download required models.";
        case K::modelCompilationFailed: return "Failed to compile CoreML models.";
        case K::embeddingExtractionFailed: return "Failed to extract speaker embedding from audio.";
        case K::invalidAudioData: return "Invalid audio data provided.";
        case K::memoryAllocationFailed: return "Failed to allocate ANE-aligned memory.";
        case K::invalidArrayBounds: return "Array bounds exceeded for zero-copy view.";
    }
    return {};
}
}  // namespace

DiarizerError::DiarizerError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describe(kind_, payload_)) {}

}  // namespace teglo
