#pragma once
// The About You engine over a real fact store in a temporary folder, a real memory database and
// a curator the test scripts, on virtual time and a main actor the test drains.

#include "DaxelUI/AboutYou/AboutYouEngine.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DaxelUITests/Support/DrainUntil.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace daxel::testing {

/// Answers with what the test tells it, or fails; remembers every call.
class ScriptedAboutYouCurator final : public AboutYouCurating {
public:
    struct Call {
        std::vector<std::string> memoryIDs;
        std::size_t currentFacts = 0;
        std::optional<std::string> userName;
        Date now;
    };

    AboutYouChanges curate(const std::vector<AboutFact>& current, const std::vector<Memory>& newMemories,
                           const std::optional<std::string>& userName, Date now) override {
        std::lock_guard lock(mutex_);
        Call call{{}, current.size(), userName, now};
        for (const auto& m : newMemories) call.memoryIDs.push_back(m.id.rawValue);
        calls_.push_back(std::move(call));
        if (fails_) throw std::runtime_error("The model is unreachable.");
        if (answers_.empty()) return {};
        auto next = answers_.front();
        answers_.erase(answers_.begin());
        return next;
    }
    void answer(AboutYouChanges changes) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(changes));
    }
    void failing(bool fails) {
        std::lock_guard lock(mutex_);
        fails_ = fails;
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<AboutYouChanges> answers_;
    std::vector<Call> calls_;
    bool fails_ = false;
};

inline PipelineStatus pipelinePhase(PipelineStatus::Phase p) {
    PipelineStatus status;
    status.phase = p;
    return status;
}

struct AboutYouBench {
    static constexpr double start = 790'000'000;  // an instant in January 2026

    struct Options {
        bool withStore = true;
        bool withCurator = true;
        bool idlePipeline = false;
    };

    TempFolder root;
    ui::ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(scheduler, Date(start));
    StatusServices fakes;
    std::shared_ptr<JSONAboutYouStore> facts;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<ScriptedAboutYouCurator> curator = std::make_shared<ScriptedAboutYouCurator>();
    std::shared_ptr<ui::AppStatusModel> status;
    std::unique_ptr<ui::AboutYouEngine> engine;

    AboutYouBench() : AboutYouBench(Options{}) {}
    explicit AboutYouBench(Options options) {
        std::filesystem::create_directories(root.path() / "data");
        facts = std::make_shared<JSONAboutYouStore>(root.path() / "data" / "about-you.json", clock);
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(root.path() / "data" / "daxel.sqlite"),
                                                     false, clock);
        auto services = fakes.container();
        services.clock = clock;
        services.store = std::make_shared<SharedStoreInterfaces>(sqlite);
        if (options.withStore) services.aboutYou = facts;
        if (options.withCurator) services.aboutYouCurator = curator;
        status = std::make_shared<ui::AppStatusModel>(main, services);
        if (!options.idlePipeline) status->applyPipelineStatus(pipelinePhase(PipelineStatus::Phase::extracting));
        engine = std::make_unique<ui::AboutYouEngine>(services, status, main, scheduler);
        engine->accountName = [] { return std::optional<std::string>("Account Name"); };
    }
    ~AboutYouBench() {
        engine.reset();
        main.drainUntilIdle();
    }

    Date now() const { return clock->now(); }

    bool settle(const std::function<bool()>& done) { return drainUntil(main, done); }
    /// Runs the main actor until the engine shows the store's current list.
    void sync() {
        if (!engine->isStarted()) return main.drainUntilIdle();
        ASSERT_TRUE(settle([&] { return *engine->facts == facts->facts(); }));
        main.drainUntilIdle();
    }
    /// Moves virtual time on a second at a time, running what the timers post as it goes.
    void advance(double seconds) {
        sync();
        stepVirtualTime(scheduler, main, seconds);
        sync();
    }
    /// Runs one learning run to its end.
    void learnNow(bool force = false) {
        bool over = false;
        engine->learn(force, [&] { over = true; });
        ASSERT_TRUE(settle([&] { return over; }));
        sync();
    }

    /// A memory updated `ago` seconds before the start.
    void memory(const std::string& id, double ago, MemoryKind kind = MemoryKind::fact,
                MemoryStatus memoryStatus = MemoryStatus::active) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.layer = MemoryLayer::extracted;
        m.kind = kind;
        m.status = memoryStatus;
        m.statement = "The user noted " + id;
        m.confidence = Confidence(0.8);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "tests", Date(start - ago), {}};
        m.createdAt = Date(start - ago);
        m.updatedAt = Date(start - ago);
        sqlite->insertMemory(m);
    }
    /// `count` facts memories named prefix0, prefix1, ..., the lower numbers the newer.
    void memories(const std::string& prefix, int count, double firstAgo = 100) {
        for (int i = 0; i < count; ++i) memory(prefix + std::to_string(i), firstAgo + 10.0 * i);
    }
    std::set<std::string> reviewed() { return facts->reviewedMemoryIDs(); }
    static AboutYouChanges adding(AboutCategory category, std::string text, std::vector<std::string> memoryIDs) {
        AboutYouChanges changes;
        AboutFact fact;
        fact.category = category;
        fact.text = std::move(text);
        fact.origin = AboutFact::Origin::learned;
        fact.memoryIDs = std::move(memoryIDs);
        fact.evidence = "The user noted it";
        changes.additions.push_back(std::move(fact));
        return changes;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& f : *engine->facts) out.push_back(f.text);
        return out;
    }
};

}  // namespace daxel::testing
