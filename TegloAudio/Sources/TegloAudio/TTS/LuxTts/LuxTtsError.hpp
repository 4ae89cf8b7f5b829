#pragma once
// The one error of the LuxTTS engine, each case with its payload and a fixed English description.

#include <cstdint>
#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct LuxTtsErrorCases {
    struct DownloadFailed { std::string message; };
    struct ModelFileNotFound { std::string name; };
    struct CorruptedModel { std::string name; std::string underlying; };
    struct TokenizerFailed { std::string message; };
    struct InvalidPromptAudio { std::string message; };
    struct InputTooLong { std::string message; };
    struct DegenerateDuration { int64_t featuresLength; int64_t tokensCount; };
    struct InferenceFailed { std::string stage; std::string underlying; };
    struct NotInitialized {};

    using Case = std::variant<DownloadFailed, ModelFileNotFound, CorruptedModel, TokenizerFailed, InvalidPromptAudio,
                              InputTooLong, DegenerateDuration, InferenceFailed, NotInitialized>;
};

class LuxTtsError : public LuxTtsErrorCases, public DescribedError<LuxTtsErrorCases::Case> {
public:
    using Case = LuxTtsErrorCases::Case;

    explicit LuxTtsError(Case value);

    static LuxTtsError downloadFailed(std::string m) { return LuxTtsError(DownloadFailed{std::move(m)}); }
    static LuxTtsError modelFileNotFound(std::string n) { return LuxTtsError(ModelFileNotFound{std::move(n)}); }
    static LuxTtsError corruptedModel(std::string n, std::string u) {
        return LuxTtsError(CorruptedModel{std::move(n), std::move(u)});
    }
    static LuxTtsError tokenizerFailed(std::string m) { return LuxTtsError(TokenizerFailed{std::move(m)}); }
    static LuxTtsError invalidPromptAudio(std::string m) { return LuxTtsError(InvalidPromptAudio{std::move(m)}); }
    static LuxTtsError inputTooLong(std::string m) { return LuxTtsError(InputTooLong{std::move(m)}); }
    static LuxTtsError degenerateDuration(int64_t featuresLength, int64_t tokensCount) {
        return LuxTtsError(DegenerateDuration{featuresLength, tokensCount});
    }
    static LuxTtsError inferenceFailed(std::string stage, std::string u) {
        return LuxTtsError(InferenceFailed{std::move(stage), std::move(u)});
    }
    static LuxTtsError notInitialized() { return LuxTtsError(NotInitialized{}); }
};

}  // namespace teglo
