#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/AHCClustering.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/PLDATransform.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineReconstruction.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineSpeakerAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"
#include "TegloAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/ConstrainedClusterAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/ProfilingLog.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/SpeakerCountConstraints.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

using ManagerClock = std::chrono::steady_clock;

double managerSecondsSince(ManagerClock::time_point start) {
    return std::chrono::duration<double>(ManagerClock::now() - start).count();
}

// The first worker error; a later one (usually the other worker's cancellation) is dropped.
struct FirstWorkerError {
    std::mutex mutex;
    std::exception_ptr error;
    void keep(std::exception_ptr e) {
        std::lock_guard lock(mutex);
        if (!error) error = std::move(e);
    }
};

}  // namespace

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config) : config_(std::move(config)) {}

void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    // The BNNS defect of one macOS release cannot occur on this host, so its warning is not written.
    models_ = std::move(models);
    logger_.info("Offline diarizer models initialized");
}

void OfflineDiarizerManager::prepareModels(const std::optional<std::filesystem::path>& directory,
                                           const std::optional<MLModelConfiguration>& configuration, bool forceRedownload,
                                           const ModelHub::CallOptions& options) {
    if (models_ && !forceRedownload) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    const auto base = directory.value_or(OfflineDiarizerModels::defaultModelsDirectory()).lexically_normal();
    if (forceRedownload) {
        try {
            purgeDiarizerRepo(base);
        } catch (...) {
            logger_.warning("Failed to purge diarizer cache during forced reload: " + describeError(std::current_exception()));
        }
    }
    const auto install = [&](OfflineDiarizerModels loaded) {
        initialize(loaded);
        prewarmModelsIfNeeded(loaded);
        return loaded.compilationDuration;
    };
    try {
        install(OfflineDiarizerModels::load(base, configuration, {}, options));
        logger_.info("Offline diarizer models loaded from " + base.string());
        return;
    } catch (...) {
        logger_.error("Initial offline diarizer model load failed: " + describeError(std::current_exception()));
    }
    logger_.info("Attempting fallback download and compilation");
    try {
        purgeDiarizerRepo(base);
    } catch (...) {
        logger_.warning("Failed to remove cached diarizer repo before fallback: " + describeError(std::current_exception()));
    }
    try {
        const double seconds = install(OfflineDiarizerModels::load(base, configuration, {}, options));
        logger_.info("Fallback download + compile completed in " + formattedNumber("%.2f", seconds) + "s at " + base.string());
    } catch (...) {
        logger_.error("Fallback offline diarizer model load failed: " + describeError(std::current_exception()));
        throw;
    }
}

void OfflineDiarizerManager::purgeDiarizerRepo(const std::filesystem::path& baseDirectory) {
    const auto repository = baseDirectory / folderName(Repo::diarizer);
    if (FileManager::attributesIfPresent(repository)) FileManager::removeItem(repository);
}

void OfflineDiarizerManager::prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const {
    const auto timed = [&](const char* done, const char* skipped, const std::function<void()>& step) {
        const auto start = ManagerClock::now();
        try {
            step();
            logger_.debug(done + formattedNumber("%.3f", managerSecondsSince(start)) + "s");
        } catch (...) {
            logger_.debug(skipped + describeError(std::current_exception()));
        }
    };
    timed("Segmentation model prewarmed in ", "Segmentation prewarm skipped: ", [&] { prewarmSegmentationModel(*models.segmentationModel); });
    timed("Embedding stack prewarmed in ", "Embedding prewarm skipped: ", [&] { prewarmEmbeddingStack(models); });
}

void OfflineDiarizerManager::prewarmSegmentationModel(const MLModel& segmentationModel) const {
    // samplesPerWindow refuses a window that is no representable sample count.
    const int64_t window = config_.samplesPerWindow();
    const auto silence = MLMultiArray::make({1, 1, window}, MLMultiArrayDataType::float32);
    std::fill_n(static_cast<float*>(silence->dataPointer()), static_cast<size_t>(window), 0.0f);
    const ZeroCopyDiarizerFeatureProvider features(ZeroCopyFeatureProvider::Features{{"audio", MLFeatureValue(silence)}});
    compatPrediction(segmentationModel, features, MLPredictionOptions{}, {});
}

void OfflineDiarizerManager::prewarmEmbeddingStack(const OfflineDiarizerModels& models) const {
    const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel, PLDATransform(models.pldaRhoModel, models.pldaPsi),
                                              config_);
    SegmentationOutput oneWindow;
    oneWindow.logProbs = {{{0.0f}}};
    oneWindow.speakerWeights = {{{1.0f}}};
    oneWindow.numChunks = 1;
    oneWindow.numFrames = 1;
    oneWindow.numSpeakers = 1;
    oneWindow.chunkOffsets = {0.0};
    oneWindow.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
    extractor.extractEmbeddings(std::vector<float>(static_cast<size_t>(config_.samplesPerWindow()), 0.0f), oneWindow);
}

DiarizationResult OfflineDiarizerManager::process(const std::vector<float>& audio, const ProgressCallback& progress,
                                                  const std::stop_token& stop) {
    return cluster(prepare(audio, progress, stop));
}

DiarizationResult OfflineDiarizerManager::process(std::shared_ptr<const AudioSampleSource> audioSource, double audioLoadingSeconds,
                                                  const ProgressCallback& progress, const std::stop_token& stop) {
    return cluster(prepare(std::move(audioSource), audioLoadingSeconds, progress, stop));
}

DiarizationResult OfflineDiarizerManager::process(const std::filesystem::path& file, const ProgressCallback& progress,
                                                  const std::stop_token& stop) {
    auto loaded = AudioSourceFactory().makeDiskBackedSource(file.string(), static_cast<int>(config_.segmentation.sampleRate));
    auto source = std::make_shared<const DiskBackedAudioSampleSource>(loaded.source);
    try {
        auto result = cluster(prepare(source, loaded.loadDuration, progress, stop));
        source->cleanup();
        return result;
    } catch (...) {
        source->cleanup();
        throw;
    }
}

PreparedDiarization OfflineDiarizerManager::prepare(const std::vector<float>& audio, const ProgressCallback& progress,
                                                    const std::stop_token& stop) {
    return prepare(std::make_shared<const ArrayAudioSampleSource>(audio), 0, progress, stop);
}

PreparedDiarization OfflineDiarizerManager::prepare(std::shared_ptr<const AudioSampleSource> audioSource, double audioLoadingSeconds,
                                                    const ProgressCallback& progress, const std::stop_token& stop) {
    config_.validate();
    if (!models_) prepareModels();
    if (!models_) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const auto models = *models_;
    const auto config = config_;
    const auto start = ManagerClock::now();
    const int64_t step = config.samplesPerStep();
    const int64_t estimated = std::max<int64_t>(1, (audioSource->sampleCount() + step - 1) / step);

    auto made = daxel::AsyncStream<SegmentationChunk>::makeStream();
    std::stop_source workersStop;
    const std::stop_callback callerStop(stop, [&] { workersStop.request_stop(); });
    FirstWorkerError failure;
    std::optional<std::pair<SegmentationOutput, double>> segmentation;
    std::optional<std::pair<std::vector<TimedEmbedding>, double>> embeddings;
    {
        std::jthread segmentationWorker([&, continuation = made.continuation](std::stop_token) {
            try {
                const OfflineSegmentationProcessor processor;
                const auto began = ManagerClock::now();
                auto output = processor.process(
                    *audioSource, *models.segmentationModel, config,
                    [&](const SegmentationChunk& chunk) {
                        if (progress) progress(chunk.chunkIndex + 1, estimated);
                        const auto answer = continuation.yield(chunk);
                        return answer == daxel::YieldResult::terminated ? SegmentationChunkContinuation::stop
                                                                         : SegmentationChunkContinuation::proceed;
                    },
                    workersStop.get_token());
                continuation.finish();
                segmentation.emplace(std::move(output), managerSecondsSince(began));
            } catch (...) {
                failure.keep(std::current_exception());
                continuation.finish(std::current_exception());
                workersStop.request_stop();
            }
        });
        std::jthread embeddingWorker([&, stream = std::move(made.stream)](std::stop_token) mutable {
            try {
                const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                                          PLDATransform(models.pldaRhoModel, models.pldaPsi), config);
                const auto began = ManagerClock::now();
                auto list = extractor.extractEmbeddings(*audioSource, stream, workersStop.get_token());
                embeddings.emplace(std::move(list), managerSecondsSince(began));
            } catch (...) {
                failure.keep(std::current_exception());
                workersStop.request_stop();
            }
        });
    }
    if (failure.error) std::rethrow_exception(failure.error);
    daxel::checkCancellation(stop);
    if (!segmentation || !embeddings)
        throw OfflineDiarizationError::processingFailed("Offline preparation workers ended without complete results");

    logger_.debug("Segmentation completed in " + describeFloating(segmentation->second) + "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(embeddings->first.size()) + " vectors in " +
                  describeFloating(embeddings->second) + "s (async)");
    PreparedDiarization prepared;
    prepared.audioSource = std::move(audioSource);
    prepared.segmentation = std::move(segmentation->first);
    prepared.timedEmbeddings = std::move(embeddings->first);
    prepared.audioLoadingSeconds = audioLoadingSeconds;
    prepared.segmentationSeconds = segmentation->second;
    prepared.embeddingExtractionSeconds = embeddings->second;
    prepared.prepareWallSeconds = managerSecondsSince(start);
    return prepared;
}

DiarizationResult OfflineDiarizerManager::cluster(const PreparedDiarization& prepared) const {
    namespace assignment = OfflineSpeakerAssignment;
    if (!models_) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const auto stageStart = ManagerClock::now();
    const PLDATransform plda(models_->pldaRhoModel, models_->pldaPsi);
    const auto& timed = prepared.timedEmbeddings;
    if (timed.empty()) throw OfflineDiarizationError::noSpeechDetected();

    assignment::Vectors features, rho;
    std::vector<int64_t> chunkIndices;
    for (const auto& e : timed) {
        features.emplace_back(e.embedding256.begin(), e.embedding256.end());
        rho.push_back(e.rho128);
        chunkIndices.push_back(e.chunkIndex);
    }
    const auto clusteringStart = ManagerClock::now();
    const auto training = assignment::selectTrainingEmbeddings(timed);
    assignment::Vectors trainingEmbeddings, trainingRho;
    for (const auto i : training) {
        trainingEmbeddings.push_back(features[i]);
        trainingRho.push_back(rho[i]);
    }
    logger_.debug("Clustering will use " + std::to_string(trainingEmbeddings.size()) + "/" + std::to_string(timed.size()) +
                  " embeddings (NaN filtered)");

    std::vector<int64_t> initialClusters;
    if (trainingEmbeddings.size() >= 2) {
        initialClusters = AHCClustering().cluster(trainingEmbeddings, config_.clustering.threshold);
    } else if (trainingEmbeddings.size() == 1) {
        initialClusters = {0};
    }
    VBxOutput vbx;
    if (!trainingRho.empty() && !initialClusters.empty()) {
        std::optional<SpeakerCountConstraints> constraints;
        const auto& c = config_.clustering;
        if (c.numSpeakers || c.minSpeakers || c.maxSpeakers)
            constraints = SpeakerCountConstraints::resolve(static_cast<int64_t>(trainingEmbeddings.size()), c.numSpeakers, c.minSpeakers,
                                                           c.maxSpeakers);
        const VBxClustering vbxClustering{config_, plda};
        vbx = VBxClustering::applyConstraints(vbxClustering.refine(trainingRho, initialClusters), trainingEmbeddings, constraints);
    } else {
        vbx.hardClusters = {initialClusters};
        for (const auto label : initialClusters) vbx.numClusters = std::max(vbx.numClusters, label + 1);
    }

    auto centroids = assignment::computeCentroids(trainingEmbeddings, vbx, initialClusters);
    if (centroids.empty()) centroids = assignment::computeFallbackCentroids(features);
    const auto assignments = config_.clustering.constrainedAssignment && !vbx.wasAdjusted && centroids.size() >= 2
                                 ? ConstrainedClusterAssignment::assign(assignment::centroidScores(features, centroids), chunkIndices)
                                 : assignment::assignEmbeddings(features, centroids);
    const auto grid = assignment::buildChunkAssignments(prepared.segmentation, timed, assignments, static_cast<int64_t>(centroids.size()));
    const double clusteringSeconds = managerSecondsSince(clusteringStart);
    if (!assignments.empty()) {
        logger_.debug("Clustering completed in " + describeFloating(clusteringSeconds) + "s with " + std::to_string(centroids.size()) +
                      " centroids (assignment histogram: " + assignment::histogramText(assignment::assignmentHistogram(assignments)) + ")");
    } else {
        logger_.debug("Clustering completed in " + describeFloating(clusteringSeconds) + "s with no assignments");
    }

    OfflineReconstruction::SpanEmbedder spanEmbedder;
    std::optional<OfflineEmbeddingExtractor> spanExtractor;
    if (config_.zeroVoteReembed.enabled && !centroids.empty()) {
        spanExtractor.emplace(models_->fbankModel, models_->embeddingModel, plda, config_);
        spanEmbedder = [&](double from, double to) -> std::optional<std::vector<float>> {
            try {
                return spanExtractor->embedSpan(*prepared.audioSource, from, to);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
    }
    const OfflineReconstruction reconstruction{config_};
    auto segments = reconstruction.buildSegments(prepared.segmentation, grid, centroids, spanEmbedder);
    auto database = reconstruction.buildSpeakerDatabase(segments);
    if (config_.export_.embeddingsPath) assignment::exportEmbeddings(timed, assignments, *config_.export_.embeddingsPath, logger_);
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    if (config_.exposeChunkEmbeddings) chunkEmbeddings = assignment::buildPublicChunkEmbeddings(timed, assignments, logger_);
    const double stageSeconds = managerSecondsSince(stageStart);
    double postProcessing = prepared.prepareWallSeconds + stageSeconds - prepared.segmentationSeconds -
                            prepared.embeddingExtractionSeconds - clusteringSeconds;
    if (!(postProcessing >= 0)) postProcessing = 0;
    const PipelineTimings timings(models_->compilationDuration, prepared.audioLoadingSeconds, prepared.segmentationSeconds,
                                  prepared.embeddingExtractionSeconds, clusteringSeconds, postProcessing);
    return DiarizationResult{std::move(segments), std::move(database), std::move(chunkEmbeddings), timings};
}

}  // namespace teglo
