#include "CaptureTestSupport.hpp"

#include "DaxelCapture/DaxelCapture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

namespace daxel::endtoendtest {
namespace {

class CollectingSink final : public ObservationSink {
public:
    void ingest(const CaptureObservation& o) override {
        std::lock_guard lock(mutex);
        titles.push_back(o.windowTitle.value_or(""));
    }
    std::mutex mutex;
    std::vector<std::string> titles;
};

// Desktop, source, engine and sink as the application assembles them, on the scripted workspace.
TEST(CaptureModule, WorkspaceDayThroughEngineToSink) {
    capturetest::Desk desk(capturetest::Desk::fixtureFile("workspace.json"));
    auto sink = std::make_shared<CollectingSink>();
    auto parts = DaxelCaptureModule::assemble(desk.desktop, sink, capturetest::standardSettings(), desk.scheduler,
                                              desk.desktop->wallClock(), &desk.desktop->clock());
    std::vector<CaptureState> states;
    std::mutex m;
    std::condition_variable recorded;
    std::unique_ptr<Task<void>> watcher;
    desk.scheduler.settle([&] {
        auto updates = std::make_shared<AsyncStream<CaptureState>>(parts.engine->stateUpdates());
        watcher = std::make_unique<Task<void>>([&, updates](std::stop_token token) {
            while (auto s = updates->next(token)) {
                std::lock_guard lock(m);
                states.push_back(*s);
                recorded.notify_all();
            }
        });
    });
    desk.desktop->load(JSONValue::parse(R"({"timeline": [
        {"at": 2, "do": "activate", "pid": 103},
        {"at": 4, "do": "activate", "pid": 101},
        {"at": 6, "do": "activate", "pid": 102},
        {"at": 8, "do": "lock"},
        {"at": 10, "do": "activate", "pid": 105},
        {"at": 12, "do": "unlock"},
        {"at": 14, "do": "quit", "pid": 105}]})"));
    desk.scheduler.settle([&] { parts.engine->start(); });
    desk.advance(20);
    desk.scheduler.settle([&] { parts.engine->stop(); });
    {
        // The watcher's thread takes the last state from the stream on its own time: let it record
        // the stop before the watcher is stopped.
        std::unique_lock lock(m);
        recorded.wait_for(lock, std::chrono::seconds(30),
                          [&] { return states.size() > 1 && states.back() == CaptureState::stopped(); });
    }
    desk.scheduler.settle([&] { watcher.reset(); });
    {
        std::lock_guard lock(sink->mutex);
        // The editor at the start, the browser page, and the notes once the screen is unlocked; the
        // editor's return within 600 s is a duplicate and the password manager is never read.
        EXPECT_EQ(sink->titles, (std::vector<std::string>{"Plan.txt", "Release notes", "Groceries"}));
    }
    const std::vector<CaptureState> expected{CaptureState::stopped(),
                                             CaptureState::running(),
                                             CaptureState::paused(PauseReason::excludedContext),
                                             CaptureState::running(),
                                             CaptureState::paused(PauseReason::screenLocked),
                                             CaptureState::running(),
                                             CaptureState::stopped()};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(parts.source->latestObservation()->windowTitle, "Groceries");
    EXPECT_THROW(DaxelCaptureModule::makeEngine(sink, capturetest::standardSettings()), std::logic_error);
}

}  // namespace
}  // namespace daxel::endtoendtest
