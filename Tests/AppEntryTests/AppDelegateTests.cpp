#include "CorvanelleDaxel/AppDelegate.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace daxel;
using namespace daxel::app;

/// A capture engine that records its stop into a shared log.
class LoggedCapture final : public CaptureController {
public:
    explicit LoggedCapture(std::function<void(std::string)> log) : log_(std::move(log)) {}
    CaptureState state() override { return CaptureState::stopped(); }
    AsyncStream<CaptureState> stateUpdates() override { return AsyncStream<CaptureState>::makeStream().stream; }
    void start() override { log_("capture start"); }
    void pause(PauseReason) override {}
    void resume() override {}
    void stop() override { log_("capture stop"); }

private:
    std::function<void(std::string)> log_;
};

/// A focused-field tracker that records its stop into a shared log.
class LoggedFieldFocus final : public FieldFocusSource {
public:
    explicit LoggedFieldFocus(std::function<void(std::string)> log) : log_(std::move(log)) {}
    AsyncStream<FieldFocusEvent> events() override { return AsyncStream<FieldFocusEvent>::makeStream().stream; }
    std::optional<FieldDescriptor> currentField() override { return std::nullopt; }
    void start() override { log_("field focus start"); }
    void stop() override { log_("field focus stop"); }

private:
    std::function<void(std::string)> log_;
};

struct DelegateFixture : ::testing::Test {
    ui::ManualMainActor main;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;
    bool releaseMake = false;
    bool releaseStop = true;
    std::optional<std::exception_ptr> makeFails;
    std::optional<int> exitStatus;
    int exitedNow = 0;
    std::vector<std::pair<std::string, std::string>> alerts;

    void note(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
        changed.notify_all();
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        return log;
    }
    void release(bool& flag) {
        std::lock_guard lock(mutex);
        flag = true;
        changed.notify_all();
    }
    void waitFor(bool& flag) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return flag; });
    }

    AppEnvironment scriptedEnvironment() {
        note("make");
        waitFor(releaseMake);
        if (makeFails) std::rethrow_exception(*makeFails);
        AppEnvironment environment{DaxelServices(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr,
                                                 std::make_shared<LoggedFieldFocus>([this](std::string l) { note(std::move(l)); }),
                                                 nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, false),
                                   [this] { note("pipeline start"); },
                                   [this] {
                                       waitFor(releaseStop);
                                       note("pipeline stop");
                                   },
                                   std::make_shared<LoggedCapture>([this](std::string l) { note(std::move(l)); }),
                                   {},
                                   nullptr,
                                   nullptr,
                                   {}};
        return environment;
    }

    AppDelegate delegate{main, AppDelegate::Hooks{
                                   [this] { return scriptedEnvironment(); },
                                   [this](AppEnvironment&) -> std::shared_ptr<ui::DaxelAppController> {
                                       note("controller");
                                       return nullptr;
                                   },
                                   [this](const std::string& m, const std::string& i) { alerts.emplace_back(m, i); },
                                   [this] { ++exitedNow; },
                                   [this](int status) { exitStatus = status; },
                                   "/home/ada/.local/share/Corvanelle Daxel",
                                   {}}};

    void drainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            main.drain();
            std::this_thread::yield();
        }
    }
};

TEST_F(DelegateFixture, aQuitWhileTheEnvironmentIsBuiltEndsAtOnce) {
    delegate.launch();
    drainUntil([&] { return !lines().empty(); });
    delegate.requestTermination();
    EXPECT_EQ(exitedNow, 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"make"}) << "nothing is stopped";
    {
        std::lock_guard lock(mutex);
        makeFails = std::make_exception_ptr(std::runtime_error("never mind"));
    }
    release(releaseMake);
    main.drainUntilIdle();
}

TEST_F(DelegateFixture, afterTheLaunchCaptureStopsBeforeThePipelineAndASecondQuitEndsAtOnce) {
    release(releaseMake);
    delegate.launch();
    main.drainUntilIdle();
    EXPECT_TRUE(delegate.hasEnvironment());
    EXPECT_EQ(lines(), (std::vector<std::string>{"make", "pipeline start", "controller"}));
    releaseStop = false;
    delegate.requestTermination();
    EXPECT_EQ(exitedNow, 0);
    EXPECT_TRUE(delegate.isTerminating());
    drainUntil([&] { return lines().size() == 5; });
    delegate.requestTermination();
    EXPECT_EQ(exitedNow, 1) << "a second quit while the pipeline stops ends the process";
    release(releaseStop);
    main.drainUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"make", "pipeline start", "controller", "capture stop",
                                                 "field focus stop", "pipeline stop"}));
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(DelegateFixture, aFailedBuildIsShownWithItsDescriptionAndTheDataFolder) {
    struct Case {
        std::exception_ptr error;
        std::string description;
    };
    const Case cases[] = {
        {std::make_exception_ptr(DaxelError::storage("disk I/O error")), DaxelError::storage("disk I/O error").errorDescription()},
        {std::make_exception_ptr(std::runtime_error("The extraction-system prompt is missing.")),
         "The extraction-system prompt is missing."},
    };
    release(releaseMake);
    for (const auto& c : cases) {
        alerts.clear();
        exitStatus.reset();
        makeFails = c.error;
        delegate.launch();
        main.drainUntilIdle();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].first, "corvan-daxel couldn't start");
        EXPECT_EQ(alerts[0].second,
                  c.description + "\n\nYour data folder is /home/ada/.local/share/Corvanelle Daxel.");
        EXPECT_EQ(exitStatus, 1);
        EXPECT_FALSE(delegate.hasEnvironment());
    }
    delegate.requestTermination();
    EXPECT_EQ(exitedNow, 1) << "no environment: the quit ends the process at once";
}

TEST_F(DelegateFixture, urlsOfOtherSchemesOrBeforeTheControllerAreDropped) {
    // No controller yet: nothing to hand them to, and nothing breaks.
    delegate.open({"corvan-daxel://auth", "Corvan-Daxel://auth", "https://example.com", "no scheme"});
    delegate.reopen();
    EXPECT_EQ(delegate.controller(), nullptr);
}
