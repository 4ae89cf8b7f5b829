// The writing-sample backfill: once, the focused-field texts the user typed that the memory
// already holds go through the authored-text filter into the voice store.

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"

namespace daxel {

namespace {

constexpr int64_t backfillPage = 200;
constexpr int64_t backfillMaxRecords = 4000;

}  // namespace

void IngestPipeline::backfillVoiceIfNeeded() {
    if (!voiceStore_) return;
    {
        std::lock_guard lock(mutex_);
        if (journal_.voiceBackfillVersion == 1) return;
    }
    if (!settingsStore_->current().voice.learnsFromTyping) return;  // tried again at the next start
    std::optional<Date> cursor;
    int64_t read = 0;
    for (;;) {
        ActivityQuery query;
        query.before = cursor;
        query.limit = backfillPage;
        std::vector<SourceRecord> page;
        try {
            page = store_->activity(query);
        } catch (...) {
            break;  // a page that cannot be read ends the backfill as done
        }
        for (const auto& record : page) {
            auto authored = record.metadata.find("authored_by_user");
            if (record.kind != SourceKind::focusedField || authored == record.metadata.end() ||
                authored->second != "true")
                continue;
            const VoiceSettings voice = settingsStore_->current().voice;  // turning learning off takes effect at once
            if (!voice.learnsFromTyping) continue;
            AuthoredTextCandidate candidate;
            candidate.text = record.text;
            candidate.app = record.app;
            candidate.windowTitle = record.windowTitle;
            candidate.url = record.url;
            candidate.firstSeenAt = record.capturedAt;
            candidate.lastSeenAt = record.lastSeenAt;
            candidate.sourceRecordID = record.id;
            learnWritingSample(std::move(candidate), voice);
        }
        if (static_cast<int64_t>(page.size()) < backfillPage) break;
        read += static_cast<int64_t>(page.size());
        if (read > backfillMaxRecords - 1) break;
        cursor = page.back().lastSeenAt;
    }
    {
        std::lock_guard lock(mutex_);
        journal_.voiceBackfillVersion = 1;
    }
    persistJournal();
}

}  // namespace daxel
