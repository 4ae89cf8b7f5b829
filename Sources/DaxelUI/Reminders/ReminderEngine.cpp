#include "DaxelUI/Reminders/ReminderEngine.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelPlatform/Account/UserAccount.hpp"
#include "DaxelPlatform/Sounds/Linux/CanberraSounds.hpp"
#include "DaxelUI/Lifecycle/FollowOnMainActor.hpp"
#include "DaxelUI/Reminders/ReminderTime.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace daxel::ui {

namespace {

MonotonicClock::Duration reminderSeconds(double seconds) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

bool holdsID(const std::vector<TodoItem>& list, const UUID& id) {
    return std::any_of(list.begin(), list.end(), [&](const TodoItem& t) { return t.id == id; });
}

constexpr const char* alertSound = "Tink";

std::function<void()> playingAlert(std::shared_ptr<platform::SystemSounds> sounds) {
    if (sounds) return [sounds] { sounds->play(alertSound); };
    return [] {
        static platform::CanberraSounds desktopSounds;
        desktopSounds.play(alertSound);
    };
}

// What one scan did off the main actor.
struct ScanOutcome {
    bool failed = false;
    bool reachedEnd = false;
};

}  // namespace

ReminderEngine::ReminderEngine(const DaxelServices& services, std::shared_ptr<AppStatusModel> status,
                               MainActor& mainActor, Scheduler& scheduler,
                               std::shared_ptr<platform::SystemSounds> sounds)
    : clock(services.clock),
      playSound(playingAlert(std::move(sounds))),
      store_(services.todos),
      memory_(services.store),
      planner_(services.reminderPlanner),
      status_(std::move(status)),
      main_(mainActor),
      scheduler_(scheduler) {
    if (store_) queue_ = std::make_shared<SerialCalls<TodoStoring>>(main_, store_);
}

ReminderEngine::~ReminderEngine() { stop(); }

std::vector<TodoItem> ReminderEngine::open() const {
    std::vector<TodoItem> result;
    for (const auto& item : *items)
        if (!item.isDone) result.push_back(item);
    return result;
}

std::vector<TodoItem> ReminderEngine::done() const {
    std::vector<TodoItem> result;
    for (const auto& item : *items)
        if (item.isDone) result.push_back(item);
    return result;
}

void ReminderEngine::start() {
    if (!store_ || listener_.joinable()) return;
    listener_ = followOnMainActor(main_, store_->updates(),
                                  [weak = std::weak_ptr(self_)](std::vector<TodoItem> list) {
                                      if (auto self = weak.lock()) (*self)->apply(std::move(list));
                                  });
    if (status_) {
        // Told at once with the current status, so an idle pipeline asks for a scan now.
        status_->addPipelineObserver([weak = std::weak_ptr(self_)](const PipelineStatus& status) {
            if (status.phase != PipelineStatus::Phase::idle) return;
            if (auto self = weak.lock()) (*self)->requestScan();
        });
        if (status_->pipeline()->phase == PipelineStatus::Phase::idle) requestScan();
    }
    scheduleLoop(firstScanDelay);
}

void ReminderEngine::stop() {
    if (listener_.joinable()) {
        listener_.request_stop();
        listener_.join();
    }
    listener_ = {};
    timer_.cancel();
    ++timerGeneration_;
    scanLoop_.cancel();
    ++loopGeneration_;
    pendingTimer_.cancel();
    ++pendingGeneration_;
    scanPending_ = false;
}

void ReminderEngine::apply(std::vector<TodoItem> list) {
    items.set(std::move(list));
    scheduleNext();
}

void ReminderEngine::scheduleNext() {
    timer_.cancel();
    const auto generation = ++timerGeneration_;
    const Date current = now();
    std::optional<Date> earliest;
    for (const auto& item : *items) {
        const auto at = item.alertAt();
        if (!at) continue;
        if (active->has_value() && (*active)->id == item.id) continue;
        if (holdsID(*waiting, item.id)) continue;
        if (at->secondsSince(current) >= horizon) continue;
        if (!earliest || *at < *earliest) earliest = at;
    }
    if (!earliest) return;
    const double wait = std::min(std::max(0.0, earliest->secondsSince(current)), longestWait);
    timer_ = scheduler_.scheduleAfter(reminderSeconds(wait), [&main = main_, weak = std::weak_ptr(self_), generation] {
        main.post([weak, generation] {
            auto self = weak.lock();
            if (!self || (*self)->timerGeneration_ != generation) return;
            (*self)->fireDue();
        });
    });
}

void ReminderEngine::fireDue() {
    const Date current = now();
    std::vector<TodoItem> due;
    for (const auto& item : *items) {
        const auto at = item.alertAt();
        if (!at || *at > current) continue;
        if (active->has_value() && (*active)->id == item.id) continue;
        if (holdsID(*waiting, item.id)) continue;
        due.push_back(item);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const TodoItem& a, const TodoItem& b) { return *a.alertAt() < *b.alertAt(); });
    if (!due.empty()) {
        auto queued = *waiting;
        queued.insert(queued.end(), due.begin(), due.end());
        waiting.set(std::move(queued));
        showNext();
    }
    scheduleNext();
}

void ReminderEngine::showNext() {
    if (active->has_value() || waiting->empty()) return;
    auto queued = *waiting;
    auto head = queued.front();
    queued.erase(queued.begin());
    waiting.set(std::move(queued));
    active.set(std::move(head));
    if (playSound) playSound();
    changed();
}

void ReminderEngine::changed() {
    if (onChange) onChange();
}

void ReminderEngine::takeOff(UUID id) {
    if (active->has_value() && (*active)->id == id) {
        active.set(std::nullopt);
        showNext();
        changed();
    }
    if (holdsID(*waiting, id)) {
        auto rest = *waiting;
        std::erase_if(rest, [&](const TodoItem& t) { return t.id == id; });
        waiting.set(std::move(rest));
    }
}

void ReminderEngine::storeCall(std::function<void(TodoStoring&)> call) {
    if (queue_) queue_->push(std::move(call));
}

bool ReminderEngine::add(const std::string& title, std::optional<Date> due) {
    const std::string trimmed(Text::trimmingWhiteSpace(title));
    if (trimmed.empty() || !store_) return false;
    if (!due) due = ReminderTime::detect(trimmed, now());
    NewTodo todo{trimmed, std::nullopt, due, TodoOrigin::manual, std::nullopt, std::nullopt, std::nullopt};
    storeCall([todo](TodoStoring& store) { store.add(todo); });
    return true;
}

void ReminderEngine::rename(const TodoItem& item, const std::string& title) {
    storeCall([id = item.id, title](TodoStoring& store) { store.update(id, title, std::nullopt); });
}

void ReminderEngine::setDue(const TodoItem& item, std::optional<Date> due) {
    const UUID id = item.id;
    takeOff(id);
    storeCall([id, due](TodoStoring& store) { store.update(id, std::nullopt, std::optional(due)); });
}

void ReminderEngine::toggle(const TodoItem& item) {
    const UUID id = item.id;
    const bool done = !item.isDone;
    takeOff(id);
    storeCall([id, done](TodoStoring& store) { store.setDone(id, done); });
}

void ReminderEngine::complete(const TodoItem& item) {
    const UUID id = item.id;
    takeOff(id);
    storeCall([id](TodoStoring& store) { store.setDone(id, true); });
}

void ReminderEngine::remove(const TodoItem& item) {
    const UUID id = item.id;
    takeOff(id);
    storeCall([id](TodoStoring& store) { store.remove(id); });
}

void ReminderEngine::clearDone() {
    storeCall([](TodoStoring& store) { store.clearDone(); });
}

void ReminderEngine::snooze(const TodoItem& item, double seconds) {
    const UUID id = item.id;
    takeOff(id);
    storeCall([id, until = now().adding(seconds)](TodoStoring& store) { store.snooze(id, until); });
}

void ReminderEngine::snoozeActive(double seconds) {
    if (active->has_value()) snooze(**active, seconds);
}

void ReminderEngine::completeActive() {
    if (active->has_value()) complete(**active);
}

void ReminderEngine::dismissActive() {
    if (!active->has_value()) return;
    const UUID id = (*active)->id;
    storeCall([id](TodoStoring& store) { store.markReminded(id); });
    active.set(std::nullopt);
    showNext();
    changed();
}

// Scans.

void ReminderEngine::scheduleLoop(double seconds) {
    const auto generation = ++loopGeneration_;
    scanLoop_ = scheduler_.scheduleAfter(reminderSeconds(seconds), [&main = main_, weak = std::weak_ptr(self_),
                                                                    generation] {
        main.post([weak, generation] {
            auto self = weak.lock();
            if (!self || (*self)->loopGeneration_ != generation) return;
            (*self)->scan([weak, generation] {
                auto again = weak.lock();
                if (!again || (*again)->loopGeneration_ != generation) return;
                (*again)->scheduleLoop(scanPeriod);
            });
        });
    });
}

void ReminderEngine::requestScan() {
    if (!planner_ || scanPending_) return;
    double delay = 0;
    if (lastScan_) delay = std::max(0.0, scanSpacing - now().secondsSince(*lastScan_));
    scanPending_ = true;
    const auto generation = ++pendingGeneration_;
    auto run = [weak = std::weak_ptr(self_), generation] {
        auto self = weak.lock();
        if (!self || (*self)->pendingGeneration_ != generation || !(*self)->scanPending_) return;
        (*self)->scanPending_ = false;
        (*self)->scan();
    };
    if (delay > 0)
        pendingTimer_ = scheduler_.scheduleAfter(reminderSeconds(delay),
                                                 [&main = main_, run] { main.post(run); });
    else
        main_.post(run);
}

void ReminderEngine::scan(std::function<void()> done) {
    const auto finishAtOnce = [&] {
        if (done) main_.post(std::move(done));
    };
    if (!store_ || !planner_ || *isScanning || (retryAfter_ && now() < *retryAfter_)) return finishAtOnce();
    isScanning.set(true);
    auto outcome = std::make_shared<ScanOutcome>();
    main_.runBlocking(
        [store = store_, memory = memory_, planner = planner_, clock = clock, outcome] {
            try {
                const auto reviewed = store->reviewedMemoryIDs();
                const Date start = clock->now();
                MemoryQuery query;
                query.kinds = std::set{MemoryKind::commitment};
                query.statuses = {MemoryStatus::active};
                query.updatedWithin = DateInterval::between(start.adding(-lookBack), start.adding(lookAhead));
                query.limit = queryLimit;
                query.offset = 0;
                auto found = memory->memories(query);
                std::vector<Memory> fresh;
                for (auto& m : found)
                    if (!reviewed.contains(m.id.rawValue)) fresh.push_back(std::move(m));
                std::stable_sort(fresh.begin(), fresh.end(),
                                 [](const Memory& a, const Memory& b) { return a.updatedAt > b.updatedAt; });
                if (fresh.size() > offeredPerScan) fresh.resize(offeredPerScan);
                if (fresh.empty()) return;
                std::vector<ReminderCandidate> candidates;
                std::vector<std::string> skipped;
                for (auto& m : fresh) {
                    std::vector<TypedID<SourceRecord>> ids;
                    for (const auto& ref : m.provenance.evidence)
                        if (std::find(ids.begin(), ids.end(), ref.sourceRecordID) == ids.end())
                            ids.push_back(ref.sourceRecordID);
                    auto sources = ids.empty() ? std::vector<SourceRecord>{} : memory->sources(ids);
                    if (sources.empty())
                        skipped.push_back(m.id.rawValue);
                    else
                        candidates.push_back(ReminderCandidate{std::move(m), std::move(sources)});
                }
                store->markReviewed(skipped);
                if (candidates.empty()) return;
                const auto planned = planner->plan(candidates, start, platform::fullUserName(), TimeZone::current());
                for (const auto& reminder : planned) store->add(reminder.newTodo());
                std::vector<std::string> looked;
                for (const auto& c : candidates) looked.push_back(c.memory.id.rawValue);
                store->markReviewed(looked);
                outcome->reachedEnd = true;
            } catch (...) {
                outcome->failed = true;
            }
        },
        [weak = std::weak_ptr(self_), outcome, done] {
            if (auto self = weak.lock()) (*self)->finishScan(outcome->failed, outcome->reachedEnd, done);
            else if (done) done();
        });
}

void ReminderEngine::finishScan(bool failed, bool reachedEnd, const std::function<void()>& done) {
    const Date end = now();
    if (failed) retryAfter_ = end.adding(holdOff);
    else if (reachedEnd) retryAfter_.reset();
    lastScan_ = end;
    isScanning.set(false);
    if (done) done();
}

}  // namespace daxel::ui
