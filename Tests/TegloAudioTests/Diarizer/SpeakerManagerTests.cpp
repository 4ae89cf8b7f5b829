#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "../Support/LogCapture.hpp"
#include "TegloAudio/Diarizer/SpeakerManager.hpp"
#include "TegloAudio/Diarizer/SpeakerUtilities.hpp"

namespace teglo {
namespace {

constexpr float kNoSpeakerDistance = std::numeric_limits<float>::infinity();
constexpr size_t kManagerDim = SpeakerManager::embeddingSize;

std::vector<float> axisVector(size_t index) {
    std::vector<float> v(kManagerDim, 0.0f);
    v[index] = 1.0f;
    return v;
}

// A unit vector at the given cosine distance from axis 0, turned towards axis `towards`.
std::vector<float> atDistance(float distance, size_t towards = 1) {
    std::vector<float> v(kManagerDim, 0.0f);
    v[0] = 1.0f - distance;
    v[towards] = std::sqrt(1.0f - v[0] * v[0]);
    return v;
}

float unitDot(const std::vector<float>& a, const std::vector<float>& b) {
    float sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

struct ManagerFixture {
    daxel::FixedWallClock clock{daxel::Date(1000)};
    SpeakerManager manager{0.84f, 0.56f, 1.0f, 2.0f, clock};

    Speaker speaker(const std::string& id, std::vector<float> embedding, bool permanent = false) const {
        return Speaker(id, std::nullopt, embedding, 1.0f, std::nullopt, std::nullopt, permanent, clock);
    }
    void add(const std::string& id, std::vector<float> embedding, bool permanent = false) {
        manager.upsertSpeaker(speaker(id, std::move(embedding), permanent));
    }
    // The identifier the next automatic speaker gets: assigns a far embedding and removes it.
    std::string nextAutomaticId() {
        const auto created = manager.assignSpeaker(axisVector(200), 5.0f);
        if (!created) return "";
        const std::string id = created->id();
        manager.removeSpeaker(id, false);
        return id;
    }
};

TEST(SpeakerManager, AssignmentCreatesMatchesRefinesAndRefuses) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;

    EXPECT_FALSE(m.assignSpeaker(std::vector<float>(255, 1.0f), 5.0f));
    EXPECT_EQ(capture.log->messagesContaining("Invalid embedding size: 255").size(), 1u);
    EXPECT_FALSE(m.assignSpeaker(axisVector(0), 0.99f));
    EXPECT_EQ(capture.log->messagesContaining("Audio segment too short (0.99s) to create new speaker").size(), 1u);
    EXPECT_EQ(m.speakerCount(), 0);

    auto scaled = axisVector(0);
    scaled[0] = 3.0f;  // scaled to unit length on the way in
    const auto first = m.assignSpeaker(scaled, 1.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "1");
    EXPECT_EQ(first->name, "Speaker 1");
    EXPECT_FLOAT_EQ(first->currentEmbedding[0], 1.0f);
    EXPECT_EQ(first->rawEmbeddings.size(), 1u);
    EXPECT_EQ(first->createdAt, daxel::Date(1000));
    EXPECT_EQ(capture.log->messagesContaining("Created new speaker 1 (distance to closest: inf)").size(), 1u);

    // Close: the history grows and the main embedding is blended towards the new one.
    f.clock.advance(10);
    const auto refined = m.assignSpeaker(atDistance(0.3f), 2.0f);
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->id(), "1");
    EXPECT_EQ(refined->rawEmbeddings.size(), 2u);
    EXPECT_EQ(refined->updateCount, 2);
    EXPECT_FLOAT_EQ(refined->duration, 3.0f);
    EXPECT_LT(refined->currentEmbedding[0], 0.999f);
    EXPECT_GT(refined->currentEmbedding[1], 0.0f);
    EXPECT_NEAR(unitDot(refined->currentEmbedding, refined->currentEmbedding), 1.0f, 1e-5f);
    EXPECT_EQ(refined->updatedAt, daxel::Date(1010));

    // Between the two thresholds only the time is added.
    f.clock.advance(10);
    const auto before = *m.getSpeaker("1");
    const auto timed = m.assignSpeaker(atDistance(0.7f, 2), 1.5f);
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->id(), "1");
    EXPECT_EQ(timed->rawEmbeddings.size(), 2u);
    EXPECT_EQ(timed->updateCount, 2);
    EXPECT_EQ(timed->currentEmbedding, before.currentEmbedding);
    EXPECT_FLOAT_EQ(timed->duration, 4.5f);
    EXPECT_EQ(timed->updatedAt, daxel::Date(1020));

    // The speaker threshold is a strict bound: at exactly that distance a new speaker starts.
    const auto probe = atDistance(0.5f, 3);
    const float exact = SpeakerUtilities::cosineDistance(probe, m.getSpeaker("1")->currentEmbedding);
    const auto second = m.assignSpeaker(probe, 1.0f, 1.0f, exact, std::string("ignored"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id(), "2");
    EXPECT_EQ(second->name, "Speaker 2");

    // Far from everyone and too short: nothing.
    EXPECT_FALSE(m.assignSpeaker(axisVector(9), 0.5f));
    EXPECT_FALSE(m.assignSpeaker(std::vector<float>(257, 0.1f), 5.0f));
    EXPECT_EQ(m.speakerCount(), 2);
}

TEST(SpeakerManager, FindersUseInclusiveBoundsAndDistanceOrder) {
    ManagerFixture f;
    auto& m = f.manager;
    const auto none = m.findSpeaker(axisVector(0));
    EXPECT_FALSE(none.id);
    EXPECT_EQ(none.distance, kNoSpeakerDistance);

    f.add("a", axisVector(0));
    f.add("b", atDistance(0.2f));
    f.add("c", atDistance(0.5f, 2));
    f.add("far", axisVector(7));

    const auto query = axisVector(0);
    const float toB = SpeakerUtilities::cosineDistance(query, m.getSpeaker("b")->currentEmbedding);
    const auto nearest = m.findSpeaker(query);
    ASSERT_TRUE(nearest.id);
    EXPECT_EQ(*nearest.id, "a");
    // Without "a", the bound equal to the distance still finds "b"; just below it finds nothing.
    m.removeSpeaker("a");
    EXPECT_EQ(m.findSpeaker(query, toB).id, std::optional<std::string>("b"));
    const auto below = m.findSpeaker(query, std::nextafter(toB, 0.0f));
    EXPECT_FALSE(below.id);
    EXPECT_EQ(below.distance, kNoSpeakerDistance);
    f.add("a", axisVector(0));

    const auto matches = m.findMatchingSpeakers(query, 0.6f);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].id, "a");
    EXPECT_EQ(matches[1].id, "b");
    EXPECT_EQ(matches[2].id, "c");
    EXPECT_LE(matches[0].distance, matches[1].distance);
    EXPECT_EQ(m.findMatchingSpeakers(query).size(), 3u);  // the field, 0.84, still excludes "far"

    auto found = m.findSpeakers([](const Speaker& s) { return s.id().size() == 1; });
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SpeakerManager, PermanenceAndMerging) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;
    f.add("1", axisVector(0));
    f.add("2", atDistance(0.1f));

    m.makeSpeakerPermanent("nobody");
    EXPECT_EQ(capture.log->messagesContaining("Failed to mark speaker nobody as permanent (speaker not found).").size(), 1u);
    m.revokePermanence("nobody");
    EXPECT_EQ(capture.log->messagesContaining("Failed to revoke permanence from speaker nobody (speaker not found).").size(), 1u);

    m.makeSpeakerPermanent("2");
    EXPECT_EQ(capture.log->messagesContaining("Marking speaker 2 as permanent.").size(), 1u);
    EXPECT_EQ(m.permanentSpeakerIds(), std::vector<std::string>{"2"});

    m.mergeSpeaker("2", "1");  // a permanent source stops the merge
    m.mergeSpeaker("1", "1");
    m.mergeSpeaker("1", "missing", std::nullopt, false);
    EXPECT_EQ(m.speakerIds(), (std::vector<std::string>{"1", "2"}));

    m.mergeSpeaker("2", "1", std::string("Joined"), false);
    EXPECT_EQ(m.speakerIds(), std::vector<std::string>{"1"});
    EXPECT_EQ(m.getSpeaker("1")->name, "Joined");
    EXPECT_FLOAT_EQ(m.getSpeaker("1")->duration, 2.0f);

    f.add("3", axisVector(4), true);
    m.revokePermanence("3");
    EXPECT_EQ(capture.log->messagesContaining("Revoking permanence from speaker 3.").size(), 1u);
    m.makeSpeakerPermanent("1");
    m.makeSpeakerPermanent("3");
    m.resetPermanentFlags();
    EXPECT_TRUE(m.permanentSpeakerIds().empty());
}

TEST(SpeakerManager, MergeablePairsPreferPermanentDestinations) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;
    f.add("1", axisVector(0));
    f.add("2", atDistance(0.1f));
    f.add("3", atDistance(0.2f, 2), true);
    f.add("4", atDistance(0.1f, 3), true);
    f.add("lone", axisVector(100));

    const auto pairs = m.findMergeablePairs(0.5f);
    std::set<std::set<std::string>> unordered;
    for (const auto& pair : pairs) {
        EXPECT_NE(pair.speakerToMerge, pair.destination);
        EXPECT_TRUE(unordered.insert({pair.speakerToMerge, pair.destination}).second);
        const bool mergePermanent = m.getSpeaker(pair.speakerToMerge)->isPermanent;
        const bool destinationPermanent = m.getSpeaker(pair.destination)->isPermanent;
        EXPECT_FALSE(mergePermanent && !destinationPermanent);
        EXPECT_FALSE(mergePermanent && destinationPermanent);  // both permanent are skipped
    }
    // Every close pair except the two permanent speakers together, and nothing with "lone".
    const std::set<std::set<std::string>> expected = {{"1", "2"}, {"1", "3"}, {"1", "4"}, {"2", "3"}, {"2", "4"}};
    EXPECT_EQ(unordered, expected);
    EXPECT_EQ(capture.log->messagesContaining(" as both are permanent").size(), 1u);

    const auto withBoth = m.findMergeablePairs(0.5f, false);
    EXPECT_EQ(withBoth.size(), 6u);
    EXPECT_TRUE(m.findMergeablePairs(0.001f).empty());
    EXPECT_EQ(m.speakerCount(), 5);  // nothing merged
}

TEST(SpeakerManager, RemovalByIdInactivityAndPredicate) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;
    m.removeSpeaker("ghost");
    EXPECT_EQ(capture.log->messagesContaining("Failed to remove speaker: ghost (Speaker not found)").size(), 1u);

    f.add("old", axisVector(0));
    f.add("oldKept", axisVector(1), true);
    f.clock.advance(100);
    f.add("recent", axisVector(2));
    f.clock.advance(100);  // now 1200; "old" idle for 200 s, "recent" for 100 s

    m.removeSpeaker("oldKept");
    EXPECT_EQ(capture.log->messagesContaining("Failed to remove speaker: oldKept (Speaker is permanent)").size(), 1u);
    m.removeSpeakersInactive(150.0);
    EXPECT_EQ(m.speakerIds(), (std::vector<std::string>{"oldKept", "recent"}));
    EXPECT_EQ(capture.log->messagesContaining("Removing speaker old due to inactivity").size(), 1u);

    m.removeSpeakersInactive(daxel::Date(1100));  // strictly earlier only: "recent" stays
    EXPECT_EQ(m.speakerIds(), (std::vector<std::string>{"oldKept", "recent"}));
    m.removeSpeakersInactive(daxel::Date(1100), false);
    EXPECT_EQ(m.speakerIds(), std::vector<std::string>{"recent"});

    f.add("p", axisVector(3), true);
    const auto all = [](const Speaker&) { return true; };
    m.removeSpeakers(all);
    EXPECT_EQ(m.speakerIds(), std::vector<std::string>{"p"});
    EXPECT_EQ(capture.log->messagesContaining("Removing speaker recent based on predicate").size(), 1u);
    m.removeSpeakers(all, false);
    EXPECT_EQ(m.speakerCount(), 0);
    f.add("x", axisVector(3));
    m.removeSpeaker("x");
    EXPECT_EQ(capture.log->messagesContaining("Removing speaker: x").size(), 1u);
}

TEST(SpeakerManager, NumericIdentifiersSetTheNextAutomaticOne) {
    struct Row {
        std::string upserted;
        std::string next;
    };
    const std::vector<Row> rows = {
        {"7", "8"},  {"alice", "1"}, {"+5", "6"},     {"-3", "1"}, {"007", "8"},
        {"0", "1"},  {"12a", "1"},   {"99999999999999999999", "1"}, {"", "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.upserted);
        ManagerFixture f;
        f.add(row.upserted, axisVector(0));
        EXPECT_EQ(f.nextAutomaticId(), row.next);
    }
}

TEST(SpeakerManager, TheLargestIdentifierKeepsItsSpeakerWithoutOverflow) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;
    const std::string largest = "9223372036854775807";
    f.add(largest, axisVector(0));
    EXPECT_TRUE(m.hasSpeaker(largest));
    EXPECT_EQ(capture.log->messagesContaining("has the largest possible identifier").size(), 1u);

    // No identifier is left after it: a new speaker is refused, the existing one still matches.
    EXPECT_FALSE(m.assignSpeaker(axisVector(50), 5.0f));
    EXPECT_EQ(capture.log->messagesContaining("No automatic speaker identifier left").size(), 1u);
    const auto matched = m.assignSpeaker(axisVector(0), 1.0f);
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->id(), largest);

    // Recomputing the counters from the database holds them at the largest value too.
    m.initializeKnownSpeakers({}, SpeakerInitializationMode::merge, true);
    m.makeSpeakerPermanent(largest);
    m.reset(true);
    EXPECT_EQ(m.speakerCount(), 1);
    EXPECT_FALSE(m.assignSpeaker(axisVector(50), 5.0f));
    EXPECT_EQ(capture.log->messagesContaining("No automatic speaker identifier left").size(), 2u);
    m.reset(false);
    EXPECT_EQ(f.nextAutomaticId(), "1");
}

TEST(SpeakerManager, ResetAndKnownSpeakerModes) {
    testing::LogCapture capture;
    {
        ManagerFixture f;
        f.add("3", axisVector(0), true);
        f.add("alice", axisVector(1), true);
        f.add("5", axisVector(2));
        f.manager.reset(true);
        EXPECT_EQ(f.manager.speakerIds(), (std::vector<std::string>{"3", "alice"}));
        EXPECT_EQ(f.nextAutomaticId(), "4");
        f.manager.reset();
        EXPECT_EQ(f.manager.speakerCount(), 0);
        EXPECT_EQ(f.nextAutomaticId(), "1");
    }
    {
        ManagerFixture f;
        f.add("9", axisVector(5));
        f.manager.initializeKnownSpeakers({f.speaker("1", axisVector(0)), f.speaker("2", axisVector(1))},
                                          SpeakerInitializationMode::reset, false);
        EXPECT_EQ(f.manager.speakerIds(), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(f.nextAutomaticId(), "3");
        EXPECT_EQ(capture.log->messagesContaining("Initialized with 2 known speakers, next ID will be: 3").size(), 1u);
    }
    {
        ManagerFixture f;
        for (size_t i = 0; i < 5; ++i) ASSERT_TRUE(f.manager.assignSpeaker(axisVector(10 + i), 2.0f));
        Speaker known = f.speaker("1", axisVector(0));
        known.name = "Known";
        f.manager.initializeKnownSpeakers({known, f.speaker("short", std::vector<float>(10, 1.0f))},
                                          SpeakerInitializationMode::skip, true);
        EXPECT_EQ(f.manager.getSpeaker("1")->name, "Speaker 1");
        EXPECT_EQ(f.manager.speakerCount(), 5);
        EXPECT_EQ(capture.log->messagesContaining("Speaker 1 is already initialized. Skipping new speaker.").size(), 1u);
        EXPECT_EQ(capture.log->messagesContaining("Skipping speaker short - invalid embedding size: 10").size(), 1u);
        EXPECT_EQ(f.nextAutomaticId(), "6");

        f.manager.initializeKnownSpeakers({known}, SpeakerInitializationMode::merge, true);
        EXPECT_EQ(f.manager.getSpeaker("1")->name, "Known");
        EXPECT_FLOAT_EQ(f.manager.getSpeaker("1")->duration, 3.0f);  // 2.0 assigned + 1.0 known

        f.manager.makeSpeakerPermanent("2");
        Speaker replacement = f.speaker("2", axisVector(0));
        replacement.name = "Replaced";
        f.manager.initializeKnownSpeakers({replacement}, SpeakerInitializationMode::overwrite, true);
        EXPECT_EQ(f.manager.getSpeaker("2")->name, "Speaker 2");
        EXPECT_EQ(capture.log->messagesContaining("Failed to overwrite Speaker 2 because it is permanent. Skipping").size(), 1u);
        f.manager.initializeKnownSpeakers({replacement}, SpeakerInitializationMode::merge, true);
        EXPECT_EQ(capture.log->messagesContaining(
                      "Failed to merge Speaker 2 into Speaker 2 because the existing speaker is permanent. Skipping")
                      .size(),
                  1u);
        f.manager.initializeKnownSpeakers({replacement}, SpeakerInitializationMode::overwrite, false);
        EXPECT_EQ(f.manager.getSpeaker("2")->name, "Replaced");
        EXPECT_FALSE(f.manager.getSpeaker("2")->isPermanent);
        // Once for the load in reset mode above, once for this overwrite.
        EXPECT_EQ(capture.log->messagesContaining("Initialized known speaker: 2 with 0 raw embeddings").size(), 2u);
    }
}

TEST(SpeakerManager, UpsertUpdatesInPlaceOrInserts) {
    ManagerFixture f;
    auto& m = f.manager;
    const std::vector<float> unscaled(kManagerDim, 2.0f);
    m.upsertSpeaker("9", std::nullopt, unscaled, 4.0f, {}, 3, std::nullopt, std::nullopt, true);
    auto inserted = *m.getSpeaker("9");
    EXPECT_EQ(inserted.name, "9");
    EXPECT_NEAR(unitDot(inserted.currentEmbedding, inserted.currentEmbedding), 1.0f, 1e-5f);
    EXPECT_EQ(inserted.updateCount, 3);
    EXPECT_TRUE(inserted.isPermanent);
    EXPECT_EQ(inserted.createdAt, daxel::Date(1000));

    f.clock.advance(60);
    const std::vector<RawEmbedding> history(60, RawEmbedding("SEG", axisVector(0), daxel::Date(5)));
    m.upsertSpeaker("9", std::nullopt, unscaled, 1.5f, history, 7, daxel::Date(1), std::nullopt, false);
    const auto updated = *m.getSpeaker("9");
    EXPECT_EQ(updated.currentEmbedding, unscaled);  // stored as given
    EXPECT_FLOAT_EQ(updated.duration, 1.5f);
    EXPECT_EQ(updated.rawEmbeddings.size(), 60u);   // no cap
    EXPECT_EQ(updated.updateCount, 7);
    EXPECT_EQ(updated.createdAt, daxel::Date(1000));
    EXPECT_EQ(updated.updatedAt, daxel::Date(1060));
    EXPECT_EQ(updated.name, "9");
    EXPECT_TRUE(updated.isPermanent);  // false never clears it
    m.upsertSpeaker("9", std::string("Nine"), unscaled, 1.5f, {}, 7, std::nullopt, daxel::Date(3), false);
    EXPECT_EQ(m.getSpeaker("9")->name, "Nine");
    EXPECT_EQ(m.getSpeaker("9")->updatedAt, daxel::Date(3));
}

TEST(SpeakerManager, ReassignSegmentMovesOneHistoryEntry) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;
    const std::string seg = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::vector<RawEmbedding> history = {RawEmbedding("AAAAAAAA-0000-4000-8000-000000000000", axisVector(0), daxel::Date(1)),
                                               RawEmbedding(seg, axisVector(1), daxel::Date(2))};
    m.upsertSpeaker("1", std::nullopt, axisVector(0), 1, history, 1, std::nullopt, std::nullopt, false);
    f.add("2", axisVector(5));
    const auto snapshot = m.getAllSpeakers();

    EXPECT_FALSE(m.reassignSegment(seg, "1", "3"));
    EXPECT_EQ(capture.log->messagesContaining("One or both speakers not found: from=1, to=3").size(), 1u);
    EXPECT_FALSE(m.reassignSegment(seg, "2", "1"));
    EXPECT_EQ(capture.log->messagesContaining("Segment " + seg + " not found in speaker 2").size(), 1u);
    EXPECT_EQ(m.getSpeaker("1")->rawEmbeddings.size(), 2u);

    EXPECT_TRUE(m.reassignSegment("0f8fad5b-d9cb-469f-a165-70867728950e", "1", "2"));
    EXPECT_EQ(capture.log->messagesContaining("Reassigned segment " + seg + " from 1 to 2").size(), 1u);
    ASSERT_EQ(m.getSpeaker("1")->rawEmbeddings.size(), 1u);
    ASSERT_EQ(m.getSpeaker("2")->rawEmbeddings.size(), 1u);
    EXPECT_EQ(m.getSpeaker("2")->rawEmbeddings[0].segmentId, seg);
    for (const auto& id : {"1", "2"}) {
        EXPECT_EQ(m.getSpeaker(id)->currentEmbedding, snapshot.at(id).currentEmbedding);
        EXPECT_EQ(m.getSpeaker(id)->updatedAt, snapshot.at(id).updatedAt);
    }

    // Within one speaker the entry moves to the end and is not duplicated.
    m.upsertSpeaker("1", std::nullopt, axisVector(0), 1, history, 1, std::nullopt, std::nullopt, false);
    EXPECT_TRUE(m.reassignSegment("AAAAAAAA-0000-4000-8000-000000000000", "1", "1"));
    ASSERT_EQ(m.getSpeaker("1")->rawEmbeddings.size(), 2u);
    EXPECT_EQ(m.getSpeaker("1")->rawEmbeddings[0].segmentId, seg);
}

TEST(SpeakerManager, StatsAndListings) {
    testing::LogCapture capture;
    ManagerFixture f;
    auto& m = f.manager;
    EXPECT_EQ(m.getGlobalSpeakerStats(), GlobalSpeakerStats{});
    EXPECT_TRUE(capture.log->messagesContaining("Global stats").empty());

    m.upsertSpeaker("1", std::nullopt, axisVector(0), 2.0f, {}, 5, std::nullopt, std::nullopt, false);
    m.upsertSpeaker("10", std::nullopt, axisVector(1), 3.5f, {RawEmbedding("S", axisVector(1), daxel::Date(0))}, 25,
                    std::nullopt, std::nullopt, false);
    m.upsertSpeaker("2", std::nullopt, axisVector(2), 0.0f, {}, 0, std::nullopt, std::nullopt, false);
    const auto stats = m.getGlobalSpeakerStats();
    EXPECT_EQ(stats.totalSpeakers, 3);
    EXPECT_FLOAT_EQ(stats.totalDuration, 5.5f);
    EXPECT_FLOAT_EQ(stats.averageConfidence, 1.0f);
    EXPECT_EQ(stats.speakersWithHistory, 1);
    EXPECT_EQ(capture.log
                  ->messagesContaining(
                      "Global stats - Speakers: 3, Duration: 5.5s, Avg confidence: 1.00, With history: 1")
                  .size(),
              1u);
    m.removeSpeaker("2");
    m.getGlobalSpeakerStats();
    EXPECT_EQ(capture.log->messagesContaining("Avg confidence: 1.50").size(), 1u);

    m.upsertSpeaker("2", std::nullopt, axisVector(2), 0.0f, {}, 0, std::nullopt, std::nullopt, false);
    EXPECT_EQ(m.speakerIds(), (std::vector<std::string>{"1", "10", "2"}));
    EXPECT_EQ(m.getCurrentSpeakerNames(), m.speakerIds());
    EXPECT_EQ(m.getSpeakerList().size(), 3u);
    EXPECT_EQ(m.getAllSpeakers().size(), 3u);
    EXPECT_FALSE(m.getSpeaker("3"));

    // A copy is an independent database.
    SpeakerManager copy = m;
    copy.reset();
    EXPECT_EQ(m.speakerCount(), 3);
}

}  // namespace
}  // namespace teglo
