#pragma once
// A pipeline over a real database in a temporary folder, on virtual time, with a local model
// provider configured and scripted background services, for the tests of the background cycle.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"
#include "DaxelPipelineTests/ScriptedServices.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

namespace daxel::testing {

/// Wall time starts at 200000; sources are captured before it.
class CycleFixture : public StoreFixture {
protected:
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(*scheduler, Date(200000));
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
    std::filesystem::path journalURL = folder / "data" / "pipeline-journal.json";
    std::shared_ptr<MemoryStore> store = counting;
    std::shared_ptr<ScriptedExtractionService> extractor = std::make_shared<ScriptedExtractionService>();
    std::shared_ptr<ScriptedSummarizationService> summarizer;
    std::shared_ptr<ScriptedStyleProfileLearner> styleLearner;
    std::shared_ptr<EmbeddingProvider> embedder;
    std::shared_ptr<VoiceStore> voiceStore;
    PipelineConfiguration configuration = PipelineConfiguration::atLaunch();
    std::unique_ptr<IngestPipeline> pipeline;

    void SetUp() override {
        settings->update([](AppSettings& s) { useLocalProvider(s, 300); });
    }
    void TearDown() override { pipeline.reset(); }

    /// A new pipeline on the fixture's services (the old one is gone first).
    IngestPipeline& make() {
        pipeline.reset();
        pipeline = std::make_unique<IngestPipeline>(
            store, settings, extractor, summarizer, embedder, styleLearner, voiceStore, nullptr,
            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()), clock, configuration,
            journalURL, scheduler);
        return *pipeline;
    }

    PipelineJournalState journal() const { return PipelineJournalFile{journalURL}.load().first; }
    void saveJournal(const PipelineJournalState& state) const { PipelineJournalFile{journalURL}.save(state); }
    void advance(double seconds) {
        scheduler->advance(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(seconds)));
    }
    Date now() const { return clock->now(); }

    /// `n` pending sources "p0", "p1" ... of about 100 characters, captured a second apart.
    std::vector<SourceRecord> addPending(int n, const std::string& stem = "p", double capturedAt = 1000) {
        std::vector<SourceRecord> out;
        for (int i = 0; i < n; ++i)
            out.push_back(addSource(stem + std::to_string(i),
                                    "Record " + std::to_string(i) + " of " + stem +
                                        ": Ada Lovelace met Charles Babbage at the Analytical Society to talk.",
                                    std::nullopt, capturedAt + i));
        return out;
    }
    std::optional<SourceRecord> stored(const std::string& id) { return sqlite->source(TypedID<SourceRecord>(id)); }
    std::vector<ExtractionRun> runs() { return sqlite->extractionRuns(100); }
    int64_t count(const std::string& operation) const { return counting->count(operation); }
};

}  // namespace daxel::testing
