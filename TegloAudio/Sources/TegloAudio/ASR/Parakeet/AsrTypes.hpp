#pragma once
// The recogniser's configuration, its results with token and word timings, the token record of
// one audio window, and the recogniser's errors.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtConfig.hpp"
#include "TegloAudio/Shared/ASRPerformanceMetrics.hpp"

namespace teglo {

struct ASRConfig {
    int64_t sampleRate = 16000;
    TdtConfig tdtConfig{};
    int64_t encoderHiddenSize = 1024;
    int64_t parallelChunkConcurrency = 4;
    bool streamingEnabled = true;
    int64_t streamingThreshold = 480000;
    std::optional<bool> melChunkContextOverride;
    bool dualDecodeArbitration = false;
    bool seamGapRepair = true;
    double seamGapRepairMinGapSeconds = 1.5;

    ASRConfig() = default;
    /// Stores every value; concurrency is at least 1, the minimum gap at least 0.5 (NaN gives 0.5).
    ASRConfig(int64_t sampleRate, TdtConfig tdtConfig, int64_t encoderHiddenSize, int64_t parallelChunkConcurrency,
              bool streamingEnabled, int64_t streamingThreshold, std::optional<bool> melChunkContext,
              bool dualDecodeArbitration, bool seamGapRepair, double seamGapRepairMinGapSeconds);

    static const ASRConfig& defaultConfig();

    /// The override when present, else true.
    bool melChunkContext() const { return melChunkContextOverride.value_or(true); }

    bool operator==(const ASRConfig&) const = default;
};

struct TokenTiming {
    std::string token;
    int64_t tokenId = 0;
    double startTime = 0;
    double endTime = 0;
    float confidence = 0;
    bool operator==(const TokenTiming&) const = default;
};
DAXEL_RECORD(TokenTiming, token, tokenId, startTime, endTime, confidence)

struct WordTiming {
    std::string word;
    double startTime = 0;
    double endTime = 0;
    bool operator==(const WordTiming&) const = default;
};
DAXEL_RECORD(WordTiming, word, startTime, endTime)

struct ASRResult {
    std::string text;
    float confidence = 0;
    double duration = 0;
    double processingTime = 0;
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    /// duration / processingTime in single precision, unguarded.
    float rtfx() const { return static_cast<float>(duration) / static_cast<float>(processingTime); }

    /// A copy with the text and both term lists replaced (an absent list clears the field).
    ASRResult withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                            std::optional<std::vector<std::string>> applied) const;

    bool operator==(const ASRResult&) const = default;
};
DAXEL_RECORD(ASRResult, text, confidence, duration, processingTime, tokenTimings, performanceMetrics,
             ctcDetectedTerms, ctcAppliedTerms)

/// One decoded token of one window; `timestamp` counts 80 ms frames from the recording's start.
struct WindowToken {
    int64_t token = 0;
    int64_t timestamp = 0;
    float confidence = 0;
    int64_t duration = 0;
    bool operator==(const WindowToken&) const = default;
};

/// The text with every word-start mark "▁" replaced by `replacement` (empty: removed).
std::string replacingWordMarks(std::string text, std::string_view replacement);

/// An optionally signed base-10 integer and nothing else; none when malformed or out of range.
std::optional<int64_t> parseSignedDecimal(std::string_view text);

/// Joins vocabulary pieces into words at the word-start marks.
std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokens);

class ASRError : public std::exception {
public:
    enum class Kind {
        processingFailed,
        unsupportedPlatform,
        streamingConversionFailed,
        fileAccessFailed,
        encoderInstantiationFailed,
        notInitialized,
        invalidAudioData,
        modelLoadFailed,
        modelCompilationFailed,
    };

    static ASRError processingFailed(std::string message) { return ASRError(Kind::processingFailed, std::move(message)); }
    static ASRError unsupportedPlatform(std::string message) {
        return ASRError(Kind::unsupportedPlatform, std::move(message));
    }
    static ASRError encoderInstantiationFailed(std::string message) {
        return ASRError(Kind::encoderInstantiationFailed, std::move(message));
    }
    static ASRError streamingConversionFailed(std::exception_ptr error);
    static ASRError fileAccessFailed(std::filesystem::path url, std::exception_ptr error);
    static ASRError notInitialized() { return ASRError(Kind::notInitialized); }
    static ASRError invalidAudioData() { return ASRError(Kind::invalidAudioData); }
    static ASRError modelLoadFailed() { return ASRError(Kind::modelLoadFailed); }
    static ASRError modelCompilationFailed() { return ASRError(Kind::modelCompilationFailed); }

    Kind kind() const { return kind_; }
    /// The message of the message-carrying cases; empty for the others.
    const std::string& message() const { return message_; }
    /// The file of `fileAccessFailed`.
    const std::optional<std::filesystem::path>& url() const { return url_; }
    /// The underlying error of `streamingConversionFailed` and `fileAccessFailed`.
    std::exception_ptr underlyingError() const { return underlying_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    explicit ASRError(Kind kind, std::string message = {});

    Kind kind_;
    std::string message_;
    std::optional<std::filesystem::path> url_;
    std::exception_ptr underlying_;
    std::string description_;
};

/// The description of a caught error: `what()` of a standard exception, else a fixed text.
std::string describeError(const std::exception_ptr& error);

}  // namespace teglo
