#pragma once
// A dictation service for the Dictation pane's tests: the model's first state set by the test and
// later states pushed by it; the engines asked to prepare are recorded.

#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace daxel::test {

/// The dictation service as the pane sees it: states and their stream pushed by the test.
class ScriptedModelDictation final : public DictationControlling {
public:
    void activate() override {}
    void deactivate() override {}
    AsyncStream<DictationStatus> statusUpdates() override { return AsyncStream<DictationStatus>::makeStream().stream; }
    void toggle() override {}
    void cancel() override {}
    SpeechModelState modelState(SpeechEngineKind) override {
        std::lock_guard lock(mutex_);
        return first;
    }
    void prepare(SpeechEngineKind engine) override {
        std::lock_guard lock(mutex_);
        prepared.push_back(engine);
    }
    AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> modelStateUpdates() override {
        ++subscriptions;
        return feed.subscribe();
    }
    void send(SpeechEngineKind kind, SpeechModelState state) { feed.yield({kind, std::move(state)}); }
    std::vector<SpeechEngineKind> preparedEngines() {
        std::lock_guard lock(mutex_);
        return prepared;
    }

    SpeechModelState first = SpeechModelState::notDownloaded();
    std::atomic<int> subscriptions = 0;
    AsyncStreamBroadcaster<std::pair<SpeechEngineKind, SpeechModelState>> feed{BufferingPolicy::bufferingNewest(8)};

private:
    std::mutex mutex_;
    std::vector<SpeechEngineKind> prepared;
};

}  // namespace daxel::test
