// Runs the real ingest pipeline on a data folder and halts at a named point, telling the parent
// on file descriptor 3 ("halted"), so the parent can kill it there:
//   PipelineCrashChild FOLDER call        inside the first extraction call
//   PipelineCrashChild FOLDER write K     after the K-th store write of a merge
//   PipelineCrashChild FOLDER supersede   after the first supersession is stored, before its links
//   PipelineCrashChild FOLDER done        after a batch's sources are marked done, before its journal save
//   PipelineCrashChild FOLDER burst K     after the K-th stored record of an intake burst
//   PipelineCrashChild FOLDER run         to the end: flushes until nothing is pending, says "finished"
// It also reports "stored ID" for every record an insert stored and "sent ID" for every source an
// extraction call was given. Retries wait 0 s; there is no summariser, style learner or embedder.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPipelineTests/ScriptedServices.hpp"
#include "DaxelPipelineTests/StoreDecorators.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace {

using namespace daxel;

std::mutex sayLock;

void say(const std::string& line) {
    std::lock_guard lock(sayLock);
    const std::string text = line + "\n";
    [[maybe_unused]] auto written = ::write(3, text.data(), text.size());
}

[[noreturn]] void halt() {
    say("halted");
    for (;;) ::pause();
}

/// Passes every call on and halts after the write the mode names.
class HaltingStore final : public testing::ForwardingStore {
public:
    HaltingStore(std::shared_ptr<MemoryStore> inner, std::string mode, int k)
        : ForwardingStore(std::move(inner)), mode_(std::move(mode)), k_(k) {}

    SourceInsertResult insertSource(const SourceRecord& record) override {
        auto result = ForwardingStore::insertSource(record);
        if (!result.isDuplicate()) say("stored " + result.id().rawValue);
        if (mode_ == "burst" && ++count_ == k_) halt();
        return result;
    }
    void setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                            const std::optional<std::string>& version, Date at) override {
        ForwardingStore::setExtractionState(state, ids, version, at);
        if (mode_ == "done" && state == ExtractionState::done) halt();
    }
    Node upsertNode(const Node& node) override { return wrote(ForwardingStore::upsertNode(node)); }
    Edge upsertEdge(const Edge& edge) override { return wrote(ForwardingStore::upsertEdge(edge)); }
    Memory insertMemory(const Memory& memory) override { return wrote(ForwardingStore::insertMemory(memory)); }
    Memory updateMemory(const Memory& memory) override { return wrote(ForwardingStore::updateMemory(memory)); }
    Memory supersede(const TypedID<Memory>& old, const Memory& replacement) override {
        Memory stored = wrote(ForwardingStore::supersede(old, replacement));
        if (mode_ == "supersede") halt();
        return stored;
    }

protected:
    void intercept(const std::string&) override {}

private:
    template <class T>
    T wrote(T value) {
        if (mode_ == "write" && ++count_ == k_) halt();
        return value;
    }

    std::string mode_;
    int k_;
    int count_ = 0;  // calls come from one cycle or one drain at a time
};

CaptureObservation page(int i) {
    CaptureObservation o;
    o.observedAt = Date::systemNow();
    o.app = AppIdentity{"com.notes", "Notes", std::nullopt};
    o.windowTitle = "Burst page " + std::to_string(i);
    o.visibleText = "Burst page " + std::to_string(i) + " was written down during a long afternoon of notes, "
                    "with enough words in it to be worth extracting later on.";
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: PipelineCrashChild FOLDER MODE [K]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string mode = argv[2];
    const int k = argc > 3 ? std::atoi(argv[3]) : 0;

    auto clock = std::make_shared<SystemWallClock>();
    auto sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    auto shared = std::make_shared<SharedStoreInterfaces>(sqlite);
    auto store = std::make_shared<HaltingStore>(shared, mode, k);
    auto settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
    settings->update([](AppSettings& s) { testing::useLocalProvider(s, 0); });
    auto extractor = std::make_shared<testing::ScriptedExtractionService>();
    extractor->duringCall = [&](const std::vector<SourceRecord>& sources) {
        for (const auto& source : sources) say("sent " + source.id.rawValue);
        if (mode == "call") halt();
    };
    PipelineConfiguration configuration = PipelineConfiguration::atLaunch();
    configuration.retryBaseDelay = 0;
    IngestPipeline pipeline(store, settings, extractor, nullptr, nullptr, nullptr, nullptr, nullptr,
                            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()), clock,
                            configuration, folder / "pipeline-journal.json");
    if (mode == "burst") {
        for (int i = 0; i < 100; ++i) pipeline.ingest(page(i));
        pipeline.flush();  // the halt comes first
        return 1;
    }
    pipeline.start();
    for (int round = 0; round < 50; ++round) {
        pipeline.flush();
        if (sqlite->statistics().pendingExtractionCount == 0) break;
    }
    say("finished");
    pipeline.stop();
    return 0;
}
