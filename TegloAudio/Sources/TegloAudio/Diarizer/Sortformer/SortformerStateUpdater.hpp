#pragma once
// Folds one Sortformer model output into the streaming state: the chunk's core predictions
// become final and its right-context ones tentative, the core embeddings join the FIFO, the
// oldest FIFO frames move into the speaker cache when the FIFO overflows (updating the running
// mean of silent frames), and an overfull cache is compressed back to its capacity.

#include <span>
#include <vector>

#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Diarizer/Sortformer/SpeakerCacheCompression.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(SortformerConfig config);

    const SortformerConfig& config() const noexcept { return config_; }
    /// `chunk` holds the window's embeddings (leftContext + core + rightContext frames),
    /// `preds` the predictions of cache + FIFO + window as the state stands. Throws
    /// SortformerError (insufficientPredsLength, insufficientChunkLength).
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state, std::span<const float> chunk,
                                          std::span<const float> preds, int64_t leftContext,
                                          int64_t rightContext) const;
    /// Replaces the cache by its spkcacheLen most telling frames (silent positions take the mean
    /// silence embedding); nothing without cache predictions.
    void compressSpkcache(SortformerStreamingState& state) const;
    /// The compression settings of this configuration.
    SpeakerCacheCompression compression() const;

    static std::vector<float> applySigmoid(std::span<const float> values);

private:
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                              std::span<const float> predictions, int64_t frames) const;

    AppLogger logger_;
    SortformerConfig config_;
};

}  // namespace teglo
