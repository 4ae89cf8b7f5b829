#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace teglo {

ASRConfig::ASRConfig(int64_t sampleRate_, TdtConfig tdtConfig_, int64_t encoderHiddenSize_,
                     int64_t parallelChunkConcurrency_, bool streamingEnabled_, int64_t streamingThreshold_,
                     std::optional<bool> melChunkContext_, bool dualDecodeArbitration_, bool seamGapRepair_,
                     double seamGapRepairMinGapSeconds_)
    : sampleRate(sampleRate_),
      tdtConfig(std::move(tdtConfig_)),
      encoderHiddenSize(encoderHiddenSize_),
      parallelChunkConcurrency(parallelChunkConcurrency_ > 1 ? parallelChunkConcurrency_ : 1),
      streamingEnabled(streamingEnabled_),
      streamingThreshold(streamingThreshold_),
      melChunkContextOverride(melChunkContext_),
      dualDecodeArbitration(dualDecodeArbitration_),
      seamGapRepair(seamGapRepair_),
      seamGapRepairMinGapSeconds(std::isnan(seamGapRepairMinGapSeconds_) ? 0.5
                                                                          : std::max(seamGapRepairMinGapSeconds_, 0.5)) {}

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config{};
    return config;
}

ASRResult ASRResult::withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                                   std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

namespace {

constexpr std::string_view wordMark = "\u2581";

/// Byte length of a space separator (Zs) or tab at `text[i]`, 0 when there is none.
size_t spaceAt(std::string_view text, size_t i) {
    static constexpr std::string_view separators[] = {
        " ", "\t", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
        "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000",
    };
    for (std::string_view s : separators)
        if (text.substr(i, s.size()) == s) return s.size();
    return 0;
}

/// Length of the space separator that ends the text at `end`, 0 when there is none.
size_t spaceBefore(std::string_view text, size_t end) {
    for (size_t len : {size_t{1}, size_t{2}, size_t{3}})
        if (end >= len && spaceAt(text, end - len) == len) return len;
    return 0;
}

std::string trimSpaces(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end) {
        size_t n = spaceAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        size_t n = spaceBefore(text, end);
        if (n == 0) break;
        end -= n;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string replacingWordMarks(std::string text, std::string_view replacement) {
    for (size_t at = text.find(wordMark); at != std::string::npos; at = text.find(wordMark, at + replacement.size()))
        text.replace(at, wordMark.size(), replacement);
    return text;
}

std::optional<int64_t> parseSignedDecimal(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::string normalised;
    normalised.reserve(digits.size() + 1);
    if (negative) normalised.push_back('-');
    normalised.append(digits);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(normalised.data(), normalised.data() + normalised.size(), value);
    if (ec != std::errc() || end != normalised.data() + normalised.size()) return std::nullopt;
    return value;
}

std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokens) {
    std::vector<WordTiming> words;
    WordTiming current;
    auto close = [&] {
        std::string trimmed = trimSpaces(current.word);
        if (!trimmed.empty()) words.push_back({std::move(trimmed), current.startTime, current.endTime});
    };
    for (const TokenTiming& token : tokens) {
        std::string_view piece = token.token;
        if (piece.empty() || piece == "<blank>" || piece == "<pad>") continue;
        bool marked = piece.starts_with(wordMark) || piece.starts_with(' ');
        if (marked || current.word.empty()) {
            close();
            if (piece.starts_with(wordMark)) piece.remove_prefix(wordMark.size());
            else if (piece.starts_with(' ')) piece.remove_prefix(1);
            current = {std::string(piece), token.startTime, token.endTime};
        } else {
            current.word += piece;
            current.endTime = token.endTime;
        }
    }
    close();
    return words;
}

std::string describeError(const std::exception_ptr& error) {
    if (!error) return "The operation couldn’t be completed.";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The operation couldn’t be completed.";
    }
}

ASRError::ASRError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
    switch (kind_) {
        case Kind::processingFailed: description_ = "ASR processing failed: " + message_; break;
        case Kind::unsupportedPlatform: description_ = message_; break;
        case Kind::encoderInstantiationFailed:
            description_ = "Encoder ANE program failed to instantiate: " + message_;
            break;
        case Kind::notInitialized: description_ = "AsrManager not initialized. Call initialize() first."; break;
        case Kind::invalidAudioData:
            description_ = "Invalid audio data provided. Must be at least 300ms of 16kHz audio.";
            break;
        case Kind::modelLoadFailed: description_ = "Failed to load Parakeet CoreML models."; break;
        case Kind::modelCompilationFailed:
            description_ = "CoreML model compilation failed after recovery attempts.";
            break;
        case Kind::streamingConversionFailed:
        case Kind::fileAccessFailed: break;
    }
}

ASRError ASRError::streamingConversionFailed(std::exception_ptr error) {
    ASRError e(Kind::streamingConversionFailed);
    e.underlying_ = error;
    e.description_ = "Streaming audio conversion failed: " + describeError(error);
    return e;
}

ASRError ASRError::fileAccessFailed(std::filesystem::path url, std::exception_ptr error) {
    ASRError e(Kind::fileAccessFailed);
    e.description_ = "Failed to access audio file at " + url.string() + ": " + describeError(error);
    e.url_ = std::move(url);
    e.underlying_ = error;
    return e;
}

}  // namespace teglo
