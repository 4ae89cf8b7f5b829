#pragma once
// Pure functions over speaker embeddings and speaker records: the cosine distance of every
// speaker comparison, quality checks, rule-based assignment, validated creation and the
// bounded raw-embedding history as list operations.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "TegloAudio/Diarizer/Speaker.hpp"

namespace teglo {

struct AssignmentConfig {
    float maxDistanceForAssignment = 0.65f;
    float maxDistanceForUpdate = 0.45f;
    float minSpeakerDuration = 4.0f;
    float minSegmentDuration = 1.0f;

    static AssignmentConfig macOS() { return {0.65f, 0.45f, 4.0f, 1.0f}; }
    static AssignmentConfig iOS() { return {0.55f, 0.45f, 4.0f, 1.0f}; }
    /// The desktop preset.
    static AssignmentConfig current() { return macOS(); }
};

struct AssignmentDecision {
    bool shouldAssign = false;
    bool shouldUpdate = false;
    float confidence = 0;
    std::string reason;
};

struct SpeakerCreationParams {
    std::string id;
    std::string name;
    float duration = 0;
    std::vector<float> embedding;
    daxel::Date createdAt;
    daxel::Date updatedAt;

    /// Without a name the speaker is called "Speaker " + id.
    SpeakerCreationParams(std::string id, const std::optional<std::string>& name, float duration,
                          std::vector<float> embedding, daxel::Date createdAt, daxel::Date updatedAt);
};

struct SpeakerCreationFailure {
    std::string reason;
};
using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

struct SpeakerUpdateResult {
    std::optional<std::vector<float>> updatedMainEmbedding;
    std::vector<RawEmbedding> updatedRawEmbeddings;
    float updatedDuration = 0;
    bool shouldRecalculate = false;
};

/// The shortest text that reads back as the same float, with a digit after the point ("1.0",
/// "0.84", "inf"), as the speaker components write numbers in their log lines.
std::string speakerFloatText(float value);

namespace SpeakerUtilities {

/// 1 − cosine similarity in [0, 2]; +infinity for empty, mismatched or zero inputs.
float cosineDistance(std::span<const float> a, std::span<const float> b);
bool validateEmbedding(std::span<const float> embedding, float minMagnitude = 0.1f);
AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config = AssignmentConfig::current());

struct ClosestSpeaker {
    std::optional<Speaker> speaker;
    float distance;
};
ClosestSpeaker findClosestSpeaker(std::span<const float> embedding, const std::vector<Speaker>& candidates);

SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name, float duration,
                                              std::span<const float> embedding,
                                              const AssignmentConfig& config = AssignmentConfig::current(),
                                              const daxel::WallClock& clock = systemSpeakerClock());
std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name, float duration,
                                     std::span<const float> embedding,
                                     const AssignmentConfig& config = AssignmentConfig::current(),
                                     const daxel::WallClock& clock = systemSpeakerClock());
std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> next, float alpha);

struct RawAddition {
    std::vector<RawEmbedding> updated;
    bool shouldRecalculate;
};
std::optional<RawAddition> addRawEmbedding(const std::vector<RawEmbedding>& to, const std::string& segmentId,
                                           std::span<const float> embedding, daxel::Date timestamp, size_t maxCapacity = 50);
struct RawRemoval {
    std::vector<RawEmbedding> updated;
    std::optional<RawEmbedding> removed;
    bool shouldRecalculate;
};
RawRemoval removeRawEmbedding(const std::vector<RawEmbedding>& from, const std::string& segmentId);

std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                                                            const std::vector<RawEmbedding>& currentRawEmbeddings,
                                                            float currentDuration, float segmentDuration,
                                                            std::span<const float> segmentEmbedding,
                                                            const std::string& segmentId, float alpha,
                                                            float minSegmentDuration,
                                                            const daxel::WallClock& clock = systemSpeakerClock());
struct MergedSpeakers {
    std::vector<RawEmbedding> mergedRaw;
    float mergedDuration;
    std::optional<std::vector<float>> newMainEmbedding;
};
MergedSpeakers mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration,
                             const std::vector<RawEmbedding>& speaker2Raw, float speaker2Duration, size_t maxCapacity);
std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings);

}  // namespace SpeakerUtilities
}  // namespace teglo
