#include "TegloAudio/Diarizer/SpeakerUtilities.hpp"

#include <cblas.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

namespace {

const AppLogger& speakerUtilitiesLogger() {
    static const AppLogger logger("SpeakerUtilities");
    return logger;
}

float sumOfSquares(std::span<const float> v) {
    return v.empty() ? 0.0f : cblas_sdot(static_cast<int>(v.size()), v.data(), 1, v.data(), 1);
}

}  // namespace

std::string speakerFloatText(float value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

SpeakerCreationParams::SpeakerCreationParams(std::string id, const std::optional<std::string>& name, float duration,
                                             std::vector<float> embedding, daxel::Date createdAt, daxel::Date updatedAt)
    : id(std::move(id)), duration(duration), embedding(std::move(embedding)), createdAt(createdAt), updatedAt(updatedAt) {
    this->name = name ? *name : "Speaker " + this->id;
}

namespace SpeakerUtilities {

float cosineDistance(std::span<const float> a, std::span<const float> b) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (a.empty() || a.size() != b.size()) {
        speakerUtilitiesLogger().error("Invalid embeddings: a.count=" + std::to_string(a.size()) +
                                       ", b.count=" + std::to_string(b.size()));
        return infinity;
    }
    const int n = static_cast<int>(a.size());
    const float dot = cblas_sdot(n, a.data(), 1, b.data(), 1);
    const float ea = sumOfSquares(a);
    const float eb = sumOfSquares(b);
    if (!(ea > 0) || !(eb > 0)) {
        speakerUtilitiesLogger().warning("Zero magnitude embedding detected");
        return infinity;
    }
    const float similarity = (std::abs(ea - 1) <= 0.001f && std::abs(eb - 1) <= 0.001f)
                                 ? dot
                                 : dot / (std::sqrt(ea) * std::sqrt(eb));
    if (similarity <= -1) return 2;
    return 1 - std::min(similarity, 1.0f);
}

bool validateEmbedding(std::span<const float> embedding, float minMagnitude) {
    if (embedding.empty()) {
        speakerUtilitiesLogger().error("Empty embedding");
        return false;
    }
    float squares = 0;
    for (float v : embedding) squares += v * v;
    const float magnitude = std::sqrt(squares);
    if (!(magnitude > minMagnitude)) {
        speakerUtilitiesLogger().warning("Low magnitude embedding: " + speakerFloatText(magnitude));
        return false;
    }
    for (float v : embedding)
        if (!std::isfinite(v)) {
            speakerUtilitiesLogger().error("Embedding contains NaN or Inf");
            return false;
        }
    return true;
}

AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config) {
    const float confidence = 1 - distance;
    if (distance < 0.2f)
        return {true, duration >= config.minSpeakerDuration, confidence, "Very high confidence match"};
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration)
        return {true, duration >= config.minSpeakerDuration && distance <= config.maxDistanceForUpdate, confidence,
                "Sufficient confidence and duration"};
    if (distance < config.maxDistanceForAssignment) return {false, false, confidence, "Duration too short"};
    return {false, false, confidence, "Distance too far"};
}

ClosestSpeaker findClosestSpeaker(std::span<const float> embedding, const std::vector<Speaker>& candidates) {
    ClosestSpeaker best{std::nullopt, std::numeric_limits<float>::infinity()};
    for (const auto& candidate : candidates) {
        const float d = cosineDistance(embedding, candidate.currentEmbedding);
        if (d < best.distance) best = {candidate, d};
    }
    return best;
}

SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name, float duration,
                                              std::span<const float> embedding, const AssignmentConfig& config,
                                              const daxel::WallClock& clock) {
    if (!(duration >= config.minSpeakerDuration))
        return SpeakerCreationFailure{"Duration " + speakerFloatText(duration) + " < minimum " +
                                      speakerFloatText(config.minSpeakerDuration)};
    if (!validateEmbedding(embedding, 0.1f)) return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    const auto now = clock.now();
    return SpeakerCreationParams(id, name, duration, VDSPOperations::l2Normalize(embedding), now, now);
}

std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name, float duration,
                                     std::span<const float> embedding, const AssignmentConfig& config,
                                     const daxel::WallClock& clock) {
    auto result = validateSpeakerCreation(id, name, duration, embedding, config, clock);
    if (const auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        speakerUtilitiesLogger().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    const auto& p = std::get<SpeakerCreationParams>(result);
    return Speaker(p.id, p.name, p.embedding, p.duration, p.createdAt, p.updatedAt, false, clock);
}

std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> next, float alpha) {
    if (current.empty() || current.size() != next.size() || !validateEmbedding(next, 0.1f)) {
        speakerUtilitiesLogger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    const auto c = VDSPOperations::l2Normalize(current);
    const auto n = VDSPOperations::l2Normalize(next);
    std::vector<float> blended(c.size());
    for (size_t i = 0; i < c.size(); ++i) blended[i] = alpha * c[i] + (1 - alpha) * n[i];
    return VDSPOperations::l2Normalize(blended);
}

std::optional<RawAddition> addRawEmbedding(const std::vector<RawEmbedding>& to, const std::string& segmentId,
                                           std::span<const float> embedding, daxel::Date timestamp, size_t maxCapacity) {
    if (!validateEmbedding(embedding, 0.1f)) {
        speakerUtilitiesLogger().warning("Invalid embedding for segment " + segmentId);
        return std::nullopt;
    }
    RawAddition out{to, false};
    if (!out.updated.empty() && out.updated.size() >= maxCapacity) out.updated.erase(out.updated.begin());
    out.updated.emplace_back(segmentId, VDSPOperations::l2Normalize(embedding), timestamp);
    out.shouldRecalculate = out.updated.size() > 2;
    return out;
}

RawRemoval removeRawEmbedding(const std::vector<RawEmbedding>& from, const std::string& segmentId) {
    RawRemoval out{from, std::nullopt, false};
    const auto found = std::find_if(out.updated.begin(), out.updated.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId == segmentId; });
    if (found == out.updated.end()) return out;
    out.removed = *found;
    out.updated.erase(found);
    out.shouldRecalculate = !out.updated.empty();
    return out;
}

std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                                                            const std::vector<RawEmbedding>& currentRawEmbeddings,
                                                            float currentDuration, float segmentDuration,
                                                            std::span<const float> segmentEmbedding,
                                                            const std::string& segmentId, float alpha,
                                                            float minSegmentDuration, const daxel::WallClock& clock) {
    if (!(segmentDuration >= minSegmentDuration)) return std::nullopt;
    if (!validateEmbedding(segmentEmbedding, 0.1f)) return std::nullopt;
    const auto unit = VDSPOperations::l2Normalize(segmentEmbedding);
    auto added = addRawEmbedding(currentRawEmbeddings, segmentId, unit, clock.now(), 50);
    if (!added) return std::nullopt;
    SpeakerUpdateResult result;
    result.updatedMainEmbedding = updateEmbedding(currentMainEmbedding, unit, alpha);
    result.updatedRawEmbeddings = std::move(added->updated);
    result.updatedDuration = currentDuration + segmentDuration;
    result.shouldRecalculate = result.updatedRawEmbeddings.size() > 2;
    return result;
}

MergedSpeakers mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration,
                             const std::vector<RawEmbedding>& speaker2Raw, float speaker2Duration, size_t maxCapacity) {
    auto merged = combinedRawHistory(speaker1Raw, speaker2Raw, maxCapacity);
    std::vector<std::span<const float>> embeddings;
    embeddings.reserve(merged.size());
    for (const auto& raw : merged) embeddings.emplace_back(raw.embedding);
    auto mean = meanEmbedding(embeddings);
    return {std::move(merged), speaker1Duration + speaker2Duration, std::move(mean)};
}

std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    return meanEmbedding(std::vector<std::span<const float>>(embeddings.begin(), embeddings.end()));
}

}  // namespace SpeakerUtilities
}  // namespace teglo
