#pragma once
// The whole-file diarizer's last stage: the windows' local-speaker activity and their global
// clusters laid on one frame grid, speakers counted and chosen frame by frame, optional
// re-embedding of stretches without any cluster vote, and timed segments with quality scores,
// merged, filtered and (optionally) without overlaps; and the speaker database of those segments.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerTypes.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

namespace ZeroVoteReembedder {

struct Assignment {
    int64_t centroidIndex = 0;
    std::vector<double> cosines;
    bool operator==(const Assignment&) const = default;
};

/// Half-open frame ranges of the maximal runs of frames with one speaker and no vote at all,
/// at least `minDurationSeconds` long.
std::vector<std::pair<int64_t, int64_t>> detectRuns(const std::vector<int64_t>& speakerCountPerFrame,
                                                    const std::vector<std::vector<double>>& activationSums,
                                                    double frameDuration, double minDurationSeconds);

/// The centroid of highest cosine (the first of equals) with all cosines; none for an empty,
/// non-finite or zero embedding, no centroids, or a centroid of another length.
std::optional<Assignment> assignment(const std::vector<double>& embedding, const std::vector<std::vector<double>>& centroids);

}  // namespace ZeroVoteReembedder

struct OfflineReconstruction {
    /// Embeds a time span of the recording (start and end in seconds), or gives nothing.
    using SpanEmbedder = std::function<std::optional<std::vector<float>>(double startSeconds, double endSeconds)>;

    OfflineDiarizerConfig config;
    AppLogger logger{"OfflineReconstruction"};

    /// Segments sorted by start, named "S" + (cluster + 1). `hardClusters` holds per window the
    /// cluster of each local speaker (negative: none). Never fails; empty for an empty
    /// segmentation.
    std::vector<TimedSpeakerSegment> buildSegments(const SegmentationOutput& segmentation,
                                                   const std::vector<std::vector<int64_t>>& hardClusters,
                                                   const std::vector<std::vector<double>>& centroids,
                                                   const SpanEmbedder& spanEmbedder = {}) const;

    /// Each speaker's mean segment embedding, every segment weighted alike; segments whose
    /// embedding length differs from the speaker's first are left out.
    std::map<std::string, std::vector<float>> buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments) const;

private:
    void applyZeroVoteReembed(std::vector<std::vector<int64_t>>& perFrameClusters,
                              const std::vector<int64_t>& speakerCountPerFrame,
                              const std::vector<std::vector<double>>& activationSums, double frameDuration,
                              const std::vector<std::vector<double>>& centroids, const SpanEmbedder& spanEmbedder) const;
    std::vector<TimedSpeakerSegment> mergeSegments(std::vector<TimedSpeakerSegment> segments, double gapThreshold) const;
    std::vector<TimedSpeakerSegment> sanitize(std::vector<TimedSpeakerSegment> segments) const;
    std::vector<TimedSpeakerSegment> excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const;
};

}  // namespace teglo
