#include "TegloAudio/Diarizer/Offline/Core/OfflineSpeakerAssignment.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::OfflineSpeakerAssignment {

namespace {

// Row-major copy of equal-length vectors.
std::vector<double> flatRows(const Vectors& rows, size_t width) {
    std::vector<double> flat(rows.size() * width, 0.0);
    for (size_t r = 0; r < rows.size(); ++r) std::copy_n(rows[r].begin(), std::min(width, rows[r].size()), flat.begin() + static_cast<std::ptrdiff_t>(r * width));
    return flat;
}

std::vector<double> unitLength(std::vector<double> v) {
    const int n = static_cast<int>(v.size());
    if (n == 0) return v;
    const double squared = cblas_ddot(n, v.data(), 1, v.data(), 1);
    if (squared > 0) cblas_dscal(n, 1.0 / std::sqrt(squared), v.data(), 1);
    return v;
}

}  // namespace

std::vector<size_t> selectTrainingEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings) {
    std::vector<size_t> indices;
    for (size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const auto& values = timedEmbeddings[i].embedding256;
        if (std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) indices.push_back(i);
    }
    if (indices.empty())
        for (size_t i = 0; i < timedEmbeddings.size(); ++i) indices.push_back(i);
    return indices;
}

Vectors computeCentroids(const Vectors& trainingEmbeddings, const VBxOutput& vbxOutput,
                         const std::vector<int64_t>& initialClusters) {
    if (trainingEmbeddings.empty()) return {};
    const size_t D = trainingEmbeddings.front().size();
    if (vbxOutput.wasAdjusted && !vbxOutput.centroids.empty()) return vbxOutput.centroids;
    if (!vbxOutput.gamma.empty() && !vbxOutput.pi.empty()) {
        std::vector<size_t> active;
        for (size_t k = 0; k < vbxOutput.pi.size(); ++k)
            if (vbxOutput.pi[k] > VBxOutput::activeClusterEpsilon) active.push_back(k);
        if (!active.empty()) {
            const size_t rows = std::min(trainingEmbeddings.size(), vbxOutput.gamma.size());
            // Weights W (rows × active), zero where a responsibility is not positive; the
            // centroids are Wᵀ X divided by the column sums of W.
            std::vector<double> weights(rows * active.size(), 0.0);
            for (size_t i = 0; i < rows; ++i)
                for (size_t a = 0; a < active.size(); ++a) {
                    const auto& row = vbxOutput.gamma[i];
                    const double w = active[a] < row.size() ? row[active[a]] : 0.0;
                    if (w > 0) weights[i * active.size() + a] = w;
                }
            const auto X = flatRows(Vectors(trainingEmbeddings.begin(), trainingEmbeddings.begin() + static_cast<std::ptrdiff_t>(rows)), D);
            const int r32 = static_cast<int>(rows), a32 = static_cast<int>(active.size()), d32 = static_cast<int>(D);
            std::vector<double> sums(active.size() * D, 0.0), totals(active.size(), 0.0), ones(rows, 1.0);
            if (rows > 0 && D > 0) {
                cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, a32, d32, r32, 1.0, weights.data(), a32, X.data(), d32,
                            0.0, sums.data(), d32);
            }
            if (rows > 0)
                cblas_dgemv(CblasRowMajor, CblasTrans, r32, a32, 1.0, weights.data(), a32, ones.data(), 1, 0.0,
                            totals.data(), 1);
            Vectors centroids(active.size(), std::vector<double>(D, 0.0));
            for (size_t a = 0; a < active.size(); ++a)
                if (totals[a] > 0)
                    for (size_t d = 0; d < D; ++d) centroids[a][d] = sums[a * D + d] / totals[a];
            return centroids;
        }
    }
    return computeCentroidsFromClusters(trainingEmbeddings, initialClusters);
}

Vectors computeCentroidsFromClusters(const Vectors& embeddings, const std::vector<int64_t>& clusters) {
    if (embeddings.empty() || clusters.size() != embeddings.size()) return {};
    const size_t D = embeddings.front().size();
    std::map<int64_t, std::pair<std::vector<double>, int64_t>> sums;
    for (size_t i = 0; i < embeddings.size(); ++i) {
        auto& [sum, count] = sums.try_emplace(clusters[i], std::vector<double>(D, 0.0), 0).first->second;
        for (size_t d = 0; d < D && d < embeddings[i].size(); ++d) sum[d] += embeddings[i][d];
        ++count;
    }
    Vectors centroids;
    for (auto& [label, entry] : sums) {
        for (double& v : entry.first) v /= static_cast<double>(entry.second);
        centroids.push_back(std::move(entry.first));
    }
    return centroids;
}

Vectors computeFallbackCentroids(const Vectors& embeddings) {
    if (embeddings.empty()) return {};
    const size_t D = embeddings.front().size();
    const auto X = flatRows(embeddings, D);
    std::vector<double> mean(D, 0.0), ones(embeddings.size(), 1.0);
    if (D > 0)
        cblas_dgemv(CblasRowMajor, CblasTrans, static_cast<int>(embeddings.size()), static_cast<int>(D),
                    1.0 / static_cast<double>(embeddings.size()), X.data(), static_cast<int>(D), ones.data(), 1, 0.0,
                    mean.data(), 1);
    return {mean};
}

Vectors centroidScores(const Vectors& embeddingFeatures, const Vectors& centroids) {
    Vectors scores(embeddingFeatures.size(), std::vector<double>(centroids.size(), 0.0));
    if (embeddingFeatures.empty() || centroids.empty()) return scores;
    const size_t D = centroids.front().size();
    const bool uniform =
        D > 0 && std::all_of(centroids.begin(), centroids.end(), [&](const auto& c) { return c.size() == D; });
    Vectors units, unitCentroids;
    for (const auto& e : embeddingFeatures) units.push_back(unitLength(e));
    for (const auto& c : centroids) unitCentroids.push_back(unitLength(c));
    if (uniform) {
        // Every embedding of the model's length against every centroid in one product; rows of
        // another length score 0.
        const auto E = flatRows(units, D);
        const auto C = flatRows(unitCentroids, D);
        std::vector<double> product(units.size() * centroids.size(), 0.0);
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(units.size()),
                    static_cast<int>(centroids.size()), static_cast<int>(D), 1.0, E.data(), static_cast<int>(D), C.data(),
                    static_cast<int>(D), 0.0, product.data(), static_cast<int>(centroids.size()));
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].size() == D)
                std::copy_n(product.begin() + static_cast<std::ptrdiff_t>(i * centroids.size()), centroids.size(),
                            scores[i].begin());
        return scores;
    }
    for (size_t i = 0; i < units.size(); ++i)
        for (size_t k = 0; k < unitCentroids.size(); ++k)
            if (!units[i].empty() && units[i].size() == unitCentroids[k].size())
                scores[i][k] = cblas_ddot(static_cast<int>(units[i].size()), units[i].data(), 1, unitCentroids[k].data(), 1);
    return scores;
}

std::vector<int64_t> assignEmbeddings(const Vectors& embeddingFeatures, const Vectors& centroids) {
    if (embeddingFeatures.empty()) return {};
    if (centroids.empty()) return std::vector<int64_t>(embeddingFeatures.size(), 0);
    std::vector<int64_t> assignments;
    for (const auto& row : centroidScores(embeddingFeatures, centroids)) assignments.push_back(firstArgMax(row));
    return assignments;
}

std::map<int64_t, int64_t> assignmentHistogram(const std::vector<int64_t>& assignments) {
    std::map<int64_t, int64_t> histogram;
    for (int64_t a : assignments) ++histogram[a];
    return histogram;
}

std::string histogramText(const std::map<int64_t, int64_t>& histogram) {
    std::string text = "[";
    for (const auto& [key, count] : histogram) {
        if (text.size() > 1) text += ", ";
        text += std::to_string(key) + ": " + std::to_string(count);
    }
    return text + "]";
}

std::vector<std::vector<int64_t>> buildChunkAssignments(const SegmentationOutput& segmentation,
                                                        const std::vector<TimedEmbedding>& timedEmbeddings,
                                                        const std::vector<int64_t>& assignments, int64_t clusterCount) {
    std::vector<std::vector<int64_t>> grid(static_cast<size_t>(std::max<int64_t>(segmentation.numChunks, 0)),
                                           std::vector<int64_t>(static_cast<size_t>(std::max<int64_t>(segmentation.numSpeakers, 0)), -2));
    for (size_t i = 0; i < timedEmbeddings.size() && i < assignments.size(); ++i) {
        const auto c = timedEmbeddings[i].chunkIndex, s = timedEmbeddings[i].speakerIndex;
        const auto a = assignments[i];
        if (c >= 0 && c < segmentation.numChunks && s >= 0 && s < segmentation.numSpeakers && a >= 0 && a < clusterCount)
            grid[static_cast<size_t>(c)][static_cast<size_t>(s)] = a;
    }
    return grid;
}

std::vector<ChunkEmbedding> buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                                                       const std::vector<int64_t>& assignments, const AppLogger& logger) {
    if (timedEmbeddings.size() != assignments.size()) {
        logger.warning("buildPublicChunkEmbeddings: timedEmbeddings.count (" + std::to_string(timedEmbeddings.size()) +
                       ") " + "!= assignments.count (" + std::to_string(assignments.size()) +
                       "); chunkEmbeddings will be empty");
        return {};
    }
    std::vector<ChunkEmbedding> records;
    records.reserve(timedEmbeddings.size());
    for (size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const auto& e = timedEmbeddings[i];
        records.push_back({"S" + std::to_string(assignments[i] + 1), e.chunkIndex, e.speakerIndex, e.startTime, e.endTime,
                           e.embedding256, e.rho128});
    }
    return records;
}

void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<int64_t>& assignments,
                      const std::string& path, const AppLogger& logger) {
    std::vector<ExportPayload> payloads;
    payloads.reserve(embeddings.size());
    for (size_t i = 0; i < embeddings.size(); ++i) {
        const auto& e = embeddings[i];
        payloads.push_back({e.chunkIndex, e.speakerIndex, e.startFrame, e.endFrame, e.startTime, e.endTime, e.embedding256, e.rho128,
                            i < assignments.size() ? assignments[i] : -1});
    }
    FileManager::writeAtomically(path, daxel::encodeToString(payloads));
    logger.info("Exported " + std::to_string(payloads.size()) + " embeddings to " + path);
}

}  // namespace teglo::OfflineSpeakerAssignment
