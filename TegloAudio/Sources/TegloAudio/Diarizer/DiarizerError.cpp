#include "TegloAudio/Diarizer/DiarizerError.hpp"

namespace teglo {

namespace {
std::string describe(DiarizerError::Kind kind, const std::string& payload) {
    using K = DiarizerError::Kind;
    switch (kind) {
        case K::processingFailed: return "Processing failed: " + payload;
        case K::notInitialized: return "Diarizer not initialized.";
        case K::modelDownloadFailed: return "Model download failed.";
        case K::modelCompilationFailed: return "Model compilation failed.";
        case K::embeddingExtractionFailed: return "Embedding extraction failed.";
        case K::invalidAudioData: return "Invalid audio data.";
        case K::memoryAllocationFailed: return "Failed to allocate ANE-aligned memory.";
        case K::invalidArrayBounds: return "Array bounds exceeded for zero-copy view.";
    }
    return {};
}
}  // namespace

DiarizerError::DiarizerError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describe(kind_, payload_)) {}

}  // namespace teglo
