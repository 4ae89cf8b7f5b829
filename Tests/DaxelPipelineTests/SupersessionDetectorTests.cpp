#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DaxelPipeline/Graph/SupersessionDetector.hpp"

namespace daxel {
namespace {

Memory memory(const std::string& id, const std::string& statement, MemoryKind kind = MemoryKind::decision,
              std::vector<std::string> subjects = {"topic"}, MemoryStatus status = MemoryStatus::active,
              bool userEdited = false) {
    Memory m;
    m.id = TypedID<Memory>(id);
    m.statement = statement;
    m.kind = kind;
    for (auto& s : subjects) m.subjects.emplace_back(s);
    m.status = status;
    m.isUserEdited = userEdited;
    return m;
}

const SupersessionDetector detector{0.6, 0.25};

std::optional<std::string> conflictID(const Memory& incoming, const std::vector<Memory>& stored) {
    auto conflict = detector.conflictingMemory(incoming, stored);
    return conflict ? std::optional(conflict->memory.id.rawValue) : std::nullopt;
}

TEST(SupersessionDetectorTest, ChangeCuesMatchWholeWords) {
    struct Case {
        const char* statement;
        bool cued;
    } cases[] = {
        {"We use Postgres instead", true},          {"We will NO LONGER meet", true},
        {"We won\u2019t ship Friday", true},          {"We wont ship Friday", false},
        {"Moved to the switchboard", true},         {"Ask the switchboard", false},
        {"Drop-in sessions", true},                 {"Dropbox folder", false},
        {"(Cancelled) the offsite", true},          {"Going  with\nGo", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SupersessionDetector::hasChangeCue(c.statement), c.cued) << c.statement;
}

TEST(SupersessionDetectorTest, QualifiesByOverlapAndCue) {
    // The stored content words are {team, database, postgres}.
    const Memory stored = memory("old", "Team database is postgres");
    struct Case {
        const char* label;
        Memory incoming;
        std::optional<std::string> conflict;
    } cases[] = {
        {"a fact never conflicts", memory("n", "Team database is postgres now", MemoryKind::fact), std::nullopt},
        {"no subjects", memory("n", "Team database is postgres now", MemoryKind::decision, {}), std::nullopt},
        {"overlap 0.6", memory("n", "Team database postgres mysql sqlite"), "old"},       // 3 of 5
        {"overlap 0.4 without cue", memory("n", "Team database mysql sqlite"), std::nullopt},  // 2 of 5
        {"overlap 0.25 with cue", memory("n", "Team instead."), "old"},  // 1 of 4
        {"overlap 0.25 without cue", memory("n", "Team chosen."), std::nullopt},
        {"another subject", memory("n", "Team database postgres mysql sqlite", MemoryKind::decision, {"other"}),
         std::nullopt},
        {"restatement", memory("n", "The team database is Postgres!"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(conflictID(c.incoming, {stored}), c.conflict) << c.label;
}

TEST(SupersessionDetectorTest, NumberChangeIsNoRestatementButAStrongConflict) {
    const Memory stored = memory("old", "Standup at 9 daily with the team", MemoryKind::preference);
    const auto conflict = detector.conflictingMemory(
        memory("n", "Standup at 10 daily with the team", MemoryKind::preference), {stored});
    ASSERT_TRUE(conflict);
    EXPECT_DOUBLE_EQ(conflict->overlap, 3.0 / 5.0);
}

TEST(SupersessionDetectorTest, SkipsInactiveEditedOtherKindsAndItself) {
    const Memory incoming = memory("n", "Team database postgres mysql sqlite");
    const std::vector<Memory> stored = {
        memory("superseded", "Team database is postgres", MemoryKind::decision, {"topic"}, MemoryStatus::superseded),
        memory("retracted", "Team database is postgres", MemoryKind::decision, {"topic"}, MemoryStatus::retracted),
        memory("edited", "Team database is postgres", MemoryKind::decision, {"topic"}, MemoryStatus::active, true),
        memory("preference", "Team database is postgres", MemoryKind::preference),
        memory("n", "Team database is postgres"),
    };
    EXPECT_EQ(conflictID(incoming, stored), std::nullopt);
}

TEST(SupersessionDetectorTest, BestOverlapWinsTiesGoToTheFirst) {
    const Memory incoming = memory("n", "Team database postgres mysql sqlite");
    const Memory first = memory("first", "Team database is postgres");
    const Memory second = memory("second", "Team database postgres");
    const Memory better = memory("better", "Team database postgres mysql oracle");
    EXPECT_EQ(conflictID(incoming, {first, second}), "first");
    EXPECT_EQ(conflictID(incoming, {first, better}), "better");
}

}  // namespace
}  // namespace daxel
