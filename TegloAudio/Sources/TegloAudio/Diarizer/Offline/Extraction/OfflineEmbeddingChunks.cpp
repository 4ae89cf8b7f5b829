// The walk over the segmentation windows: masks per local speaker, frame weights, batched
// filter-bank runs, embeddings and their PLDA projection.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/ProfilingLog.hpp"

namespace teglo {

namespace WeightInterpolation {

InterpolationCoefficients::InterpolationCoefficients(int64_t n, int64_t m) : outputLength(m) {
    if (n < 1 || m < 1) throw std::invalid_argument("interpolation lengths must be positive");
    const float scale = static_cast<float>(m) / static_cast<float>(n);
    for (int64_t i = 0; i < m; ++i) {
        float p = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        if (p <= 0) p = 0;
        if (p > static_cast<float>(n - 1)) p = static_cast<float>(n - 1);
        const auto lower = static_cast<int64_t>(std::floor(p));
        const int64_t upper = std::min(n - 1, lower + 1);
        const float upperWeight = p - static_cast<float>(lower);
        lowerIndices.push_back(lower);
        upperIndices.push_back(upper);
        upperWeights.push_back(upperWeight);
        lowerWeights.push_back(1.0f - upperWeight);
        maxUpperIndex = std::max(maxUpperIndex, upper);
    }
}

std::vector<float> InterpolationCoefficients::interpolate(std::span<const float> x) const {
    if (x.empty()) return {};
    if (static_cast<int64_t>(x.size()) <= maxUpperIndex) throw std::invalid_argument("interpolation input too short");
    std::vector<float> out(static_cast<size_t>(outputLength));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = x[static_cast<size_t>(lowerIndices[i])] * lowerWeights[i] + x[static_cast<size_t>(upperIndices[i])] * upperWeights[i];
    return out;
}

}  // namespace WeightInterpolation

namespace {

using ChunkClock = std::chrono::steady_clock;

struct OfflineChunkBatchInfo {
    int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0;
    double frameDuration = 0;
    std::vector<std::vector<float>> speakerWeights;
};

struct CachedSpeakerEmbedding {
    std::vector<float> mask;
    std::vector<float> embedding;
};

double chunkMilliseconds(ChunkClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

float sumOf(std::span<const float> v) {
    float s = 0;
    for (const float x : v) s += x;
    return s;
}

float dotOf(std::span<const float> a, std::span<const float> b) {
    float s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// A value that must become an integer: finite and well inside the 64-bit range.
bool representable(double value) { return std::isfinite(value) && std::fabs(value) < 9.0e18; }

}  // namespace

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                                                         daxel::AsyncStream<SegmentationChunk>& stream,
                                                                         const std::stop_token& stop) const {
    const int64_t chunkLimit = std::min<int64_t>(modelBatchLimit, 32);
    const int64_t embeddingBatch = std::max<int64_t>(1, std::min(modelBatchLimit, config.embedding.batchSize));
    const int64_t window = windowSamples();
    const auto rate = static_cast<double>(config.segmentation.sampleRate);
    const int64_t totalSamples = audioSource.sampleCount();
    const auto* similarity = std::get_if<OfflineDiarizerConfig::MaskSimilarity>(&config.embedding.skipStrategy);
    std::vector<float> audioBuffer(static_cast<size_t>(window), 0.0f);

    std::vector<TimedEmbedding> results;
    std::vector<std::shared_ptr<MLMultiArray>> chunkArrays;
    std::vector<OfflineChunkBatchInfo> chunkInfos;
    std::vector<std::vector<float>> pendingEmbeddings;
    std::vector<TimedEmbedding> pendingRecords;
    std::map<int64_t, CachedSpeakerEmbedding> cache;
    ChunkClock::duration fbankTotal{}, maskPrepTotal{}, resampleTotal{}, embeddingTotal{}, pldaTotal{};
    int64_t windows = 0, evaluations = 0, validMasks = 0, fallbackMasks = 0, emptyMasks = 0, skipped = 0, fbankBatches = 0,
            pldaBatches = 0, projected = 0;
    double activeSum = 0;

    try {
        auto input = memoryOptimizer->createAlignedArray(fbankInputShape, MLMultiArrayDataType::float32);
        const auto features = runFbankModel(input);
        const std::vector<float> zeros(static_cast<size_t>(weightFrameCount), 0.0f);
        runEmbeddingModel(features, prepareWeightsInput(zeros));
    } catch (const std::exception& error) {
        logger.debug(std::string("Embedding warmup skipped due to error: ") + error.what());
    }

    const auto flush = [&] {
        const auto started = ChunkClock::now();
        const auto rho = pldaTransform.transform(pendingEmbeddings, stop);
        pldaTotal += ChunkClock::now() - started;
        ++pldaBatches;
        projected += static_cast<int64_t>(rho.size());
        if (rho.size() != pendingRecords.size())
            throw OfflineDiarizationError::processingFailed("PldaRho batch size mismatch (expected " + std::to_string(pendingRecords.size()) +
                                                            ", got " + std::to_string(rho.size()) + ")");
        for (size_t i = 0; i < rho.size(); ++i) {
            pendingRecords[i].rho128 = rho[i];
            results.push_back(std::move(pendingRecords[i]));
        }
        pendingEmbeddings.clear();
        pendingRecords.clear();
    };

    const auto processChunk = [&](const OfflineChunkBatchInfo& info, const std::shared_ptr<MLMultiArray>& fbankFeatures) {
        const auto frames = static_cast<int64_t>(info.speakerWeights.size());
        const auto speakers = frames > 0 ? static_cast<int64_t>(info.speakerWeights.front().size()) : 0;
        if (frames == 0 || speakers == 0) return;
        for (const auto& frame : info.speakerWeights)
            if (static_cast<int64_t>(frame.size()) < speakers)
                throw OfflineDiarizationError::processingFailed("Segmentation window " + std::to_string(info.chunkIndex) +
                                                                " has a frame with fewer than " + std::to_string(speakers) + " speaker values");
        float minimumActive = 1;
        if (info.frameDuration > 0) {
            const double ratio = std::ceil(config.embedding.minSegmentDurationSeconds / info.frameDuration);
            if (!representable(ratio))
                throw OfflineDiarizationError::invalidConfiguration("minimum segment duration of " +
                                                                    describeFloating(config.embedding.minSegmentDurationSeconds) +
                                                                    " s is no representable frame count");
            minimumActive = static_cast<float>(std::max<int64_t>(1, static_cast<int64_t>(ratio)));
        }
        std::vector<bool> overlap(static_cast<size_t>(frames), false);
        if (config.embedding.excludeOverlap)
            for (int64_t t = 0; t < frames; ++t) {
                int active = 0;
                for (int64_t k = 0; k < speakers; ++k) active += info.speakerWeights[static_cast<size_t>(t)][static_cast<size_t>(k)] > 0.001f;
                overlap[static_cast<size_t>(t)] = active >= 2;
            }
        const auto fs = std::to_string(frames) + "_" + std::to_string(speakers);
        auto rowMajor = memoryOptimizer->getPooledBuffer("offline_embedding_row_major_" + fs, {frames, speakers}, MLMultiArrayDataType::float32);
        auto transposed = memoryOptimizer->getPooledBuffer("offline_embedding_transposed_" + std::to_string(speakers) + "_" + std::to_string(frames),
                                                           {speakers, frames}, MLMultiArrayDataType::float32);
        auto* rm = static_cast<float*>(rowMajor->dataPointer());
        auto* tr = static_cast<float*>(transposed->dataPointer());
        const int64_t rmStride = rowMajor->strides()[0];
        const int64_t trStride = transposed->strides()[0];
        for (int64_t t = 0; t < frames; ++t)
            for (int64_t k = 0; k < speakers; ++k) rm[t * rmStride + k] = info.speakerWeights[static_cast<size_t>(t)][static_cast<size_t>(k)];
        for (int64_t k = 0; k < speakers; ++k)
            for (int64_t t = 0; t < frames; ++t) tr[k * trStride + t] = rm[t * rmStride + k];

        for (int64_t k = 0; k < speakers; ++k) {
            const auto maskStart = ChunkClock::now();
            const std::vector<float> mask(tr + k * trStride, tr + k * trStride + frames);
            if (!(sumOf(mask) > 0)) {
                ++emptyMasks;
                maskPrepTotal += ChunkClock::now() - maskStart;
                continue;
            }
            std::vector<float> clean = mask;
            for (int64_t t = 0; t < frames; ++t)
                if (overlap[static_cast<size_t>(t)]) clean[static_cast<size_t>(t)] = 0;
            float active = sumOf(clean);
            if (active < 0.2f * static_cast<float>(frames)) {
                ++emptyMasks;
                maskPrepTotal += ChunkClock::now() - maskStart;
                continue;
            }
            std::vector<float> selected = clean;
            if (active < minimumActive) {
                selected = mask;
                active = sumOf(mask);
                ++fallbackMasks;
            }
            maskPrepTotal += ChunkClock::now() - maskStart;
            if (!(active > 0)) {
                ++emptyMasks;
                continue;
            }
            const auto resampleStart = ChunkClock::now();
            std::vector<float> frameWeights = frames == weightFrameCount
                                                  ? selected
                                                  : WeightInterpolation::InterpolationCoefficients(frames, weightFrameCount).interpolate(selected);
            resampleTotal += ChunkClock::now() - resampleStart;
            if (frameWeights.empty() || !(sumOf(frameWeights) > 0)) {
                ++emptyMasks;
                continue;
            }
            const auto embedStart = ChunkClock::now();
            std::optional<std::vector<float>> embedding;
            if (similarity) {
                const auto cached = cache.find(k);
                if (cached != cache.end()) {
                    const auto& c = cached->second.mask;
                    bool reuse = false;
                    if (!c.empty() && c.size() == selected.size()) {
                        const float denominator = std::sqrt(dotOf(selected, selected)) * std::sqrt(dotOf(c, c));
                        reuse = denominator > 0 ? dotOf(selected, c) / denominator >= similarity->threshold : similarity->threshold <= 0;
                    } else {
                        reuse = similarity->threshold <= 0;
                    }
                    if (reuse) {
                        embedding = cached->second.embedding;
                        ++skipped;
                    }
                }
            }
            if (!embedding) {
                embedding = runEmbeddingModel(fbankFeatures, prepareWeightsInput(frameWeights));
                embeddingTotal += ChunkClock::now() - embedStart;
                if (similarity) cache[k] = CachedSpeakerEmbedding{selected, *embedding};
            }
            int64_t startFrame = -1, endFrame = -1;
            for (int64_t t = 0; t < frames; ++t)
                if (selected[static_cast<size_t>(t)] > 0.001f) {
                    if (startFrame < 0) startFrame = t;
                    endFrame = t;
                }
            if (startFrame < 0) startFrame = endFrame = 0;
            TimedEmbedding record;
            record.chunkIndex = info.chunkIndex;
            record.speakerIndex = k;
            record.startFrame = startFrame;
            record.endFrame = endFrame;
            record.frameWeights = selected;
            record.startTime = info.chunkOffsetSeconds + info.frameDuration * static_cast<double>(startFrame);
            record.endTime = info.chunkOffsetSeconds + info.frameDuration * static_cast<double>(endFrame + 1);
            record.embedding256 = *embedding;
            pendingEmbeddings.push_back(std::move(*embedding));
            pendingRecords.push_back(std::move(record));
            ++validMasks;
            activeSum += active;
            if (static_cast<int64_t>(pendingEmbeddings.size()) >= embeddingBatch) flush();
        }
        evaluations += speakers;
    };

    const auto runChunkBatch = [&] {
        const auto started = ChunkClock::now();
        const auto outputs = runFbankBatch(chunkArrays);
        fbankTotal += ChunkClock::now() - started;
        ++fbankBatches;
        if (outputs.size() != chunkInfos.size())
            throw OfflineDiarizationError::processingFailed("FBANK batch produced mismatched output count (" + std::to_string(outputs.size()) +
                                                            " vs " + std::to_string(chunkInfos.size()) + ")");
        for (size_t i = 0; i < chunkInfos.size(); ++i) processChunk(chunkInfos[i], outputs[i]);
        cache.clear();
        chunkArrays.clear();
        chunkInfos.clear();
    };

    for (;;) {
        daxel::checkCancellation(stop);
        auto chunk = stream.next(stop);
        daxel::checkCancellation(stop);
        if (!chunk) break;
        const auto frames = static_cast<int64_t>(chunk->speakerWeights.size());
        if (frames == 0) continue;
        const double frameDuration = chunk->frameDuration > 0 ? chunk->frameDuration
                                                              : config.segmentation.windowDurationSeconds / static_cast<double>(frames);
        const double offset = std::isfinite(chunk->chunkOffsetSeconds)
                                  ? chunk->chunkOffsetSeconds
                                  : config.segmentation.windowDurationSeconds * static_cast<double>(chunk->chunkIndex);
        const double startSample = std::round(offset * rate);
        if (!representable(startSample))
            throw OfflineDiarizationError::invalidConfiguration("window offset of " + describeFloating(offset) +
                                                                " s is no representable sample position");
        const int64_t start = std::max<int64_t>(0, std::min(totalSamples, static_cast<int64_t>(startSample)));
        const int64_t end = std::min(totalSamples, start + window);
        if (end <= start) continue;
        std::fill(audioBuffer.begin(), audioBuffer.end(), 0.0f);
        audioSource.copySamples(audioBuffer.data(), static_cast<int>(start), static_cast<int>(window));
        chunkArrays.push_back(prepareFbankInput(audioBuffer.data(), end - start));
        ++windows;
        chunkInfos.push_back({chunk->chunkIndex, offset, frameDuration, std::move(chunk->speakerWeights)});
        if (static_cast<int64_t>(chunkInfos.size()) >= chunkLimit) runChunkBatch();
    }
    if (!chunkInfos.empty()) runChunkBatch();
    if (!pendingEmbeddings.empty()) flush();

    if (validMasks < 1) {
        logger.debug("Embedding extractor produced no valid speaker masks");
    } else {
        logger.debug("Embedding masks generated: " + std::to_string(results.size()) +
                     " (meanActiveFrames=" + formattedNumber("%.2f", activeSum / static_cast<double>(validMasks)) +
                     ", fallbackMasks=" + std::to_string(fallbackMasks) + ", emptyMasks=" + std::to_string(emptyMasks) + ")");
    }
    if (windows >= 1 || evaluations >= 1 || projected >= 1) {
        const auto per = [](ChunkClock::duration total, int64_t count) {
            return count < 1 ? 0.0 : chunkMilliseconds(total) / static_cast<double>(count);
        };
        std::string line = "Embedding timings: fbankTotal=" + formattedNumber("%.2f", chunkMilliseconds(fbankTotal)) + "ms (perWindow=" +
                           formattedNumber("%.3f", per(fbankTotal, windows)) + "ms), maskPrepTotal=" + formattedNumber("%.2f", chunkMilliseconds(maskPrepTotal)) +
                           "ms (perEval=" + formattedNumber("%.3f", per(maskPrepTotal, evaluations)) +
                           "ms), resampleTotal=" + formattedNumber("%.2f", chunkMilliseconds(resampleTotal)) + "ms (perValid=" +
                           formattedNumber("%.3f", per(resampleTotal, validMasks)) + "ms), embeddingTotal=" +
                           formattedNumber("%.2f", chunkMilliseconds(embeddingTotal)) + "ms (perValid=" + formattedNumber("%.3f", per(embeddingTotal, validMasks)) +
                           "ms), pldaTotal=" + formattedNumber("%.2f", chunkMilliseconds(pldaTotal)) + "ms (perValid=" +
                           formattedNumber("%.3f", per(pldaTotal, validMasks)) + "ms), batches(fbank=" + std::to_string(fbankBatches) +
                           ", plda=" + std::to_string(pldaBatches) + ")";
        if (skipped >= 1) line += ", skipped=" + std::to_string(skipped) + "/" + std::to_string(validMasks);
        logger.debug(line);
        emitProfileLog(line);
    }
    return results;
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                                                         const SegmentationOutput& segmentation,
                                                                         const std::stop_token& stop) const {
    auto made = daxel::AsyncStream<SegmentationChunk>::makeStream();
    for (int64_t i = 0; i < segmentation.numChunks; ++i) {
        const auto at = static_cast<size_t>(i);
        if (at >= segmentation.speakerWeights.size() || segmentation.speakerWeights[at].empty()) continue;
        SegmentationChunk chunk;
        chunk.chunkIndex = i;
        chunk.chunkOffsetSeconds = at < segmentation.chunkOffsets.size() ? segmentation.chunkOffsets[at]
                                                                          : config.segmentation.windowDurationSeconds * static_cast<double>(i);
        chunk.frameDuration = segmentation.frameDuration;
        if (at < segmentation.logProbs.size()) chunk.logProbs = segmentation.logProbs[at];
        chunk.speakerWeights = segmentation.speakerWeights[at];
        made.continuation.yield(std::move(chunk));
    }
    made.continuation.finish();
    return extractEmbeddings(audioSource, made.stream, stop);
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const std::vector<float>& audio,
                                                                         const SegmentationOutput& segmentation,
                                                                         const std::stop_token& stop) const {
    return extractEmbeddings(ArrayAudioSampleSource(audio), segmentation, stop);
}

}  // namespace teglo
