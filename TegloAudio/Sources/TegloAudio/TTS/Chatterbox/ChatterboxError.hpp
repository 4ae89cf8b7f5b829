#pragma once
// The one error of the Chatterbox engines (multilingual and Nano), each case with its payload
// and a fixed English description.

#include <cstdint>
#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct ChatterboxErrorCases {
    struct DownloadFailed { std::string message; };
    struct ModelNotFound { std::string message; };
    struct MalformedAsset { std::string message; };
    struct UnsupportedLanguage { std::string code; };
    struct TextTooLong { int64_t tokens; int64_t max; };
    struct GenerationTooLong { int64_t tokens; int64_t max; };
    struct ProcessingFailed { std::string message; };

    using Case = std::variant<DownloadFailed, ModelNotFound, MalformedAsset, UnsupportedLanguage, TextTooLong,
                              GenerationTooLong, ProcessingFailed>;
};

class ChatterboxError : public ChatterboxErrorCases, public DescribedError<ChatterboxErrorCases::Case> {
public:
    using Case = ChatterboxErrorCases::Case;

    explicit ChatterboxError(Case value);

    static ChatterboxError downloadFailed(std::string m) { return ChatterboxError(DownloadFailed{std::move(m)}); }
    static ChatterboxError modelNotFound(std::string m) { return ChatterboxError(ModelNotFound{std::move(m)}); }
    static ChatterboxError malformedAsset(std::string m) { return ChatterboxError(MalformedAsset{std::move(m)}); }
    static ChatterboxError unsupportedLanguage(std::string code) {
        return ChatterboxError(UnsupportedLanguage{std::move(code)});
    }
    static ChatterboxError textTooLong(int64_t tokens, int64_t max) { return ChatterboxError(TextTooLong{tokens, max}); }
    static ChatterboxError generationTooLong(int64_t tokens, int64_t max) {
        return ChatterboxError(GenerationTooLong{tokens, max});
    }
    static ChatterboxError processingFailed(std::string m) { return ChatterboxError(ProcessingFailed{std::move(m)}); }
};

}  // namespace teglo
