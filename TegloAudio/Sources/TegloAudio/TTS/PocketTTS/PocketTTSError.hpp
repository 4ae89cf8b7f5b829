#pragma once
// The streaming latent engine's one error; every case carries one text and describes itself in
// a fixed form around it.

#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct PocketTTSErrorCases {
    struct DownloadFailed { std::string message; };
    struct CorruptedModel { std::string name; };
    struct ModelNotFound { std::string message; };
    struct ProcessingFailed { std::string message; };
    using Case = std::variant<DownloadFailed, CorruptedModel, ModelNotFound, ProcessingFailed>;
};

class PocketTTSError : public PocketTTSErrorCases, public DescribedError<PocketTTSErrorCases::Case> {
public:
    using Case = PocketTTSErrorCases::Case;

    explicit PocketTTSError(Case value);

    static PocketTTSError downloadFailed(std::string message) { return PocketTTSError(DownloadFailed{std::move(message)}); }
    static PocketTTSError corruptedModel(std::string name) { return PocketTTSError(CorruptedModel{std::move(name)}); }
    static PocketTTSError modelNotFound(std::string message) { return PocketTTSError(ModelNotFound{std::move(message)}); }
    static PocketTTSError processingFailed(std::string message) {
        return PocketTTSError(ProcessingFailed{std::move(message)});
    }
};

}  // namespace teglo
