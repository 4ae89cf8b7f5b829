#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

namespace daxel {
namespace {

class IngestPipelineTest : public testing::StoreFixture {
protected:
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(200000));
    std::filesystem::path journalURL = folder / "data" / "pipeline-journal.json";

    std::unique_ptr<IngestPipeline> makePipeline(std::optional<std::filesystem::path> url, int64_t deadLetterCapacity = 500) {
        PipelineConfiguration configuration = PipelineConfiguration::atLaunch();
        configuration.deadLetterCapacity = deadLetterCapacity;
        return std::make_unique<IngestPipeline>(
            counting, std::make_shared<JSONSettingsStore>(folder / "settings.json", clock), nullptr, nullptr, nullptr,
            nullptr, database, nullptr,
            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()), clock, configuration,
            std::move(url));
    }
    static PipelineStatus nextStatus(AsyncStream<PipelineStatus>& stream) {
        std::stop_source never;
        return stream.next(never.get_token()).value_or(PipelineStatus{});
    }
};

TEST_F(IngestPipelineTest, ConstructionLoadsTheJournalAndTouchesNothingElse) {
    testing::writeFile(journalURL, "not json");
    auto pipeline = makePipeline(journalURL);
    EXPECT_EQ(pipeline->status().lastError, "Pipeline journal was unreadable and has been reset.");
    EXPECT_EQ(pipeline->status().phase, PipelineStatus::Phase::idle);
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "pipeline-journal.json.corrupt"));
    EXPECT_EQ(counting->total(), 0);
    EXPECT_EQ(pipeline->diagnosticsSnapshot(), PipelineDiagnostics{});
    auto stream = pipeline->statusUpdates();
    EXPECT_EQ(nextStatus(stream).lastError, "Pipeline journal was unreadable and has been reset.");
}

TEST_F(IngestPipelineTest, StatusStreamsGetTheNewestChangeOnly) {
    auto pipeline = makePipeline(std::nullopt);
    auto stream = pipeline->statusUpdates();
    pipeline->setPhase(PipelineStatus::Phase::ingesting);
    pipeline->updateStatus([](PipelineStatus& s) { s.pendingExtraction = 3; });
    PipelineStatus expected;
    expected.phase = PipelineStatus::Phase::ingesting;
    expected.pendingExtraction = 3;
    EXPECT_EQ(nextStatus(stream), expected);  // the first value and the first change were overtaken
    pipeline->updateStatus([](PipelineStatus& s) { s.pendingExtraction = 3; });  // no change, nothing sent
    pipeline->setPhase(PipelineStatus::Phase::idle);
    EXPECT_EQ(nextStatus(stream).phase, PipelineStatus::Phase::idle);
    EXPECT_EQ(pipeline->status().pendingExtraction, 3);
}

TEST_F(IngestPipelineTest, PersistPrunesTrimsAndSavesForTheNextPipeline) {
    PipelineJournalState stored;
    stored.backgroundCalls = {Date(200000 - 86400), Date(200000 - 100)};
    for (int i = 0; i < 3; ++i)
        stored.deadLetters.push_back({TypedID<SourceRecord>("s" + std::to_string(i)), 3, "unknown", Date(i)});
    PipelineJournalFile{journalURL}.save(stored);

    auto pipeline = makePipeline(journalURL, 2);
    EXPECT_EQ(pipeline->deadLetters().size(), 3u);  // loaded as stored
    pipeline->persistJournal();
    EXPECT_EQ(pipeline->status().lastError, std::nullopt);
    const PipelineJournalState saved = PipelineJournalFile{journalURL}.load().first;
    EXPECT_EQ(saved.backgroundCalls, std::vector<Date>{Date(200000 - 100)});
    ASSERT_EQ(saved.deadLetters.size(), 2u);
    EXPECT_EQ(saved.deadLetters.front().sourceID.rawValue, "s1");
    EXPECT_EQ(makePipeline(journalURL)->deadLetters(), saved.deadLetters);
}

TEST_F(IngestPipelineTest, FailedSaveBecomesTheLastErrorAndKeepsTheJournal) {
    testing::writeFile(folder / "blocker", "a file where the folder should be");
    auto pipeline = makePipeline(folder / "blocker" / "pipeline-journal.json");
    pipeline->persistJournal();
    const auto error = pipeline->status().lastError;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("Could not save pipeline journal: ", 0), 0u) << *error;
}

}  // namespace
}  // namespace daxel
