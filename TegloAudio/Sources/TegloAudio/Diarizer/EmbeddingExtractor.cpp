#include "TegloAudio/Diarizer/EmbeddingExtractor.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "TegloAudio/Diarizer/DiarizerError.hpp"

namespace teglo {

namespace {

// Fills `values` by repeating its first `filled` entries end to end, doubling each time.
void tileInPlace(std::vector<float>& values, size_t filled) {
    if (filled == 0) return;
    while (filled < values.size()) {
        const size_t take = std::min(values.size() - filled, filled);
        std::copy_n(values.begin(), take, values.begin() + static_cast<std::ptrdiff_t>(filled));
        filled += take;
    }
}

}  // namespace

EmbeddingExtractor::EmbeddingExtractor(std::shared_ptr<MLModel> embeddingModel)
    : wespeakerModel_(std::move(embeddingModel)) {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

void EmbeddingExtractor::fillWaveformBuffer(std::span<const float> audio, MLMultiArray& buffer) {
    std::vector<float> row(static_cast<size_t>(kSamplesPerInput), 0.0f);
    const size_t n = std::min(audio.size(), row.size());
    std::copy_n(audio.begin(), n, row.begin());
    tileInPlace(row, n);
    memoryOptimizer_.optimizedCopy(row, buffer, 0, false);
}

std::vector<float> EmbeddingExtractor::extractEmbedding(const MLArray& output, int64_t speakerIndex) {
    MLArray view;
    try {
        view = memoryOptimizer_.createZeroCopyView(output, {kEmbeddingSize}, speakerIndex * kEmbeddingSize);
    } catch (const DiarizerError&) {
        // Reading on past the output's storage would read foreign memory.
        logger_.error("Embedding output holds fewer than 256 values");
        throw DiarizerError(DiarizerError::Kind::embeddingExtractionFailed);
    }
    std::vector<float> embedding(static_cast<size_t>(kEmbeddingSize));
    for (int64_t i = 0; i < kEmbeddingSize; ++i) embedding[static_cast<size_t>(i)] = static_cast<float>((*view)[i]);
    return embedding;
}

std::vector<std::vector<float>> EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
                                                                  const std::vector<std::vector<float>>& masks,
                                                                  float minActivityThreshold) {
    std::vector<std::vector<float>> embeddings;
    if (masks.empty()) return embeddings;
    const auto frames = static_cast<int64_t>(masks.front().size());
    const auto samples = static_cast<int64_t>(audio.size());
    const auto covered = static_cast<size_t>(std::min(frames, (frames * samples + 80000) / kSamplesPerInput));
    // The inputs are made on the first mask that runs the model, so masks that are all below
    // the threshold (or empty) cost no allocation.
    MLArray maskArray;
    std::optional<ZeroCopyDiarizerFeatureProvider> features;
    embeddings.reserve(masks.size());
    for (const auto& mask : masks) {
        const float activity = std::accumulate(mask.begin(), mask.end(), 0.0f);
        if (minActivityThreshold > activity) {
            embeddings.emplace_back(static_cast<size_t>(kEmbeddingSize), 0.0f);
            continue;
        }
        if (!features) {
            // Reused call after call: the waveform's first row is rewritten whole and its other
            // rows are never written, and the mask is cleared before every run.
            auto waveform =
                memoryOptimizer_.getPooledBuffer("embedding.waveform", {3, kSamplesPerInput}, MLMultiArrayDataType::float32);
            maskArray = memoryOptimizer_.getPooledBuffer("embedding.mask", {3, frames}, MLMultiArrayDataType::float32);
            fillWaveformBuffer(audio, *waveform);
            features.emplace(ZeroCopyFeatureProvider::Features{{"waveform", MLFeatureValue(waveform)},
                                                               {"mask", MLFeatureValue(maskArray)}});
        }
        std::vector<float> row(mask.size(), 0.0f);
        const size_t take = std::min(covered, mask.size());
        std::copy_n(mask.begin(), take, row.begin());
        tileInPlace(row, take);
        for (int64_t i = 0; i < maskArray->count(); ++i) (*maskArray)[i] = 0.0;
        for (size_t f = 0; f < row.size() && static_cast<int64_t>(f) < frames; ++f)
            (*maskArray)[static_cast<int64_t>(f)] = row[f];

        const auto output = wespeakerModel_->prediction(*features);
        const auto value = output ? output->featureValue("embedding") : std::nullopt;
        if (!value || !value->multiArrayValue()) {
            embeddings.emplace_back(static_cast<size_t>(kEmbeddingSize), 0.0f);
            continue;
        }
        embeddings.push_back(extractEmbedding(value->multiArrayValue(), 0));
    }
    return embeddings;
}

}  // namespace teglo
