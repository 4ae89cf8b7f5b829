#pragma once
// The one error of the Supertonic-3 engine, each case with its payload and a fixed English
// description.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct Supertonic3ErrorCases {
    struct ModelFileNotFound { std::string name; };
    struct CorruptedModel { std::string name; std::string underlying; };
    struct DownloadFailed { std::string message; };
    struct UnsupportedLanguage { std::string code; };
    struct VoiceStyleLoadFailed { std::string path; std::string underlying; };
    struct VoiceStyleShapeMismatch { std::string component; std::vector<int64_t> expected; std::vector<int64_t> got; };
    struct UnicodeIndexerLoadFailed { std::string message; };
    struct ConfigLoadFailed { std::string message; };
    struct TextTooLong { int64_t charCount; int64_t maxLength; };
    struct InferenceFailed { std::string stage; std::string underlying; };
    struct InvalidTensorShape { std::string stage; std::string expected; std::string got; };
    struct NotInitialized {};
    struct EmptyText {};

    using Case = std::variant<ModelFileNotFound, CorruptedModel, DownloadFailed, UnsupportedLanguage, VoiceStyleLoadFailed,
                              VoiceStyleShapeMismatch, UnicodeIndexerLoadFailed, ConfigLoadFailed, TextTooLong,
                              InferenceFailed, InvalidTensorShape, NotInitialized, EmptyText>;
};

class Supertonic3Error : public Supertonic3ErrorCases, public DescribedError<Supertonic3ErrorCases::Case> {
public:
    using Case = Supertonic3ErrorCases::Case;

    explicit Supertonic3Error(Case value);

    static Supertonic3Error modelFileNotFound(std::string name) { return Supertonic3Error(ModelFileNotFound{std::move(name)}); }
    static Supertonic3Error corruptedModel(std::string name, std::string underlying) {
        return Supertonic3Error(CorruptedModel{std::move(name), std::move(underlying)});
    }
    static Supertonic3Error downloadFailed(std::string message) { return Supertonic3Error(DownloadFailed{std::move(message)}); }
    static Supertonic3Error unsupportedLanguage(std::string code) {
        return Supertonic3Error(UnsupportedLanguage{std::move(code)});
    }
    static Supertonic3Error voiceStyleLoadFailed(std::string path, std::string underlying) {
        return Supertonic3Error(VoiceStyleLoadFailed{std::move(path), std::move(underlying)});
    }
    static Supertonic3Error voiceStyleShapeMismatch(std::string component, std::vector<int64_t> expected,
                                                    std::vector<int64_t> got) {
        return Supertonic3Error(VoiceStyleShapeMismatch{std::move(component), std::move(expected), std::move(got)});
    }
    static Supertonic3Error unicodeIndexerLoadFailed(std::string message) {
        return Supertonic3Error(UnicodeIndexerLoadFailed{std::move(message)});
    }
    static Supertonic3Error configLoadFailed(std::string message) {
        return Supertonic3Error(ConfigLoadFailed{std::move(message)});
    }
    static Supertonic3Error textTooLong(int64_t charCount, int64_t maxLength) {
        return Supertonic3Error(TextTooLong{charCount, maxLength});
    }
    static Supertonic3Error inferenceFailed(std::string stage, std::string underlying) {
        return Supertonic3Error(InferenceFailed{std::move(stage), std::move(underlying)});
    }
    static Supertonic3Error invalidTensorShape(std::string stage, std::string expected, std::string got) {
        return Supertonic3Error(InvalidTensorShape{std::move(stage), std::move(expected), std::move(got)});
    }
    static Supertonic3Error notInitialized() { return Supertonic3Error(NotInitialized{}); }
    static Supertonic3Error emptyText() { return Supertonic3Error(EmptyText{}); }
};

}  // namespace teglo
