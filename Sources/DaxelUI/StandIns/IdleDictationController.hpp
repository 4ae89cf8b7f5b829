#pragma once
// Stand-in for dictation until it is built: armed and disarmed, it watches nothing and reports an
// idle session.

#include "DaxelCore/Dictation/DictationControlling.hpp"

namespace daxel::ui {

class IdleDictationController final : public DictationControlling {
public:
    void activate() override {}
    void deactivate() override {}
    AsyncStream<DictationStatus> statusUpdates() override {
        auto made = AsyncStream<DictationStatus>::makeStream();
        made.continuation.finish();
        return std::move(made.stream);
    }
    void toggle() override {}
    void cancel() override {}
    SpeechModelState modelState(SpeechEngineKind) override { return SpeechModelState::notDownloaded(); }
    void prepare(SpeechEngineKind) override {}
    AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> modelStateUpdates() override {
        auto made = AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>>::makeStream();
        made.continuation.finish();
        return std::move(made.stream);
    }
};

}  // namespace daxel::ui
