#pragma once
// The reminder engine over a real to-do store in a temporary folder, a real memory database and
// a planner the test scripts (or one it brings), on virtual time and a main actor the test drains.

#include "DaxelUI/Reminders/ReminderEngine.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Sounds/SystemSounds.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONTodoStore.hpp"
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
#include <thread>
#include <vector>

namespace daxel::testing {

/// Plans what the test tells it, or fails; remembers what it was offered.
class ScriptedReminderPlanner final : public ReminderPlanning {
public:
    std::vector<PlannedReminder> plan(const std::vector<ReminderCandidate>& candidates, Date,
                                      const std::optional<std::string>&, const TimeZone&) override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        for (const auto& c : candidates) ids.push_back(c.memory.id.rawValue);
        offered_.push_back(ids);
        if (fails_) throw std::runtime_error("The model is unreachable.");
        return answer_;
    }
    void answer(std::vector<PlannedReminder> plans) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(plans);
    }
    void failing(bool fails) {
        std::lock_guard lock(mutex_);
        fails_ = fails;
    }
    std::vector<std::vector<std::string>> offered() const {
        std::lock_guard lock(mutex_);
        return offered_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<PlannedReminder> answer_;
    std::vector<std::vector<std::string>> offered_;
    bool fails_ = false;
};

inline PipelineStatus phase(PipelineStatus::Phase p) {
    PipelineStatus status;
    status.phase = p;
    return status;
}

struct ReminderBench {
    static constexpr double start = 790'000'000;  // an instant in January 2026

    TempFolder root;
    ui::ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(scheduler, Date(start));
    StatusServices fakes;
    std::shared_ptr<JSONTodoStore> todos;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> memory;
    std::shared_ptr<ScriptedReminderPlanner> planner = std::make_shared<ScriptedReminderPlanner>();
    std::shared_ptr<ui::AppStatusModel> status;
    std::unique_ptr<ui::ReminderEngine> engine;
    /// What the engine's own `playSound` played.
    std::shared_ptr<platform::RecordingSounds> systemSounds = std::make_shared<platform::RecordingSounds>();
    int changes = 0;

    /// With `otherPlanner`, the engine plans with that one instead of the scripted planner.
    explicit ReminderBench(bool withStore = true, bool withPlanner = false, bool idlePipeline = false,
                           std::shared_ptr<ReminderPlanning> otherPlanner = nullptr) {
        todos = std::make_shared<JSONTodoStore>(root.path() / "data" / "reminders.json", clock);
        std::filesystem::create_directories(root.path() / "data");
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(root.path() / "data" / "daxel.sqlite"),
                                                     false, clock);
        memory = std::make_shared<SharedStoreInterfaces>(sqlite);
        auto services = fakes.container();
        services.clock = clock;
        services.store = memory;
        if (withStore) services.todos = todos;
        if (withPlanner) services.reminderPlanner = otherPlanner ? otherPlanner : planner;
        status = std::make_shared<ui::AppStatusModel>(main, services);
        if (!idlePipeline) status->applyPipelineStatus(phase(PipelineStatus::Phase::extracting));
        engine = std::make_unique<ui::ReminderEngine>(services, status, main, scheduler, systemSounds);
        engine->onChange = [this] { ++changes; };
    }
    ~ReminderBench() { engine.reset(); }

    Date now() const { return clock->now(); }
    std::vector<std::string> sounds() const { return systemSounds->played(); }
    /// The sounds of `count` alerts.
    static std::vector<std::string> tinks(std::size_t count) { return std::vector<std::string>(count, "Tink"); }

    /// Runs the main actor until `done` holds (the store's lists arrive on a thread of their own).
    bool settle(const std::function<bool()>& done) { return drainUntil(main, done); }
    /// Runs the main actor until the engine shows the store's current list.
    void sync() {
        ASSERT_TRUE(settle([&] { return *engine->items == todos->list(); }));
        main.drainUntilIdle();
    }
    /// Moves virtual time on, running what the timers post as it goes.
    void advance(double seconds) {
        sync();
        stepVirtualTime(scheduler, main, seconds);
        sync();
    }
    TodoItem added(const std::string& title, std::optional<Date> due) {
        auto item = todos->add(NewTodo{title, std::nullopt, due});
        EXPECT_TRUE(item.has_value());
        return *item;
    }
    std::optional<TodoItem> stored(const UUID& id) {
        for (const auto& t : todos->list())
            if (t.id == id) return t;
        return std::nullopt;
    }
    std::optional<std::string> activeTitle() const {
        return engine->active->has_value() ? std::optional((*engine->active)->title) : std::nullopt;
    }
    std::vector<std::string> waitingTitles() const {
        std::vector<std::string> titles;
        for (const auto& t : *engine->waiting) titles.push_back(t.title);
        return titles;
    }
};

}  // namespace daxel::testing
