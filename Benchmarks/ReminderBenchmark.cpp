// Reminders: arming the alert timer and checking for due reminders over 10,000 to-dos, beside one
// plain pass for the earliest alert time; and reading the due time of a 200-character draft, as
// the reminders card does on every keystroke.
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/Reminders/ReminderTime.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;

namespace {

constexpr double kStart = 790'000'000;

std::vector<TodoItem> manyTodos(std::size_t count) {
    std::vector<TodoItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TodoItem item;
        item.id = UUID::make();
        item.title = "Reminder number " + std::to_string(i);
        item.createdAt = Date(kStart - 1000);
        item.isDone = i % 4 == 3;
        // Due times spread over the coming year; none due yet.
        if (i % 3 != 2) item.dueAt = Date(kStart + 600 + static_cast<double>(i) * 3000);
        items.push_back(std::move(item));
    }
    return items;
}

struct EngineBench {
    ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(kStart));
    std::unique_ptr<ReminderEngine> engine;

    EngineBench() {
        DaxelServices services(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        engine = std::make_unique<ReminderEngine>(services, nullptr, main, scheduler);
        engine->playSound = [] {};
        engine->items.set(manyTodos(10'000));
    }
};

void BM_ScheduleNext10000(benchmark::State& state) {
    EngineBench bench;
    for (auto _ : state) bench.engine->scheduleNext();
    benchmark::DoNotOptimize(bench.engine->hasTimer());
}
BENCHMARK(BM_ScheduleNext10000)->Unit(benchmark::kMicrosecond);

void BM_FireDue10000(benchmark::State& state) {
    EngineBench bench;
    for (auto _ : state) bench.engine->fireDue();
    benchmark::DoNotOptimize(bench.engine->active->has_value());
}
BENCHMARK(BM_FireDue10000)->Unit(benchmark::kMicrosecond);

// The reference: one pass over the same list for the earliest alert time.
void BM_EarliestAlertPass10000(benchmark::State& state) {
    const auto items = manyTodos(10'000);
    for (auto _ : state) {
        std::optional<Date> earliest;
        for (const auto& item : items) {
            const auto at = item.alertAt();
            if (at && (!earliest || *at < *earliest)) earliest = at;
        }
        benchmark::DoNotOptimize(earliest);
    }
}
BENCHMARK(BM_EarliestAlertPass10000)->Unit(benchmark::kMicrosecond);

/// Reads the due time of `draft`, padded to 200 characters, once per iteration.
void detectIn(benchmark::State& state, std::string draft) {
    const TimeZone zone{"Europe/Berlin"};
    draft.resize(200, ' ');
    const Date now(kStart);
    for (auto _ : state) benchmark::DoNotOptimize(ReminderTime::detect(draft, now, zone));
}

const std::string kDraftStart = "Remember to send Noor the revised quarterly deck with the printer quotes, the venue "
                                "shortlist and the catering numbers, then call the bank about the card limit";

void BM_DetectDraft200(benchmark::State& state) { detectIn(state, kDraftStart + " tomorrow at 5pm"); }
BENCHMARK(BM_DetectDraft200)->Unit(benchmark::kMicrosecond);

// Most keystrokes: a draft that names no time yet.
void BM_DetectDraft200WithoutTime(benchmark::State& state) { detectIn(state, kDraftStart + " and the fees"); }
BENCHMARK(BM_DetectDraft200WithoutTime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
