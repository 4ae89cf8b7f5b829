#pragma once
// The clustering stage's steps from clustering results to speakers: the training selection,
// speaker centroids (from VBx, from labels, or one mean), cosine scores and best-centroid
// assignments, the grid of assignments per chunk and local speaker, the public per-embedding
// records and the JSON export of every embedding with its cluster.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/Diarizer/DiarizerTypes.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

/// One exported embedding with its cluster (−1 when it has none).
struct ExportPayload {
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    int64_t cluster = -1;
    bool operator==(const ExportPayload&) const = default;
};
DAXEL_CODABLE(ExportPayload, chunkIndex, speakerIndex, startFrame, endFrame, startTime, endTime, embedding256, rho128,
              cluster)

namespace OfflineSpeakerAssignment {

using Vectors = std::vector<std::vector<double>>;

/// Indices of the embeddings whose values are all finite; every index when none is.
std::vector<size_t> selectTrainingEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings);

/// The constraint step's centroids when it re-clustered; else the responsibility-weighted mean
/// of every active VBx cluster; else the means of the initial labels.
Vectors computeCentroids(const Vectors& trainingEmbeddings, const VBxOutput& vbxOutput,
                         const std::vector<int64_t>& initialClusters);
/// One mean per label that occurs, in ascending label order; none when the counts differ.
Vectors computeCentroidsFromClusters(const Vectors& embeddings, const std::vector<int64_t>& clusters);
/// The mean of all vectors, or none.
Vectors computeFallbackCentroids(const Vectors& embeddings);

/// Cosine similarity of every embedding (rows) with every centroid (columns); 0 for vectors of
/// differing or zero length.
Vectors centroidScores(const Vectors& embeddingFeatures, const Vectors& centroids);
/// The best-scoring centroid of each embedding (the first of equals); 0 without centroids.
std::vector<int64_t> assignEmbeddings(const Vectors& embeddingFeatures, const Vectors& centroids);
/// How many embeddings each cluster received.
std::map<int64_t, int64_t> assignmentHistogram(const std::vector<int64_t>& assignments);
/// The histogram as "[key: count, ...]".
std::string histogramText(const std::map<int64_t, int64_t>& histogram);

/// numChunks rows of numSpeakers cluster indices; −2 where no embedding maps a valid cluster.
std::vector<std::vector<int64_t>> buildChunkAssignments(const SegmentationOutput& segmentation,
                                                        const std::vector<TimedEmbedding>& timedEmbeddings,
                                                        const std::vector<int64_t>& assignments, int64_t clusterCount);

/// One record per embedding named "S" + (cluster + 1); empty, with a warning, when the counts differ.
std::vector<ChunkEmbedding> buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                                                       const std::vector<int64_t>& assignments, const AppLogger& logger);

/// Writes every embedding with its cluster as one compact JSON array to `path`, replacing the
/// file. Throws the coding error for a non-finite value and the file error when it can't be written.
void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<int64_t>& assignments,
                      const std::string& path, const AppLogger& logger);

}  // namespace OfflineSpeakerAssignment
}  // namespace teglo
