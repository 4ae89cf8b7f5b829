#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {
namespace {

constexpr float negInf = -std::numeric_limits<float>::infinity();
constexpr float ln2 = 0.6931472f;

std::vector<int> asInts(const std::vector<int64_t>& ids) {
    std::vector<int> out;
    out.reserve(ids.size());
    for (int64_t id : ids) out.push_back(static_cast<int>(id));
    return out;
}

/// The two rows averaged in the probability domain, over the shorter row's length.
std::vector<float> averaged(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = std::min(a.size(), b.size());
    std::vector<float> out(n);
    for (size_t v = 0; v < n; ++v) {
        const float m = std::max(a[v], b[v]);
        out[v] = m == negInf ? negInf : m + std::log(std::exp(a[v] - m) + std::exp(b[v] - m)) - ln2;
    }
    return out;
}

template <class... Args>
std::string formatted(const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

/// A one-element 32-bit integer array.
std::shared_ptr<MLMultiArray> int32Scalar(int64_t value) {
    auto array = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    (*array)[0] = static_cast<double>(value);
    return array;
}

}  // namespace

CtcKeywordSpotter::CtcLogProbResult CtcKeywordSpotter::computeWindowLogProbs(const float* samples, int64_t count,
                                                                             const std::stop_token& stop) const {
    // The audio array takes the mel model's declared rank and element type.
    const auto* audioInput = models_.melSpectrogram->modelDescription().input("audio");
    const bool twoDimensional = audioInput && audioInput->multiArrayConstraint.shape.size() == 2;
    const auto elementType = audioInput && audioInput->multiArrayConstraint.dataType == MLMultiArrayDataType::float16
                                 ? MLMultiArrayDataType::float16
                                 : MLMultiArrayDataType::float32;
    auto audio = MLMultiArray::make(twoDimensional ? std::vector<int64_t>{1, maxModelSamples} : std::vector<int64_t>{maxModelSamples},
                                    elementType);
    const int64_t n = std::min(count, maxModelSamples);
    if (elementType == MLMultiArrayDataType::float32 && audio->isContiguous()) {
        std::copy_n(samples, n, static_cast<float*>(audio->dataPointer()));
    } else {
        for (int64_t i = 0; i < n; ++i) (*audio)[i] = samples[i];
    }
    if (debugMode) {
        double absMax = 0, sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            absMax = std::max(absMax, std::fabs(static_cast<double>(samples[i])));
            sum += samples[i];
        }
        logger_.debug(formatted("  Audio input: count=%d/%d, abs_max=%.4f, mean=%.6f", static_cast<int>(n),
                                static_cast<int>(maxModelSamples), absMax, n > 0 ? sum / static_cast<double>(n) : 0.0));
        std::string middle;
        const int64_t from = std::max<int64_t>(0, n / 2 - 2);
        for (int64_t i = from; i < std::min(n, from + 5); ++i)
            middle += (middle.empty() ? "" : ", ") + formatted("%.4f", static_cast<double>(samples[i]));
        logger_.debug("  mid_5=[" + middle + "]");
    }

    const MLDictionaryFeatureProvider melInput(MLArrayMap{{"audio", audio}, {"audio_length", int32Scalar(n)}});
    const auto melOutput = compatPrediction(*models_.melSpectrogram, melInput, MLPredictionOptions{}, stop);
    const auto features = melOutput->multiArray("melspectrogram_features");
    if (!features) throw ASRError::processingFailed("Missing melspectrogram_features from CTC MelSpectrogram model");

    std::optional<int64_t> melLength;
    if (const auto length = melOutput->multiArray("mel_length"); length && length->count() > 0)
        melLength = static_cast<int64_t>((*length)[0]);
    else if (!features->shape().empty())
        melLength = features->shape().back();
    if (features->shape().size() == 4) melLength = features->shape()[2];
    if (debugMode)
        logger_.debug("Mel features shape: " + describeShape(features->shape()) +
                      ", mel_length: " + (melLength ? std::to_string(*melLength) : std::string("nil")));
    if (!melLength || *melLength < 1) throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");

    MLArrayMap encoderArrays{{"melspectrogram_features", features}, {"mel_length", int32Scalar(*melLength)}};
    auto auxiliary = MLMultiArray::make({1, 1, 1, 1}, MLMultiArrayDataType::float16);
    (*auxiliary)[0] = 1.0;
    encoderArrays.emplace("input_1", std::move(auxiliary));
    const auto encoderOutput =
        compatPrediction(*models_.encoder, MLDictionaryFeatureProvider(encoderArrays), MLPredictionOptions{}, stop);
    const auto raw = encoderOutput->multiArray("ctc_head_raw_output");
    const auto softmaxed = raw ? nullptr : encoderOutput->multiArray("ctc_head_output");
    const auto head = raw ? raw : softmaxed;
    if (debugMode)
        logger_.debug(std::string("CTC outputs available: ctc_head_raw_output=") + (raw ? "true" : "false") +
                      ", ctc_head_output=" + (encoderOutput->multiArray("ctc_head_output") ? "true" : "false"));
    if (!head)
        throw ASRError::processingFailed(
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)");
    const auto& shape = head->shape();
    if (debugMode) {
        logger_.debug("CTC raw output shape: " + describeShape(shape));
        logger_.debug(std::string("Using output: ") +
                      (raw ? "ctc_head_raw_output (raw logits)" : "ctc_head_output (post-softmax)"));
    }
    if (shape.size() != 3 && shape.size() != 4)
        throw ASRError::processingFailed("Unexpected CTC output rank: " + describeShape(shape));

    // [1, T, V] or [1, V, 1, T].
    const bool classesFirst = shape.size() == 4;
    const int64_t frames = classesFirst ? shape[3] : shape[1];
    const int64_t classes = classesFirst ? shape[1] : shape[2];
    LogProbs rows;
    if (frames >= 1 && classes >= 1) {
        rows.assign(static_cast<size_t>(frames), std::vector<float>(static_cast<size_t>(classes)));
        const bool direct = !classesFirst && head->dataType() == MLMultiArrayDataType::float32 && head->isContiguous();
        const auto* values = direct ? static_cast<const float*>(head->dataPointer()) : nullptr;
        for (int64_t t = 0; t < frames; ++t) {
            auto& row = rows[static_cast<size_t>(t)];
            if (values) {
                std::copy_n(values + t * classes, classes, row.begin());
                continue;
            }
            for (int64_t v = 0; v < classes; ++v)
                row[static_cast<size_t>(v)] = static_cast<float>((*head)[classesFirst ? v * frames + t : t * classes + v]);
        }
        logSoftmaxInPlace(rows, blankId_, temperature, blankBias);
    }

    const auto totalFrames = static_cast<int64_t>(rows.size());
    const int64_t kept = keptFrameCount(totalFrames, n);
    if (debugMode && n < maxModelSamples && totalFrames > 0) {
        logger_.debug("[DEBUG] Trimming CTC frames:");
        logger_.debug("[DEBUG]   totalFrames=" + std::to_string(totalFrames) + ", sampleCount=" + std::to_string(n) +
                      ", maxModelSamples=" + std::to_string(maxModelSamples));
        const double samplesPerFrame = static_cast<double>(maxModelSamples) / static_cast<double>(totalFrames);
        logger_.debug(formatted("[DEBUG]   samplesPerFrame=%.2f, validFrames=", samplesPerFrame) +
                      std::to_string(static_cast<int64_t>(std::ceil(static_cast<double>(n) / samplesPerFrame))) +
                      ", clampedFrames=" + std::to_string(kept));
    }
    rows.resize(static_cast<size_t>(kept));
    if (debugMode)
        logger_.debug("Log-probs: " + std::to_string(kept) + " frames (total: " + std::to_string(frames) +
                      "), vocab size: " + std::to_string(classes));
    const double frameDuration =
        kept > 0 ? static_cast<double>(n) / static_cast<double>(kept) / static_cast<double>(sampleRate) : 0.0;
    return {std::move(rows), frameDuration, kept, n};
}

CtcKeywordSpotter::CtcLogProbResult CtcKeywordSpotter::computeLogProbs(const std::vector<float>& samples,
                                                                       const std::stop_token& stop) const {
    const auto count = static_cast<int64_t>(samples.size());
    if (count <= maxModelSamples) return computeWindowLogProbs(samples.data(), count, stop);
    const auto ranges = windowRanges(count);
    const auto chunks = std::to_string(ranges.size());
    if (debugMode) {
        logger_.debug("=== Chunked CTC Processing ===");
        logger_.debug("Total samples: " + std::to_string(count) +
                      formatted(" (%.2fs)", static_cast<double>(count) / static_cast<double>(sampleRate)));
        logger_.debug("Chunk size: " + std::to_string(maxModelSamples) + ", overlap: " + std::to_string(chunkOverlapSamples) +
                      ", stride: " + std::to_string(maxModelSamples - chunkOverlapSamples));
        logger_.debug("Number of chunks: " + chunks);
    }
    std::vector<CtcLogProbResult> windows;
    windows.reserve(ranges.size());
    for (size_t k = 0; k < ranges.size(); ++k) {
        const auto [start, end] = ranges[k];
        if (debugMode)
            logger_.debug("  Chunk " + std::to_string(k + 1) + "/" + chunks + ": samples [" + std::to_string(start) + "-" +
                          std::to_string(end) + "] = [" +
                          formatted("%.2f-%.2fs]", static_cast<double>(start) / static_cast<double>(sampleRate),
                                    static_cast<double>(end) / static_cast<double>(sampleRate)));
        windows.push_back(computeWindowLogProbs(samples.data() + start, end - start, stop));
        if (debugMode)
            logger_.debug("    -> " + std::to_string(windows.back().totalFrames) +
                          formatted(" frames, frameDuration=%.4fs", windows.back().frameDuration));
    }
    auto joined = joinWindows(std::move(windows), count);
    if (debugMode) {
        logger_.debug("Concatenated: " + std::to_string(joined.totalFrames) + " total frames");
        const auto overlapFrames =
            joined.frameDuration > 0
                ? static_cast<int64_t>(std::floor(static_cast<double>(chunkOverlapSamples) / static_cast<double>(sampleRate) /
                                                  joined.frameDuration))
                : 0;
        logger_.debug("Overlap frames averaged: " + std::to_string(overlapFrames) + " per boundary");
        logger_.debug("==============================");
    }
    return joined;
}

CtcKeywordSpotter::SpotKeywordsResult CtcKeywordSpotter::spotKeywordsWithLogProbs(
    const std::vector<float>& audioSamples, const CustomVocabularyContext& customVocabulary, std::optional<float> minScore,
    const std::stop_token& stop) const {
    if (audioSamples.empty()) return {};
    auto rows = computeLogProbs(audioSamples, stop);
    if (rows.logProbs.empty()) return {};
    return spotInRows(std::move(rows.logProbs), rows.frameDuration, customVocabulary, minScore);
}

CtcKeywordSpotter::LogProbs CtcKeywordSpotter::applyLogSoftmax(const LogProbs& rawLogits, int64_t blankId,
                                                               float temperature, float blankBias) {
    LogProbs out = rawLogits;
    logSoftmaxInPlace(out, blankId, temperature, blankBias);
    return out;
}

void CtcKeywordSpotter::logSoftmaxInPlace(LogProbs& rows, int64_t blankId, float temperature, float blankBias) {
    for (auto& row : rows) {
        if (row.empty()) continue;
        if (temperature != 1.0f)
            for (float& v : row) v /= temperature;
        const float maxValue = *std::max_element(row.begin(), row.end());
        float sum = 0;
        for (float v : row) sum += std::exp(v - maxValue);
        const float logSum = std::log(sum);
        for (float& v : row) v = v - maxValue - logSum;
        if (blankBias != 0 && blankId >= 0 && blankId < static_cast<int64_t>(row.size()))
            row[static_cast<size_t>(blankId)] -= blankBias;
    }
}

std::vector<std::pair<int64_t, int64_t>> CtcKeywordSpotter::windowRanges(int64_t sampleCount) {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    const int64_t stride = maxModelSamples - chunkOverlapSamples;
    for (int64_t start = 0;; start += stride) {
        const int64_t end = std::min(start + maxModelSamples, sampleCount);
        ranges.emplace_back(start, end);
        if (end >= sampleCount) break;
    }
    return ranges;
}

int64_t CtcKeywordSpotter::keptFrameCount(int64_t totalFrames, int64_t samplesUsed) {
    if (samplesUsed >= maxModelSamples || totalFrames <= 0) return std::max<int64_t>(totalFrames, 0);
    const double samplesPerFrame = static_cast<double>(maxModelSamples) / static_cast<double>(totalFrames);
    const auto validFrames = static_cast<int64_t>(std::ceil(static_cast<double>(samplesUsed) / samplesPerFrame));
    return std::max<int64_t>(1, std::min(totalFrames, validFrames));
}

CtcKeywordSpotter::CtcLogProbResult CtcKeywordSpotter::joinWindows(std::vector<CtcLogProbResult> windows,
                                                                   int64_t sampleCount) {
    if (windows.empty() || !(windows.front().frameDuration > 0)) return {};
    const double frameDuration = windows.front().frameDuration;
    const auto overlapFrames = static_cast<int64_t>(
        std::floor((static_cast<double>(chunkOverlapSamples) / static_cast<double>(sampleRate)) / frameDuration));
    LogProbs joined = std::move(windows.front().logProbs);
    for (size_t w = 1; w < windows.size(); ++w) {
        LogProbs& rows = windows[w].logProbs;
        if (rows.empty()) continue;
        const auto k = static_cast<size_t>(std::max<int64_t>(
            0, std::min({static_cast<int64_t>(rows.size()), static_cast<int64_t>(joined.size()), overlapFrames})));
        const size_t base = joined.size() - k;
        for (size_t i = 0; i < k; ++i) {
            auto& kept = joined[base + i];
            if (kept.empty() || rows[i].empty()) continue;
            kept = averaged(kept, rows[i]);
        }
        joined.insert(joined.end(), std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(k)),
                      std::make_move_iterator(rows.end()));
    }
    const auto frames = static_cast<int64_t>(joined.size());
    return {std::move(joined), frameDuration, frames, sampleCount};
}

float CtcKeywordSpotter::threshold(std::optional<float> minScore, size_t tokenCount) {
    namespace C = ContextBiasingConstants;
    if (!minScore) return C::defaultMinSpotterScore;
    const auto n = static_cast<int64_t>(tokenCount);
    if (n > C::baselineTokenCountForThreshold)
        return *minScore - static_cast<float>(n - C::baselineTokenCountForThreshold) * C::thresholdRelaxationPerToken;
    return *minScore;
}

CtcKeywordSpotter::SpotKeywordsResult CtcKeywordSpotter::spotKeywordsFromLogProbs(
    const LogProbs& logProbs, double frameDuration, const CustomVocabularyContext& customVocabulary,
    std::optional<float> minScore) const {
    if (logProbs.empty()) return {};
    return spotInRows(logProbs, frameDuration, customVocabulary, minScore);
}

CtcKeywordSpotter::SpotKeywordsResult CtcKeywordSpotter::spotInRows(LogProbs rows, double frameDuration,
                                                                    const CustomVocabularyContext& customVocabulary,
                                                                    std::optional<float> minScore) const {
    const auto totalFrames = static_cast<int64_t>(rows.size());
    SpotKeywordsResult result{{}, std::move(rows), frameDuration, totalFrames};
    const LogProbs& logProbs = result.logProbs;
    for (const auto& term : customVocabulary.terms()) {
        const auto characters = static_cast<int64_t>(daxel::Text::graphemeCount(term.text()));
        if (characters < customVocabulary.minTermLength()) {
            if (debugMode)
                logger_.debug("  Skipping '" + term.text() + "': too short (" + std::to_string(characters) + " < " +
                              std::to_string(customVocabulary.minTermLength()) + " chars)");
            continue;
        }
        const auto& ids = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!ids || ids->empty()) continue;
        const auto found = CtcDPAlgorithm::ctcWordSpotMultiple(logProbs, asInts(*ids), threshold(minScore, ids->size()),
                                                               true, static_cast<int>(blankId_));
        for (const auto& d : found)
            result.detections.push_back({term, d.score, result.totalFrames, d.startFrame, d.endFrame,
                                         frameDuration * d.startFrame, frameDuration * d.endFrame});
    }
    return result;
}

CtcKeywordSpotter::Constrained CtcKeywordSpotter::ctcWordSpotConstrained(const LogProbs& logProbs,
                                                                         const std::vector<int64_t>& keywordTokens,
                                                                         int64_t searchStartFrame,
                                                                         int64_t searchEndFrame) const {
    const int64_t lo = std::max<int64_t>(0, searchStartFrame);
    const int64_t hi = std::min<int64_t>(searchEndFrame, static_cast<int64_t>(logProbs.size()));
    if (keywordTokens.empty() || hi <= lo) return {negInf, lo, lo};
    const LogProbs slice(logProbs.begin() + lo, logProbs.begin() + hi);
    const size_t n = keywordTokens.size();
    if (slice.size() < n) return {negInf, lo, lo};
    const auto tokens = asInts(keywordTokens);
    const auto tables = CtcDPAlgorithm::fillDPTable(slice, tokens, static_cast<int>(blankId_));
    size_t best = n;
    for (size_t r = n + 1; r <= slice.size(); ++r)
        if (tables.dp[r][n] > tables.dp[best][n]) best = r;
    const int count = CtcDPAlgorithm::nonWildcardCount(tokens);
    const float score = count == 0 ? tables.dp[best][n] : tables.dp[best][n] / static_cast<float>(count);
    return {score, lo + tables.backtrack[best][n], lo + tables.lastMatch[best][n]};
}

}  // namespace teglo
