#pragma once
// The diarizers' errors; the array helpers raise two of them.

#include <exception>
#include <string>
#include <utility>

namespace teglo {

class DiarizerError : public std::exception {
public:
    enum class Kind {
        processingFailed,
        notInitialized,
        modelDownloadFailed,
        modelCompilationFailed,
        embeddingExtractionFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidArrayBounds,
    };

    static DiarizerError processingFailed(std::string message) {
        return DiarizerError(Kind::processingFailed, std::move(message));
    }
    explicit DiarizerError(Kind kind, std::string payload = {});

    Kind kind() const { return kind_; }
    /// The text carried by `processingFailed`; empty for the other cases.
    const std::string& payload() const { return payload_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string payload_;
    std::string description_;
};

}  // namespace teglo
