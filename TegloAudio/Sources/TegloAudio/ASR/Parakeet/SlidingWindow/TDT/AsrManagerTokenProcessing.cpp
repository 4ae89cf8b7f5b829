#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTokenProcessing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "TegloAudio/ASR/Parakeet/TokenDeduplication/SequenceMatcher.hpp"

namespace teglo::AsrTokenProcessing {

namespace {

constexpr double frameSeconds = 0.08;

/// "TDT_EMISSION_DELAY_FRAMES" as a signed decimal; 1 when unset, empty, malformed or so large
/// that it could push a frame index out of range.
int64_t emissionDelayFrames() {
    const char* raw = std::getenv("TDT_EMISSION_DELAY_FRAMES");
    auto value = raw ? parseSignedDecimal(raw) : std::nullopt;
    if (!value || *value > (int64_t{1} << 40) || *value < -(int64_t{1} << 40)) return 1;
    return *value;
}

struct TimedToken {
    int64_t id;
    int64_t timestamp;
};

std::vector<TimedToken> timed(const std::vector<int64_t>& tokens, const std::optional<std::vector<int64_t>>& stamps) {
    const bool use = stamps && stamps->size() == tokens.size();
    std::vector<TimedToken> out;
    out.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) out.push_back({tokens[i], use ? (*stamps)[i] : -1});
    return out;
}

}  // namespace

float calculateConfidence(int64_t tokenCount, bool isEmpty, const std::vector<float>& tokenConfidences,
                          const AppLogger& logger) {
    if (isEmpty) return 0.1f;
    if (tokenConfidences.empty() || static_cast<int64_t>(tokenConfidences.size()) != tokenCount) {
        logger.warning("Expected token confidences but got none - this should not happen");
        return 0.5f;
    }
    float sum = 0;
    for (float c : tokenConfidences) sum += c;
    float mean = sum / static_cast<float>(tokenCount);
    if (std::isnan(mean) || mean > 1.0f) mean = 1.0f;
    return std::max(mean, 0.1f);
}

std::vector<TokenTiming> createTokenTimings(const std::vector<int64_t>& tokenIds, const std::vector<int64_t>& timestamps,
                                            const std::vector<float>& confidences,
                                            const std::vector<int64_t>& tokenDurations,
                                            const std::unordered_map<int, std::string>& vocabulary) {
    if (tokenIds.empty() || timestamps.size() != tokenIds.size() || confidences.size() != tokenIds.size()) return {};
    const bool haveDurations = !tokenDurations.empty();
    struct Work {
        int64_t tokenId;
        int64_t timestamp;
        float confidence;
        int64_t duration;
    };
    const size_t count = haveDurations ? std::min(tokenIds.size(), tokenDurations.size()) : tokenIds.size();
    std::vector<Work> work;
    work.reserve(count);
    for (size_t i = 0; i < count; ++i)
        work.push_back({tokenIds[i], timestamps[i], confidences[i], haveDurations ? tokenDurations[i] : 0});
    std::stable_sort(work.begin(), work.end(), [](const Work& a, const Work& b) { return a.timestamp < b.timestamp; });
    const int64_t delay = emissionDelayFrames();
    auto startFrame = [&](int64_t timestamp) { return std::max<int64_t>(0, timestamp - delay); };
    std::vector<TokenTiming> timings;
    timings.reserve(work.size());
    for (size_t i = 0; i < work.size(); ++i) {
        const Work& w = work[i];
        const double start = static_cast<double>(startFrame(w.timestamp)) * frameSeconds;
        double end = 0;
        if (haveDurations && w.duration > 0) end = start + std::max(static_cast<double>(w.duration) * frameSeconds, frameSeconds);
        else if (i + 1 < work.size())
            end = std::max(static_cast<double>(startFrame(work[i + 1].timestamp)) * frameSeconds, start + frameSeconds);
        else end = start + frameSeconds;
        end = std::max(end, start + 0.001);
        auto entry = vocabulary.find(static_cast<int>(w.tokenId));
        std::string text = entry != vocabulary.end() ? entry->second : "token_" + std::to_string(w.tokenId);
        timings.push_back({replacingWordMarks(std::move(text), " "), w.tokenId, start, end, w.confidence});
    }
    return timings;
}

Deduplication removeDuplicateTokenSequence(const std::vector<int64_t>& previous, const std::vector<int64_t>& incoming,
                                           int64_t maxOverlap, const std::optional<std::vector<int64_t>>& previousTimestamps,
                                           const std::optional<std::vector<int64_t>>& incomingTimestamps,
                                           int64_t frameTolerance, const std::optional<std::set<int>>& punctuationTokens,
                                           int64_t boundarySearchFrames, const AppLogger& logger) {
    static const std::set<int> defaultPunctuation{7883, 7956, 8020};
    const std::set<int>& punctuation = punctuationTokens ? *punctuationTokens : defaultPunctuation;
    std::vector<int64_t> current = incoming;
    std::optional<std::vector<int64_t>> currentTimestamps = incomingTimestamps;
    int64_t dropped = 0;
    if (!previous.empty() && !current.empty() && previous.back() == current.front() &&
        punctuation.contains(static_cast<int>(current.front()))) {
        current.erase(current.begin());
        if (currentTimestamps && !currentTimestamps->empty()) currentTimestamps->erase(currentTimestamps->begin());
        dropped = 1;
    }
    const auto left = timed(previous, previousTimestamps);
    const auto right = timed(current, currentTimestamps);
    auto matcher = [frameTolerance](const TimedToken& a, const TimedToken& b) {
        if (a.id != b.id) return false;
        if (a.timestamp >= 0 && b.timestamp >= 0) return std::llabs(a.timestamp - b.timestamp) <= frameTolerance;
        return true;
    };
    auto without = [&](int64_t n) { return std::vector<int64_t>(current.begin() + n, current.end()); };
    if (auto match = SequenceMatcher::findSuffixPrefixMatch(left, right, maxOverlap, matcher)) {
        logger.debug("Found exact suffix-prefix overlap of length " + std::to_string(match->length));
        return {without(match->length), match->length + dropped};
    }
    const int64_t maxSearchLength = std::min<int64_t>(static_cast<int64_t>(previous.size()), 15);
    if (auto match = SequenceMatcher::findBoundedSubstringMatch(left, right, maxSearchLength, boundarySearchFrames, matcher)) {
        logger.debug("Found duplicate sequence length=" + std::to_string(match->length) + " at currStart=" +
                     std::to_string(match->rightStartIndex) + " (boundarySearch=" + std::to_string(boundarySearchFrames) + ")");
        const int64_t removed = match->rightStartIndex + match->length;
        return {without(removed), removed + dropped};
    }
    return {current, dropped};
}

}  // namespace teglo::AsrTokenProcessing
