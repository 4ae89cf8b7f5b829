#include "TegloAudio/Diarizer/Offline/Core/OfflineReconstruction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace teglo {

namespace {

std::string fixed(double value, const char* format) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string speakerName(int64_t cluster) { return "S" + std::to_string(cluster + 1); }

bool startsEarlier(const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
    return a.startTimeSeconds() < b.startTimeSeconds();
}

// Reads the cluster of a local speaker, −2 where the window has no entry.
int64_t localCluster(const std::vector<std::vector<int64_t>>& hardClusters, size_t window, size_t speaker) {
    if (window >= hardClusters.size() || speaker >= hardClusters[window].size()) return -2;
    return hardClusters[window][speaker];
}

}  // namespace

namespace ZeroVoteReembedder {

std::vector<std::pair<int64_t, int64_t>> detectRuns(const std::vector<int64_t>& speakerCountPerFrame,
                                                    const std::vector<std::vector<double>>& activationSums,
                                                    double frameDuration, double minDurationSeconds) {
    std::vector<std::pair<int64_t, int64_t>> runs;
    const size_t length = std::min(speakerCountPerFrame.size(), activationSums.size());
    if (!(frameDuration > 0) || length == 0) return runs;
    const auto keep = [&](int64_t first, int64_t end) {
        if (minDurationSeconds <= frameDuration * static_cast<double>(end - first)) runs.emplace_back(first, end);
    };
    std::optional<int64_t> open;
    for (size_t t = 0; t < length; ++t) {
        const auto& votes = activationSums[t];
        const bool zeroVote =
            speakerCountPerFrame[t] == 1 && std::all_of(votes.begin(), votes.end(), [](double v) { return v == 0.0; });
        if (zeroVote && !open) open = static_cast<int64_t>(t);
        if (!zeroVote && open) {
            keep(*open, static_cast<int64_t>(t));
            open.reset();
        }
    }
    if (open) keep(*open, static_cast<int64_t>(length));
    return runs;
}

std::optional<Assignment> assignment(const std::vector<double>& embedding, const std::vector<std::vector<double>>& centroids) {
    if (embedding.empty() || centroids.empty()) return std::nullopt;
    if (!std::all_of(embedding.begin(), embedding.end(), [](double v) { return std::isfinite(v); })) return std::nullopt;
    const double ee = std::inner_product(embedding.begin(), embedding.end(), embedding.begin(), 0.0);
    Assignment result;
    double best = 0;
    for (size_t k = 0; k < centroids.size(); ++k) {
        const auto& c = centroids[k];
        if (c.size() != embedding.size()) return std::nullopt;
        const double dot = std::inner_product(embedding.begin(), embedding.end(), c.begin(), 0.0);
        const double cc = std::inner_product(c.begin(), c.end(), c.begin(), 0.0);
        const double cosine = dot / std::sqrt(ee * cc);
        if (!std::isfinite(cosine)) return std::nullopt;
        result.cosines.push_back(cosine);
        if (k == 0 || cosine > best) {
            best = cosine;
            result.centroidIndex = static_cast<int64_t>(k);
        }
    }
    return result;
}

}  // namespace ZeroVoteReembedder

std::vector<TimedSpeakerSegment> OfflineReconstruction::buildSegments(const SegmentationOutput& segmentation,
                                                                      const std::vector<std::vector<int64_t>>& hardClusters,
                                                                      const std::vector<std::vector<double>>& centroids,
                                                                      const SpanEmbedder& spanEmbedder) const {
    const double d = segmentation.frameDuration;
    if (segmentation.numChunks <= 0 || segmentation.numFrames <= 0 || !(d > 0)) return {};
    const auto chunks = static_cast<size_t>(segmentation.numChunks);
    const size_t K = centroids.size();
    const size_t width = std::max<size_t>(K, 1);
    const auto windowStart = [&](size_t c) {
        return c < segmentation.chunkOffsets.size() ? segmentation.chunkOffsets[c]
                                                    : static_cast<double>(c) * config.segmentation.windowDurationSeconds;
    };
    double lastEnd = 0;
    for (size_t c = 0; c < chunks; ++c)
        lastEnd = std::max(lastEnd, windowStart(c) + d * static_cast<double>(segmentation.numFrames));
    const auto G = static_cast<size_t>(std::max(1.0, std::ceil(lastEnd / d)));

    std::vector<std::vector<double>> votes(G, std::vector<double>(width, 0.0)), voteCounts = votes;
    std::vector<double> coverage(G, 0.0), localSums(G, 0.0);
    std::vector<double> activation(width);
    for (size_t c = 0; c < chunks && c < segmentation.speakerWeights.size(); ++c) {
        const auto& frames = segmentation.speakerWeights[c];
        const double start = windowStart(c);
        for (size_t f = 0; f < frames.size(); ++f) {
            const double position = std::round((start + d * static_cast<double>(f)) / d);
            const auto t = static_cast<size_t>(std::clamp(position, 0.0, static_cast<double>(G - 1)));
            std::fill(activation.begin(), activation.end(), 0.0);
            const size_t locals =
                std::min(c < hardClusters.size() ? hardClusters[c].size() : static_cast<size_t>(std::max<int64_t>(segmentation.numSpeakers, 0)),
                         frames[f].size());
            for (size_t j = 0; j < locals; ++j) {
                const int64_t k = localCluster(hardClusters, c, j);
                if (k >= 0 && k < static_cast<int64_t>(width))
                    activation[static_cast<size_t>(k)] = std::max(activation[static_cast<size_t>(k)], static_cast<double>(frames[f][j]));
            }
            double sum = 0;
            for (float w : frames[f]) sum += static_cast<double>(w);
            localSums[t] += sum;
            coverage[t] += 1;
            for (size_t k = 0; k < width; ++k)
                if (activation[k] > 0) {
                    votes[t][k] += activation[k];
                    voteCounts[t][k] += 1;
                }
        }
    }
    std::vector<std::vector<double>> averaged(G, std::vector<double>(width, 0.0));
    for (size_t t = 0; t < G; ++t)
        for (size_t k = 0; k < width; ++k)
            if (voteCounts[t][k] > 0) averaged[t][k] = votes[t][k] / voteCounts[t][k];

    const int64_t most = std::min<int64_t>(segmentation.numSpeakers, static_cast<int64_t>(width));
    std::vector<int64_t> speakerCounts(G, 0);
    std::map<int64_t, int64_t> histogram;
    for (size_t t = 0; t < G; ++t) {
        if (!(coverage[t] > 0)) continue;
        const auto n = static_cast<int64_t>(std::nearbyint(localSums[t] / coverage[t]));
        speakerCounts[t] = std::min(std::max<int64_t>(n, 0), most);
        ++histogram[speakerCounts[t]];
    }
    if (!histogram.empty()) {
        std::string text;
        for (const auto& [count, frames] : histogram)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + ":" + std::to_string(frames);
        logger.debug("Speaker-count histogram " + text);
    }

    std::vector<std::vector<int64_t>> frameClusters(G);
    std::vector<int64_t> order(width);
    for (size_t t = 0; t < G; ++t) {
        if (speakerCounts[t] < 1) continue;
        std::iota(order.begin(), order.end(), int64_t{0});
        std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
            return votes[t][static_cast<size_t>(a)] > votes[t][static_cast<size_t>(b)];
        });
        frameClusters[t].assign(order.begin(), order.begin() + speakerCounts[t]);
    }
    if (config.zeroVoteReembed.enabled && spanEmbedder && K > 0)
        applyZeroVoteReembed(frameClusters, speakerCounts, votes, d, centroids, spanEmbedder);

    struct Accumulator {
        double start = 0, end = 0, scoreSum = 0;
        int64_t frameCount = 0;
    };
    std::vector<TimedSpeakerSegment> segments;
    const auto emit = [&](int64_t cluster, const Accumulator& a, double end) {
        std::vector<float> embedding;
        if (cluster >= 0 && static_cast<size_t>(cluster) < K)
            embedding.assign(centroids[static_cast<size_t>(cluster)].begin(), centroids[static_cast<size_t>(cluster)].end());
        else if (K > 0)
            embedding.assign(centroids.front().size(), 0.0f);
        const double quality = a.frameCount > 0 ? a.scoreSum / static_cast<double>(a.frameCount) : 0.0;
        segments.emplace_back(speakerName(cluster), std::move(embedding), static_cast<float>(a.start),
                              static_cast<float>(end), static_cast<float>(std::clamp(quality, 0.0, 1.0)));
    };
    std::map<int64_t, Accumulator> open;
    for (size_t t = 0; t < G; ++t) {
        const double T = d * static_cast<double>(t);
        const auto& here = frameClusters[t];
        for (auto it = open.begin(); it != open.end();) {
            if (std::find(here.begin(), here.end(), it->first) == here.end()) {
                if (it->second.start < T) emit(it->first, it->second, T);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        for (int64_t k : here) {
            const double a = k >= 0 && static_cast<size_t>(k) < width ? averaged[t][static_cast<size_t>(k)] : 0.0;
            auto found = open.find(k);
            if (found != open.end()) {
                found->second.end = T + d;
                found->second.scoreSum += a;
                ++found->second.frameCount;
            } else {
                open.emplace(k, Accumulator{T, T + d, a, 1});
            }
        }
    }
    for (const auto& [cluster, a] : open)
        if (a.start < a.end) emit(cluster, a, a.end);

    const double gap = std::max(config.postProcessing.minGapDurationSeconds, config.segmentation.minDurationOff);
    return sanitize(mergeSegments(std::move(segments), gap));
}

void OfflineReconstruction::applyZeroVoteReembed(std::vector<std::vector<int64_t>>& perFrameClusters,
                                                 const std::vector<int64_t>& speakerCountPerFrame,
                                                 const std::vector<std::vector<double>>& activationSums,
                                                 double frameDuration, const std::vector<std::vector<double>>& centroids,
                                                 const SpanEmbedder& spanEmbedder) const {
    const auto runs = ZeroVoteReembedder::detectRuns(speakerCountPerFrame, activationSums, frameDuration,
                                                     config.zeroVoteReembed.minDurationSeconds);
    for (const auto& [first, end] : runs) {
        const double startSeconds = frameDuration * static_cast<double>(first);
        const double endSeconds = frameDuration * static_cast<double>(end);
        const std::string span = "Zero-vote re-embed [" + fixed(startSeconds, "%.2f") + "s–" + fixed(endSeconds, "%.2f") + "s]: ";
        std::optional<ZeroVoteReembedder::Assignment> chosen;
        if (const auto embedding = spanEmbedder(startSeconds, endSeconds))
            chosen = ZeroVoteReembedder::assignment(std::vector<double>(embedding->begin(), embedding->end()), centroids);
        if (!chosen) {
            logger.warning(span + "embedding failed; keeping tie-break assignment");
            continue;
        }
        for (int64_t t = first; t < end; ++t) perFrameClusters[static_cast<size_t>(t)] = {chosen->centroidIndex};
        std::string cosines;
        for (double c : chosen->cosines) cosines += (cosines.empty() ? "" : ", ") + fixed(c, "%.3f");
        logger.info(span + "assigned " + speakerName(chosen->centroidIndex) + " (cosines [" + cosines + "])");
    }
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::mergeSegments(std::vector<TimedSpeakerSegment> segments,
                                                                      double gapThreshold) const {
    if (segments.empty()) return segments;
    std::stable_sort(segments.begin(), segments.end(), startsEarlier);
    std::vector<TimedSpeakerSegment> merged;
    TimedSpeakerSegment current = segments.front();
    for (size_t i = 1; i < segments.size(); ++i) {
        const auto& next = segments[i];
        const double gap = static_cast<double>(next.startTimeSeconds()) - static_cast<double>(current.endTimeSeconds());
        if (next.speakerId() != current.speakerId() || !(gap <= gapThreshold)) {
            merged.push_back(current);
            current = next;
            continue;
        }
        const double d1 = static_cast<double>(current.endTimeSeconds()) - current.startTimeSeconds();
        const double d2 = static_cast<double>(next.endTimeSeconds()) - next.startTimeSeconds();
        const double q1 = current.qualityScore(), q2 = next.qualityScore();
        const double quality = d1 + d2 > 0 ? (d1 * q1 + d2 * q2) / (d1 + d2) : (q1 + q2) * 0.5;
        current = TimedSpeakerSegment(current.speakerId(), current.embedding(), current.startTimeSeconds(),
                                      std::max(current.endTimeSeconds(), next.endTimeSeconds()),
                                      static_cast<float>(std::clamp(quality, 0.0, 1.0)));
    }
    merged.push_back(current);
    return merged;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::sanitize(std::vector<TimedSpeakerSegment> segments) const {
    std::stable_sort(segments.begin(), segments.end(), startsEarlier);
    const float minimum = std::max(static_cast<float>(config.embedding.minSegmentDurationSeconds),
                                   static_cast<float>(config.segmentation.minDurationOn));
    std::vector<TimedSpeakerSegment> kept;
    for (auto& segment : segments)
        if (segment.endTimeSeconds() - segment.startTimeSeconds() >= minimum) kept.push_back(std::move(segment));
    return config.postProcessing.exclusiveSegments ? excludeOverlaps(kept) : kept;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const {
    const auto minimum = static_cast<float>(config.embedding.minSegmentDurationSeconds);
    std::vector<TimedSpeakerSegment> kept;
    for (const auto& segment : segments) {
        const float start = segment.startTimeSeconds(), end = segment.endTimeSeconds();
        const float effective = kept.empty() ? start : std::max(start, kept.back().endTimeSeconds());
        if (!(end > effective) || !(end - effective >= minimum)) continue;
        const float ratio = end - start > 0 ? (end - effective) / (end - start) : 1.0f;
        const float quality = std::max(std::min(1.0f, ratio * segment.qualityScore()), 0.0f);
        kept.emplace_back(segment.speakerId(), segment.embedding(), effective, end, quality);
    }
    return kept;
}

std::map<std::string, std::vector<float>> OfflineReconstruction::buildSpeakerDatabase(
    const std::vector<TimedSpeakerSegment>& segments) const {
    std::map<std::string, std::pair<std::vector<float>, int64_t>> sums;
    for (const auto& segment : segments) {
        auto [entry, fresh] = sums.try_emplace(segment.speakerId(), segment.embedding(), 1);
        if (fresh) continue;
        auto& [sum, count] = entry->second;
        // A segment whose embedding has another length than the speaker's cannot be averaged in.
        if (segment.embedding().size() != sum.size()) continue;
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += segment.embedding()[i];
        ++count;
    }
    std::map<std::string, std::vector<float>> database;
    for (auto& [speaker, entry] : sums) {
        const float scale = 1.0f / static_cast<float>(entry.second);
        for (float& v : entry.first) v *= scale;
        database.emplace(speaker, std::move(entry.first));
    }
    return database;
}

}  // namespace teglo
