#include <gtest/gtest.h>

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelDictation/Audio/MicrophoneRecorder.hpp"
#include "DaxelDictation/Broadcaster.hpp"
#include "DaxelDictation/Keys/DictationKeyMonitor.hpp"
#include "DaxelDictation/Speech/AppleSpeechEngine.hpp"
#include "DaxelDictation/Speech/DictationError.hpp"
#include "DictationRig.hpp"

using namespace daxel;
using namespace daxel::dictation;
using namespace daxel::dictation::testing;
using desktop::KeyTapEventType;
namespace flag = desktop::ModifierFlag;

namespace {

TEST(DictationError, Messages) {
    const std::pair<DictationError, std::string> cases[] = {
        {DictationError::speechUnavailable("Deutsch (Deutschland)"),
         "On-device speech recognition isn't available for Deutsch (Deutschland)."},
        {DictationError::failed("No speech engine."), "No speech engine."},
        {DictationError::noMicrophone(), "No microphone was found."},
        {DictationError::microphoneDenied(), "Allow the microphone for corvan-daxel in System Settings \u203A Privacy & Security."},
        {DictationError::speechDenied(), "Allow Speech Recognition for corvan-daxel in System Settings \u203A Privacy & Security."},
        {DictationError::nothingHeard(), "Didn't catch anything."},
        {DictationError::modelNotReady(), "The Parakeet model isn't downloaded yet. Open Settings \u203A Dictation."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        EXPECT_STREQ(error.what(), message.c_str());
    }
    EXPECT_EQ(DictationError::failed("a"), DictationError::failed("a"));
    EXPECT_FALSE(DictationError::failed("a") == DictationError::failed("b"));
    EXPECT_EQ(Locale{"fr_FR"}.displayName(), "fran\u00E7ais (France)");
    EXPECT_EQ(Locale{"zz"}.displayName(), "zz");
}

// MARK: - The system recogniser

struct SpeechDesk {
    VirtualScheduler scheduler;
    std::shared_ptr<ScriptedSpeechRecognition> speech = std::make_shared<ScriptedSpeechRecognition>();
    AppleSpeechEngine engine{SpeechEngineKind::appleOnDevice, speech, scheduler};
    std::vector<std::string> partials;
    std::mutex mutex;

    std::shared_ptr<SpeechSession> session() {
        return engine.makeSession(Locale{"en_US"}, [this](const std::string& p) {
            std::lock_guard lock(mutex);
            partials.push_back(p);
        });
    }
    std::string finish(SpeechSession& session) {
        return std::async(std::launch::async, [&] { return session.finish({}); }).get();
    }
};

TEST(AppleSpeechEngine, AnswersTheFirstOfFinalErrorDeadlineOrCancel) {
    {
        SpeechDesk d;
        EXPECT_EQ(d.engine.modelState(), SpeechModelState::ready());
        std::vector<double> progress;
        d.engine.prepare([&](double f) { progress.push_back(f); });
        EXPECT_EQ(progress, std::vector<double>{1.0});
        // A final result before finish: finish answers it at once.
        auto session = d.session();
        d.speech->current()->report("hello", false);
        d.speech->current()->report("hello there", true);
        EXPECT_FALSE(d.speech->current()->report("late", false));
        EXPECT_EQ(d.finish(*session), "hello there");
        EXPECT_EQ(d.partials, (std::vector<std::string>{"hello", "hello there"}));
        EXPECT_TRUE(d.speech->current()->audioEnded());
    }
    {
        // An error answers the latest partial.
        SpeechDesk d;
        auto session = d.session();
        d.speech->current()->report("half", false);
        d.speech->current()->fail("network");
        EXPECT_EQ(d.finish(*session), "half");
    }
    {
        // No final result: the latest partial 6 s after finish began, not sooner.
        SpeechDesk d;
        auto session = d.session();
        d.speech->current()->report("so far", false);
        auto answer = std::async(std::launch::async, [&] { return session->finish({}); });
        while (d.scheduler.pendingTimerCount() == 0) std::this_thread::yield();
        d.scheduler.advance(seconds(5.9));
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        d.scheduler.advance(seconds(0.1));
        EXPECT_EQ(answer.get(), "so far");
    }
    {
        // A cancel while finish waits answers the empty text.
        SpeechDesk d;
        auto session = d.session();
        d.speech->current()->report("words", false);
        auto answer = std::async(std::launch::async, [&] { return session->finish({}); });
        while (d.scheduler.pendingTimerCount() == 0) std::this_thread::yield();
        session->cancel();
        EXPECT_EQ(answer.get(), "");
        EXPECT_TRUE(d.speech->current()->cancelled());
    }
}

TEST(AppleSpeechEngine, AuthorisationAndLocales) {
    struct Case {
        const char* name;
        bool authorized, grants;
        std::string locale;
        std::string error;  ///< empty: a session is made
    };
    const Case cases[] = {
        {"authorised", true, false, "en_US", ""},
        {"granted when asked", false, true, "en-GB", ""},
        {"refused", false, false, "en_US", DictationError::speechDenied().message()},
        {"no recogniser for the language", true, false, "de-DE",
         "On-device speech recognition isn't available for Deutsch (Deutschland)."},
    };
    for (const auto& c : cases) {
        SpeechDesk d;
        d.speech->setAuthorization(c.authorized, c.grants);
        // The engine is ready before anything was authorised; asking happens with a session.
        EXPECT_EQ(d.engine.modelState(), SpeechModelState::ready()) << c.name;
        EXPECT_EQ(d.speech->authorizationRequests(), 0) << c.name;
        std::string error;
        try {
            d.engine.makeSession(Locale{c.locale}, {});
        } catch (const DictationError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(d.speech->authorizationRequests(), c.authorized ? 0 : 1) << c.name;
    }
}

// MARK: - The recorder

TEST(MicrophoneRecorder, LevelsCapacitiesAndTheCollectedSamples) {
    EXPECT_EQ(MicrophoneRecorder::outputCapacity(2048, 48000), 714u);
    EXPECT_EQ(MicrophoneRecorder::outputCapacity(2048, 16000), 2080u);
    EXPECT_EQ(MicrophoneRecorder::outputCapacity(2048, 44100), 775u);

    auto input = std::make_shared<teglo::ScriptedAudioInput>(teglo::AudioFormat::standard(48000, 2));
    struct LevelCase {
        std::vector<float> samples;
        float level;
    };
    const LevelCase levels[] = {
        {std::vector<float>(2048, 0.0f), 0.0f},
        {{1, -1, 1, -1}, 1.0f},            // full-scale square wave: 9 × 1, capped
        {{0.1f, -0.1f}, 0.9f},             // 9 × 0.1
        {{}, 0.0f},
    };
    for (const auto& c : levels) {
        auto buffer = teglo::PCMBuffer::make(teglo::AudioFormat::standard(48000, 1), std::max<uint32_t>(1, c.samples.size()));
        std::copy(c.samples.begin(), c.samples.end(), buffer->floatChannelData(0));
        buffer->setFrameLength(static_cast<uint32_t>(c.samples.size()));
        EXPECT_NEAR(MicrophoneRecorder::level(*buffer).value(), c.level, 1e-6);
    }
    auto interleaved = teglo::PCMBuffer::make({48000, 1, teglo::CommonFormat::pcmFormatInt16, true}, 16);
    EXPECT_EQ(MicrophoneRecorder::level(*interleaved), std::nullopt);

    MicrophoneRecorder recorder(input);
    std::vector<float> seen;
    int buffers = 0;
    recorder.setOnLevel([&](float l) { seen.push_back(l); });
    recorder.setOnBuffer([&](const teglo::PCMBuffer& b) { buffers += b.format().channelCount == 2; });
    recorder.start();
    EXPECT_EQ(input->requestedBufferSize(), 2048u);
    for (int i = 0; i < 30; ++i) input->send(input->buffer(std::vector<float>(2048, 0.25f)));
    recorder.start();  // running: the samples stay
    input->send(input->buffer(std::vector<float>(2048, 0.25f)));
    const auto samples = recorder.stop();
    EXPECT_EQ(buffers, 31);
    ASSERT_EQ(seen.size(), 31u);
    EXPECT_FLOAT_EQ(seen[0], 1.0f);
    // 31 buffers of 2048 frames at 48 kHz are 21,162 frames at 16 kHz, less the resampler's delay.
    EXPECT_GT(samples.size(), 21162u - 700);
    EXPECT_LE(samples.size(), 21162u);
    EXPECT_NEAR(samples[samples.size() / 2], 0.25f, 0.01f);
    EXPECT_EQ(recorder.stop(), samples);
    EXPECT_FALSE(input->send(input->buffer({0.5f})));
    recorder.start();
    EXPECT_TRUE(recorder.stop().empty());

    input->setFormat(teglo::AudioFormat::standard(0, 0));
    try {
        recorder.start();
        ADD_FAILURE();
    } catch (const DictationError& e) {
        EXPECT_EQ(e, DictationError::noMicrophone());
    }
}

TEST(MicrophoneRecorder, TheBufferThatCrossesTheCapIsKeptWhole) {
    auto input = std::make_shared<teglo::ScriptedAudioInput>(teglo::AudioFormat::standard(16000, 1));
    MicrophoneRecorder recorder(input);
    int levels = 0;
    recorder.setOnLevel([&](float) { ++levels; });
    recorder.start();
    const std::vector<float> big(100'000, 0.1f);
    for (int i = 0; i < 30; ++i) input->send(input->buffer(big));
    const auto samples = recorder.stop();
    EXPECT_EQ(levels, 30);
    // Appends stop once 2,880,000 are stored; the buffer that crosses the line is kept whole.
    EXPECT_GE(samples.size(), MicrophoneRecorder::sampleCap);
    EXPECT_LT(samples.size(), MicrophoneRecorder::sampleCap + big.size());
}

// MARK: - The key monitor

struct KeyDesk {
    VirtualScheduler scheduler;
    std::shared_ptr<desktop::ScriptedKeyEventTap> tap = std::make_shared<desktop::ScriptedKeyEventTap>();
    DictationKeyMonitor monitor{tap, scheduler};
    std::vector<std::string> calls;
    std::mutex mutex;
    KeyDesk() {
        monitor.setOnPress([this] { record("press"); });
        monitor.setOnRelease([this] { record("release"); });
        monitor.setOnAvailabilityChange([this](bool on) { record(on ? "on" : "off"); });
    }
    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    void flags(uint16_t code, uint64_t flags) { tap->send({KeyTapEventType::flagsChanged, code, flags}); }
};

TEST(DictationKeyMonitor, PressesAndReleasesOfTheWatchedKeyOnly) {
    KeyDesk d;
    d.monitor.start(DictationKey::rightOption);
    EXPECT_EQ(d.take(), (std::vector<std::string>{"on"}));
    struct Step {
        uint16_t code;
        uint64_t flags;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {58, flag::alternate, {}},                  // the left Option
        {56, flag::shift | flag::alternate, {}},    // Shift while it is held
        {61, flag::alternate, {"press"}},           // the right one, its twin still down
        {61, flag::alternate, {}},                  // the same state again
        {61, flag::alternate, {}},                  // right released, left still down: flag set
        {58, 0, {}},                                // the left one up: not the watched key
        {61, 0, {"release"}},                       // the watched key's next change shows it clear
        {57, flag::capsLock, {}},
        {63, flag::secondaryFn, {}},
    };
    for (const auto& s : steps) {
        d.flags(s.code, s.flags);
        EXPECT_EQ(d.take(), s.calls) << s.code << " " << s.flags;
    }

    // The system switches the tap off while the key is held: one release, the tap back on.
    d.flags(61, flag::alternate);
    d.take();
    d.tap->disable(KeyTapEventType::tapDisabledByUserInput);
    EXPECT_EQ(d.take(), (std::vector<std::string>{"release"}));
    EXPECT_TRUE(d.tap->isEnabled());
    d.flags(61, 0);
    EXPECT_EQ(d.take(), std::vector<std::string>{});
    d.flags(61, flag::alternate);
    EXPECT_EQ(d.take(), (std::vector<std::string>{"press"}));

    // A new key: the old tap goes, isDown resets without a release.
    d.monitor.start(DictationKey::rightCommand);
    EXPECT_EQ(d.take(), (std::vector<std::string>{"off", "on"}));
    EXPECT_FALSE(d.monitor.isDown());
    d.flags(54, flag::command);
    d.monitor.stop();
    EXPECT_EQ(d.take(), (std::vector<std::string>{"press", "off"}));
    EXPECT_FALSE(d.tap->send({KeyTapEventType::flagsChanged, 54, 0}));
}

// Menu opens the focused application's context menu, so the tap takes it from the applications
// while dictation watches it; the modifier keys stay everyone's.
TEST(DictationKeyMonitor, TakesOnlyTheMenuKeyFromTheApplications) {
    KeyDesk d;
    const struct {
        DictationKey key;
        std::optional<uint16_t> taken;
    } cases[] = {{DictationKey::fn, 63}, {DictationKey::rightControl, std::nullopt},
                 {DictationKey::rightOption, std::nullopt}, {DictationKey::fn, 63}};
    for (const auto& c : cases) {
        d.monitor.start(c.key);
        EXPECT_EQ(d.tap->takenKey(), c.taken) << enumText(c.key);
    }
    d.monitor.stop();
    EXPECT_EQ(d.tap->takenKey(), std::nullopt) << "given back when dictation stops watching";
}

TEST(DictationKeyMonitor, RetriesUntilAccessIsGranted) {
    KeyDesk d;
    d.tap->setAccess(false);
    d.monitor.start(DictationKey::fn);
    EXPECT_FALSE(d.monitor.isListening());
    EXPECT_FALSE(d.monitor.hasInputMonitoringAccess());
    d.scheduler.advance(seconds(3));
    d.tap->setAccess(true);
    d.scheduler.advance(seconds(1.4));
    EXPECT_FALSE(d.monitor.isListening());
    d.scheduler.advance(seconds(0.1));  // the retry at 4.5 s
    EXPECT_TRUE(d.monitor.isListening());
    EXPECT_EQ(d.take(), (std::vector<std::string>{"on"}));
    d.scheduler.advance(seconds(10));
    EXPECT_EQ(d.tap->installCount(), 1);
    EXPECT_EQ(d.scheduler.pendingTimerCount(), 0u);

    // Stopping ends the retries.
    d.tap->setAccess(false);
    d.monitor.start(DictationKey::fn);
    d.take();
    d.monitor.stop();
    d.tap->setAccess(true);
    d.scheduler.advance(seconds(5));
    EXPECT_FALSE(d.monitor.isListening());
}

// MARK: - The broadcaster

TEST(Broadcaster, LatestFirstAndTheNewestEight) {
    Broadcaster<int> b;
    auto early = b.stream();
    b.send(1);
    b.send(2);
    auto late = b.stream();
    EXPECT_EQ(late.next(), 2);
    for (int i = 3; i <= 12; ++i) b.send(i);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(*early.next());
    EXPECT_EQ(got, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(late.next(), 5);
}

}  // namespace
