#pragma once
// Projection of 256-value speaker embeddings into the 128-value PLDA space by the PLDA rho
// model, in batches of at most 32 rows, and the PLDA parameter vector psi that VBx reads.

#include <memory>
#include <span>
#include <stop_token>
#include <vector>

#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// A value: copies share the model and the memory optimizer.
struct PLDATransform {
    std::shared_ptr<MLModel> pldaRhoModel;
    std::vector<double> psi;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    AppLogger logger{"OfflinePLDA"};
    int64_t embeddingDimension = 256;
    int64_t rhoDimension = 128;
    int64_t maxBatchSize = 32;

    PLDATransform(std::shared_ptr<MLModel> pldaRhoModel, std::vector<double> psi);

    const std::vector<double>& phiParameters() const { return psi; }

    /// One 128-value rho vector per row, in order. Throws OfflineDiarizationError
    /// (invalidConfiguration) for a row of another length before any model call,
    /// (processingFailed) when the model gives no complete "rho" output; the model's own errors,
    /// DiarizerError (memoryAllocationFailed) and daxel::CancellationError pass through. A failed
    /// warm-up is only logged.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings,
                                               const std::stop_token& stop = {}) const;
    /// The rho vector of one embedding.
    std::vector<double> transform(std::span<const float> embedding, const std::stop_token& stop = {}) const;

    /// Cosine similarity of two 128-value rho vectors; 0 for other lengths or a zero vector.
    double score(std::span<const double> a, std::span<const double> b) const;

private:
    void performWarmup(const std::stop_token& stop) const;
    std::vector<std::vector<double>> transformBatch(std::span<const std::vector<float>> rows,
                                                    const std::stop_token& stop) const;
};

}  // namespace teglo
