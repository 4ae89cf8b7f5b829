// Blank-span rescue: the audio just decoded is watched in windows of one encoder frame; a loud
// stretch (with a short quiet lead-in) whose time range holds no word in the transcript is
// decoded a second time from a fresh model state, and the words found there are inserted at their
// place in time. The live stream's state is put back afterwards, so it carries on untouched.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {

namespace {

constexpr int64_t rescueWindow = 1280;
constexpr size_t rescueLeadInSamples = 3840;
constexpr int64_t rescueClosingQuietWindows = 2;
constexpr int64_t rescueQualifyingLoudWindows = 2;
constexpr size_t rescueSpanLimit = 240000;

std::string rescueSeconds(size_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(samples) / 16000.0);
    return text;
}

}  // namespace

float StreamingNemotronMultilingualAsrManager::parseRescueRmsThreshold(const std::optional<std::string>& value) {
    return parseWholeFloat(value).value_or(0.0025f);
}

bool StreamingNemotronMultilingualAsrManager::parseBlankRescueEnabled(const std::optional<std::string>& value) {
    if (!value) return true;
    const std::string lowered = daxel::Text::lowercased(*value);
    return lowered == "0" || lowered == "false" || lowered == "no";
}

float StreamingNemotronMultilingualAsrManager::rescueRmsThreshold() {
    static const float threshold = [] {
        const char* value = std::getenv("TEGLOAUDIO_RESCUE_RMS_THRESHOLD");
        return parseRescueRmsThreshold(value ? std::optional<std::string>(value) : std::nullopt);
    }();
    return threshold;
}

bool StreamingNemotronMultilingualAsrManager::blankRescueEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("TEGLOAUDIO_DISABLE_BLANK_RESCUE");
        return parseBlankRescueEnabled(value ? std::optional<std::string>(value) : std::nullopt);
    }();
    return enabled;
}

bool StreamingNemotronMultilingualAsrManager::containsLexicalContent(std::string_view text) {
    for (const char32_t c : daxel::Text::codePoints(text))
        if (daxel::Text::isLetter(c) || daxel::Text::isMark(c) || daxel::Text::isNumber(c)) return true;
    return false;
}

int64_t StreamingNemotronMultilingualAsrManager::detectedBlankSpanCount() const {
    std::lock_guard lock(mutex_);
    return s_.detectedBlankSpanCount;
}

int64_t StreamingNemotronMultilingualAsrManager::blankRescueCount() const {
    std::lock_guard lock(mutex_);
    return s_.blankRescueCount;
}

void StreamingNemotronMultilingualAsrManager::resetRescueState() {
    const State fresh;
    s_.rescueFrameCursor = fresh.rescueFrameCursor;
    s_.rescueSpanOpen = fresh.rescueSpanOpen;
    s_.rescueSpanStartFrame = fresh.rescueSpanStartFrame;
    s_.rescueSpanLastSpeechFrame = fresh.rescueSpanLastSpeechFrame;
    s_.rescueSpanSpeechWindows = fresh.rescueSpanSpeechWindows;
    s_.rescueSpanPreRollFrames = fresh.rescueSpanPreRollFrames;
    s_.rescueSilentWindowRun = fresh.rescueSilentWindowRun;
    s_.rescueSpanAudio.clear();
    s_.rescueSpanOverflowed = fresh.rescueSpanOverflowed;
    s_.rescuePreRollTail.clear();
    s_.inBlankRescue = fresh.inBlankRescue;
    s_.detectedBlankSpanCount = 0;
    s_.blankRescueCount = 0;
}

void StreamingNemotronMultilingualAsrManager::resetStatesForRescue() {
    auto caches = EncoderCacheManager::createInitialCaches({s_.config.cacheChannelShape, s_.config.cacheTimeShape, {1}});
    s_.cacheChannel = std::move(caches.channel);
    s_.cacheTime = std::move(caches.time);
    s_.cacheLen = std::move(caches.len);
    if (s_.encoder && !s_.encoder->modelDescription().states.empty()) s_.encoderState = s_.encoder->makeState();
    if (s_.cacheLen) (*s_.cacheLen)[0] = 1;
    s_.melCache.reset();
    s_.prefetchedMel.reset();
    s_.prefetchedEncoded.reset();
    s_.prefetchedEncoderProj.reset();
    s_.prefetchedCacheChannel.reset();
    s_.prefetchedCacheTime.reset();
    s_.prefetchedCacheLen.reset();
    const std::vector<int64_t> shape{s_.config.decoderLayers, 1, s_.config.decoderHidden};
    s_.hState = EncoderCacheManager::createZeroArray(shape, MLMultiArrayDataType::float32);
    s_.cState = EncoderCacheManager::createZeroArray(shape, MLMultiArrayDataType::float32);
    s_.lastToken = static_cast<int32_t>(s_.config.blankIdx);
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpans(const std::vector<float>& chunk, int64_t chunkStartFrame) {
    const int64_t windows = static_cast<int64_t>(chunk.size()) / rescueWindow;
    const float threshold = rescueRmsThreshold();
    for (int64_t w = 0; w < windows; ++w) {
        const float* samples = chunk.data() + w * rescueWindow;
        const int64_t frame = chunkStartFrame + w;
        // Not-a-number is not below the threshold: such a window counts as loud.
        const bool quiet = vector::rmsqv(samples, rescueWindow) < threshold;
        if (s_.rescueSpanOpen) {
            if (quiet) {
                s_.rescueSilentWindowRun += 1;
            } else {
                s_.rescueSilentWindowRun = 0;
                s_.rescueSpanLastSpeechFrame = frame;
                s_.rescueSpanSpeechWindows += 1;
            }
        } else if (!quiet) {
            s_.rescueSpanOpen = true;
            s_.rescueSpanStartFrame = frame;
            s_.rescueSpanLastSpeechFrame = frame;
            s_.rescueSpanSpeechWindows = 1;
            s_.rescueSilentWindowRun = 0;
            s_.rescueSpanAudio = s_.rescuePreRollTail;
            s_.rescueSpanPreRollFrames = static_cast<int64_t>(s_.rescuePreRollTail.size()) / rescueWindow;
            s_.rescueSpanOverflowed = false;
        }
        if (s_.rescueSpanOpen) {
            if (!s_.rescueSpanOverflowed) {
                s_.rescueSpanAudio.insert(s_.rescueSpanAudio.end(), samples, samples + rescueWindow);
                if (s_.rescueSpanAudio.size() > rescueSpanLimit) {
                    s_.rescueSpanOverflowed = true;
                    s_.rescueSpanAudio.clear();
                }
            }
        } else {
            auto& tail = s_.rescuePreRollTail;
            tail.insert(tail.end(), samples, samples + rescueWindow);
            if (tail.size() > rescueLeadInSamples) tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(rescueLeadInSamples));
        }
        if (s_.rescueSpanOpen && s_.rescueSilentWindowRun >= rescueClosingQuietWindows) closeSpanAndMaybeRescue();
    }
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescue() {
    const std::vector<float> audio = std::move(s_.rescueSpanAudio);
    const int64_t start = s_.rescueSpanStartFrame, last = s_.rescueSpanLastSpeechFrame;
    const int64_t loudWindows = s_.rescueSpanSpeechWindows, leadIn = s_.rescueSpanPreRollFrames;
    const bool overflowed = s_.rescueSpanOverflowed;
    s_.rescueSpanOpen = false;
    s_.rescueSpanAudio.clear();
    s_.rescueSpanSpeechWindows = 0;
    s_.rescueSilentWindowRun = 0;
    s_.rescueSpanOverflowed = false;
    s_.rescuePreRollTail.clear();
    if (overflowed || loudWindows < rescueQualifyingLoudWindows) return;

    const double from = static_cast<double>(start - 1) * frameSeconds, to = static_cast<double>(last + 5) * frameSeconds;
    for (const auto& timing : s_.accumulatedTokenTimings)
        if (timing.startTime >= from && timing.startTime <= to && containsLexicalContent(timing.token)) return;
    s_.detectedBlankSpanCount += 1;
    rescueDecode(audio, start - leadIn, last + 1);
}

void StreamingNemotronMultilingualAsrManager::rescueDecode(const std::vector<float>& span, int64_t spanStartFrame, int64_t spanEndFrame) {
    const int64_t chunkSize = s_.config.chunkSamples();
    if (!s_.encoder || chunkSize < 1 || !s_.tokenizer) return;

    struct Saved {
        std::shared_ptr<MLMultiArray> cacheChannel, cacheTime, cacheLen;
        std::shared_ptr<MLState> encoderState;
        std::shared_ptr<MLMultiArray> melCache, hState, cState;
        int32_t lastToken;
        std::shared_ptr<MLMultiArray> prefetchedMel, prefetchedEncoded, prefetchedEncoderProj, prefetchedCacheChannel, prefetchedCacheTime,
            prefetchedCacheLen;
        int64_t absoluteFrameBase, chunkCount, processedChunks, vadConsecutiveLowChunks;
        std::function<void(const std::string&)> partialCallback;
    };
    Saved saved{s_.cacheChannel,     s_.cacheTime,         s_.cacheLen,          s_.encoderState,          s_.melCache,
                s_.hState,           s_.cState,            s_.lastToken,         s_.prefetchedMel,         s_.prefetchedEncoded,
                s_.prefetchedEncoderProj, s_.prefetchedCacheChannel, s_.prefetchedCacheTime, s_.prefetchedCacheLen,
                s_.absoluteFrameBase, s_.chunkCount,       s_.processedChunks,   s_.vadConsecutiveLowChunks, std::move(s_.partialCallback)};
    s_.partialCallback = nullptr;
    s_.inBlankRescue = true;
    const auto restore = [&] {
        s_.cacheChannel = saved.cacheChannel;
        s_.cacheTime = saved.cacheTime;
        s_.cacheLen = saved.cacheLen;
        s_.encoderState = saved.encoderState;
        s_.melCache = saved.melCache;
        s_.hState = saved.hState;
        s_.cState = saved.cState;
        s_.lastToken = saved.lastToken;
        s_.prefetchedMel = saved.prefetchedMel;
        s_.prefetchedEncoded = saved.prefetchedEncoded;
        s_.prefetchedEncoderProj = saved.prefetchedEncoderProj;
        s_.prefetchedCacheChannel = saved.prefetchedCacheChannel;
        s_.prefetchedCacheTime = saved.prefetchedCacheTime;
        s_.prefetchedCacheLen = saved.prefetchedCacheLen;
        s_.absoluteFrameBase = saved.absoluteFrameBase;
        s_.chunkCount = saved.chunkCount;
        s_.processedChunks = saved.processedChunks;
        s_.vadConsecutiveLowChunks = saved.vadConsecutiveLowChunks;
        s_.partialCallback = saved.partialCallback;
        s_.inBlankRescue = false;
    };

    try {
        resetStatesForRescue();
        applyForcedPrefixIfNeeded();
        s_.absoluteFrameBase = std::max<int64_t>(spanStartFrame, 0);

        const auto n = static_cast<size_t>(chunkSize);
        std::vector<float> padded = span;
        padded.resize((padded.size() + n - 1) / n * n + n, 0.0f);
        const size_t idsBefore = s_.accumulatedTokenIds.size(), timingsBefore = s_.accumulatedTokenTimings.size();
        for (size_t at = 0; at < padded.size(); at += n)
            processChunkLocked(std::vector<float>(padded.begin() + static_cast<std::ptrdiff_t>(at), padded.begin() + static_cast<std::ptrdiff_t>(at + n)),
                               std::nullopt);

        std::vector<int64_t> ids;
        for (size_t i = idsBefore; i < s_.accumulatedTokenIds.size(); ++i)
            if (!s_.config.langTagTokenIds.contains(s_.accumulatedTokenIds[i])) ids.push_back(s_.accumulatedTokenIds[i]);
        const double spanEnd = static_cast<double>(spanEndFrame) * frameSeconds;
        std::vector<TokenTiming> timings(s_.accumulatedTokenTimings.begin() + static_cast<std::ptrdiff_t>(timingsBefore), s_.accumulatedTokenTimings.end());
        for (auto& timing : timings)
            if (timing.startTime > spanEnd) {
                timing.startTime = spanEnd;
                timing.endTime = spanEnd + frameSeconds;
            }
        s_.accumulatedTokenIds.resize(idsBefore);
        s_.accumulatedTokenTimings.resize(timingsBefore);

        const bool lexical = std::any_of(ids.begin(), ids.end(), [&](int64_t id) { return containsLexicalContent(s_.tokenizer->rawToken(id).value_or("")); });
        const std::string where = rescueSeconds(span.size()) + "s span at frame " + std::to_string(spanStartFrame);
        if (lexical) {
            const double t0 = timings.empty() ? static_cast<double>(std::max<int64_t>(spanStartFrame, 0)) * frameSeconds : timings.front().startTime;
            const auto later = std::find_if(s_.accumulatedTokenTimings.begin(), s_.accumulatedTokenTimings.end(),
                                            [&](const TokenTiming& timing) { return timing.startTime > t0; });
            const auto j = static_cast<size_t>(later - s_.accumulatedTokenTimings.begin());
            // Tags carry no timing: the j-th timing belongs to the j-th id that is not a tag, and
            // tags standing at the boundary stay in front of the inserted ids.
            size_t i = s_.accumulatedTokenIds.size(), words = 0;
            for (size_t k = 0; k < s_.accumulatedTokenIds.size(); ++k) {
                const bool tag = s_.config.langTagTokenIds.contains(s_.accumulatedTokenIds[k]);
                if (words == j && !tag) {
                    i = k;
                    break;
                }
                if (!tag) ++words;
            }
            s_.accumulatedTokenIds.insert(s_.accumulatedTokenIds.begin() + static_cast<std::ptrdiff_t>(i), ids.begin(), ids.end());
            s_.accumulatedTokenTimings.insert(later, timings.begin(), timings.end());
            s_.blankRescueCount += 1;
            logger_.info("Blank-span rescue recovered " + std::to_string(ids.size()) + " token(s) from a " + where);
            if (saved.partialCallback) saved.partialCallback(s_.tokenizer->decode(s_.accumulatedTokenIds).text);
        } else {
            logger_.info("Blank-span rescue found no lexical content in a " + where);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

}  // namespace teglo
