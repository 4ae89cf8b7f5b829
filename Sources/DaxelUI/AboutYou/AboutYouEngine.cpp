#include "DaxelUI/AboutYou/AboutYouEngine.hpp"

#include "DaxelPlatform/Account/UserAccount.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

namespace daxel::ui {

namespace {

MonotonicClock::Duration aboutYouSeconds(double seconds) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

}  // namespace

/// What one run did off the main actor.
struct AboutYouEngine::RunOutcome {
    std::exception_ptr error;
    std::optional<Date> learnedAt;
    int passes = 0;
};

const std::set<MemoryKind>& AboutYouEngine::learnedKinds() {
    static const std::set<MemoryKind> kinds{MemoryKind::fact, MemoryKind::event, MemoryKind::decision,
                                            MemoryKind::preference, MemoryKind::observation};
    return kinds;
}

AboutYouEngine::AboutYouEngine(const DaxelServices& services, std::shared_ptr<AppStatusModel> status,
                               MainActor& mainActor, Scheduler& scheduler)
    : accountName(&platform::fullUserName),
      store_(services.aboutYou),
      curator_(services.aboutYouCurator),
      memory_(services.store),
      status_(std::move(status)),
      clock_(services.clock ? services.clock : std::make_shared<SystemWallClock>()),
      main_(mainActor),
      scheduler_(scheduler) {
    if (store_) calls_ = std::make_shared<SerialCalls<AboutYouStoring>>(main_, store_);
}

AboutYouEngine::~AboutYouEngine() {
    if (listener_.joinable()) {
        listener_.request_stop();
        listener_.join();
    }
    loop_.cancel();
    pendingTimer_.cancel();
}

bool AboutYouEngine::learns() const { return status_ && status_->settings()->aboutYou.learns; }
bool AboutYouEngine::agentUses() const { return status_ && status_->settings()->aboutYou.agentUses; }

std::vector<AboutFact> AboutYouEngine::factsIn(AboutCategory category) const {
    std::vector<AboutFact> result;
    for (const auto& fact : *facts)
        if (fact.category == category) result.push_back(fact);
    return result;
}

void AboutYouEngine::start() {
    if (!store_ || listener_.joinable()) return;
    auto updates = std::make_shared<AsyncStream<std::vector<AboutFact>>>(store_->updates());
    listener_ = std::jthread([updates, store = store_, &main = main_, weak = std::weak_ptr(self_)](std::stop_token stop) {
        for (;;) {
            std::optional<std::vector<AboutFact>> list;
            try {
                list = updates->next(stop);
            } catch (...) {
                return;
            }
            if (!list || weak.expired()) return;
            std::optional<Date> learned;
            try {
                learned = store->lastLearnedAt();
            } catch (...) {
            }
            main.post([weak, list = std::move(*list), learned]() mutable {
                auto self = weak.lock();
                if (!self) return;
                (*self)->facts.set(std::move(list));
                (*self)->learnedAt.set(learned);
            });
        }
    });
    if (status_) {
        // Told at once with the current status, so an idle pipeline asks for a scan now.
        status_->addPipelineObserver([weak = std::weak_ptr(self_)](const PipelineStatus& status) {
            if (status.phase != PipelineStatus::Phase::idle) return;
            if (auto self = weak.lock()) (*self)->requestScan();
        });
        if (status_->pipeline()->phase == PipelineStatus::Phase::idle) requestScan();
    }
    scheduleLoop(firstRunDelay);
}

void AboutYouEngine::scheduleLoop(double seconds) {
    loop_ = scheduler_.scheduleAfter(aboutYouSeconds(seconds), [&main = main_, weak = std::weak_ptr(self_)] {
        main.post([weak] {
            auto self = weak.lock();
            if (!self) return;
            (*self)->learn(false, [weak] {
                if (auto again = weak.lock()) (*again)->scheduleLoop(runPeriod);
            });
        });
    });
}

void AboutYouEngine::requestScan() {
    if (!curator_ || scanPending_) return;
    double delay = 0;
    if (lastScan_) delay = std::max(0.0, scanSpacing - now().secondsSince(*lastScan_));
    scanPending_ = true;
    auto run = [weak = std::weak_ptr(self_)] {
        auto self = weak.lock();
        if (!self || !(*self)->scanPending_) return;
        (*self)->scanPending_ = false;
        (*self)->learn(false);
    };
    if (delay > 0)
        pendingTimer_ = scheduler_.scheduleAfter(aboutYouSeconds(delay), [&main = main_, run] { main.post(run); });
    else
        main_.post(run);
}

MemoryQuery AboutYouEngine::passQuery(Date now) {
    MemoryQuery query;
    query.kinds = learnedKinds();
    query.statuses = {MemoryStatus::active};
    query.updatedWithin = DateInterval::between(now.adding(-lookBack), now.adding(lookAhead));
    query.limit = readPerPass;
    query.offset = 0;
    return query;
}

std::vector<Memory> AboutYouEngine::unreviewed(std::vector<Memory> read, const std::set<std::string>& reviewed) {
    std::erase_if(read, [&](const Memory& m) { return reviewed.contains(m.id.rawValue); });
    std::stable_sort(read.begin(), read.end(), [](const Memory& a, const Memory& b) { return a.updatedAt > b.updatedAt; });
    return read;
}

void AboutYouEngine::learn(bool force, std::function<void()> done) {
    const auto refuse = [&] {
        if (done) main_.post(std::move(done));
    };
    if (!store_ || !curator_ || *isLearning) return refuse();
    if (!force && (!learns() || (retryAfter_ && now() < *retryAfter_))) return refuse();
    isLearning.set(true);
    lastError.set(std::nullopt);
    std::optional<std::string> userName;
    if (status_ && status_->settings()->userDisplayName) userName = status_->settings()->userDisplayName;
    else if (accountName) userName = accountName();
    auto outcome = std::make_shared<RunOutcome>();
    main_.runBlocking(
        [store = store_, curator = curator_, memory = memory_, clock = clock_, userName, outcome] {
            try {
                for (int pass = 1; pass <= maxPasses; ++pass) {
                    const auto reviewed = store->reviewedMemoryIDs();
                    const Date at = clock->now();
                    auto fresh = memory ? unreviewed(memory->memories(passQuery(at)), reviewed) : std::vector<Memory>{};
                    outcome->passes = pass;
                    if (fresh.empty()) break;
                    const bool more = fresh.size() >= batchSize;
                    if (fresh.size() > batchSize) fresh.resize(batchSize);
                    const auto current = store->facts();
                    const auto changes = curator->curate(current, fresh, userName, at);
                    if (!changes.isEmpty()) store->apply(changes);
                    std::vector<std::string> ids;
                    ids.reserve(fresh.size());
                    for (const auto& m : fresh) ids.push_back(m.id.rawValue);
                    store->markReviewed(ids);
                    if (!more) break;
                }
                outcome->learnedAt = store->lastLearnedAt();
            } catch (...) {
                outcome->error = std::current_exception();
            }
        },
        [weak = std::weak_ptr(self_), outcome, done] {
            if (auto self = weak.lock()) (*self)->finishRun(*outcome);
            if (done) done();
        });
}

void AboutYouEngine::finishRun(const RunOutcome& outcome) {
    const Date end = now();
    if (outcome.error) {
        lastError.set(DisplayText::errorMessage(outcome.error));
        retryAfter_ = end.adding(backOff);
    } else {
        retryAfter_.reset();
        if (outcome.learnedAt) learnedAt.set(outcome.learnedAt);
    }
    lastScan_ = end;
    isLearning.set(false);
}

void AboutYouEngine::storeCall(std::function<void(AboutYouStoring&)> call) {
    if (calls_) calls_->push(std::move(call));
}

void AboutYouEngine::add(const std::string& text, AboutCategory category) {
    storeCall([text, category](AboutYouStoring& store) {
        store.add(category, text, AboutFact::Origin::user, {}, std::nullopt);
    });
}

void AboutYouEngine::edit(const AboutFact& fact, const std::string& text) {
    storeCall([id = fact.id, text](AboutYouStoring& store) { store.edit(id, text); });
}

void AboutYouEngine::move(const AboutFact& fact, AboutCategory category) {
    storeCall([id = fact.id, category](AboutYouStoring& store) { store.move(id, category); });
}

void AboutYouEngine::remove(const AboutFact& fact) {
    storeCall([id = fact.id](AboutYouStoring& store) { store.remove(id); });
}

void AboutYouEngine::clearAll() {
    storeCall([](AboutYouStoring& store) { store.wipe(); });
}

void AboutYouEngine::setLearns(bool on) {
    if (!store_ || !status_) return;
    status_->updateSettings([on](AppSettings& s) { s.aboutYou.learns = on; }, {}, [](std::exception_ptr) {});
}

void AboutYouEngine::setAgentUses(bool on) {
    if (!store_ || !status_) return;
    status_->updateSettings([on](AppSettings& s) { s.aboutYou.agentUses = on; }, {}, [](std::exception_ptr) {});
}

}  // namespace daxel::ui
