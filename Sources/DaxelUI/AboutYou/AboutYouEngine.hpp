#pragma once
// The one model of what the system knows about the user: it mirrors the fact store's list,
// carries the user's own changes to the store, and learns new facts from recent memories through
// the curator in throttled background runs: a slow periodic loop, and scans asked for whenever
// the ingest pipeline turns idle (spaced from the end of the last run, one waiting at a time).
// A failed run holds unforced runs off for a while; a forced run ("Update now") does not wait.
//
// Main actor only. Reviewed memories and the last-learned time are the store's; the engine's
// own timing (last run, back-off) lives only in memory.

#include "DaxelCore/AboutYou/AboutFact.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/Lifecycle/SerialCalls.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui {

class AppStatusModel;

class AboutYouEngine {
public:
    static constexpr double firstRunDelay = 40;
    static constexpr double runPeriod = 1200;
    static constexpr double scanSpacing = 300;
    static constexpr double backOff = 1200;
    static constexpr double lookBack = 7'776'000;
    static constexpr double lookAhead = 86'400;
    static constexpr int64_t readPerPass = 300;
    static constexpr std::size_t batchSize = 40;
    static constexpr int maxPasses = 3;
    /// The memory kinds learning reads; commitments and summaries are never offered.
    static const std::set<MemoryKind>& learnedKinds();

    AboutYouEngine(const DaxelServices& services, std::shared_ptr<AppStatusModel> status, MainActor& mainActor,
                   Scheduler& scheduler);
    /// Stops the listener and the timers; a run already started finishes off the main actor and
    /// reports to nobody.
    ~AboutYouEngine();
    AboutYouEngine(const AboutYouEngine&) = delete;
    AboutYouEngine& operator=(const AboutYouEngine&) = delete;

    /// The store's latest list, in its order.
    Observed<std::vector<AboutFact>> facts;
    Observed<bool> isLearning{false};
    /// The store's last-learned time.
    Observed<std::optional<Date>> learnedAt;
    /// The text of the last failed run; cleared when a run begins.
    Observed<std::optional<std::string>> lastError;
    /// The account's full name, used when the settings hold no display name; tests replace it.
    std::function<std::optional<std::string>()> accountName;

    bool isAvailable() const { return store_ != nullptr; }
    bool canLearn() const { return curator_ != nullptr; }
    bool learns() const;
    bool agentUses() const;
    const std::shared_ptr<AppStatusModel>& status() const { return status_; }
    Date now() const { return clock_->now(); }

    /// Follows the store, the pipeline and the periodic loop; once, and only with a store.
    void start();
    bool isStarted() const { return listener_.joinable(); }

    /// One learning run; `done` runs on the main actor when it is over (at once when refused).
    void learn(bool force, std::function<void()> done = {});

    std::vector<AboutFact> factsIn(AboutCategory category) const;
    void add(const std::string& text, AboutCategory category);
    void edit(const AboutFact& fact, const std::string& text);
    void move(const AboutFact& fact, AboutCategory category);
    void remove(const AboutFact& fact);
    void clearAll();
    void setLearns(bool on);
    void setAgentUses(bool on);

    std::optional<Date> lastScan() const { return lastScan_; }
    std::optional<Date> retryAfter() const { return retryAfter_; }
    bool hasPendingScan() const { return scanPending_; }

    /// A pass's bookkeeping: of the memories read, those not yet reviewed, newest update first
    /// (ties keep the order read).
    static std::vector<Memory> unreviewed(std::vector<Memory> read, const std::set<std::string>& reviewed);
    /// The query of one pass at `now`.
    static MemoryQuery passQuery(Date now);

private:
    struct RunOutcome;
    void requestScan();
    void scheduleLoop(double seconds);
    void finishRun(const RunOutcome& outcome);
    void storeCall(std::function<void(AboutYouStoring&)> call);

    std::shared_ptr<AboutYouStoring> store_;
    std::shared_ptr<AboutYouCurating> curator_;
    std::shared_ptr<MemoryStore> memory_;
    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<const WallClock> clock_;
    MainActor& main_;
    Scheduler& scheduler_;
    std::shared_ptr<SerialCalls<AboutYouStoring>> calls_;
    std::jthread listener_;
    TimerHandle loop_;
    bool scanPending_ = false;
    TimerHandle pendingTimer_;
    std::optional<Date> lastScan_;
    std::optional<Date> retryAfter_;
    // Work that comes back to the main actor holds this weakly and does nothing once it is gone.
    std::shared_ptr<AboutYouEngine*> self_ = std::make_shared<AboutYouEngine*>(this);
};

}  // namespace daxel::ui
