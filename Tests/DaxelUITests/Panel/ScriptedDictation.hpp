#pragma once
// A dictation controller for panel tests: statuses pushed by the test, each new stream starting
// with the latest.

#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"

namespace daxel::ui {

/// Statuses pushed by the test, each new stream starting with the latest.
class PanelScriptedDictation final : public DictationControlling {
public:
    void activate() override {}
    void deactivate() override {}
    AsyncStream<DictationStatus> statusUpdates() override {
        ++streams;
        return feed.subscribe(latest);
    }
    void toggle() override {}
    void cancel() override {}
    SpeechModelState modelState(SpeechEngineKind) override { return SpeechModelState::ready(); }
    void prepare(SpeechEngineKind) override {}
    AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> modelStateUpdates() override {
        return AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>>::makeStream().stream;
    }
    void publish(DictationStatus status) {
        latest = status;
        feed.yield(std::move(status));
    }
    AsyncStreamBroadcaster<DictationStatus> feed{BufferingPolicy::unbounded()};
    DictationStatus latest;
    int streams = 0;
};

}  // namespace daxel::ui
