#pragma once
// The one error of the reference-style engine; each case describes itself in a fixed form.

#include <cstdint>
#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct StyleTTS2ErrorCases {
    struct ModelFileNotFound { std::string name; };
    struct CorruptedModel { std::string name; std::string underlying; };
    struct DownloadFailed { std::string message; };
    struct UnsupportedReferenceAudio { std::string message; };
    struct TextTooLong { int64_t tokenCount; int64_t maxLength; };
    struct NoBucketAvailable { int64_t tokenCount; };
    struct PhonemizationFailed { std::string message; };
    struct InferenceFailed { std::string stage; std::string underlying; };
    struct InvalidTensorShape { std::string stage; std::string expected; std::string got; };
    struct NotInitialized {};
    using Case = std::variant<ModelFileNotFound, CorruptedModel, DownloadFailed, UnsupportedReferenceAudio, TextTooLong,
                              NoBucketAvailable, PhonemizationFailed, InferenceFailed, InvalidTensorShape, NotInitialized>;
};

class StyleTTS2Error : public StyleTTS2ErrorCases, public DescribedError<StyleTTS2ErrorCases::Case> {
public:
    using Case = StyleTTS2ErrorCases::Case;

    explicit StyleTTS2Error(Case value);

    static StyleTTS2Error modelFileNotFound(std::string name) { return StyleTTS2Error(ModelFileNotFound{std::move(name)}); }
    static StyleTTS2Error corruptedModel(std::string name, std::string underlying) {
        return StyleTTS2Error(CorruptedModel{std::move(name), std::move(underlying)});
    }
    static StyleTTS2Error downloadFailed(std::string message) { return StyleTTS2Error(DownloadFailed{std::move(message)}); }
    static StyleTTS2Error unsupportedReferenceAudio(std::string message) {
        return StyleTTS2Error(UnsupportedReferenceAudio{std::move(message)});
    }
    static StyleTTS2Error textTooLong(int64_t tokenCount, int64_t maxLength) {
        return StyleTTS2Error(TextTooLong{tokenCount, maxLength});
    }
    static StyleTTS2Error noBucketAvailable(int64_t tokenCount) { return StyleTTS2Error(NoBucketAvailable{tokenCount}); }
    static StyleTTS2Error phonemizationFailed(std::string message) {
        return StyleTTS2Error(PhonemizationFailed{std::move(message)});
    }
    static StyleTTS2Error inferenceFailed(std::string stage, std::string underlying) {
        return StyleTTS2Error(InferenceFailed{std::move(stage), std::move(underlying)});
    }
    static StyleTTS2Error invalidTensorShape(std::string stage, std::string expected, std::string got) {
        return StyleTTS2Error(InvalidTensorShape{std::move(stage), std::move(expected), std::move(got)});
    }
    static StyleTTS2Error notInitialized() { return StyleTTS2Error(NotInitialized{}); }
};

}  // namespace teglo
