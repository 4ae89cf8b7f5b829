#pragma once
// The Paraformer recogniser: one non-autoregressive pass over 16 kHz audio. A preprocessor makes
// feature frames, the encoder one 512-wide row per frame, the integrate-and-fire weights model a
// firing weight per frame; continuous integrate-and-fire sums the weighted rows into one acoustic
// embedding per token and the decoder scores every token position at once. Timed transcription
// places each token from its fire position, refined with the audio's energy envelope.
//
// Operations run one at a time in call order.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/ASR/Paraformer/ParaformerModels.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

struct TimestampedSegment {
    double startTime = 0;
    double endTime = 0;
    /// The token or joined word piece without its leading "▁" and joining "@@" markers.
    std::string text;
    bool operator==(const TimestampedSegment&) const = default;
};

namespace ParaformerCif {

struct Fired {
    std::vector<std::vector<float>> embeds;
    std::vector<int64_t> fireFrames;
};

/// Integrate-and-fire over the rows, in single precision: each frame adds its weight; reaching
/// the threshold fires one embedding (the weighted rows since the last fire, the crossing frame
/// split at the threshold); the tail weight may fire a last one at frame T. Fewer weights than
/// rows is a programming error (std::invalid_argument).
Fired integrateAndFireWithFireFrames(const std::vector<std::vector<float>>& encRows, std::span<const float> alphas);

}  // namespace ParaformerCif

class ParaformerManager {
public:
    explicit ParaformerManager(ParaformerModels models) : models_(std::move(models)) {}
    static std::unique_ptr<ParaformerManager> load(ParaformerPrecision precision, const DownloadProgressHandler& progressHandler = {},
                                                   const ModelHub::CallOptions& options = {});

    const ParaformerModels& models() const { return models_; }

    /// The text of 16 kHz mono samples (nominally -1...1).
    std::string transcribe(std::span<const float> audio);
    /// The file converted to 16 kHz mono; conversion errors pass through.
    std::string transcribe(const std::filesystem::path& audioURL);
    /// One segment per token or joined word piece, in token order.
    std::vector<TimestampedSegment> transcribeWithTimestamps(std::span<const float> audio);
    std::vector<TimestampedSegment> transcribeWithTimestamps(const std::filesystem::path& audioURL);

    /// The kept tokens' texts of the first `tokenCount` logit rows joined, "▁" as a space, trimmed.
    static std::string decode(const MLMultiArray& logits, int64_t tokenCount, const std::map<int64_t, std::string>& vocabulary);
    /// Timed segments of the first `tokenCount` logit rows, from the frame weights and the samples.
    static std::vector<TimestampedSegment> decodeWithTimestamps(const MLMultiArray& logits, int64_t tokenCount, std::span<const float> alphas,
                                                                std::span<const float> audio, const std::map<int64_t, std::string>& vocabulary);

    /// Indices at which the running sum reaches `threshold`, 1 subtracted after each.
    static std::vector<int64_t> cifWoHiddenFireIndices(std::span<const float> alphas, float threshold);
    /// Root mean square of each whole hop of samples; empty when one hop covers the audio.
    static std::vector<float> energyEnvelope(std::span<const float> audio, int64_t sampleRate, double hopSec);
    /// Moving mean over `window` values, fewer at the ends; unchanged for a window below 2 or not
    /// shorter than the list.
    static std::vector<float> smooth(const std::vector<float>& values, int64_t window);
    /// The sorted element at truncate(q × (length − 1)); 0 for an empty list.
    static float percentile(std::vector<float> values, double q);

private:
    struct Pass {
        std::vector<float> alphas;
        std::shared_ptr<MLMultiArray> logits;  // none when no token fired
        int64_t tokenCount = 0;
    };
    Pass run(std::span<const float> audio);

    ParaformerModels models_;
    daxel::FifoMutex mutex_;
};

}  // namespace teglo
