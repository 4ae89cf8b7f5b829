#pragma once
// Recording stand-ins for the services the application shell talks to: a settings store that can
// refuse writes, a capture engine and a pipeline whose feeds the test drives, and a container
// holding them with every other service absent.

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace daxel::testing {

class FakeSettingsStore final : public SettingsStore {
public:
    AppSettings current() override {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    // Like the real store, each change reaches the feed in the order the changes were made: a
    // later change's document is never followed by an earlier one's.
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        std::lock_guard order(order_);
        AppSettings after;
        {
            std::lock_guard lock(mutex_);
            ++writes;
            if (refuseWrites) throw DaxelError::storage("disk full");
            change(settings_);
            after = settings_;
        }
        feed_.yield(after);
        return after;
    }
    AsyncStream<AppSettings> updates() override {
        std::lock_guard order(order_);
        return feed_.subscribe(current());
    }

    /// Changes the document as another window would.
    void replace(AppSettings settings) {
        std::lock_guard order(order_);
        {
            std::lock_guard lock(mutex_);
            settings_ = settings;
        }
        feed_.yield(settings);
    }

    bool refuseWrites = false;
    int writes = 0;

private:
    std::mutex order_, mutex_;
    AppSettings settings_ = AppSettings::defaults();
    AsyncStreamBroadcaster<AppSettings> feed_{BufferingPolicy::unbounded()};
};

class FakeCapture final : public CaptureController {
public:
    CaptureState state() override {
        std::lock_guard lock(mutex_);
        return state_;
    }
    AsyncStream<CaptureState> stateUpdates() override {
        ++subscriptions;
        return feed_.subscribe(state());
    }
    void start() override { record("start", CaptureState::running()); }
    void pause(PauseReason reason) override {
        record(reason == PauseReason::user ? "pause(user)" : "pause", CaptureState::paused(reason));
    }
    void resume() override { record("resume", CaptureState::running()); }
    void stop() override { record("stop", CaptureState::stopped()); }

    void set(CaptureState state) {
        {
            std::lock_guard lock(mutex_);
            state_ = state;
        }
        feed_.yield(state);
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int subscriptions = 0;

private:
    void record(std::string call, CaptureState next) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        set(next);
    }
    std::mutex mutex_;
    CaptureState state_ = CaptureState::stopped();
    std::vector<std::string> calls_;
    AsyncStreamBroadcaster<CaptureState> feed_{BufferingPolicy::unbounded()};
};

class FakePipeline final : public IngestPipelineControl {
public:
    PipelineStatus status() override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    AsyncStream<PipelineStatus> statusUpdates() override { return feed_.subscribe(status()); }
    void flush() override {}

    void publish(PipelineStatus status) {
        {
            std::lock_guard lock(mutex_);
            status_ = status;
        }
        feed_.yield(status);
    }

private:
    std::mutex mutex_;
    PipelineStatus status_;
    AsyncStreamBroadcaster<PipelineStatus> feed_{BufferingPolicy::unbounded()};
};

/// The three services the status model follows, in a container with nothing else.
struct StatusServices {
    std::shared_ptr<FakeSettingsStore> settings = std::make_shared<FakeSettingsStore>();
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<FakePipeline> pipeline = std::make_shared<FakePipeline>();

    DaxelServices container() const {
        return DaxelServices(nullptr, settings, nullptr, capture, pipeline, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    }
};

}  // namespace daxel::testing
