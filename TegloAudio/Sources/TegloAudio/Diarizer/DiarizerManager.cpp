#include "TegloAudio/Diarizer/DiarizerManager.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "TegloAudio/Diarizer/DiarizerError.hpp"

namespace teglo {
namespace {

using DiarizerPipelineClock = std::chrono::steady_clock;

double secondsSince(DiarizerPipelineClock::time_point start) {
    return std::chrono::duration<double>(DiarizerPipelineClock::now() - start).count();
}

// Seconds rounded to the nearest whole second, halves away from zero.
int64_t wholeChunkSeconds(float seconds, const char* what) {
    const double rounded = std::round(static_cast<double>(seconds));
    if (!std::isfinite(rounded) || std::abs(rounded) > 1.0e9)
        throw DiarizerError::processingFailed(std::string("Invalid chunk ") + what);
    return static_cast<int64_t>(rounded);
}

}  // namespace

DiarizerManager::DiarizerManager(DiarizerConfig config, const daxel::WallClock& clock)
    : speakerManager(1.2f * config.clusteringThreshold, 0.8f * config.clusteringThreshold, config.minSpeechDuration,
                     config.minEmbeddingUpdateDuration, clock),
      config_(config) {}

void DiarizerManager::initialize(DiarizerModels models) {
    logger_.info("Initializing diarization system");
    embeddingExtractor.emplace(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup() {
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

std::shared_ptr<MLModel> DiarizerManager::segmentationModel() const {
    return models_ ? models_->segmentationModel : nullptr;
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> audio) {
    if (!embeddingExtractor || !models_ || !models_->segmentationModel) throw DiarizerError(DiarizerError::Kind::notInitialized);
    const auto* output = models_->segmentationModel->modelDescription().output("segments");
    if (!output || output->type != MLFeatureType::multiArray || output->multiArrayConstraint.shape.size() < 2)
        throw DiarizerError::processingFailed("Cannot determine segmentation frame count from model output shape");
    const int64_t frames = std::max<int64_t>(output->multiArrayConstraint.shape[1], 0);
    const std::vector<std::vector<float>> masks{std::vector<float>(static_cast<size_t>(frames), 1.0f)};
    const auto embeddings = embeddingExtractor->getEmbeddings(audio, masks, 10.0f);
    if (embeddings.empty()) throw DiarizerError(DiarizerError::Kind::embeddingExtractionFailed);
    return embeddings.front();
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples, int64_t sampleRate,
                                                              double atTime, const ProgressHandler& progressHandler) {
    if (!models_) throw DiarizerError(DiarizerError::Kind::notInitialized);
    const int64_t chunkSeconds = wholeChunkSeconds(config_.chunkDuration, "duration");
    const int64_t overlapSeconds = wholeChunkSeconds(config_.chunkOverlap, "overlap");
    if (sampleRate < 0 || sampleRate > std::numeric_limits<int32_t>::max())
        throw DiarizerError::processingFailed("Invalid sample rate " + std::to_string(sampleRate));
    const int64_t chunkSize = sampleRate * chunkSeconds;
    const int64_t overlap = sampleRate * overlapSeconds;
    const int64_t step = chunkSize - overlap;
    // A step of zero would never leave the first chunk; a negative one could only ever skip.
    if (step < 1)
        throw DiarizerError::processingFailed("Chunk step must be at least one sample (chunk " +
                                              std::to_string(chunkSeconds) + " s, overlap " +
                                              std::to_string(overlapSeconds) + " s, sample rate " +
                                              std::to_string(sampleRate) + ")");

    std::vector<float> chunkBuffer(static_cast<size_t>(std::max<int64_t>(chunkSize, 1)), 0.0f);
    const auto total = static_cast<int64_t>(samples.size());
    std::vector<TimedSpeakerSegment> segments;
    ChunkTimings sums;
    for (int64_t start = 0; start < total; start += step) {
        const int64_t end = std::min(start + chunkSize, total);
        const auto chunk = samples.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start));
        const double chunkOffset = atTime + static_cast<double>(start) / static_cast<double>(sampleRate);
        auto result = processChunkWithSpeakerTracking(chunk, chunkOffset, *models_, sampleRate, chunkSize, chunkBuffer);
        segments.insert(segments.end(), std::make_move_iterator(result.segments.begin()),
                        std::make_move_iterator(result.segments.end()));
        if (progressHandler)
            progressHandler(static_cast<double>(std::min(start + step, total)) / static_cast<double>(total));
        sums.segmentation += result.timings.segmentation;
        sums.embedding += result.timings.embedding;
        sums.assignment += result.timings.assignment;
        if (total - start <= step) break;
    }
    if (progressHandler) progressHandler(1.0);

    const auto postStart = DiarizerPipelineClock::now();
    DiarizationResult result;
    result.segments = std::move(segments);
    const double postProcessing = secondsSince(postStart);
    if (!config_.debugMode) return result;

    std::map<std::string, std::vector<float>> database;
    for (const auto& [id, speaker] : speakerManager.speakerDatabase) database[id] = speaker.currentEmbedding;
    result.speakerDatabase = std::move(database);
    result.timings = PipelineTimings(models_->compilationDuration, 0, sums.segmentation, sums.embedding, sums.assignment,
                                     postProcessing);
    return result;
}

DiarizerManager::ChunkResult DiarizerManager::processChunkWithSpeakerTracking(
    std::span<const float> chunk, double chunkOffset, const DiarizerModels& models, int64_t /*sampleRate*/,
    int64_t chunkSize, std::vector<float>& chunkBuffer) {
    const auto chunkStart = DiarizerPipelineClock::now();
    const auto size = static_cast<size_t>(std::max<int64_t>(chunkSize, 0));
    if (chunkBuffer.size() != size) chunkBuffer.assign(size, 0.0f);
    std::fill(chunkBuffer.begin(), chunkBuffer.end(), 0.0f);
    std::copy_n(chunk.begin(), std::min(size, chunk.size()), chunkBuffer.begin());
    const std::span<const float> buffer(chunkBuffer.data(), size);

    ChunkResult result;
    const SlotActivity segments =
        segmentationProcessor_.getSegments(buffer, *models.segmentationModel, kSegmentationSamples).segments;
    result.timings.segmentation = secondsSince(chunkStart);

    const auto embeddingStart = DiarizerPipelineClock::now();
    if (!embeddingExtractor) throw DiarizerError(DiarizerError::Kind::notInitialized);
    if (segments.empty() || segments.front().empty())
        throw DiarizerError::processingFailed("Segmentation gave no frames for the chunk");
    const auto& frames = segments.front();
    const size_t slots = frames.front().size();
    std::vector<std::vector<float>> masks(slots, std::vector<float>(frames.size(), 0.0f));
    for (size_t f = 0; f < frames.size(); ++f) {
        float speakersInFrame = 0;
        for (const float value : frames[f]) speakersInFrame += value;
        // Overlapped speech never enters an embedding.
        const float weight = speakersInFrame < 2.0f ? 1.0f : 0.0f;
        for (size_t i = 0; i < slots && i < frames[f].size(); ++i) masks[i][f] = weight * frames[f][i];
    }
    const auto embeddings = embeddingExtractor->getEmbeddings(buffer, masks, config_.minActiveFramesCount);
    result.timings.embedding = secondsSince(embeddingStart);

    const auto assignmentStart = DiarizerPipelineClock::now();
    const std::vector<float> activities = calculateSpeakerActivities(segments);
    std::vector<std::string> speakerIds(slots);
    for (size_t i = 0; i < slots; ++i) {
        if (!(activities[i] > config_.minActiveFramesCount) || i >= embeddings.size()) continue;
        if (!audioValidation_.validateEmbedding(embeddings[i])) continue;
        const float speechDuration = activities[i] * static_cast<float>(kFrameStepSeconds);
        if (const auto speaker = speakerManager.assignSpeaker(embeddings[i], speechDuration, 1.0f))
            speakerIds[i] = speaker->id();
    }
    result.timings.assignment = secondsSince(assignmentStart);

    result.segments = createTimedSegments(segments, {chunkOffset, kFrameWindowSeconds, kFrameStepSeconds}, embeddings,
                                          speakerIds, activities);
    return result;
}

std::vector<float> DiarizerManager::calculateSpeakerActivities(const SlotActivity& segments) {
    if (segments.empty() || segments.front().empty()) return {};
    const auto& frames = segments.front();
    std::vector<float> activities(frames.front().size(), 0.0f);
    for (const auto& frame : frames)
        for (size_t i = 0; i < activities.size() && i < frame.size(); ++i) activities[i] += frame[i];
    return activities;
}

std::vector<TimedSpeakerSegment> DiarizerManager::createTimedSegments(const SlotActivity& binarizedSegments,
                                                                      const SlidingWindow& slidingWindow,
                                                                      const std::vector<std::vector<float>>& embeddings,
                                                                      const std::vector<std::string>& speakerIds,
                                                                      const std::vector<float>& speakerActivities) const {
    std::vector<TimedSpeakerSegment> out;
    if (binarizedSegments.empty() || binarizedSegments.front().empty()) return out;
    const auto& frames = binarizedSegments.front();
    const size_t frameCount = frames.size();
    const size_t slots = frames.front().size();
    for (size_t i = 0; i < slots; ++i) {
        if (i >= speakerActivities.size() || speakerActivities[i] < config_.minActiveFramesCount) continue;
        if (i >= speakerIds.size() || speakerIds[i].empty() || i >= embeddings.size()) continue;
        const auto& embedding = embeddings[i];
        float energy = 0;
        for (const float v : embedding) energy += v * v;
        const float normFactor = std::min(std::sqrt(energy) / 10.0f, 1.0f);
        const auto emit = [&](size_t runStart, size_t runEnd) {
            const double start = slidingWindow.time(runStart);
            const double end = slidingWindow.time(runEnd);
            if (!(static_cast<float>(end - start) >= config_.minSpeechDuration)) return;
            const float quality = speakerActivities[i] / static_cast<float>(runEnd - runStart) * normFactor;
            out.emplace_back(speakerIds[i], embedding, static_cast<float>(start), static_cast<float>(end), quality);
        };
        bool inRun = false;
        size_t runStart = 0;
        for (size_t f = 0; f < frameCount; ++f) {
            const auto& frame = frames[f];
            if (i >= frame.size()) continue;
            const float value = frame[i];
            if (std::isnan(value)) continue;
            bool otherSpeaks = false;
            for (size_t j = 0; j < frame.size(); ++j)
                if (j != i && frame[j] > 0.3f) {
                    otherSpeaks = true;
                    break;
                }
            const bool active = value > (otherSpeaks ? 0.15f : 0.3f);
            if (active && !inRun) {
                inRun = true;
                runStart = f;
            } else if (!active && inRun) {
                inRun = false;
                emit(runStart, f);
            }
        }
        if (inRun) emit(runStart, frameCount);
    }
    std::stable_sort(out.begin(), out.end(), [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
        return a.startTimeSeconds() < b.startTimeSeconds();
    });
    return out;
}

}  // namespace teglo
