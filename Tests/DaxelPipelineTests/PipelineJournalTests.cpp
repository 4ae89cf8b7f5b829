#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Support/Log.hpp"
#include "DaxelPipeline/Journal/PipelineJournal.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

constexpr const char* kEmpty =
    R"({"attempts":[],"backgroundCalls":[],"deadLetters":[],"nodeTouches":[],"styleSampleIDs":[],"version":1})";

class PipelineJournalTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    PipelineJournalFile file{folder / "data" / "pipeline-journal.json"};
    std::filesystem::path quarantine() const { return folder / "data" / "pipeline-journal.json.corrupt"; }
};

TEST_F(PipelineJournalTest, EmptyStateBytesAndNoFileAtFirst) {
    EXPECT_EQ(PipelineJournalFile::encoded(PipelineJournalState{}), kEmpty);
    EXPECT_EQ(file.load(), (std::pair<PipelineJournalState, std::optional<std::string>>{{}, std::nullopt}));
    EXPECT_FALSE(std::filesystem::exists(folder / "data"));
    file.save({});
    EXPECT_EQ(testing::readFile(*file.url), kEmpty);
    EXPECT_EQ(testing::modeOf(*file.url), 0600u);

    const PipelineJournalFile nowhere{};
    EXPECT_EQ(nowhere.load().first, PipelineJournalState{});
    nowhere.save({});
    nowhere.remove();
}

TEST_F(PipelineJournalTest, FullStateRoundTripsWithItsBytes) {
    PipelineJournalState state;
    state.version = 7;
    state.attempts[TypedID<SourceRecord>("s1")] = {2, "Extraction failed: x/y", Date(60.5)};
    state.deadLetters = {{TypedID<SourceRecord>("s0"), 3, "unknown", Date(10)}};
    state.inFlight = InFlightBatch{TypedID<ExtractionRun>("run"), {TypedID<SourceRecord>("s1")}, Date(61)};
    state.nodeTouches[TypedID<Node>("n")] = {1, Date(5), std::nullopt};
    state.styleSampleIDs = {TypedID<SourceRecord>("s2")};
    state.backgroundCalls = {Date(60.5), Date(70)};
    state.extractionPausedUntil = Date(90);
    file.save(state);
    EXPECT_EQ(testing::readFile(*file.url),
              R"({"attempts":["s1",{"attempts":2,"lastError":"Extraction failed: x\/y","nextEligibleAt":60.5}],)"
              R"("backgroundCalls":[60.5,70],"deadLetters":[{"attempts":3,"deadLetteredAt":10,"lastError":"unknown",)"
              R"("sourceID":"s0"}],"extractionPausedUntil":90,"inFlight":{"runID":"run","sourceIDs":["s1"],)"
              R"("startedAt":61},"nodeTouches":["n",{"lastSummarizedAt":5,"pendingTouches":1}],)"
              R"("styleSampleIDs":["s2"],"version":7})");
    EXPECT_EQ(file.load(), (std::pair<PipelineJournalState, std::optional<std::string>>{state, std::nullopt}));
}

TEST_F(PipelineJournalTest, UnknownKeysAreDroppedAtTheNextSave) {
    testing::writeFile(*file.url, std::string(kEmpty).insert(1, R"("future":{"x":1},)"));
    auto [state, warning] = file.load();
    EXPECT_EQ(warning, std::nullopt);
    file.save(state);
    EXPECT_EQ(testing::readFile(*file.url), kEmpty);
}

TEST_F(PipelineJournalTest, UnreadableJournalIsSetAsideAndReset) {
    const std::string cases[] = {
        "not json",
        "{}",
        R"({"attempts":[],"backgroundCalls":[],"deadLetters":[],"nodeTouches":[],"styleSampleIDs":[]})",
        R"({"attempts":{},"backgroundCalls":[],"deadLetters":[],"nodeTouches":[],"styleSampleIDs":[],"version":1})",
        R"({"attempts":["s1"],"backgroundCalls":[],"deadLetters":[],"nodeTouches":[],"styleSampleIDs":[],"version":1})",
        R"({"attempts":[],"backgroundCalls":["x"],"deadLetters":[],"nodeTouches":[],"styleSampleIDs":[],"version":1})",
        R"({"attempts":[],"backgroundCalls":[],"deadLetters":[{"sourceID":"s"}],"nodeTouches":[],"styleSampleIDs":[],"version":1})",
    };
    for (const auto& bytes : cases) {
        testing::writeFile(quarantine(), "older");
        testing::writeFile(*file.url, bytes);
        const auto [state, warning] = file.load();
        EXPECT_EQ(state, PipelineJournalState{}) << bytes;
        EXPECT_EQ(warning, "Pipeline journal was unreadable and has been reset.") << bytes;
        EXPECT_FALSE(std::filesystem::exists(*file.url)) << bytes;
        EXPECT_EQ(testing::readFile(quarantine()), bytes);
    }
    file.remove();
    EXPECT_FALSE(std::filesystem::exists(quarantine()));
    EXPECT_FALSE(std::filesystem::exists(quarantine().string() + "-1"));
}

/// Each reset is logged, and no damaged journal set aside before is lost: the newest is the
/// ".corrupt" copy, the earlier ones keep numbered names in the order they were set aside.
TEST_F(PipelineJournalTest, EachResetIsLoggedAndKeepsTheEarlierCopies) {
    std::vector<std::string> logged;
    Log::ScopedSink sink([&](Log::Level level, std::string_view category, std::string_view message) {
        if (level == Log::Level::warning && category == "pipeline") logged.emplace_back(message);
    });
    for (const char* bytes : {"first damage", "second damage", "third damage"}) {
        testing::writeFile(*file.url, bytes);
        EXPECT_EQ(file.load().second, "Pipeline journal was unreadable and has been reset.");
    }
    EXPECT_EQ(testing::readFile(quarantine()), "third damage");
    EXPECT_EQ(testing::readFile(quarantine().string() + "-1"), "first damage");
    EXPECT_EQ(testing::readFile(quarantine().string() + "-2"), "second damage");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_TRUE(logged[0].starts_with("Pipeline journal was unreadable and has been reset.")) << logged[0];
    EXPECT_NE(logged[0].find(quarantine().string()), std::string::npos) << logged[0];
    file.remove();
    EXPECT_TRUE(testing::namesIn(folder / "data").empty());
}

}  // namespace
}  // namespace daxel
