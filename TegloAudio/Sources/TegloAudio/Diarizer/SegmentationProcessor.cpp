#include "TegloAudio/Diarizer/SegmentationProcessor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "TegloAudio/Diarizer/DiarizerError.hpp"

namespace teglo {

namespace {

constexpr size_t kSpeakerSlots = 3;

// Active slots of each powerset class: none, single speakers, then the pairs.
constexpr std::array<std::array<bool, kSpeakerSlots>, 7> kPowersetSlots{{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
}};

size_t firstArgmax(const std::vector<float>& scores) {
    size_t best = 0;
    for (size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[best]) best = i;
    return best;
}

void markPowersetClass(size_t powersetClass, std::vector<float>& slots) {
    if (powersetClass >= kPowersetSlots.size()) {
        throw DiarizerError::processingFailed("Segmentation output has a class outside the powerset table");
    }
    for (size_t s = 0; s < kSpeakerSlots; ++s)
        if (kPowersetSlots[powersetClass][s]) slots[s] = 1.0f;
}

float rmsEnergy(std::span<const float> samples) {
    if (samples.empty()) return 0;
    float sum = 0;
    for (float s : samples) sum += s * s;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

}  // namespace

SegmentationProcessor::Segments SegmentationProcessor::getSegments(std::span<const float> audioChunk,
                                                                    const MLModel& segmentationModel, int64_t chunkSize) {
    // One aligned input per processor, reused chunk after chunk: the copy below overwrites every
    // element (padding with zeros), so no chunk sees another's samples.
    auto input = memoryOptimizer_.getPooledBuffer("segmentation.audio", {1, 1, chunkSize}, MLMultiArrayDataType::float32);
    const auto n = std::min<size_t>(static_cast<size_t>(chunkSize), audioChunk.size());
    memoryOptimizer_.optimizedCopy(audioChunk.first(n), *input, 0, true);

    const ZeroCopyDiarizerFeatureProvider features({{"audio", MLFeatureValue(input)}});
    auto output = segmentationModel.prediction(features);
    const auto value = output ? output->featureValue("segments") : std::nullopt;
    if (!value || !value->multiArrayValue())
        throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    const auto& array = *value->multiArrayValue();
    if (array.shape().size() != 3 || array.shape()[2] != static_cast<int64_t>(kPowersetSlots.size()))
        throw DiarizerError::processingFailed("Segmentation output is not [1, frames, 7]");

    const int64_t frames = array.shape()[1];
    const int64_t classes = array.shape()[2];
    SlotActivity scores(1, std::vector<std::vector<float>>(static_cast<size_t>(frames), std::vector<float>(classes)));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < classes; ++c)
            scores[0][static_cast<size_t>(f)][static_cast<size_t>(c)] = static_cast<float>(array[f * classes + c]);
    return Segments{powersetConversion(scores), std::move(output)};
}

SlotActivity SegmentationProcessor::powersetConversion(const SlotActivity& scores) const {
    if (scores.empty()) return {};
    const size_t frames = scores[0].size();
    SlotActivity result;
    for (const auto& batch : scores) {
        if (batch.size() != frames)
            throw DiarizerError::processingFailed("Segmentation batch entries differ in frame count");
        auto& rows = result.emplace_back(frames, std::vector<float>(kSpeakerSlots, 0.0f));
        for (size_t f = 0; f < frames; ++f)
            if (!batch[f].empty()) markPowersetClass(firstArgmax(batch[f]), rows[f]);
    }
    return result;
}

AudioValidationResult AudioValidation::validateAudio(std::span<const float> samples) const {
    AudioValidationResult result;
    result.durationSeconds = static_cast<float>(samples.size()) / 16000.0f;
    if (result.durationSeconds < 1.0f) result.issues.emplace_back("Audio too short (minimum 1 second)");
    if (samples.empty()) result.issues.emplace_back("No audio data");
    if (rmsEnergy(samples) < 0.01f) {
        result.issues.emplace_back("Audio too quiet or silent");
        result.isValid = false;
        return result;
    }
    result.isValid = result.issues.empty();
    return result;
}

bool AudioValidation::validateEmbedding(std::span<const float> embedding) const {
    if (embedding.empty()) return false;
    float sum = 0;
    for (float v : embedding) {
        if (!std::isfinite(v)) return false;
        sum += v * v;
    }
    return std::sqrt(sum) > 0.1f;
}

}  // namespace teglo
