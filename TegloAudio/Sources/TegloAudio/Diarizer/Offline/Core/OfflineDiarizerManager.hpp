#pragma once
// Whole-recording speaker diarization: segmentation and embedding extraction run as two workers
// joined by a stream of windows, then clustering and reconstruction turn the embeddings into
// timed "S1", "S2", … segments with a speaker database and the stage timings.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerTypes.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"

namespace teglo {

/// What the preparation stage hands to clustering.
struct PreparedDiarization {
    std::shared_ptr<const AudioSampleSource> audioSource;
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timedEmbeddings;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double prepareWallSeconds = 0;

    size_t embeddingCount() const { return timedEmbeddings.size(); }
    int64_t segmentationChunkCount() const { return segmentation.numChunks; }
};

class OfflineDiarizerManager {
public:
    /// Windows decoded so far, estimated window count; called on the segmentation worker.
    using ProgressCallback = std::function<void(int64_t completed, int64_t estimated)>;

    explicit OfflineDiarizerManager(OfflineDiarizerConfig config = OfflineDiarizerConfig::defaultConfig());

    const OfflineDiarizerConfig& config() const { return config_; }
    const std::optional<OfflineDiarizerModels>& models() const { return models_; }

    /// Installs the models in place of any earlier ones.
    void initialize(OfflineDiarizerModels models);
    /// Loads the models from `directory` (the toolkit's models directory when absent), installs
    /// them and runs each network once on silence. Nothing is loaded when models are installed
    /// and no fresh download is asked; a forced reload first deletes the cached repository
    /// folder. A failed load deletes that folder and loads once more; the second failure is
    /// thrown and the models installed before stay.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       const std::optional<MLModelConfiguration>& configuration = std::nullopt, bool forceRedownload = false,
                       const ModelHub::CallOptions& options = {});

    DiarizationResult process(const std::vector<float>& audio, const ProgressCallback& progress = {}, const std::stop_token& stop = {});
    DiarizationResult process(std::shared_ptr<const AudioSampleSource> audioSource, double audioLoadingSeconds,
                              const ProgressCallback& progress = {}, const std::stop_token& stop = {});
    /// Decodes the file once into a temporary sample file, which is deleted on every path.
    DiarizationResult process(const std::filesystem::path& file, const ProgressCallback& progress = {}, const std::stop_token& stop = {});

    PreparedDiarization prepare(const std::vector<float>& audio, const ProgressCallback& progress = {}, const std::stop_token& stop = {});
    /// Segmentation and embedding extraction on two threads; a failing worker stops the other
    /// and its error is thrown once both have ended.
    PreparedDiarization prepare(std::shared_ptr<const AudioSampleSource> audioSource, double audioLoadingSeconds,
                                const ProgressCallback& progress = {}, const std::stop_token& stop = {});
    /// Synchronous; the prepared data may be clustered again.
    DiarizationResult cluster(const PreparedDiarization& prepared) const;

private:
    /// Deletes the repository folder below `baseDirectory`; a missing folder is no error.
    static void purgeDiarizerRepo(const std::filesystem::path& baseDirectory);
    /// Never fails: each step's failure is logged at debug level.
    void prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const;
    void prewarmSegmentationModel(const MLModel& segmentationModel) const;
    void prewarmEmbeddingStack(const OfflineDiarizerModels& models) const;

    AppLogger logger_{"OfflineDiarizer"};
    OfflineDiarizerConfig config_;
    std::optional<OfflineDiarizerModels> models_;
};

}  // namespace teglo
