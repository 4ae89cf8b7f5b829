#include "TegloAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/ProfilingLog.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

using SegmentationClock = std::chrono::steady_clock;

constexpr std::array<float, 9> kWinningThresholds{0.5f, 0.7f, 0.8f, 0.9f, 0.95f, 0.98f, 0.99f, 0.995f, 0.999f};

std::string bracketedList(const std::vector<int64_t>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

// The counters of one run; they feed the debug lines at its end only.
struct SegmentationRunStatistics {
    std::array<int64_t, 8> classCounts{};
    std::array<float, 8> classProbabilitySums{};
    std::array<int64_t, 9> winningHistogram{};
    int64_t winningCount = 0;
    double winningSum = 0;
    double winningMin = 1.0;
    double winningMax = 0;
    double emptyClassSum = 0;
    int64_t maskSpeechFrames = 0;
    SegmentationClock::duration prepareTime{};
    SegmentationClock::duration predictionTime{};
};

double segmentationMilliseconds(SegmentationClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

const AppLogger& profilingLogger() {
    static const AppLogger logger("OfflineSegmentation");
    return logger;
}

}  // namespace

void OfflineSegmentationProcessor::emitProfileLog(std::string_view line) { writeProfilingLine(line, profilingLogger()); }

SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& audioSource, const MLModel& segmentationModel,
                                                         const OfflineDiarizerConfig& config, const ChunkHandler& chunkHandler,
                                                         const std::stop_token& stop) const {
    const int64_t totalSamples = audioSource.sampleCount();
    if (totalSamples < 1) throw OfflineDiarizationError::noSpeechDetected();
    const int64_t chunkSize = config.samplesPerWindow();
    const int64_t stepSize = config.samplesPerStep();
    // The source addresses samples with 32-bit offsets; a window beyond that cannot be read.
    if (chunkSize < 1 || chunkSize > std::numeric_limits<int>::max())
        throw OfflineDiarizationError::invalidConfiguration("segmentation window of " + std::to_string(chunkSize) +
                                                            " samples is not supported");
    logger.debug("Offline segmentation: chunkSize=" + std::to_string(chunkSize) + ", stepSize=" + std::to_string(stepSize) +
                 ", totalSamples=" + std::to_string(totalSamples));

    SegmentationRunStatistics stats;
    std::vector<float> window(static_cast<size_t>(chunkSize), 0.0f);
    const auto sampleRate = static_cast<double>(config.segmentation.sampleRate);
    const float onset = config.segmentation.speechOnsetThreshold;

    try {
        auto warmup = memoryOptimizer->getPooledBuffer("offline_segmentation_warmup_" + std::to_string(chunkSize), {1, 1, chunkSize},
                                                       MLMultiArrayDataType::float32);
        std::fill_n(static_cast<float*>(warmup->dataPointer()), static_cast<size_t>(chunkSize), 0.0f);
        const ZeroCopyDiarizerFeatureProvider features(ZeroCopyFeatureProvider::Features{{"audio", MLFeatureValue(warmup)}});
        compatPrediction(segmentationModel, features, MLPredictionOptions{}, stop);
    } catch (const std::exception& error) {
        logger.debug(std::string("Segmentation warmup skipped due to error: ") + error.what());
    }

    // Fills `window` for the window at `offset`: the overlap with the previous window is moved,
    // only the step's new samples are read.
    bool forceFullRead = true;
    int64_t previousOffset = 0;
    const auto populateWindow = [&](int64_t offset) {
        const bool fullRead = forceFullRead || stepSize >= chunkSize || offset != previousOffset + stepSize;
        if (fullRead) {
            const int64_t count = std::max<int64_t>(0, std::min(totalSamples - offset, chunkSize));
            if (count > 0) audioSource.copySamples(window.data(), static_cast<int>(offset), static_cast<int>(count));
            std::fill(window.begin() + count, window.end(), 0.0f);
        } else {
            const int64_t kept = chunkSize - stepSize;
            std::memmove(window.data(), window.data() + stepSize, static_cast<size_t>(kept) * sizeof(float));
            const int64_t count = std::max<int64_t>(0, std::min(totalSamples - (offset + kept), stepSize));
            if (count > 0) audioSource.copySamples(window.data() + kept, static_cast<int>(offset + kept), static_cast<int>(count));
            std::fill(window.begin() + kept + count, window.end(), 0.0f);
        }
        forceFullRead = false;
        previousOffset = offset;
    };

    SegmentationOutput output;
    output.numSpeakers = speakersPerWindow;
    int64_t nextOffset = 0;
    int64_t globalIndex = 0;
    bool handing = static_cast<bool>(chunkHandler);
    bool firstPass = true;
    const auto lastEntry = static_cast<int64_t>(powerset.size()) - 1;

    for (;;) {
        daxel::checkCancellation(stop);
        std::vector<int64_t> offsets;
        while (nextOffset < totalSamples && static_cast<int64_t>(offsets.size()) < maxBatchWindows) {
            offsets.push_back(nextOffset);
            nextOffset += stepSize;
        }
        if (offsets.empty()) {
            if (firstPass) throw OfflineDiarizationError::processingFailed("Segmentation produced no analysis windows");
            break;
        }
        firstPass = false;
        const auto n = static_cast<int64_t>(offsets.size());

        const auto prepareStart = SegmentationClock::now();
        auto input = memoryOptimizer->getPooledBuffer("offline_segmentation_audio_" + std::to_string(n) + "_" + std::to_string(chunkSize),
                                                      {n, 1, chunkSize}, MLMultiArrayDataType::float32);
        auto* rows = static_cast<float*>(input->dataPointer());
        const int64_t rowStride = input->strides()[0];
        for (int64_t i = 0; i < n; ++i) {
            populateWindow(offsets[static_cast<size_t>(i)]);
            std::copy(window.begin(), window.end(), rows + i * rowStride);
        }
        stats.prepareTime += SegmentationClock::now() - prepareStart;

        const ZeroCopyDiarizerFeatureProvider features(ZeroCopyFeatureProvider::Features{{"audio", MLFeatureValue(input)}});
        daxel::checkCancellation(stop);
        const auto predictionStart = SegmentationClock::now();
        const auto result = compatPrediction(segmentationModel, features, MLPredictionOptions{}, stop);
        stats.predictionTime += SegmentationClock::now() - predictionStart;

        std::shared_ptr<MLMultiArray> scores;
        for (const char* name : {"segments", "log_probs"}) {
            const auto value = result->featureValue(name);
            if (value && value->multiArrayValue()) {
                scores = value->multiArrayValue();
                break;
            }
        }
        const auto names = result->featureNames();
        for (auto it = names.begin(); !scores && it != names.end(); ++it) {
            const auto value = result->featureValue(*it);
            if (value && value->multiArrayValue()) scores = value->multiArrayValue();
        }
        if (!scores) {
            std::string available = "[";
            for (auto it = names.begin(); it != names.end(); ++it) available += (it == names.begin() ? "\"" : ", \"") + *it + "\"";
            throw OfflineDiarizationError::processingFailed("Segmentation model missing expected multiarray output. Available: " +
                                                            available + "]");
        }
        const auto& shape = scores->shape();
        if (shape.size() != 2 && shape.size() != 3)
            throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " + bracketedList(shape));
        const int64_t outputWindows = shape.size() == 3 ? shape[0] : 1;
        const int64_t frames = shape[shape.size() - 2];
        const int64_t classes = shape[shape.size() - 1];
        if (classes < 1) throw OfflineDiarizationError::processingFailed("Segmentation model returned no classes");
        if (scores->dataType() != MLMultiArrayDataType::float32 || scores->count() < outputWindows * frames * classes)
            throw OfflineDiarizationError::processingFailed("Segmentation output is not a complete float32 array");
        if (classes > static_cast<int64_t>(powerset.size()))
            logger.error("Segmentation model returned " + std::to_string(classes) + " classes but only " +
                         std::to_string(powerset.size()) + " powerset entries available");
        const double frameDuration = config.segmentation.windowDurationSeconds / static_cast<double>(frames);
        output.numFrames = frames;
        output.frameDuration = frameDuration;

        const auto* values = static_cast<const float*>(scores->dataPointer());
        std::vector<float> frameScores(static_cast<size_t>(classes));
        for (int64_t b = 0; b < outputWindows && b < n; ++b) {
            output.chunkOffsets.push_back(static_cast<double>(offsets[static_cast<size_t>(b)]) / sampleRate);
            std::vector<std::vector<float>> logProbs(static_cast<size_t>(frames));
            std::vector<std::vector<float>> weights(static_cast<size_t>(frames), std::vector<float>(speakersPerWindow, 0.0f));
            for (int64_t f = 0; f < frames; ++f) {
                const float* row = values + (b * frames + f) * classes;
                std::copy_n(row, classes, frameScores.begin());
                int64_t argmax = 0;
                float best = -std::numeric_limits<float>::max();
                for (int64_t c = 0; c < classes; ++c)
                    if (frameScores[static_cast<size_t>(c)] > best) {
                        best = frameScores[static_cast<size_t>(c)];
                        argmax = c;
                    }
                const float total = VDSPOperations::logSumExp(frameScores);
                auto& lp = logProbs[static_cast<size_t>(f)];
                lp.resize(static_cast<size_t>(classes));
                for (int64_t c = 0; c < classes; ++c) lp[static_cast<size_t>(c)] = frameScores[static_cast<size_t>(c)] - total;
                const auto probability = [&](int64_t c) { return std::exp(lp[static_cast<size_t>(c)]); };
                for (int64_t c = 0; c < std::min<int64_t>(classes, 8); ++c) stats.classProbabilitySums[static_cast<size_t>(c)] += probability(c);
                if (argmax < 8) ++stats.classCounts[static_cast<size_t>(argmax)];

                const int64_t entry = std::min(argmax, lastEntry);
                bool speech = false;
                for (const int speaker : powerset[static_cast<size_t>(entry)])
                    if (speaker >= 0 && speaker < speakersPerWindow) {
                        weights[static_cast<size_t>(f)][static_cast<size_t>(speaker)] = 1.0f;
                        speech = true;
                    }
                const float empty = probability(0);
                if (speech) {
                    const float winning = entry < classes ? probability(entry) : 0.0f;
                    ++stats.winningCount;
                    stats.winningSum += winning;
                    stats.winningMin = std::min<double>(stats.winningMin, winning);
                    stats.winningMax = std::max<double>(stats.winningMax, winning);
                    for (size_t t = 0; t < kWinningThresholds.size(); ++t)
                        if (winning >= kWinningThresholds[t]) ++stats.winningHistogram[t];
                    stats.emptyClassSum += empty;
                }
                if (std::clamp(1.0f - empty, 0.0f, 1.0f) >= onset) ++stats.maskSpeechFrames;
            }

            if (handing) {
                const SegmentationChunk chunk{globalIndex, output.chunkOffsets.back(), frameDuration, logProbs, weights};
                if (chunkHandler(chunk) == SegmentationChunkContinuation::stop) handing = false;
            }
            if (globalIndex == 0) {
                std::vector<int64_t> counts(speakersPerWindow, 0);
                for (const auto& frame : weights)
                    for (size_t s = 0; s < counts.size(); ++s)
                        if (frame[s] >= onset) ++counts[s];
                logger.debug("Chunk 0 speaker frame counts: " + bracketedList(counts));
            }
            output.logProbs.push_back(std::move(logProbs));
            output.speakerWeights.push_back(std::move(weights));
            ++globalIndex;
        }
        daxel::checkCancellation(stop);
    }
    output.numChunks = globalIndex;

    int64_t totalFrames = 0;
    for (const auto count : stats.classCounts) totalFrames += count;
    if (totalFrames > 0) {
        const auto t = static_cast<double>(totalFrames);
        const int64_t speechFrames = totalFrames - stats.classCounts[0];
        logger.debug("Segmentation histogram: speechFrames=" + std::to_string(speechFrames) + " totalFrames=" + std::to_string(totalFrames) +
                     " speechRatio=" + formattedNumber("%.3f", static_cast<double>(speechFrames) / t) +
                     " avgNonSpeechProb=" + formattedNumber("%.3f", static_cast<double>(stats.classProbabilitySums[0]) / t));
    }
    const int64_t maskFrames = output.numFrames * output.numChunks;
    if (maskFrames > 0)
        logger.debug("Segmentation mask speech frames = " + std::to_string(stats.maskSpeechFrames) + " / " + std::to_string(maskFrames) +
                     " (ratio=" + formattedNumber("%.3f", static_cast<double>(stats.maskSpeechFrames) / static_cast<double>(maskFrames)) +
                     ", speechSeconds≈" + formattedNumber("%.1f", output.frameDuration * static_cast<double>(stats.maskSpeechFrames)) +
                     "s)");
    if (stats.winningCount > 0) {
        const auto count = static_cast<double>(stats.winningCount);
        logger.debug("Winning speaker probability stats: count=" + std::to_string(stats.winningCount) +
                     ", avg=" + formattedNumber("%.3f", stats.winningSum / count) + ", min=" + formattedNumber("%.3f", stats.winningMin) +
                     ", max=" + formattedNumber("%.3f", stats.winningMax));
        std::string distribution = "Winning probability distribution ";
        for (size_t t = 0; t < kWinningThresholds.size(); ++t)
            distribution += (t ? ", " : "") + std::string("≥") + formattedNumber("%.3f", kWinningThresholds[t]) + ":" +
                            std::to_string(stats.winningHistogram[t]);
        logger.debug(distribution);
        logger.debug("Empty-class probability on speech frames: avg=" + formattedNumber("%.3f", stats.emptyClassSum / count));
    }
    if (output.numChunks > 0) {
        const auto w = static_cast<double>(output.numChunks);
        const double prepare = segmentationMilliseconds(stats.prepareTime);
        const double prediction = segmentationMilliseconds(stats.predictionTime);
        const std::string line = "Segmentation timings: windows=" + std::to_string(output.numChunks) +
                                 " prepareTotal=" + formattedNumber("%.2f", prepare) + "ms (perWindow=" +
                                 formattedNumber("%.4f", prepare / w) + "ms) predictionTotal=" + formattedNumber("%.2f", prediction) +
                                 "ms (perWindow=" + formattedNumber("%.4f", prediction / w) + "ms)";
        logger.debug(line);
        emitProfileLog(line);
    }
    return output;
}

}  // namespace teglo
