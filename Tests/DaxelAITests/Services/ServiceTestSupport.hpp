#pragma once
// Fixtures of the language-service tests: source records, a real memory database serving as the
// source-record store, a store that always fails, a scripted retriever and prompt bundles in a
// temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelAITests/ScriptedProvider.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelStoreTests/StoreTestSupport.hpp"

namespace daxel::servicetest {

inline TypedID<SourceRecord> sid(const char* id) { return TypedID<SourceRecord>(id); }

inline SourceRecord record(std::string id, std::string text, std::string app = "Notes",
                           std::optional<std::string> bundleID = "com.example.notes",
                           std::optional<std::string> title = std::nullopt, std::optional<std::string> url = std::nullopt,
                           Date capturedAt = Date(763650605)) {  // 2025-03-14T13:10:05Z
    SourceRecord r;
    r.id = TypedID<SourceRecord>(std::move(id));
    r.text = std::move(text);
    r.app = AppIdentity{std::move(bundleID), std::move(app), std::nullopt};
    r.windowTitle = std::move(title);
    r.url = std::move(url);
    r.capturedAt = capturedAt;
    r.lastSeenAt = capturedAt;
    r.seenCount = 1;
    r.contentHash = ContentFingerprint::hash(r.text, r.app.bundleID, r.windowTitle, r.url);
    return r;
}

/// The memory database in a temporary folder, answering as a source-record store.
class StoreSources final : public SourceRecordStore {
public:
    explicit StoreSources(const std::vector<SourceRecord>& records = {})
        : store(std::shared_ptr<SQLiteMemoryStore>(testing::openFileStore(folder / "daxel.sqlite"))) {
        for (const auto& r : records) store->insertSource(r);
    }
    SourceInsertResult insertSource(const SourceRecord& r) override { return store->insertSource(r); }
    std::optional<SourceRecord> source(const TypedID<SourceRecord>& id) override { return store->source(id); }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) override {
        ++reads;
        return store->sources(ids);
    }
    std::optional<SourceRecord> latestSource(const std::optional<std::string>& b, const std::optional<std::string>& t,
                                             const std::optional<std::string>& u) override {
        return store->latestSource(b, t, u);
    }
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) override {
        return store->sourcesPendingExtraction(limit, maxAttempts);
    }
    void setExtractionState(ExtractionState s, const std::vector<TypedID<SourceRecord>>& ids,
                            const std::optional<std::string>& v, Date at) override {
        store->setExtractionState(s, ids, v, at);
    }
    void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids) override {
        store->resetExtractionAttempts(ids);
    }
    std::vector<SourceRecord> activity(const ActivityQuery& q) override { return store->activity(q); }
    DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>& ids) override {
        return store->deleteSources(ids);
    }
    DeletionReport deleteSourcesFrom(const std::optional<std::string>& b, const std::optional<std::string>& h) override {
        return store->deleteSourcesFrom(b, h);
    }
    DeletionReport deleteSourcesCapturedBefore(Date d) override { return store->deleteSourcesCapturedBefore(d); }

    testing::TempFolder folder;
    std::shared_ptr<SQLiteMemoryStore> store;
    int reads = 0;
};

/// A store whose every read and write fails as a database that cannot be read.
class FailingSources final : public SourceRecordStore {
public:
    [[noreturn]] static void fail() { throw DaxelError::storage("database disk image is malformed"); }
    SourceInsertResult insertSource(const SourceRecord&) override { fail(); }
    std::optional<SourceRecord> source(const TypedID<SourceRecord>&) override { fail(); }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>&) override {
        ++reads;
        fail();
    }
    std::optional<SourceRecord> latestSource(const std::optional<std::string>&, const std::optional<std::string>&,
                                             const std::optional<std::string>&) override {
        fail();
    }
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t, int64_t) override { fail(); }
    void setExtractionState(ExtractionState, const std::vector<TypedID<SourceRecord>>&,
                            const std::optional<std::string>&, Date) override {
        fail();
    }
    void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>&) override { fail(); }
    std::vector<SourceRecord> activity(const ActivityQuery&) override { fail(); }
    DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>&) override { fail(); }
    DeletionReport deleteSourcesFrom(const std::optional<std::string>&, const std::optional<std::string>&) override {
        fail();
    }
    DeletionReport deleteSourcesCapturedBefore(Date) override { fail(); }
    int reads = 0;
};

/// A retriever that answers with a set result and remembers the queries.
class ScriptedRetriever final : public HybridRetriever {
public:
    RetrievalResult answer;
    std::exception_ptr failure;
    std::vector<RetrievalQuery> queries;
    RetrievalResult retrieve(const RetrievalQuery& query, std::stop_token) override {
        queries.push_back(query);
        if (failure) std::rethrow_exception(failure);
        return answer;
    }
};

/// A resource bundle in a temporary folder holding the given prompt files (name without ".md").
class PromptBundle {
public:
    explicit PromptBundle(const std::map<std::string, std::string>& prompts) {
        for (const auto& [name, text] : prompts) testing::writeFile(folder / ("Prompts/" + name + ".md"), text);
    }
    PromptReader reader() const { return promptsIn(folder.path()); }
    testing::TempFolder folder;
};

/// Every prompt the language services read, each a line naming it.
inline PromptReader scriptedPrompts() {
    return [](DaxelAIModule::Prompt prompt) { return "System prompt " + std::string(DaxelAIModule::name(prompt)) + "."; };
}

inline RetrievedItem sourceItem(std::string id, std::string snippet, Date at = Date(763650605),
                                std::optional<std::string> app = "Notes") {
    RetrievedItem item;
    item.target = SearchTarget::source(TypedID<SourceRecord>(id));
    item.title = "Title of " + id;
    item.snippet = std::move(snippet);
    item.timestamp = at;
    item.layer = MemoryLayer::evidence;
    item.evidence = {EvidenceRef{TypedID<SourceRecord>(id)}};
    item.appName = std::move(app);
    return item;
}

inline RetrievedItem memoryItem(std::string id, std::string statement, std::vector<EvidenceRef> evidence,
                                Date at = Date(763650605)) {
    RetrievedItem item;
    item.target = SearchTarget::memory(TypedID<Memory>(std::move(id)));
    item.title = statement;
    item.snippet = std::move(statement);
    item.timestamp = at;
    item.layer = MemoryLayer::extracted;
    item.evidence = std::move(evidence);
    return item;
}

}  // namespace daxel::servicetest
