// The application's own start and quit, in this process on Qt's offscreen platform and a
// scripted desktop, over a data folder whose memory database holds 100,000 captured records
// (managed mode without an account service, setup done, capture on):
//
//   - BM_ColdStartToActivated: the launch as the program runs it: the environment built off the
//     main thread (AppEnvironment::make: prompts, database, settings and every service), the
//     pipeline started, the controller made and started until it has activated (panel, hot keys,
//     capture, Rader Ivadev, dictation, status). `make_ms` is the build alone. Beside it,
//     BM_OpenMemoryStore: opening SQLiteMemoryStore alone on the same database.
//   - BM_SigtermToExit: SIGTERM raised in the process, through the quit pipe and the delegate's
//     orderly stop (capture, then the pipeline) to the exit status, idle (first argument 0) and
//     with 64 observations of different windows handed to the pipeline just before (64: a full
//     intake); the second argument is how long the application ran after activating, in
//     milliseconds (3,000: settled; 0: at once, while it still loads in the background).
//     `pipeline_stop_ms` is the pipeline's share; `teardown_ms` what the process then spends
//     destroying the controller and the environment on its way out. Beside it, BM_PipelineStop:
//     IngestPipeline::stop alone, on a pipeline built like the application's over the same
//     database, with the same two intakes.
//
// Every iteration starts the application afresh over the same folder; the database's pages are
// in the system's cache after the first, so "cold" is the process's start, not the disk's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "BenchmarkSupport.hpp"
#include "CapturedRecords.hpp"
#include "CorvanelleDaxel/AppDelegate.hpp"
#include "CorvanelleDaxel/QuitSignals.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelPlatform/HotKeys/ScriptedHotKeySystem.hpp"
#include "DaxelPlatform/UserDefaults/UserDefaults.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/AppKit/TrayHost.hpp"
#include "Support/NoReviewPanels.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t kRecords = 100000;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The data folder (and a home of its own for the dropped files), made once.
const fs::path& dataFolder() {
    static const fs::path folder = [] {
        const fs::path root = bench::temporaryFolder("daxel-app-bench-");
        const fs::path data = root / "data";
        fs::create_directories(root / "home");
        ::setenv("CORVANELLE_DAXEL_DATA_DIR", data.c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("CORVAN_DAXEL_LOCAL_PROVIDER");
        ::unsetenv("CORVAN_DAXEL_API_URL");
        {
            const Date now = Date::systemNow();
            SQLiteMemoryStore store(StoreLocation::file(data / "daxel.sqlite"), false,
                                    std::make_shared<FixedWallClock>(now));
            std::mt19937_64 rng(31);
            bench::insertCapturedRecords(store, kRecords, now, rng, bench::syllableWords());
            store.databaseWriter().checkpoint(CheckpointMode::truncate);
        }
        JSONSettingsStore settings(data / "settings.json");
        settings.update([](AppSettings& s) {
            s.hasCompletedOnboarding = true;
            s.capture.isEnabled = true;
        });
        return data;
    }();
    return folder;
}

/// 64 observations of different windows, each a page of new text.
std::vector<CaptureObservation> fullIntake(int round) {
    static const auto words = bench::syllableWords();
    std::mt19937_64 rng(static_cast<uint64_t>(round) + 1);
    std::vector<CaptureObservation> intake;
    for (int i = 0; i < 64; ++i) {
        CaptureObservation o;
        o.observedAt = Date::systemNow();
        o.app = AppIdentity{std::string("com.example.notes"), "Notes", std::nullopt};
        o.windowTitle = "Notes " + std::to_string(round) + "-" + std::to_string(i);
        for (int w = 0; w < 200; ++w) o.visibleText += words[rng() % words.size()] + " ";
        intake.push_back(std::move(o));
    }
    return intake;
}

class Trusted final : public ui::AccessibilityPermissionChecking {
public:
    bool isTrusted() override { return true; }
    void requestTrust() override {}
    void openSystemSettings() override {}
};

/// One run of the application in this process, from launch to the end of its quit.
class Run {
public:
    Run() {
        const auto environment = DaxelPaths::processEnvironment();
        auto presenter =
            std::make_shared<ui::OutboundPreviewWindowPresenter>(main_, std::make_unique<testsupport::NoReviewPanels>());
        app::AppDelegate::Hooks hooks;
        hooks.makeEnvironment = [this, environment, presenter] {
            const auto start = Clock::now();
            auto built = app::AppEnvironment::make(environment, presenter,
                                                   {desktop_, desktop_, std::make_shared<desktop::ScriptedPasteboard>()});
            makeMillis = millisSince(start);
            pipeline = std::dynamic_pointer_cast<IngestPipeline>(built.services.pipeline);
            built.stopPipeline = [this, stop = std::move(built.stopPipeline)] {
                const auto start = Clock::now();
                stop();
                pipelineStopMillis = millisSince(start);
            };
            return built;
        };
        hooks.makeController = [this](app::AppEnvironment& built) {
            ui::DaxelAppController::Desktop shell{tray_,
                                                  hotKeys_,
                                                  [](const KeyboardShortcut&) { return false; },
                                                  [] { return true; },
                                                  [](const std::string&) {},
                                                  [this] { delegate_->requestTermination(); },
                                                  [] {},
                                                  std::nullopt,
                                                  std::make_shared<InMemoryUserDefaults>(),
                                                  std::make_shared<SystemScheduler>()};
            return ui::DaxelAppController::make(main_, shell, built.services, std::make_shared<Trusted>(),
                                                built.coverageProbe, built.outboundReview);
        };
        hooks.showAlert = [this](const std::string&, const std::string& informative) {
            failure = informative;
            leave();
        };
        hooks.exitNow = [this] {
            failure = "the quit ended the process at once";
            leave();
        };
        hooks.exit = [this](int status) {
            exitStatus = status;
            leave();
        };
        hooks.dataFolder = dataFolder().string();
        hooks.started = [this] {
            started = true;
            leave();
        };
        delegate_ = std::make_unique<app::AppDelegate>(main_, std::move(hooks));
    }

    /// Launches and waits until the controller has started; false unless it activated.
    bool launch() {
        delegate_->launch();
        wait();
        return started && !failure && delegate_->controller() && delegate_->controller()->isActive();
    }

    /// Lets the application run for a while.
    void runFor(int milliseconds) {
        if (milliseconds <= 0) return;
        QTimer::singleShot(milliseconds, [this] { leave(); });
        wait();
    }

    /// Raises SIGTERM and waits for the exit status; how long that took, in milliseconds.
    double terminate() {
        app::QuitSignals signals([this] { delegate_->requestTermination(); });
        const auto start = Clock::now();
        ::kill(::getpid(), SIGTERM);
        wait();
        return millisSince(start);
    }

    /// Destroys the controller and the environment, as the process does on its way out.
    void tearDown() { delegate_.reset(); }

    std::shared_ptr<IngestPipeline> pipeline;
    double makeMillis = 0;
    double pipelineStopMillis = 0;
    bool started = false;
    std::optional<int> exitStatus;
    std::optional<std::string> failure;

private:
    void wait() {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    void leave() {
        if (loop_) loop_->quit();
    }

    /// The scripted desktop's timeline; it outlives every desktop, the one capture keeps included.
    static VirtualScheduler& desktopScheduler() {
        static VirtualScheduler scheduler;
        return scheduler;
    }

    ui::QtMainActor main_;
    std::shared_ptr<desktop::ScriptedDesktop> desktop_ =
        std::make_shared<desktop::ScriptedDesktop>(desktopScheduler(), Date::systemNow());
    ui::ScriptedTrayHost tray_;
    ScriptedHotKeySystem hotKeys_;
    std::unique_ptr<app::AppDelegate> delegate_;
    QEventLoop* loop_ = nullptr;
};

void BM_ColdStartToActivated(benchmark::State& state) {
    dataFolder();
    std::vector<double> make;
    for (auto _ : state) {
        Run run;
        const auto start = Clock::now();
        const bool launched = run.launch();
        state.SetIterationTime(millisSince(start) / 1000);
        if (!launched) {
            state.SkipWithError(run.failure.value_or("the controller did not activate").c_str());
            break;
        }
        make.push_back(run.makeMillis);
        run.terminate();
        run.tearDown();
    }
    state.counters["make_ms"] = bench::percentile(make, 0.5);
    state.SetLabel("100,000 records; launch() to activated");
}
BENCHMARK(BM_ColdStartToActivated)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenMemoryStore(benchmark::State& state) {
    const fs::path database = dataFolder() / "daxel.sqlite";
    auto clock = std::make_shared<SystemWallClock>();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(database), false, clock);
        state.SetIterationTime(millisSince(start) / 1000);
        benchmark::DoNotOptimize(store.get());
    }
    state.SetLabel("100,000 records; SQLiteMemoryStore opened alone");
}
BENCHMARK(BM_OpenMemoryStore)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SigtermToExit(benchmark::State& state) {
    dataFolder();
    std::vector<double> pipelineStop, teardown;
    int round = 0;
    for (auto _ : state) {
        Run run;
        if (!run.launch()) {
            state.SkipWithError(run.failure.value_or("the controller did not activate").c_str());
            break;
        }
        run.runFor(static_cast<int>(state.range(1)));
        for (const auto& observation : state.range(0) ? fullIntake(round++) : std::vector<CaptureObservation>{})
            run.pipeline->ingest(observation);
        state.SetIterationTime(run.terminate() / 1000);
        if (run.exitStatus != 0) {
            state.SkipWithError(run.failure.value_or("the quit did not end with 0").c_str());
            break;
        }
        pipelineStop.push_back(run.pipelineStopMillis);
        const auto start = Clock::now();
        run.tearDown();
        teardown.push_back(millisSince(start));
    }
    state.counters["pipeline_stop_ms"] = bench::percentile(pipelineStop, 0.5);
    state.counters["teardown_ms"] = bench::percentile(teardown, 0.5);
    state.SetLabel(std::string(state.range(0) ? "64 observations handed over, then SIGTERM to exit 0"
                                              : "idle: SIGTERM to exit 0") +
                   (state.range(1) ? ", settled" : ", at once after activating"));
}
BENCHMARK(BM_SigtermToExit)
    ->Args({0, 3000})
    ->Args({64, 3000})
    ->Args({0, 0})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PipelineStop(benchmark::State& state) {
    const fs::path folder = dataFolder();
    auto clock = std::make_shared<SystemWallClock>();
    auto store = std::make_shared<SharedStoreInterfaces>(
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock));
    auto settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
    int round = 1000;
    for (auto _ : state) {
        IngestPipeline pipeline(store, settings, nullptr, nullptr, nullptr, nullptr, store, nullptr,
                                std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()), clock,
                                PipelineConfiguration::atLaunch(), std::nullopt);
        pipeline.start();
        for (const auto& observation : state.range(0) ? fullIntake(round++) : std::vector<CaptureObservation>{})
            pipeline.ingest(observation);
        const auto start = Clock::now();
        pipeline.stop();
        state.SetIterationTime(millisSince(start) / 1000);
    }
    state.SetLabel(state.range(0) ? "64 observations handed over, then stop()" : "idle: stop()");
}
BENCHMARK(BM_PipelineStop)->Arg(0)->Arg(64)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
