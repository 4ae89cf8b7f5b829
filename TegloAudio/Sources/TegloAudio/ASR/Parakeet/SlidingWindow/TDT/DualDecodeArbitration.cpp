#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkWindowDecoding.hpp"

namespace teglo {

namespace {

constexpr int64_t arbitrationWindow = 239360;
constexpr int64_t warmupCap = 8960;
constexpr int64_t frameSize = 1280;
constexpr size_t probeWindows = 3;

/// The shortest text that reads back as the same float, ".0" on whole numbers, "-inf" for −∞.
std::string shortestFloat(float value) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string out(text, end);
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

}  // namespace

std::vector<WindowToken> ChunkProcessor::decodeOneChunk(int64_t chunkStart, int64_t chunkSamples, int64_t warmupSamples,
                                                        int64_t speechEnd, AsrManager& manager, int decoderLayers,
                                                        int64_t maxModelSamples, std::optional<Language> language,
                                                        const std::stop_token& stop) const {
    const int64_t s = chunkStart;
    int64_t w = warmupSamples;
    if (s + std::max(chunkSamples - w, frameSize) >= totalSamples && s >= 1) {
        const int64_t remaining = std::min(totalSamples, speechEnd) - s;
        if (remaining >= 1) {
            const int64_t x = (chunkSamples - remaining) / frameSize * frameSize;
            if (x >= 1) w = std::max(w, std::min(x, s / frameSize * frameSize));
        }
    }
    const int64_t ownEnd = s + std::max(chunkSamples - w, frameSize);
    if (s >= std::min(ownEnd, totalSamples)) return {};
    const int64_t readEnd = ownEnd < totalSamples ? ownEnd : std::min(speechEnd, totalSamples);
    if (s >= readEnd) return {};
    const int64_t windowStart = s - w;
    const int64_t count = readEnd - windowStart;
    AsrManager::WindowRequest request;
    request.originalLength = count;
    request.actualAudioFrames = (count + frameSize - 1) / frameSize;
    request.isLastChunk = ownEnd >= totalSamples;
    request.globalFrameOffset = windowStart / frameSize;
    request.language = language;
    if (w > 0) {
        request.emitTokensAfterGlobalFrame = s / frameSize;
        request.initialTimeIndexOverride = 0;
    }
    const AsrManager::WindowResult window =
        decodeFreshWindow(manager, read(windowStart, count), decoderLayers, maxModelSamples, request, stop);
    const TdtHypothesis& h = window.hypothesis;
    if (h.ySequence.empty() || window.encoderSequenceLength == 0) return {};
    return windowTokens(h.ySequence, h.timestamps, h.tokenConfidences, h.tokenDurations);
}

ASRResult ChunkProcessor::processWithDualDecodeArbitration(AsrManager& manager, const std::vector<AsrManager*>& workers,
                                                           int decoderLayers, int64_t maxModelSamples, double startTime,
                                                           const ProgressHandler& progressHandler,
                                                           std::optional<Language> language,
                                                           const std::stop_token& stop) const {
    const int64_t stride = strideSamples(arbitrationWindow);
    const int64_t speechEnd = speechEndSamples();
    const std::vector<ChunkStartDecision> layouts[3] = {silenceAlignedChunkStarts(arbitrationWindow, stride, false),
                                                        silenceAlignedChunkStarts(arbitrationWindow, stride, true),
                                                        regularChunkStarts(stride)};
    const auto& A = layouts[0];
    const auto& B = layouts[1];
    const auto& C = layouts[2];
    const double nA = static_cast<double>(A.size());
    AsrManager& decoder = workers.empty() ? manager : *workers.front();
    auto decode = [&](int64_t start, int64_t warmup) {
        return decodeOneChunk(start, arbitrationWindow, warmup, speechEnd, decoder, decoderLayers, maxModelSamples,
                              language, stop);
    };
    auto report = [&](double value) {
        if (progressHandler) progressHandler(std::min(value, 1.0));
    };

    std::vector<std::vector<WindowToken>> results{decode(A.front().start, 0)};
    report(1.0 / nA);

    struct Accumulator {
        std::vector<std::vector<WindowToken>> lists;
        int64_t count = 0;
        float confidenceSum = 0;
        void add(std::vector<WindowToken> list) {
            count += static_cast<int64_t>(list.size());
            for (const WindowToken& token : list) confidenceSum += token.confidence;
            lists.push_back(std::move(list));
        }
        float mean() const {
            return count > 0 ? confidenceSum / static_cast<float>(count) : -std::numeric_limits<float>::infinity();
        }
    };
    Accumulator accumulators[3];
    const size_t k = std::min(A.size() - 1, probeWindows);
    for (size_t v = 1; v <= k; ++v) {
        daxel::checkCancellation(stop);
        const std::vector<WindowToken> a = decode(A[v].start, 0);
        accumulators[0].add(a);
        if (v < B.size()) {
            const ChunkStartDecision& d = B[v];
            const int64_t warmup = d.useWarmupPrefix ? std::min(d.start, warmupCap) : 0;
            accumulators[1].add(d.start == A[v].start && warmup == 0 ? a : decode(d.start, warmup));
        } else {
            accumulators[1].add(a);
        }
        accumulators[2].add(v < C.size() && C[v].start != A[v].start ? decode(C[v].start, 0) : a);
    }

    const int64_t tA = accumulators[0].count;
    const int64_t tB = accumulators[1].count;
    const int64_t tC = accumulators[2].count;
    const float meanA = accumulators[0].mean();
    const float meanB = accumulators[1].mean();
    const float meanC = accumulators[2].mean();
    const float ratioBA = tA > 0 ? static_cast<float>(tB) / static_cast<float>(tA) : 1.0f;
    const float ratioCA = tA > 0 ? static_cast<float>(tC) / static_cast<float>(tA) : 1.0f;
    const int64_t tolerance = static_cast<int64_t>(overlapSeconds / 0.08) / 2;
    int64_t agreeing = 0;
    for (size_t v = 0; v < k; ++v)
        for (const WindowToken& token : accumulators[0].lists[v]) {
            const auto& other = accumulators[2].lists[v];
            if (std::any_of(other.begin(), other.end(), [&](const WindowToken& c) {
                    return c.token == token.token && std::llabs(c.timestamp - token.timestamp) <= tolerance;
                }))
                ++agreeing;
        }
    const float agreement = tA > 0 ? static_cast<float>(agreeing) / static_cast<float>(tA) : 1.0f;

    int chosen = 0;
    if (tA > 0 && ratioCA >= 1.15f && agreement >= 0.75f && meanC <= meanA + 0.03f && meanA - 0.03f <= meanC) chosen = 2;
    else if (ratioBA < 0.6f) chosen = 0;
    else if (ratioBA <= 0.9f && meanA + 0.001f < meanB) chosen = 1;
    const char* letters[] = {"A", "B", "C"};
    logger.debug("[dual-decode probe] A=(n=" + std::to_string(tA) + ", conf=" + shortestFloat(meanA) +
                 ") B=(n=" + std::to_string(tB) + ", conf=" + shortestFloat(meanB) + ") C=(n=" + std::to_string(tC) +
                 ", conf=" + shortestFloat(meanC) + ") B/A=" + shortestFloat(ratioBA) + " C/A=" +
                 shortestFloat(ratioCA) + " C-agree=" + shortestFloat(agreement) + " -> " + letters[chosen]);

    for (auto& list : accumulators[chosen].lists) results.push_back(std::move(list));
    if (k >= 1) report(static_cast<double>(k + 1) / nA);
    const auto& remaining = layouts[chosen];
    for (size_t q = k + 1; q < remaining.size(); ++q) {
        daxel::checkCancellation(stop);
        const int64_t warmup =
            chosen == 1 && remaining[q].useWarmupPrefix ? std::min(remaining[q].start, warmupCap) : 0;
        results.push_back(decode(remaining[q].start, warmup));
        report(static_cast<double>(q + 1) / nA);
    }

    auto byTime = [](const WindowToken& a, const WindowToken& b) { return a.timestamp < b.timestamp; };
    std::vector<WindowToken> tokens;
    if (results.size() == 1) {
        tokens = std::move(results.front());
        std::stable_sort(tokens.begin(), tokens.end(), byTime);
    } else {
        const Vocabulary vocabulary = manager.vocabulary();
        const auto spliceSafe = spliceSafeTokenIds(vocabulary);
        const auto caseVariants = caseVariantCanonicalIds(vocabulary);
        tokens = std::move(results.front());
        for (size_t i = 1; i < results.size(); ++i) tokens = mergeChunks(tokens, results[i], spliceSafe, caseVariants);
        std::stable_sort(tokens.begin(), tokens.end(), byTime);
        tokens = collapseSeamWordDuplicates(tokens, vocabulary);
    }
    return makeLongAudioResult(manager, tokens, totalSamples, monotonicSeconds() - startTime);
}

}  // namespace teglo
