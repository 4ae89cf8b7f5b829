#include "TegloAudio/Diarizer/Offline/Clustering/PLDATransform.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

// Reads the first and the last element once, so both ends of the buffer are touched before the
// model sees it.
void touchEnds(const MLMultiArray& array) {
    if (array.count() == 0) return;
    [[maybe_unused]] volatile double first = array[0];
    [[maybe_unused]] volatile double last = array[array.count() - 1];
}

}  // namespace

PLDATransform::PLDATransform(std::shared_ptr<MLModel> model, std::vector<double> psiValues)
    : pldaRhoModel(std::move(model)), psi(std::move(psiValues)), memoryOptimizer(std::make_shared<ANEMemoryOptimizer>()) {}

void PLDATransform::performWarmup(const std::stop_token& stop) const {
    auto buffer = memoryOptimizer->getPooledBuffer("offline_plda_warmup_embedding_" + std::to_string(embeddingDimension),
                                                   {1, embeddingDimension}, MLMultiArrayDataType::float32);
    std::fill_n(static_cast<float*>(buffer->dataPointer()), static_cast<size_t>(buffer->count()), 0.0f);
    const ZeroCopyDiarizerFeatureProvider features(ZeroCopyFeatureProvider::Features{{"embeddings", MLFeatureValue(buffer)}});
    touchEnds(*buffer);
    compatPrediction(*pldaRhoModel, features, MLPredictionOptions{}, stop);
}

std::vector<std::vector<double>> PLDATransform::transformBatch(std::span<const std::vector<float>> rows,
                                                               const std::stop_token& stop) const {
    if (rows.empty()) return {};
    const auto n = static_cast<int64_t>(rows.size());
    if (n > maxBatchSize)
        throw OfflineDiarizationError::invalidBatchSize("PldaRho batch size must be <= " + std::to_string(maxBatchSize) +
                                                        ", got " + std::to_string(n));
    auto input = memoryOptimizer->createAlignedArray({n, embeddingDimension}, MLMultiArrayDataType::float32);
    // A [n, 256] array has no row padding: 256 is a multiple of the 16-element tile.
    auto* destination = static_cast<float*>(input->dataPointer());
    const auto width = static_cast<size_t>(embeddingDimension);
    for (size_t j = 0; j < rows.size(); ++j) std::copy_n(rows[j].data(), width, destination + j * width);
    const ZeroCopyDiarizerFeatureProvider features(ZeroCopyFeatureProvider::Features{{"embeddings", MLFeatureValue(input)}});
    touchEnds(*input);
    const auto output = compatPrediction(*pldaRhoModel, features, MLPredictionOptions{}, stop);
    const auto rho = output ? output->featureValue("rho") : std::nullopt;
    const auto values = rho ? rho->multiArrayValue() : nullptr;
    // An output of another type or of fewer than n × 128 values would be read past its end.
    if (!values || values->dataType() != MLMultiArrayDataType::float32 || values->count() < n * rhoDimension)
        throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    const auto* source = static_cast<const float*>(values->dataPointer());
    const auto depth = static_cast<size_t>(rhoDimension);
    std::vector<std::vector<double>> result(rows.size());
    for (size_t j = 0; j < rows.size(); ++j) result[j].assign(source + j * depth, source + (j + 1) * depth);
    return result;
}

std::vector<std::vector<double>> PLDATransform::transform(const std::vector<std::vector<float>>& embeddings,
                                                          const std::stop_token& stop) const {
    if (embeddings.empty()) return {};
    for (const auto& row : embeddings)
        if (static_cast<int64_t>(row.size()) != embeddingDimension)
            throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension) +
                                                                "-dim embeddings, got " + std::to_string(row.size()));
    try {
        performWarmup(stop);
    } catch (const std::exception& error) {
        logger.debug(std::string("PLDA warmup skipped due to error: ") + error.what());
    }
    daxel::checkCancellation(stop);
    std::vector<std::vector<double>> result;
    result.reserve(embeddings.size());
    const auto batch = static_cast<size_t>(maxBatchSize);
    for (size_t start = 0;; start += batch) {
        const size_t end = std::min(start + batch, embeddings.size());
        auto rows = transformBatch(std::span(embeddings).subspan(start, end - start), stop);
        for (auto& row : rows) result.push_back(std::move(row));
        if (start + batch >= embeddings.size()) return result;
        daxel::checkCancellation(stop);
    }
}

std::vector<double> PLDATransform::transform(std::span<const float> embedding, const std::stop_token& stop) const {
    if (static_cast<int64_t>(embedding.size()) != embeddingDimension)
        throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension) +
                                                            "-dim embedding, got " + std::to_string(embedding.size()));
    auto rows = transform(std::vector<std::vector<float>>{{embedding.begin(), embedding.end()}}, stop);
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

double PLDATransform::score(std::span<const double> a, std::span<const double> b) const {
    if (static_cast<int64_t>(a.size()) != rhoDimension || b.size() != a.size()) return 0;
    const int n = static_cast<int>(a.size());
    const double dot = cblas_ddot(n, a.data(), 1, b.data(), 1);
    const double norms = std::sqrt(cblas_ddot(n, a.data(), 1, a.data(), 1)) * std::sqrt(cblas_ddot(n, b.data(), 1, b.data(), 1));
    return norms > 0 ? dot / norms : 0;
}

}  // namespace teglo
