#pragma once
// The streaming diarizer's speaker database: matches each segment embedding to a known speaker
// or a new one, and loads, protects, merges, moves and prunes speakers.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "TegloAudio/Diarizer/Speaker.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

struct SpeakerMatch {
    std::optional<std::string> id;
    float distance = 0;
};

struct SpeakerDistance {
    std::string id;
    float distance = 0;
    bool operator==(const SpeakerDistance&) const = default;
};

struct MergeablePair {
    std::string speakerToMerge;
    std::string destination;
    bool operator==(const MergeablePair&) const = default;
};

struct GlobalSpeakerStats {
    int64_t totalSpeakers = 0;
    float totalDuration = 0;
    float averageConfidence = 0;
    int64_t speakersWithHistory = 0;
    bool operator==(const GlobalSpeakerStats&) const = default;
};

/// A value type: copies are independent databases. Not for use from two threads at once.
class SpeakerManager {
public:
    static constexpr size_t embeddingSize = 256;
    using Predicate = std::function<bool(const Speaker&)>;

    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration, const daxel::WallClock& clock = systemSpeakerClock());

    /// Attributes the embedding to the closest speaker below the threshold (refining its embedding
    /// when closer than `embeddingThreshold`), or to a new automatic speaker when the speech is
    /// long enough; none otherwise. `confidence` and `newName` do not change the outcome.
    std::optional<Speaker> assignSpeaker(std::span<const float> embedding, float speechDuration, float confidence = 1.0f,
                                         std::optional<float> speakerThreshold = std::nullopt,
                                         const std::optional<std::string>& newName = std::nullopt);

    /// The closest speaker at a distance of at most the threshold; none and +infinity otherwise.
    SpeakerMatch findSpeaker(std::span<const float> embedding, std::optional<float> speakerThreshold = std::nullopt) const;
    /// Every speaker within the threshold, nearest first (equal distances in database order).
    std::vector<SpeakerDistance> findMatchingSpeakers(std::span<const float> embedding,
                                                      std::optional<float> speakerThreshold = std::nullopt) const;
    std::vector<std::string> findSpeakers(const Predicate& predicate) const;

    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& id);
    void resetPermanentFlags();

    void mergeSpeaker(const std::string& source, const std::string& destination,
                      const std::optional<std::string>& mergedName = std::nullopt, bool stopIfPermanent = true);
    std::vector<MergeablePair> findMergeablePairs(std::optional<float> speakerThreshold = std::nullopt,
                                                  bool excludeIfBothPermanent = true) const;

    void removeSpeaker(const std::string& id, bool keepIfPermanent = true);
    void removeSpeakersInactive(daxel::Date since, bool keepIfPermanent = true);
    void removeSpeakersInactive(double seconds, bool keepIfPermanent = true);
    void removeSpeakers(const Predicate& predicate, bool keepIfPermanent = true);

    bool hasSpeaker(const std::string& id) const { return speakerDatabase.contains(id); }
    int64_t speakerCount() const { return static_cast<int64_t>(speakerDatabase.size()); }
    /// Identifiers in string order, so "10" comes before "2".
    std::vector<std::string> speakerIds() const;
    std::vector<std::string> permanentSpeakerIds() const;
    std::unordered_map<std::string, Speaker> getAllSpeakers() const { return speakerDatabase; }
    std::vector<Speaker> getSpeakerList() const;
    std::optional<Speaker> getSpeaker(const std::string& id) const;
    /// The identifiers (not the names), sorted as `speakerIds`.
    std::vector<std::string> getCurrentSpeakerNames() const { return speakerIds(); }

    void upsertSpeaker(const Speaker& speaker);
    /// Updates the speaker in place (its creation time stays; `isPermanent` can be set, never
    /// cleared) or inserts a new one with the embedding normalised.
    void upsertSpeaker(const std::string& id, const std::optional<std::string>& name, std::span<const float> currentEmbedding,
                       float duration, const std::vector<RawEmbedding>& rawEmbeddings, int64_t updateCount,
                       std::optional<daxel::Date> createdAt, std::optional<daxel::Date> updatedAt, bool isPermanent);

    void reset(bool keepIfPermanent = false);
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                 bool preserveIfPermanent);
    /// Moves one segment embedding between the histories of two speakers; main embeddings,
    /// durations, counts and times stay.
    bool reassignSegment(const std::string& segmentId, const std::string& from, const std::string& to);
    GlobalSpeakerStats getGlobalSpeakerStats() const;

    float speakerThreshold;
    float embeddingThreshold;
    float minSpeechDuration;
    float minEmbeddingUpdateDuration;

    /// Read freely; changed only through the operations above.
    std::unordered_map<std::string, Speaker> speakerDatabase;

private:
    struct Closest {
        std::optional<std::string> id;
        float distance;
    };
    Closest closestSpeaker(std::span<const float> embedding) const;
    void updateMatchedSpeaker(const std::string& id, std::span<const float> embedding, float duration, float distance);
    /// Raises both counters over a numeric identifier, never past the largest 64-bit value.
    void raiseCountersOver(int64_t number);
    void recomputeCountersFromDatabase();

    AppLogger logger_{"SpeakerManager"};
    const daxel::WallClock* clock_;
    int64_t nextSpeakerId_ = 1;
    int64_t highestSpeakerId_ = 0;
};

}  // namespace teglo
