#include "TegloAudio/Diarizer/SpeakerManager.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "DaxelCore/Support/TypedID.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"
#include "TegloAudio/Diarizer/SpeakerUtilities.hpp"

namespace teglo {
namespace {

constexpr int64_t kLargestSpeakerNumber = std::numeric_limits<int64_t>::max();

std::string newSegmentId() { return daxel::uppercasedUUID(daxel::makeUUIDString()); }

std::vector<std::string> sortedIds(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The counter that follows a number, held at the largest value instead of overflowing.
int64_t speakerNumberAfter(int64_t number) { return number == kLargestSpeakerNumber ? number : number + 1; }

}  // namespace

SpeakerManager::SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                               float minEmbeddingUpdateDuration, const daxel::WallClock& clock)
    : speakerThreshold(speakerThreshold),
      embeddingThreshold(embeddingThreshold),
      minSpeechDuration(minSpeechDuration),
      minEmbeddingUpdateDuration(minEmbeddingUpdateDuration),
      clock_(&clock) {}

SpeakerManager::Closest SpeakerManager::closestSpeaker(std::span<const float> embedding) const {
    Closest best{std::nullopt, std::numeric_limits<float>::infinity()};
    for (const auto& [id, speaker] : speakerDatabase) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance < best.distance) best = {id, distance};
    }
    return best;
}

std::optional<Speaker> SpeakerManager::assignSpeaker(std::span<const float> embedding, float speechDuration,
                                                     float /*confidence*/, std::optional<float> threshold,
                                                     const std::optional<std::string>& /*newName*/) {
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    const float limit = threshold.value_or(speakerThreshold);
    const Closest closest = closestSpeaker(normalized);
    if (closest.id && closest.distance < limit) {
        updateMatchedSpeaker(*closest.id, normalized, speechDuration, closest.distance);
        return getSpeaker(*closest.id);
    }
    if (!(speechDuration >= minSpeechDuration)) {
        logger_.debug("Audio segment too short (" + speakerFloatText(speechDuration) + "s) to create new speaker");
        return std::nullopt;
    }
    const int64_t number = nextSpeakerId_;
    const std::string id = std::to_string(number);
    // Only reachable once the counter is held at the largest number by a speaker carrying it.
    if (speakerDatabase.contains(id)) {
        logger_.error("No automatic speaker identifier left after " + id + "; new speaker not created");
        return std::nullopt;
    }
    nextSpeakerId_ = speakerNumberAfter(number);
    highestSpeakerId_ = std::max(highestSpeakerId_, number);
    const daxel::Date now = clock_->now();
    Speaker speaker(id, "Speaker " + id, normalized, speechDuration, now, now, false, *clock_);
    speaker.addRawEmbedding(RawEmbedding(newSegmentId(), normalized, now), *clock_);
    const auto stored = speakerDatabase.insert_or_assign(id, std::move(speaker)).first;
    logger_.info("Created new speaker " + id + " (distance to closest: " + speakerFloatText(closest.distance) + ")");
    return stored->second;
}

void SpeakerManager::updateMatchedSpeaker(const std::string& id, std::span<const float> embedding, float duration,
                                          float distance) {
    const auto it = speakerDatabase.find(id);
    if (it == speakerDatabase.end()) {
        logger_.error("Speaker " + id + " not found in database");
        return;
    }
    Speaker& speaker = it->second;
    if (distance < embeddingThreshold) {
        // The speaker's own update leaves an embedding of energy 0.01 or less without effect.
        speaker.updateMainEmbedding(duration, embedding, newSegmentId(), 0.9f, *clock_);
        return;
    }
    speaker.duration += duration;
    speaker.updatedAt = clock_->now();
}

SpeakerMatch SpeakerManager::findSpeaker(std::span<const float> embedding, std::optional<float> threshold) const {
    const Closest closest = closestSpeaker(embedding);
    if (closest.id && closest.distance <= threshold.value_or(speakerThreshold)) return {closest.id, closest.distance};
    return {std::nullopt, std::numeric_limits<float>::infinity()};
}

std::vector<SpeakerDistance> SpeakerManager::findMatchingSpeakers(std::span<const float> embedding,
                                                                  std::optional<float> threshold) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<SpeakerDistance> matches;
    for (const auto& [id, speaker] : speakerDatabase) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance <= limit) matches.push_back({id, distance});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const SpeakerDistance& a, const SpeakerDistance& b) { return a.distance < b.distance; });
    return matches;
}

std::vector<std::string> SpeakerManager::findSpeakers(const Predicate& predicate) const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakerDatabase)
        if (predicate(speaker)) ids.push_back(id);
    return ids;
}

void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    const auto it = speakerDatabase.find(id);
    if (it == speakerDatabase.end()) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    it->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    const auto it = speakerDatabase.find(id);
    if (it == speakerDatabase.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    it->second.isPermanent = false;
}

void SpeakerManager::resetPermanentFlags() {
    for (auto& [id, speaker] : speakerDatabase) speaker.isPermanent = false;
}

void SpeakerManager::mergeSpeaker(const std::string& source, const std::string& destination,
                                  const std::optional<std::string>& mergedName, bool stopIfPermanent) {
    if (source == destination) return;
    const auto from = speakerDatabase.find(source);
    const auto into = speakerDatabase.find(destination);
    if (from == speakerDatabase.end() || into == speakerDatabase.end()) return;
    if (stopIfPermanent && from->second.isPermanent) return;
    into->second.mergeWith(from->second, mergedName, *clock_);
    speakerDatabase.erase(from);
}

std::vector<MergeablePair> SpeakerManager::findMergeablePairs(std::optional<float> threshold,
                                                              bool excludeIfBothPermanent) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<std::string> ids;
    for (const auto& entry : speakerDatabase) ids.push_back(entry.first);
    std::vector<MergeablePair> pairs;
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            const auto first = speakerDatabase.find(ids[i]);
            const auto second = speakerDatabase.find(ids[j]);
            if (first == speakerDatabase.end() || second == speakerDatabase.end()) {
                const std::string& missing = first == speakerDatabase.end() ? ids[i] : ids[j];
                logger_.error("ID " + missing + " not found in speakerDatabase");
                continue;
            }
            if (excludeIfBothPermanent && first->second.isPermanent && second->second.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + ids[i] + " and " + ids[j] + " as both are permanent");
                continue;
            }
            if (SpeakerUtilities::cosineDistance(first->second.currentEmbedding, second->second.currentEmbedding) < limit) {
                if (second->second.isPermanent) pairs.push_back({ids[i], ids[j]});
                else pairs.push_back({ids[j], ids[i]});
            }
        }
    }
    return pairs;
}

void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const auto it = speakerDatabase.find(id);
    if (keepIfPermanent && it != speakerDatabase.end() && it->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    if (it == speakerDatabase.end()) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    speakerDatabase.erase(it);
    logger_.info("Removing speaker: " + id);
}

void SpeakerManager::removeSpeakersInactive(daxel::Date since, bool keepIfPermanent) {
    const auto snapshot = speakerDatabase;
    for (const auto& [id, speaker] : snapshot) {
        if (!(speaker.updatedAt < since) || (keepIfPermanent && speaker.isPermanent)) continue;
        speakerDatabase.erase(id);
        logger_.info("Removing speaker " + id + " due to inactivity");
    }
}

void SpeakerManager::removeSpeakersInactive(double seconds, bool keepIfPermanent) {
    removeSpeakersInactive(clock_->now().adding(-seconds), keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const Predicate& predicate, bool keepIfPermanent) {
    const auto snapshot = speakerDatabase;
    for (const auto& [id, speaker] : snapshot) {
        if (!predicate(speaker) || (keepIfPermanent && speaker.isPermanent)) continue;
        speakerDatabase.erase(id);
        logger_.info("Removing speaker " + id + " based on predicate");
    }
}

std::vector<std::string> SpeakerManager::speakerIds() const {
    std::vector<std::string> ids;
    for (const auto& entry : speakerDatabase) ids.push_back(entry.first);
    return sortedIds(std::move(ids));
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const {
    return sortedIds(findSpeakers([](const Speaker& speaker) { return speaker.isPermanent; }));
}

std::vector<Speaker> SpeakerManager::getSpeakerList() const {
    std::vector<Speaker> speakers;
    for (const auto& entry : speakerDatabase) speakers.push_back(entry.second);
    return speakers;
}

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const auto it = speakerDatabase.find(id);
    if (it == speakerDatabase.end()) return std::nullopt;
    return it->second;
}

void SpeakerManager::upsertSpeaker(const Speaker& speaker) {
    upsertSpeaker(speaker.id(), speaker.name, speaker.currentEmbedding, speaker.duration, speaker.rawEmbeddings,
                  speaker.updateCount, speaker.createdAt, speaker.updatedAt, speaker.isPermanent);
}

void SpeakerManager::upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                                   std::span<const float> currentEmbedding, float duration,
                                   const std::vector<RawEmbedding>& rawEmbeddings, int64_t updateCount,
                                   std::optional<daxel::Date> createdAt, std::optional<daxel::Date> updatedAt,
                                   bool isPermanent) {
    const daxel::Date now = clock_->now();
    if (const auto it = speakerDatabase.find(id); it != speakerDatabase.end()) {
        Speaker& speaker = it->second;
        speaker.currentEmbedding.assign(currentEmbedding.begin(), currentEmbedding.end());
        speaker.duration = duration;
        speaker.rawEmbeddings = rawEmbeddings;
        speaker.updateCount = updateCount;
        speaker.updatedAt = updatedAt.value_or(now);
        if (name) speaker.name = *name;
        if (isPermanent) speaker.isPermanent = true;
        logger_.info("Updated existing speaker: " + id);
        return;
    }
    Speaker speaker(id, name, currentEmbedding, duration, createdAt.value_or(now), updatedAt.value_or(now), isPermanent,
                    *clock_);
    speaker.rawEmbeddings = rawEmbeddings;
    speaker.updateCount = updateCount;
    speakerDatabase.insert_or_assign(id, std::move(speaker));
    if (const auto number = parseSpeakerNumber(id)) raiseCountersOver(*number);
    logger_.info("Inserted new speaker: " + id);
}

void SpeakerManager::raiseCountersOver(int64_t number) {
    highestSpeakerId_ = std::max(highestSpeakerId_, number);
    nextSpeakerId_ = std::max(nextSpeakerId_, speakerNumberAfter(number));
    if (number == kLargestSpeakerNumber)
        logger_.warning("Speaker " + std::to_string(number) +
                        " has the largest possible identifier; no automatic identifiers follow it");
}

void SpeakerManager::recomputeCountersFromDatabase() {
    int64_t highest = 0;
    for (const auto& entry : speakerDatabase)
        if (const auto number = parseSpeakerNumber(entry.first)) highest = std::max(highest, *number);
    highestSpeakerId_ = highest;
    nextSpeakerId_ = speakerNumberAfter(highest);
}

void SpeakerManager::reset(bool keepIfPermanent) {
    if (keepIfPermanent) {
        std::erase_if(speakerDatabase, [](const auto& entry) { return !entry.second.isPermanent; });
        recomputeCountersFromDatabase();
    } else {
        speakerDatabase.clear();
        nextSpeakerId_ = 1;
        highestSpeakerId_ = 0;
    }
    logger_.info("Speaker database reset");
}

void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                             bool preserveIfPermanent) {
    if (mode == SpeakerInitializationMode::reset) reset(preserveIfPermanent);
    for (const Speaker& given : speakers) {
        const std::string& id = given.id();
        if (given.currentEmbedding.size() != embeddingSize) {
            logger_.warning("Skipping speaker " + id + " - invalid embedding size: " +
                            std::to_string(given.currentEmbedding.size()));
            continue;
        }
        const auto existing = speakerDatabase.find(id);
        if (existing == speakerDatabase.end()) {
            speakerDatabase.insert_or_assign(id, given);
        } else if (mode == SpeakerInitializationMode::skip) {
            logger_.warning("Speaker " + id + " is already initialized. Skipping new speaker.");
            continue;
        } else if (mode == SpeakerInitializationMode::merge) {
            if (existing->second.isPermanent && preserveIfPermanent) {
                logger_.warning("Failed to merge Speaker " + id + " into Speaker " + existing->second.id() +
                                " because the existing speaker is permanent. Skipping");
                continue;
            }
            logger_.warning("Speaker " + id + " is already initialized. Merging with old speaker.");
            existing->second.mergeWith(given, given.name, *clock_);
        } else {
            if (existing->second.isPermanent && preserveIfPermanent) {
                logger_.warning("Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
                continue;
            }
            logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
            existing->second = given;
        }
        logger_.info("Initialized known speaker: " + id + " with " + std::to_string(given.rawEmbeddings.size()) +
                     " raw embeddings");
    }
    recomputeCountersFromDatabase();
    logger_.info("Initialized with " + std::to_string(speakerDatabase.size()) +
                 " known speakers, next ID will be: " + std::to_string(nextSpeakerId_));
}

bool SpeakerManager::reassignSegment(const std::string& segmentId, const std::string& from, const std::string& to) {
    const auto source = speakerDatabase.find(from);
    const auto target = speakerDatabase.find(to);
    if (source == speakerDatabase.end() || target == speakerDatabase.end()) {
        logger_.warning("One or both speakers not found: from=" + from + ", to=" + to);
        return false;
    }
    const std::string canonical = daxel::uppercasedUUID(segmentId);
    auto& history = source->second.rawEmbeddings;
    const auto entry = std::find_if(history.begin(), history.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId == canonical; });
    if (entry == history.end()) {
        logger_.warning("Segment " + canonical + " not found in speaker " + from);
        return false;
    }
    if (source != target) {
        RawEmbedding moved = std::move(*entry);
        history.erase(entry);
        target->second.rawEmbeddings.push_back(std::move(moved));
    } else {
        // Moving within one speaker puts the entry at the end of its own history.
        std::rotate(entry, entry + 1, history.end());
    }
    logger_.info("Reassigned segment " + canonical + " from " + from + " to " + to);
    return true;
}

GlobalSpeakerStats SpeakerManager::getGlobalSpeakerStats() const {
    if (speakerDatabase.empty()) return {};
    GlobalSpeakerStats stats;
    int64_t updates = 0;
    for (const auto& [id, speaker] : speakerDatabase) {
        stats.totalSpeakers += 1;
        stats.totalDuration += speaker.duration;
        if (!speaker.rawEmbeddings.empty()) stats.speakersWithHistory += 1;
        updates += speaker.updateCount;
    }
    const float average = static_cast<float>(updates) / static_cast<float>(stats.totalSpeakers) / 10.0f;
    stats.averageConfidence = std::min(average, 1.0f);
    char text[160];
    std::snprintf(text, sizeof text, "Global stats - Speakers: %lld, Duration: %.1fs, Avg confidence: %.2f, With history: %lld",
                  static_cast<long long>(stats.totalSpeakers), static_cast<double>(stats.totalDuration),
                  static_cast<double>(average), static_cast<long long>(stats.speakersWithHistory));
    logger_.info(text);
    return stats;
}

}  // namespace teglo
