#pragma once
// The whole-file diarizer's speaker descriptions: one window of audio through the filter-bank
// front end (its features recentred on the frames that hold signal), then the features and one
// weight per segmentation frame through the embedding network.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/PLDATransform.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace SilenceAwareFbank {
/// One entry per frame of 400 samples every 160: true when every sample the frame covers is
/// exactly 0 or it covers none.
std::vector<bool> silentFrames(std::span<const float> audio, int64_t frameCount);
}  // namespace SilenceAwareFbank

namespace WeightInterpolation {
/// Linear resampling of a frame mask with half-sample-centred positions.
struct InterpolationCoefficients {
    std::vector<int64_t> lowerIndices;
    std::vector<int64_t> upperIndices;
    std::vector<float> lowerWeights;
    std::vector<float> upperWeights;
    int64_t maxUpperIndex = 0;
    int64_t outputLength = 0;

    /// Both lengths positive (std::invalid_argument otherwise).
    InterpolationCoefficients(int64_t inputLength, int64_t outputLength);
    /// `outputLength` values; empty for an empty input; std::invalid_argument for an input too
    /// short for the coefficients.
    std::vector<float> interpolate(std::span<const float> values) const;
};
}  // namespace WeightInterpolation

/// A value: copies share the two models, the PLDA transform's model and the memory optimizer.
struct OfflineEmbeddingExtractor {
    std::shared_ptr<MLModel> fbankModel;
    std::shared_ptr<MLModel> embeddingModel;
    PLDATransform pldaTransform;
    OfflineDiarizerConfig config;
    AppLogger logger{"OfflineEmbedding"};
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer = std::make_shared<ANEMemoryOptimizer>();
    std::string fbankInputName = "audio";
    std::string fbankOutputName = "fbank_features";
    std::string fbankFeatureName = "fbank_features";
    std::string weightInputName = "weights";
    std::vector<int64_t> fbankInputShape;
    std::vector<int64_t> weightInputShape;
    int64_t audioSampleCount = 1;
    int64_t weightFrameCount = 1;
    int64_t modelBatchLimit = 1;
    std::string embeddingOutputName = "embedding";

    /// Reads the two models' feature descriptions. A model without the features the pipeline
    /// needs is logged at error level and thrown as OfflineDiarizationError
    /// (invalidConfiguration) with the same text.
    OfflineEmbeddingExtractor(std::shared_ptr<MLModel> fbankModel, std::shared_ptr<MLModel> embeddingModel, PLDATransform pldaTransform,
                              OfflineDiarizerConfig config);

    /// One embedding with its PLDA features per usable (window, local speaker) pair, windows in
    /// the order the stream delivers them, speakers ascending. Ends with the stream's error, the
    /// models' and the source's errors, OfflineDiarizationError (processingFailed for a window
    /// whose frames hold fewer speaker values than its first, or a batch that comes back short;
    /// invalidConfiguration for an offset or minimum duration that is no representable frame or
    /// sample count) and daxel::CancellationError when `stop` is requested.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource,
                                                  daxel::AsyncStream<SegmentationChunk>& segmentationStream,
                                                  const std::stop_token& stop = {}) const;
    /// The same over a finished segmentation (windows without frames left out).
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource, const SegmentationOutput& segmentation,
                                                  const std::stop_token& stop = {}) const;
    std::vector<TimedEmbedding> extractEmbeddings(const std::vector<float>& audio, const SegmentationOutput& segmentation,
                                                  const std::stop_token& stop = {}) const;

    /// The raw embedding (no PLDA projection) of the span, its first window of samples tiled to
    /// one whole window. Throws OfflineDiarizationError (processingFailed) for an empty span.
    std::vector<float> embedSpan(const AudioSampleSource& audioSource, double startSeconds, double endSeconds) const;

    // The runners the chunk walk uses.
    int64_t windowSamples() const;
    std::shared_ptr<MLMultiArray> prepareFbankInput(const float* chunk, int64_t length) const;
    std::vector<std::shared_ptr<MLMultiArray>> runFbankBatch(const std::vector<std::shared_ptr<MLMultiArray>>& audioArrays) const;
    std::shared_ptr<MLMultiArray> runFbankModel(const std::shared_ptr<MLMultiArray>& audioArray) const;
    std::shared_ptr<MLMultiArray> prepareWeightsInput(std::span<const float> weights) const;
    std::vector<float> runEmbeddingModel(const std::shared_ptr<MLMultiArray>& fbankFeatures,
                                         const std::shared_ptr<MLMultiArray>& weightsArray) const;

    /// Shifts every feature bin of a rank-4 [_, _, bins, frames] output so that its mean over
    /// the frames with signal is 0; other outputs, all-silent and never-silent windows are left.
    static void recenterOnSignal(MLMultiArray& features, const MLMultiArray& audio);
    static std::vector<float> tiledWindow(std::span<const float> values, int64_t length);
    static int64_t resolveElementCount(const MLMultiArrayConstraint* constraint, int64_t fallback);
    static int64_t dimensionHint(const MLMultiArrayConstraint& constraint);
    static std::vector<int64_t> sanitizedShape(const MLMultiArrayConstraint& constraint, const std::vector<int64_t>& fallback);
    static std::vector<int64_t> sanitizedShape(const std::vector<int64_t>& shape, const std::vector<int64_t>& fallback);
    /// "[Profiling] " + line on standard error.
    static void emitProfileLog(std::string_view line);
};

}  // namespace teglo
