#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkWindowDecoding.hpp"

namespace teglo {

namespace {

constexpr int64_t frameLength = 1280;
constexpr float quietestThreshold = 0.0005f;
constexpr float loudestThreshold = 0.008f;
constexpr double leastSpeechInGap = 0.5;
constexpr int64_t maxGapAttempts = 32;
constexpr int maxPasses = 3;
constexpr int64_t anchorRepeatFrames = 6;

float frameRMS(const std::vector<float>& frame) {
    float sum = 0;
    for (float s : frame) sum += s * s;
    return std::sqrt(sum / static_cast<float>(frame.size()));
}

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", seconds);
    return text;
}

}  // namespace

float ChunkProcessor::adaptiveSpeechRmsThreshold() const {
    std::vector<float> levels;
    for (int64_t k = 0; (k + 1) * frameLength <= totalSamples; ++k) {
        const std::vector<float> frame = read(k * frameLength, frameLength);
        float sum = 0;
        for (float s : frame) sum += s * s;
        if (sum == 0) continue;
        levels.push_back(std::sqrt(sum / static_cast<float>(frameLength)));
    }
    if (levels.empty()) return loudestThreshold;
    std::sort(levels.begin(), levels.end());
    const size_t at = std::min(levels.size() - 1, static_cast<size_t>(static_cast<double>(levels.size()) * 0.75));
    return std::min(std::max(0.3f * levels[at], quietestThreshold), loudestThreshold);
}

double ChunkProcessor::speechLikeSeconds(int64_t from, int64_t to, float threshold) const {
    int64_t frames = 0;
    for (int64_t start = from; start + frameLength <= to; start += frameLength)
        if (frameRMS(read(start, frameLength)) > threshold) ++frames;
    return static_cast<double>(frames) * 0.08;
}

std::vector<WindowToken> ChunkProcessor::repairSeamGaps(std::vector<WindowToken> tokens, AsrManager& manager,
                                                        int decoderLayers, int64_t maxModelSamples, double minGapSeconds,
                                                        float speechRmsThreshold,
                                                        const std::optional<std::set<int64_t>>& spliceSafeTokenIds,
                                                        const Vocabulary& vocabulary, std::optional<Language> language,
                                                        const std::stop_token& stop) const {
    const int64_t minGapFrames = std::max<int64_t>(2, static_cast<int64_t>(minGapSeconds / 0.08));
    const int64_t windowSamples = std::max(((maxModelSamples - 160) / frameLength) * frameLength, frameLength);
    auto pieceOf = [&](int64_t id) -> const std::string* {
        const auto entry = vocabulary.find(static_cast<int>(id));
        return entry != vocabulary.end() && !entry->second.empty() ? &entry->second : nullptr;
    };
    auto markOnly = [&](const WindowToken& token) {
        const std::string* piece = pieceOf(token.token);
        return piece && isMarkOnlyPiece(*piece);
    };
    auto repeats = [&](const WindowToken& candidate, const WindowToken& anchor) {
        bool same = candidate.token == anchor.token;
        if (!same) {
            const auto a = vocabulary.find(static_cast<int>(candidate.token));
            const auto b = vocabulary.find(static_cast<int>(anchor.token));
            same = a != vocabulary.end() && b != vocabulary.end() &&
                   daxel::Text::lowercased(a->second) == daxel::Text::lowercased(b->second);
        }
        return same && std::llabs(candidate.timestamp - anchor.timestamp) <= anchorRepeatFrames;
    };
    auto safe = [&](const WindowToken& token) { return spliceSafeTokenIds->contains(token.token); };

    std::set<int64_t> attempted;
    int64_t attempts = 0;
    for (int pass = 0; pass < maxPasses; ++pass) {
        std::vector<WindowToken> found;
        for (size_t j = 0; j + 1 < tokens.size(); ++j) {
            if (attempts >= maxGapAttempts) break;
            const int64_t gapStart = tokens[j].timestamp + std::max<int64_t>(1, tokens[j].duration);
            const int64_t gapEnd = tokens[j + 1].timestamp;
            const int64_t first = gapStart * frameLength;
            const int64_t last = std::min(totalSamples, gapEnd * frameLength);
            if (gapEnd - gapStart < minGapFrames || attempted.contains(gapStart) || first >= last) continue;
            if (speechLikeSeconds(first, last, speechRmsThreshold) < leastSpeechInGap) continue;
            attempted.insert(gapStart);

            for (const int64_t wanted : {first, (first + last) / 2 - windowSamples / 2}) {
                const int64_t start = std::max<int64_t>(std::min(wanted, totalSamples - windowSamples), 0) /
                                      frameLength * frameLength;
                const int64_t end = std::min(totalSamples, start + windowSamples);
                if (start >= end) continue;
                AsrManager::WindowRequest request;
                request.originalLength = end - start;
                request.actualAudioFrames = (end - start + frameLength - 1) / frameLength;
                request.isLastChunk = start + windowSamples >= totalSamples;
                request.globalFrameOffset = start / frameLength;
                request.language = language;
                const AsrManager::WindowResult window =
                    decodeFreshWindow(manager, read(start, end - start), decoderLayers, maxModelSamples, request, stop);
                const TdtHypothesis& h = window.hypothesis;
                if (h.ySequence.size() != h.timestamps.size() || h.ySequence.size() != h.tokenConfidences.size()) continue;
                const bool haveDurations = h.tokenDurations.size() == h.ySequence.size();
                std::vector<WindowToken> candidates;
                for (size_t i = 0; i < h.ySequence.size(); ++i)
                    if (h.timestamps[i] > gapStart && h.timestamps[i] < gapEnd - 1)
                        candidates.push_back({h.ySequence[i], h.timestamps[i], h.tokenConfidences[i],
                                              haveDurations ? h.tokenDurations[i] : 0});

                size_t leftAnchor = j;
                while (leftAnchor > 0 && markOnly(tokens[leftAnchor])) --leftAnchor;
                size_t rightAnchor = j + 1;
                while (rightAnchor < tokens.size() - 1 && markOnly(tokens[rightAnchor])) ++rightAnchor;

                auto dropLeading = [&](auto&& drop) {
                    size_t n = 0;
                    while (n < candidates.size() && drop(candidates[n])) ++n;
                    candidates.erase(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(n));
                };
                if (spliceSafeTokenIds) dropLeading([&](const WindowToken& c) { return !safe(c); });
                dropLeading([&](const WindowToken& c) { return repeats(c, tokens[leftAnchor]); });
                while (!candidates.empty() && repeats(candidates.back(), tokens[rightAnchor])) candidates.pop_back();
                if (spliceSafeTokenIds)
                    dropLeading([&](const WindowToken& c) {
                        const std::string* piece = pieceOf(c.token);
                        return piece && !(safe(c) && !isMarkOnlyPiece(*piece));
                    });
                if (candidates.empty()) continue;
                logger.info("Seam-gap repair: recovered " + std::to_string(candidates.size()) + " tokens in " +
                            formatSeconds(static_cast<double>(gapStart) * 0.08) + "\u2013" +
                            formatSeconds(static_cast<double>(gapEnd) * 0.08) + " gap");
                found.insert(found.end(), candidates.begin(), candidates.end());
                break;
            }
            ++attempts;
        }
        if (found.empty()) return tokens;
        tokens.insert(tokens.end(), found.begin(), found.end());
        std::stable_sort(tokens.begin(), tokens.end(),
                         [](const WindowToken& a, const WindowToken& b) { return a.timestamp < b.timestamp; });
    }
    return tokens;
}

}  // namespace teglo
