#pragma once
// One 256-value speaker embedding per frame mask of a chunk, from the embedding network.

#include <memory>
#include <span>
#include <vector>

#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class EmbeddingExtractor {
public:
    static constexpr int64_t kSamplesPerInput = 160000;
    static constexpr int64_t kEmbeddingSize = 256;

    explicit EmbeddingExtractor(std::shared_ptr<MLModel> embeddingModel);

    /// One embedding per mask, in mask order. A mask whose values sum below
    /// `minActivityThreshold`, or a run without an "embedding" output, gives 256 zeros.
    /// Throws the model's errors, and DiarizerError (embeddingExtractionFailed) when the output
    /// holds fewer than 256 values.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minActivityThreshold);

private:
    void fillWaveformBuffer(std::span<const float> audio, MLMultiArray& buffer);
    std::vector<float> extractEmbedding(const MLArray& output, int64_t speakerIndex);

    std::shared_ptr<MLModel> wespeakerModel_;
    AppLogger logger_{"EmbeddingExtractor"};
    ANEMemoryOptimizer memoryOptimizer_;
};

}  // namespace teglo
