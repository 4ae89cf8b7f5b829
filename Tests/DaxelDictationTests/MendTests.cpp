#include <future>

#include "DictationRig.hpp"

using namespace daxel;
using namespace daxel::dictation;
using namespace daxel::dictation::testing;

namespace {

using Phases = std::vector<std::string>;

/// Holds one thread until the test opens it; the waiting thread counts as settled, and opening
/// it within a settle waits for it to settle again.
class Gate {
public:
    void wait() { made_.stream.next(); }
    void open() { made_.continuation.finish(); }

private:
    AsyncStream<int>::Made made_ = AsyncStream<int>::makeStream();
};

/// A session that, like the local model's, ignores cancel and answers its text once let go.
class LateSession final : public SpeechSession {
public:
    LateSession(std::shared_ptr<Gate> gate, std::string text) : gate_(std::move(gate)), text_(std::move(text)) {}
    void append(const teglo::PCMBuffer&) override {}
    std::string finish(const std::vector<float>&) override {
        gate_->wait();
        return text_;
    }
    void cancel() override {}

private:
    std::shared_ptr<Gate> gate_;
    std::string text_;
};

/// An engine whose sessions are made by the test's function.
class MadeEngine final : public SpeechEngine {
public:
    explicit MadeEngine(std::function<std::shared_ptr<SpeechSession>()> make) : make_(std::move(make)) {}
    SpeechEngineKind kind() const override { return SpeechEngineKind::appleOnDevice; }
    SpeechModelState modelState() override { return SpeechModelState::ready(); }
    void prepare(const ProgressHandler&) override {}
    std::shared_ptr<SpeechSession> makeSession(const Locale&, PartialHandler) override { return make_(); }

private:
    std::function<std::shared_ptr<SpeechSession>()> make_;
};

TEST(DictationControllerMends, ALateAnswerAfterACancelTouchesNothing) {
    std::vector<std::shared_ptr<Gate>> gates{std::make_shared<Gate>(), std::make_shared<Gate>()};
    std::atomic<int> made{0};
    Rig rig(testSettings(), {Rig::notes()}, [&](DictationBackends& b) {
        b.engines[SpeechEngineKind::appleOnDevice] = std::make_shared<MadeEngine>([&] {
            const int n = made++;
            return std::make_shared<LateSession>(gates[static_cast<size_t>(n)], n == 0 ? "the old text" : "the new text");
        });
    });
    rig.hold(1);
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening", "transcribing"}));
    rig.settle([&] { rig.controller->cancel(); });
    rig.press();
    EXPECT_EQ(rig.phases(), (Phases{"idle", "preparing", "listening"}));

    // The first session answers now: dropped, and the new dictation keeps its microphone.
    rig.settle([&] { gates[0]->open(); });
    EXPECT_EQ(rig.phases(), Phases{});
    EXPECT_TRUE(rig.mic->isRunning());
    EXPECT_EQ(rig.field(), "");
    rig.wait(1);
    rig.release();
    rig.settle([&] { gates[1]->open(); });
    EXPECT_EQ(rig.phases(), (Phases{"transcribing", "inserted"}));
    EXPECT_EQ(rig.field(), "The new text. ");
}

TEST(DictationControllerMends, ALongReleaseWhilePreparingEndsTheDictationOnceItListens) {
    auto gate = std::make_shared<Gate>();
    std::shared_ptr<ScriptedSpeechRecognition> speech = std::make_shared<ScriptedSpeechRecognition>();
    speech->setFinalOnEnd("held and gone");
    Rig rig(testSettings(), {Rig::notes()}, [&](DictationBackends& b) {
        auto inner = std::make_shared<AppleSpeechEngine>(SpeechEngineKind::appleOnDevice, speech, *b.scheduler);
        b.engines[SpeechEngineKind::appleOnDevice] = std::make_shared<MadeEngine>([gate, inner] {
            gate->wait();
            return inner->makeSession(Locale{"en_US"}, {});
        });
    });
    rig.press();
    rig.wait(0.5);
    rig.release();
    EXPECT_EQ(rig.phases(), (Phases{"preparing"}));
    rig.settle([&] { gate->open(); });
    EXPECT_EQ(rig.phases(), (Phases{"listening", "transcribing", "inserted"}));
    EXPECT_EQ(rig.field(), "Held and gone. ");
    EXPECT_EQ(rig.sounds->played(), (std::vector<std::string>{"Pop", "Tink"}));
}

TEST(DictationControllerModels, PrepareSequencesAndTheUnreadyLocalModel) {
    Rig rig;
    using States = Collector<std::pair<SpeechEngineKind, SpeechModelState>>;
    std::unique_ptr<States> collected;
    rig.settle([&] { collected = std::make_unique<States>(rig.controller->modelStateUpdates()); });
    States& states = *collected;
    rig.settle([&] { rig.controller->prepare(SpeechEngineKind::appleOnDevice); });
    EXPECT_EQ(states.take(), (std::vector<std::pair<SpeechEngineKind, SpeechModelState>>{
                                 {SpeechEngineKind::appleOnDevice, SpeechModelState::downloading(0)},
                                 {SpeechEngineKind::appleOnDevice, SpeechModelState::downloading(1)},
                                 {SpeechEngineKind::appleOnDevice, SpeechModelState::ready()}}));
    // No Parakeet engine here: nothing to prepare, and it reads as not downloaded.
    rig.settle([&] { rig.controller->prepare(SpeechEngineKind::parakeet); });
    EXPECT_EQ(rig.controller->modelState(SpeechEngineKind::parakeet), SpeechModelState::notDownloaded());
    EXPECT_TRUE(states.take().empty());
    // A subscriber that comes later gets the latest state first.
    std::unique_ptr<States> later;
    rig.settle([&] { later = std::make_unique<States>(rig.controller->modelStateUpdates()); });
    ASSERT_EQ(later->values().size(), 1u);
    EXPECT_EQ(later->values().front().second, SpeechModelState::ready());
}

}  // namespace
