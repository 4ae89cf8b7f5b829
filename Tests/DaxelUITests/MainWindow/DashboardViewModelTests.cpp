// The Dashboard's model on virtual time: when it refreshes, what a refresh stores, and the
// stateless rules its cards use.

#include "DaxelUI/MainWindow/Dashboard/DashboardPresentation.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardViewModel.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

using namespace daxel;
using namespace daxel::ui;
namespace P = daxel::ui::DashboardPresentation;

namespace {

constexpr double kStart = 790'000'000;

/// Answers snapshots stamped with the request's time, or fails while told to.
class ScriptedDashboard final : public DashboardProvider {
public:
    DashboardSnapshot snapshot(const DashboardRequest& request) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (fails_) throw std::runtime_error("The database is locked.");
        auto s = answer_;
        s.generatedAt = request.now;
        return s;
    }
    void failing(bool fails) {
        std::lock_guard lock(mutex_);
        fails_ = fails;
    }
    void answer(DashboardSnapshot s) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(s);
    }
    std::vector<Date> times() {
        std::lock_guard lock(mutex_);
        std::vector<Date> t;
        for (const auto& r : requests_) t.push_back(r.now);
        return t;
    }

private:
    std::mutex mutex_;
    std::vector<DashboardRequest> requests_;
    DashboardSnapshot answer_;
    bool fails_ = false;
};

PipelineStatus pipelineIn(PipelineStatus::Phase phase) {
    PipelineStatus s;
    s.phase = phase;
    return s;
}

struct DashboardBench {
    ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(scheduler, Date(kStart));
    daxel::testing::StatusServices fakes;
    std::shared_ptr<ScriptedDashboard> provider = std::make_shared<ScriptedDashboard>();
    std::shared_ptr<AppStatusModel> status;
    std::unique_ptr<DashboardViewModel> model;

    explicit DashboardBench(bool withProvider = true) {
        auto services = fakes.container();
        services.clock = clock;
        if (withProvider) services.dashboard = provider;
        status = std::make_shared<AppStatusModel>(main, services);
        model = std::make_unique<DashboardViewModel>(
            services, status, std::make_shared<GregorianCalendar>(TimeZone{"Europe/Berlin"}), main, scheduler);
    }
    /// Moves time on in tenths of a second, running what the timers post as it goes.
    void advance(double seconds) {
        main.drainUntilIdle();
        for (int steps = static_cast<int>(seconds * 10 + 0.5); steps > 0; --steps) {
            scheduler.advance(std::chrono::milliseconds(100));
            main.drainUntilIdle();
        }
    }
    std::vector<double> refreshTimes() {
        std::vector<double> t;
        for (const auto& d : provider->times()) t.push_back(d.secondsSince(Date(kStart)));
        return t;
    }
    void pipelineReports() { status->applyPipelineStatus(pipelineIn(PipelineStatus::Phase::extracting)); }
};

TEST(DashboardViewModelRefresh, anAppearanceRefreshesAtOnceThenEveryMinuteUntilItDisappears) {
    DashboardBench bench;
    EXPECT_TRUE(bench.refreshTimes().empty());  // the first pipeline call found it hidden
    bench.model->appeared();
    bench.advance(0);
    EXPECT_EQ(bench.refreshTimes(), std::vector<double>{0});
    ASSERT_TRUE(bench.model->snapshot->has_value());
    EXPECT_EQ((*bench.model->snapshot)->generatedAt, Date(kStart));
    EXPECT_FALSE(*bench.model->isLoading);
    bench.advance(59.9);
    EXPECT_EQ(bench.refreshTimes().size(), 1u);
    bench.advance(0.1);
    EXPECT_EQ(bench.refreshTimes(), (std::vector<double>{0, 60}));
    bench.model->disappeared();
    bench.advance(300);
    EXPECT_EQ(bench.refreshTimes().size(), 2u);
}

TEST(DashboardViewModelRefresh, pipelineChangesRefreshAtMostEveryTwoSecondsAndOnlyWhileVisible) {
    DashboardBench bench;
    bench.pipelineReports();  // hidden: never a refresh, not even later
    bench.advance(5);
    EXPECT_TRUE(bench.refreshTimes().empty());

    bench.model->appeared();
    bench.advance(0);
    bench.pipelineReports();  // no earlier pipeline refresh: at once
    bench.advance(0);
    EXPECT_EQ(bench.refreshTimes(), (std::vector<double>{5, 5}));
    EXPECT_EQ(bench.model->lastPipelineRefresh(), Date(kStart + 5));
    bench.advance(0.5);
    bench.pipelineReports();  // 0.5 s after the last: waits 1.5 s more
    bench.pipelineReports();  // absorbed
    bench.advance(1.4);
    EXPECT_EQ(bench.refreshTimes().size(), 2u);
    bench.advance(0.1);
    EXPECT_EQ(bench.refreshTimes().size(), 3u);
    EXPECT_NEAR(bench.refreshTimes().back(), 7.0, 1e-6);

    // Leaving during the wait cancels it and keeps the last start.
    bench.advance(0.5);
    bench.pipelineReports();
    bench.model->disappeared();
    bench.advance(5);
    EXPECT_EQ(bench.refreshTimes().size(), 3u);
    ASSERT_TRUE(bench.model->lastPipelineRefresh().has_value());
    EXPECT_NEAR(bench.model->lastPipelineRefresh()->secondsSince(Date(kStart)), 7.0, 1e-6);
}

TEST(DashboardViewModelRefresh, aFailureKeepsTheLastSnapshotAndTheNextSuccessClearsTheError) {
    DashboardBench bench;
    bench.model->refresh();
    bench.advance(0);
    ASSERT_TRUE(bench.model->snapshot->has_value());
    bench.provider->failing(true);
    bench.advance(1);
    bench.model->refresh();
    bench.advance(0);
    EXPECT_EQ(*bench.model->errorMessage, std::optional<std::string>("The database is locked."));
    EXPECT_EQ((*bench.model->snapshot)->generatedAt, Date(kStart));
    EXPECT_FALSE(*bench.model->isLoading);
    bench.provider->failing(false);
    bench.model->refresh();
    bench.advance(0);
    EXPECT_EQ(*bench.model->errorMessage, std::nullopt);
    EXPECT_EQ((*bench.model->snapshot)->generatedAt, Date(kStart + 1));
}

TEST(DashboardViewModelRefresh, withoutAProviderEveryRefreshSaysTheDatabaseIsMissing) {
    DashboardBench bench(false);
    EXPECT_FALSE(bench.model->isAvailable());
    bench.model->appeared();
    bench.advance(0);
    EXPECT_EQ(*bench.model->errorMessage, std::optional<std::string>(std::string(DashboardViewModel::unavailableMessage)));
    EXPECT_FALSE(bench.model->snapshot->has_value());
    EXPECT_FALSE(*bench.model->isLoading);
}

TEST(DashboardViewModelRefresh, theSettingsCallGuideReplacesTheProvidersOne) {
    struct Case {
        std::optional<int64_t> fromProvider;
        std::optional<int64_t> inSettings;
    };
    for (const auto& c : {Case{0, 300}, Case{std::nullopt, 300}, Case{250, std::nullopt}}) {
        DashboardBench bench;
        DashboardSnapshot s;
        s.usage.dailyCallSoftLimit = c.fromProvider;
        bench.provider->answer(s);
        auto settings = bench.status->settings().get();
        settings.ai.dailyCallSoftLimit = c.inSettings;
        bench.status->setSettings(settings);
        bench.model->refresh();
        bench.advance(0);
        ASSERT_TRUE(bench.model->snapshot->has_value());
        EXPECT_EQ((*bench.model->snapshot)->usage.dailyCallSoftLimit, c.inSettings);
    }
}

TEST(DashboardPresentationRules, dueStatesAroundNowAndTheThreeDayHorizon) {
    const Date now(kStart);
    const double horizon = 259'200;
    const auto item = [](std::optional<Date> due) { return CommitmentItem{Memory{}, due}; };
    EXPECT_EQ(P::due(item(now), now, horizon), P::Due::dueSoon);
    EXPECT_EQ(P::due(item(now.adding(-1)), now, horizon), P::Due::overdue);
    EXPECT_EQ(P::due(item(now.adding(horizon)), now, horizon), P::Due::dueSoon);
    EXPECT_EQ(P::due(item(now.adding(horizon + 1)), now, horizon), P::Due::later);
    EXPECT_EQ(P::due(item(std::nullopt), now, horizon), P::Due::undated);
}

TEST(DashboardPresentationRules, healthPutsErrorsFirstThenTheMissingModelThenWork) {
    PipelineHealth withError;
    withError.lastError = "Run failed";
    auto statusError = pipelineIn(PipelineStatus::Phase::idle);
    statusError.lastError = "Status failed";
    statusError.extractionUnavailable = true;
    EXPECT_EQ(P::health(withError, statusError), P::Health::attention("Status failed"));
    auto noModel = pipelineIn(PipelineStatus::Phase::idle);
    noModel.extractionUnavailable = true;
    EXPECT_EQ(P::health(withError, noModel), P::Health::attention("Run failed"));
    EXPECT_EQ(P::health(PipelineHealth{}, noModel), P::Health::attention(std::string(P::extractionNeedsModel)));
    EXPECT_EQ(P::health(PipelineHealth{}, pipelineIn(PipelineStatus::Phase::indexing)), P::Health::working());
    EXPECT_EQ(P::health(PipelineHealth{}, pipelineIn(PipelineStatus::Phase::idle)), P::Health::healthy());
    PipelineHealth running;
    running.lastRun = ExtractionRun{};
    running.lastRun->status = ExtractionRunStatus::running;
    EXPECT_EQ(P::health(running, pipelineIn(PipelineStatus::Phase::idle)), P::Health::working());
    running.lastRun->status = ExtractionRunStatus::failed;
    EXPECT_EQ(P::health(running, pipelineIn(PipelineStatus::Phase::idle)), P::Health::healthy());
}

TEST(DashboardPresentationRules, usageFiguresBudgetTokensAndProblemSends) {
    ModelUsageSummary usage;
    EXPECT_EQ(P::callBudgetFraction(usage), std::nullopt);
    usage.dailyCallSoftLimit = 0;
    EXPECT_EQ(P::callBudgetFraction(usage), std::nullopt);
    usage.dailyCallSoftLimit = 300;
    usage.callsToday = 450;
    EXPECT_EQ(P::callBudgetFraction(usage), 1.0);
    usage.callsToday = 75;
    EXPECT_EQ(P::callBudgetFraction(usage), 0.25);

    EXPECT_EQ(P::tokenSummary(usage, "en_US"), std::nullopt);
    usage.inputTokensThisWeek = 1'234'567;
    usage.outputTokensThisWeek = 890;
    EXPECT_EQ(P::tokenSummary(usage, "en_US"), "1,234,567 in \u00B7 890 out");
    usage.inputTokensThisWeek = 0;
    usage.outputTokensThisWeek = 5;
    EXPECT_EQ(P::tokenSummary(usage, "en_US"), "0 in \u00B7 5 out");

    usage.outcomesThisWeek = {{TransmissionOutcome::sent, 9}, {TransmissionOutcome::pending, 2}};
    EXPECT_EQ(P::problemSends(usage), 0);
    usage.outcomesThisWeek[TransmissionOutcome::failed] = 3;
    usage.outcomesThisWeek[TransmissionOutcome::declinedByUser] = 1;
    usage.outcomesThisWeek[TransmissionOutcome::blockedByPolicy] = 2;
    EXPECT_EQ(P::problemSends(usage), 6);
}

TEST(DashboardPresentationRules, barHeightsAreSharesOfTheBusiestHour) {
    const auto buckets = [](std::vector<int64_t> counts) {
        std::vector<ActivityBucket> b;
        for (auto c : counts) b.push_back(ActivityBucket{DateInterval{}, c, {}});
        return b;
    };
    EXPECT_EQ(P::barHeights(buckets({2, 4, 1})), (std::vector<double>{0.5, 1.0, 0.25}));
    EXPECT_EQ(P::barHeights(buckets({0, 0})), (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(P::barHeights({}).empty());
}

}  // namespace
