#include <chrono>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTokenProcessing.hpp"

namespace teglo {

namespace {

constexpr int64_t windowSamples = 240000;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

}  // namespace

ASRResult AsrManager::transcribe(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                 std::optional<Language> language, const std::stop_token& stop) {
    const bool long_ = static_cast<int64_t>(samples.size()) > windowSamples;
    if (long_) progressEmitter_->ensureSession();
    try {
        ASRResult result = transcribeWithState(samples, decoderState, language, stop);
        if (long_) progressEmitter_->finishSession();
        return result;
    } catch (...) {
        if (long_) progressEmitter_->failSession(std::current_exception());
        throw;
    }
}

ASRResult AsrManager::transcribeWithState(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                          std::optional<Language> language, const std::stop_token& stop) {
    if (!isAvailable()) throw ASRError::notInitialized();
    const auto n = static_cast<int64_t>(samples.size());
    const auto minimum = static_cast<int64_t>(static_cast<double>(config_.sampleRate) * 0.3);
    if (n < minimum) throw ASRError::invalidAudioData();
    const double startTime = now();
    if (n > windowSamples)
        // Audio of more than one window goes through the chunked driver, which this build lacks.
        throw ASRError::processingFailed("Audio longer than 15 s is not supported by this recogniser yet");
    return transcribeSingleWindow(samples, decoderState, language, startTime, stop);
}

ASRResult AsrManager::transcribeSingleWindow(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                             std::optional<Language> language, double startTime,
                                             const std::stop_token& stop) {
    const auto n = static_cast<int64_t>(samples.size());
    auto [padded, windowLength] = frameAlignedAudio(samples, true);
    padded.resize(static_cast<size_t>(windowSamples), 0.0f);
    WindowRequest request;
    request.originalLength = windowLength;
    request.isLastChunk = true;
    request.language = language;
    WindowResult window = executeMLInferenceWithTimings(padded, request, decoderState, stop);
    const TdtHypothesis& h = window.hypothesis;
    ASRResult result;
    result.processingTime = now() - startTime;
    result.text = convertTokensToText(h.ySequence);
    result.tokenTimings = AsrTokenProcessing::createTokenTimings(h.ySequence, h.timestamps, h.tokenConfidences,
                                                                 h.tokenDurations, vocabulary());
    result.confidence = AsrTokenProcessing::calculateConfidence(static_cast<int64_t>(h.ySequence.size()),
                                                                isBlank(result.text), h.tokenConfidences, logger_);
    result.duration = static_cast<double>(n) / static_cast<double>(config_.sampleRate);
    return result;
}

}  // namespace teglo
