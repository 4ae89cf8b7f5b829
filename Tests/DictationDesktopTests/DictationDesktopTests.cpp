#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelDictation/Audio/MicrophoneRecorder.hpp"
#include "DaxelDictation/Linux/PocketSphinxRecognition.hpp"
#include "DaxelDictation/Speech/DictationError.hpp"
#include "DaxelDictation/Speech/AppleSpeechEngine.hpp"
#include "DaxelDictationTests/DictationRig.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/LiveInserter.hpp"
#include "DesktopTests/OtherPrograms.hpp"
#include "DaxelPlatform/Desktop/Linux/XInputKeyTap.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "Support/FakeModelHub.hpp"
#include "Support/TorchScriptParakeet.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"
#include "TegloPlatform/Audio/PulseAudioInput.hpp"

extern char** environ;

using namespace daxel;
using namespace daxel::dictation;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

fs::path work() {
    const char* dir = std::getenv("DAXEL_DESKTOP_WORK");
    return dir ? fs::path(dir) : fs::temp_directory_path();
}

/// espeak-ng's American voice saying `text`, as a WAV file.
fs::path speech(const std::string& name, const std::string& text) {
    const fs::path file = work() / (name + ".wav");
    const std::string command = "espeak-ng -v en-us -w '" + file.string() + "' '" + text + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
}

/// Plays the file into the sound server's sink, which the microphone hears; returns when done.
void play(const fs::path& file) {
    const std::string command = "paplay --device=feed '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

/// The file's first channel.
std::vector<float> samplesOf(const fs::path& file, double& rate) {
    teglo::AudioFile audio(file.string());
    rate = audio.processingFormat().sampleRate;
    auto buffer = teglo::PCMBuffer::make(audio.processingFormat(), static_cast<uint32_t>(audio.length()));
    audio.read(*buffer, static_cast<uint32_t>(audio.length()));
    const float* data = buffer->floatChannelData(0);
    return std::vector<float>(data, data + buffer->frameLength());
}

/// Seconds from the first to the last sample louder than the threshold.
double audibleSpan(const std::vector<float>& samples, double rate, float threshold = 0.02f) {
    auto loud = [&](float v) { return std::abs(v) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    if (first == samples.end()) return 0;
    return static_cast<double>(std::distance(first, last.base())) / rate;
}

TEST(DictationMicrophone, RecordsWhatIsPlayedAt16Kilohertz) {
    const fs::path wav = speech("phrase", "the quick brown fox jumps over the lazy dog");
    double wavRate = 0;
    const auto played = samplesOf(wav, wavRate);

    auto input = std::make_shared<teglo::PulseAudioInput>("DictationDesktopTests");
    const auto format = input->outputFormat();
    EXPECT_EQ(format.sampleRate, 48000);  // the sink's monitor, at its own rate
    MicrophoneRecorder recorder(input);
    std::atomic<int> buffers{0};
    std::atomic<uint32_t> frames{0};
    recorder.setOnBuffer([&](const teglo::PCMBuffer& b) {
        ++buffers;
        frames = b.frameLength();
    });
    recorder.start();
    std::this_thread::sleep_for(300ms);
    play(wav);
    std::this_thread::sleep_for(300ms);
    const auto recorded = recorder.stop();
    EXPECT_GT(buffers.load(), 10);
    EXPECT_EQ(frames.load(), 2048u);
    // The speech in the recording is as long as in the file, within one buffer (2048 frames).
    EXPECT_NEAR(audibleSpan(recorded, 16000), audibleSpan(played, wavRate), 2048.0 / 48000);
}

TEST(DictationMicrophone, NoServerMeansNoMicrophone) {
    const char* server = std::getenv("PULSE_SERVER");
    const std::string saved = server ? server : "";
    setenv("PULSE_SERVER", (work() / "no-such-socket").c_str(), 1);
    auto input = std::make_shared<teglo::PulseAudioInput>("DictationDesktopTests");
    MicrophoneRecorder recorder(input);
    try {
        recorder.start();
        ADD_FAILURE();
    } catch (const DictationError& e) {
        EXPECT_EQ(e, DictationError::noMicrophone());
    }
    setenv("PULSE_SERVER", saved.c_str(), 1);
}

/// Feeds a file's audio to a session in 2048-frame buffers.
void appendAll(SpeechSession& session, const std::vector<float>& samples, double rate) {
    for (size_t at = 0; at < samples.size(); at += 2048) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(2048, samples.size() - at));
        auto buffer = teglo::PCMBuffer::make(teglo::AudioFormat::standard(rate, 1), n);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer->floatChannelData(0));
        buffer->setFrameLength(n);
        session.append(*buffer);
    }
}

/// Feeds a file's audio to a session and finishes it.
std::string recognise(SpeechSession& session, const std::vector<float>& samples, double rate) {
    appendAll(session, samples, rate);
    return session.finish({});
}

// The recogniser's tests answer with what the decoder heard, however long a busy machine takes
// to load and run it: their sessions' 6 s deadline runs on a scheduler that is never advanced
// (the deadline itself is the engine's unit tests' business).
TEST(DictationRecogniser, PartialsAndTextForSpeechNothingForSilence) {
    VirtualScheduler scheduler;
    auto recognition = PocketSphinxRecognition::make();
    ASSERT_TRUE(recognition->load());
    AppleSpeechEngine engine(SpeechEngineKind::appleOnDevice, recognition, scheduler);
    EXPECT_EQ(recognition->recognizer(Locale{"de_DE"}), nullptr);

    double rate = 0;
    const auto samples = samplesOf(speech("hello", "hello world, this is a test"), rate);
    std::mutex mutex;
    std::vector<std::string> partials;
    auto session = engine.makeSession(Locale{"en_US"}, [&](const std::string& p) {
        std::lock_guard lock(mutex);
        partials.push_back(p);
    });
    const std::string text = recognise(*session, samples, rate);
    EXPECT_FALSE(text.empty());
    {
        std::lock_guard lock(mutex);
        EXPECT_GE(partials.size(), 2u);
        EXPECT_EQ(partials.back(), text);
    }

    auto silent = engine.makeSession(Locale{"en_GB"}, {});
    EXPECT_EQ(recognise(*silent, std::vector<float>(48000, 0.0f), 16000), "");
}

/// The first session starts before the decoder has loaded: the audio appended meanwhile waits for
/// it, and the text is the one a loaded decoder gives for the same audio.
TEST(DictationRecogniser, AudioAppendedWhileTheDecoderLoadsIsAllHeard) {
    VirtualScheduler scheduler;
    double rate = 0;
    const auto samples = samplesOf(speech("while-loading", "hello world, this is a test"), rate);
    auto loaded = PocketSphinxRecognition::make();
    ASSERT_TRUE(loaded->load());
    AppleSpeechEngine warm(SpeechEngineKind::appleOnDevice, loaded, scheduler);
    const std::string expected = recognise(*warm.makeSession(Locale{"en_US"}, {}), samples, rate);
    ASSERT_FALSE(expected.empty());

    auto cold = PocketSphinxRecognition::make();
    AppleSpeechEngine engine(SpeechEngineKind::appleOnDevice, cold, scheduler);
    auto session = engine.makeSession(Locale{"en_US"}, {});
    auto decoderLoaded = std::make_shared<std::atomic<bool>>(false);
    cold->whenLoaded([decoderLoaded](auto decoder) { *decoderLoaded = decoder != nullptr; });
    appendAll(*session, samples, rate);
    const bool loadedBeforeTheLastBuffer = *decoderLoaded;
    EXPECT_EQ(session->finish({}), expected);
    EXPECT_FALSE(loadedBeforeTheLastBuffer) << "the decoder loaded before the audio was in: nothing waited for it";
    EXPECT_TRUE(*decoderLoaded);
}

/// Without the model's files no session starts, and none starts later either.
TEST(DictationRecogniser, NoSessionWithoutTheModel) {
    SystemScheduler scheduler;
    const fs::path missing = work() / "no-model";
    fs::remove_all(missing);
    auto recognition = PocketSphinxRecognition::make(missing);
    AppleSpeechEngine engine(SpeechEngineKind::appleOnDevice, recognition, scheduler);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            engine.makeSession(Locale{"en_US"}, {});
            ADD_FAILURE() << "a session without a model";
        } catch (const DictationError& error) {
            EXPECT_EQ(error, DictationError::speechUnavailable(Locale{"en_US"}.displayName()));
        }
        EXPECT_FALSE(recognition->load());
    }
}

/// Presses or releases a key through XTest.
class Keyboard {
public:
    Keyboard() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Keyboard() { xcb_disconnect(connection_); }
    void key(uint8_t evdevCode, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(evdevCode + 8),
                            XCB_CURRENT_TIME, root_, 0, 0, 0);
        // A round trip: the server has taken the key when this returns.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

constexpr uint8_t rightAlt = 100, leftAlt = 56, menu = 127;

/// Holds a key (Right Alt unless told) through XTest while the file plays, then lets go.
void holdRightAltWhilePlaying(const fs::path& wav, const std::function<void()>& beforeRelease = {},
                              uint8_t held = rightAlt) {
    Keyboard keyboard;
    keyboard.key(held, true);
    std::this_thread::sleep_for(500ms);
    play(wav);
    std::this_thread::sleep_for(500ms);
    if (beforeRelease) beforeRelease();
    keyboard.key(held, false);
}

TEST(DictationKeyTap, RawModifierChangesAsFlagTriples) {
    desktop::XInputKeyTap tap;
    EXPECT_TRUE(tap.hasListenAccess());
    std::mutex mutex;
    std::vector<desktop::KeyTapEvent> events;
    ASSERT_TRUE(tap.install([&](const desktop::KeyTapEvent& e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
    }));
    EXPECT_FALSE(tap.install({}));
    std::this_thread::sleep_for(200ms);
    Keyboard keyboard;
    keyboard.key(rightAlt, true);
    keyboard.key(leftAlt, true);
    keyboard.key(rightAlt, false);
    keyboard.key(leftAlt, false);
    keyboard.key(38, true);  // "a": no modifier
    keyboard.key(38, false);
    using F = desktop::KeyTapEventType;
    const std::vector<desktop::KeyTapEvent> expected{{F::flagsChanged, 61, desktop::ModifierFlag::alternate},
                                                     {F::flagsChanged, 58, desktop::ModifierFlag::alternate},
                                                     {F::flagsChanged, 61, desktop::ModifierFlag::alternate},
                                                     {F::flagsChanged, 58, 0}};
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard lock(mutex);
            if (events.size() >= expected.size()) break;
        }
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(100ms);
    tap.remove();
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, expected);
}

/// The whole dictation on the live key tap, microphone and recogniser: with the decoder loaded
/// before the press, and loading from the press on (as the application's first dictation does),
/// when the phrase plays while it loads.
TEST(DictationEndToEnd, HoldRightAltWhileAPhrasePlays) {
    const fs::path wav = speech("dictated", "hello world, this is a test");
    for (const bool loadedBefore : {true, false}) {
        SCOPED_TRACE(loadedBefore ? "loaded before the press" : "loading from the press on");
        SystemScheduler scheduler;
        DictationSettings settings = dictation::testing::testSettings();
        settings.playsSounds = false;
        // Press times pass in real time, from the scripted desk's start (which its inserter checks
        // the authorization against).
        auto clock = std::make_shared<VirtualWallClock>(scheduler, insertion::testing::start);
        const auto started = scheduler.now();
        auto recognition = PocketSphinxRecognition::make();
        if (loadedBefore) { ASSERT_TRUE(recognition->load()); }
        dictation::testing::Rig rig(settings, {dictation::testing::Rig::notes()}, [&](DictationBackends& b) {
            b.scheduler = &scheduler;
            b.keyTap = std::make_shared<desktop::XInputKeyTap>();
            b.microphone = std::make_shared<teglo::PulseAudioInput>("DictationDesktopTests");
            b.engines[SpeechEngineKind::appleOnDevice] =
                std::make_shared<AppleSpeechEngine>(SpeechEngineKind::appleOnDevice, recognition, scheduler);
        }, 101, clock);
        ASSERT_TRUE(rig.controller->keyMonitor().isListening());
        std::this_thread::sleep_for(200ms);
        const auto heardPartial = [&] {
            for (const auto& status : rig.statuses->values())
                if (!status.partial.empty()) return true;
            return false;
        };
        holdRightAltWhilePlaying(wav, [&] {
            // The words show while the key is held. A decoder loading from the press on hears
            // the phrase once it is in, which on a busy machine is after the phrase has ended:
            // the key is held until then, as a user holds it while the words come.
            desktoptests::eventually(heardPartial, 60);
            // The scripted desk's time catches up with the real time that passed.
            rig.wait(std::chrono::duration<double>(scheduler.now() - started).count());
        });
        // Real time passes: wait for the insertion and the return to idle, 1.2 s later.
        std::vector<std::string> phases;
        for (int i = 0; i < 400 && (phases.empty() || phases.back() != "idle"); ++i) {
            std::this_thread::sleep_for(50ms);
            rig.wait(0.05);
            for (auto& p : rig.phases())
                if (phases.empty() || phases.back() != p) phases.push_back(p);
        }
        EXPECT_EQ(phases, (std::vector<std::string>{"preparing", "listening", "transcribing", "inserted", "idle"}));
        EXPECT_TRUE(heardPartial());
        const std::string text = rig.field();
        ASSERT_GE(text.size(), 3u);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[0]))) << text;
        EXPECT_EQ(text.substr(text.size() - 2), ". ") << text;
    }
}

/// How a program ended: its exit status, 128 + the signal that ended it, or -1 when it was still
/// running `seconds` later (it is then killed).
int endOf(pid_t pid, double seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Each run prints the text and then ends with status 0: its teardown (the sound context among
/// it, whose driver's threads may still be finishing the start and end sounds) never crashes.
/// A crash there came in one run of several on a loaded machine, so it runs a few times.
TEST(DictationDemo, PrintsWhatWasSaid) {
    const fs::path wav = speech("demo", "hello world, this is a test");
    auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const fs::path out = work() / ("demo-" + std::to_string(run) + ".out");
        const fs::path err = work() / ("demo-" + std::to_string(run) + ".err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = DAXEL_DICTATION_DEMO;
        std::string key = "--key", alt = "right_alt", once = "--once";
        char* argv[] = {program.data(), key.data(), alt.data(), once.data(), nullptr};
        pid_t demo = -1;
        const int spawned = posix_spawn(&demo, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        // Listening once the key tap is in and the decoder loaded.
        for (int i = 0; i < 600 && read(err).find("and speak") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(500ms);
        holdRightAltWhilePlaying(wav);
        // --once: it ends by itself after the first text.
        const int status = endOf(demo, 60);
        const std::string printed = read(out);
        EXPECT_EQ(status, 0) << read(err);
        EXPECT_NE(read(err).find("dictation-demo: hold Right Alt and speak"), std::string::npos) << read(err);
        EXPECT_NE(read(err).find("dictation-demo: transcribing"), std::string::npos) << read(err);
        ASSERT_GE(printed.size(), 4u) << read(err);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(printed[0]))) << printed;
        EXPECT_EQ(printed.substr(printed.size() - 3), ". \n") << printed;
    }
}

TEST(DictationDemo, HelpSaysWhatItDoesAndSucceeds) {
    const fs::path out = work() / "help.out";
    const std::string command = std::string("'") + DAXEL_DICTATION_DEMO + "' --help >'" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("dictation on this desktop without the application"), std::string::npos) << text;
    EXPECT_NE(text.find("menu|right_alt|right_super|right_ctrl"), std::string::npos) << text;
    EXPECT_EQ(text.find("right_option"), std::string::npos) << text;
}

/// Switches assistive technologies on for the desktop's programs, as a screen reader does.
bool switchAccessibilityOn() {
    return std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                       "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null") == 0;
}

/// Dictation on the live desktop's backends: the key tap, the sound server's microphone and the
/// recogniser, reacting to `key`, typing through `inserter`, without sounds.
struct DesktopDictation {
    static AppSettings settingsFor(DictationKey key) {
        AppSettings all = AppSettings::defaults();
        all.dictation.key = key;
        all.dictation.playsSounds = false;
        return all;
    }
    static DictationBackends backends(const std::shared_ptr<PocketSphinxRecognition>& recognition, SystemScheduler& scheduler) {
        DictationBackends b;
        b.scheduler = &scheduler;
        b.keyTap = std::make_shared<desktop::XInputKeyTap>();
        b.microphone = std::make_shared<teglo::PulseAudioInput>("DictationDesktopTests");
        b.engines[SpeechEngineKind::appleOnDevice] =
            std::make_shared<AppleSpeechEngine>(SpeechEngineKind::appleOnDevice, recognition, scheduler);
        return b;
    }
    /// `clock` is the controller's, which the inserter must share: it times the key's presses and
    /// stamps the authorization the inserter checks against its own now.
    DesktopDictation(DictationKey key, const std::shared_ptr<PocketSphinxRecognition>& recognition,
                  std::shared_ptr<insertion::AXTextInserter> inserter, SystemScheduler& scheduler,
                  std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>())
        : settings(settingsFor(key)),
          controller(settings, std::move(inserter), std::move(clock), backends(recognition, scheduler)) {}

    dictation::testing::MemorySettings settings;
    DictationController controller;
};

/// The whole road on the live desktop: the GTK fixture's e-mail entry focused, Right Alt held
/// through XTest while the phrase plays, and the text typed by the Linux inserter.
TEST(DictationEndToEnd, IntoTheGtkFixturesEntry) {
    ASSERT_TRUE(switchAccessibilityOn());
    SystemScheduler scheduler;
    auto recognition = PocketSphinxRecognition::make();
    ASSERT_TRUE(recognition->load());
    desktoptests::FixtureApp form("org.example.Form", "Form");
    auto inserter = insertion::AXTextInserter::live(work() / "insertion", std::make_shared<insertion::SensitiveAppReadPolicy>());
    EXPECT_EQ(form.send("present"), "ok");
    EXPECT_EQ(form.send("focus email"), "ok");
    ASSERT_TRUE(desktoptests::eventually([&] {
        auto target = inserter->captureTarget();
        return target && target->app.processID == form.pid() && target->isEditable;
    }));

    DesktopDictation live(DictationKey::rightOption, recognition, inserter, scheduler);
    DictationController& controller = live.controller;
    controller.activate();
    ASSERT_TRUE(controller.keyMonitor().isListening());

    const fs::path wav = speech("typed", "hello world, this is a test");
    std::this_thread::sleep_for(200ms);
    holdRightAltWhilePlaying(wav);
    EXPECT_TRUE(desktoptests::eventually([&] {
        const auto phase = dictation::testing::phaseName(controller.status().phase);
        return phase == "inserted" || phase.rfind("failed", 0) == 0;
    }, 30));
    EXPECT_EQ(dictation::testing::phaseName(controller.status().phase), "inserted");
    const std::string answer = form.send("state email");  // "ok CARET TEXT"
    const auto text = answer.substr(std::min(answer.size(), answer.find(' ', 3) + 1));
    ASSERT_GE(text.size(), 3u) << answer;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[0]))) << text;
    EXPECT_EQ(text.substr(text.size() - 2), ". ") << text;
    controller.deactivate();
    controller.waitForTasks();
}

/// Dictation with the Menu key over mousepad, a text editor nobody here wrote, as a user holds it:
/// the key is held while the phrase plays through the sound server, mousepad's text view opens no
/// context menu (the key is taken while dictation listens for it), and the recognised text is
/// typed into its document.
TEST(DictationEndToEnd, HoldingMenuOverMousepadTypesIntoItsDocumentAndOpensNoMenu) {
    ASSERT_TRUE(switchAccessibilityOn());
    SystemScheduler scheduler;
    auto recognition = PocketSphinxRecognition::make();
    ASSERT_TRUE(recognition->load());
    desktoptests::Program editor({"mousepad", "--disable-server"});
    ASSERT_GT(editor.pid(), 0);
    desktoptests::Accessible app;
    std::vector<desktoptests::Accessible> views;
    ASSERT_TRUE(desktoptests::eventually([&] {
        if (!app) app = desktoptests::applicationOf(editor.pid());
        if (!app) return false;
        views.clear();
        desktoptests::collect(app.get(), ATSPI_ROLE_TEXT, views);
        return !views.empty();
    }, 30)) << "mousepad's text view never showed";
    desktoptests::grabFocus(views.front().get());
    // The program's inserter and dictation read one clock, the time of day.
    const auto clock = std::make_shared<SystemWallClock>();
    desktoptests::LiveInserter typing(insertion::InsertionTiming::standard(), clock);
    const auto& inserter = typing.inserter;
    ASSERT_TRUE(desktoptests::eventually([&] {
        auto target = inserter->captureTarget();
        return target && target->app.processID == editor.pid() && target->isEditable;
    })) << "mousepad's document was never the target";

    DesktopDictation live(DictationKey::fn, recognition, inserter, scheduler, clock);  // fn is Menu on this desktop
    DictationController& controller = live.controller;
    controller.activate();
    ASSERT_TRUE(controller.keyMonitor().isListening());

    const fs::path wav = speech("into-mousepad", "hello world, this is a test");
    std::this_thread::sleep_for(200ms);
    const int menusBefore = desktoptests::unmanagedWindowsShown();
    int menusWhileHeld = menusBefore;
    holdRightAltWhilePlaying(wav, [&] { menusWhileHeld = desktoptests::unmanagedWindowsShown(); }, menu);
    EXPECT_TRUE(desktoptests::eventually([&] {
        const auto phase = dictation::testing::phaseName(controller.status().phase);
        return phase == "inserted" || phase.rfind("failed", 0) == 0;
    }, 30));
    EXPECT_EQ(dictation::testing::phaseName(controller.status().phase), "inserted") << typing.lastSteps();
    std::string typed;
    EXPECT_TRUE(desktoptests::eventually([&] { return !(typed = desktoptests::textOf(views.front().get())).empty(); }, 10));
    ASSERT_GE(typed.size(), 3u) << typed;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(typed[0]))) << typed;
    EXPECT_NE(typed.find('.'), std::string::npos) << typed;
    EXPECT_EQ(menusWhileHeld, menusBefore) << "a menu opened while Menu was held";
    EXPECT_EQ(desktoptests::unmanagedWindowsShown(), menusBefore) << "a menu opened for the Menu key";
    desktoptests::saveScreen("dictation-menu-key-mousepad");
    controller.deactivate();
    controller.waitForTasks();
}

/// A mono 16-bit WAV at 16 kHz: `seconds` of silence, of full-scale level, then of silence.
fs::path levelFile(const std::string& name, double before, double level, double after) {
    std::vector<int16_t> samples;
    samples.insert(samples.end(), static_cast<size_t>(before * 16000), 0);
    samples.insert(samples.end(), static_cast<size_t>(level * 16000), 32767);
    samples.insert(samples.end(), static_cast<size_t>(after * 16000), 0);
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string header = "RIFF";
    auto word = [&](uint32_t v, int size) {
        for (int i = 0; i < size; ++i) header += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    word(36 + bytes, 4);
    header += "WAVEfmt ";
    word(16, 4), word(1, 2), word(1, 2), word(16000, 4), word(32000, 4), word(2, 2), word(16, 2);
    header += "data";
    word(bytes, 4);
    const fs::path file = work() / (name + ".wav");
    std::ofstream out(file, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
    return file;
}

/// What one run of the real application typed, what it printed and what it fetched from the hub.
struct ApplicationRun {
    std::string typed, printed;
    size_t fetched = 0;
    int status = -1;  ///< how it ended once asked to quit, as endOf() tells it
};

/// Starts the real application on a data folder of its own with Parakeet dictation chosen, the
/// models folder as `prepare` leaves it and the hub at `hub`; holds Right Alt while a
/// full-scale level plays (pressing again until a text arrives) and ends it.
ApplicationRun dictateWithTheApplication(const fs::path& root, daxel::testsupport::FakeModelHub& hub,
                                         const std::function<void(const fs::path& models)>& prepare) {
    const fs::path data = root / "data", share = root / "share";
    prepare(share / "TegloAudio" / "Models" / teglo::folderName(teglo::Repo::parakeetV3));
    {
        JSONSettingsStore settings(data / "settings.json");
        settings.update([](AppSettings& s) {
            s.hasCompletedOnboarding = true;
            s.dictation.isEnabled = true;
            s.dictation.engine = SpeechEngineKind::parakeet;
            s.dictation.key = DictationKey::rightOption;
            s.dictation.playsSounds = false;
        });
    }
    desktoptests::FixtureApp form("org.example.Form", "Form");
    EXPECT_EQ(form.send("present"), "ok");
    EXPECT_EQ(form.send("focus email"), "ok");

    const auto replaced = [](const std::string& entry) {
        for (const char* name : {"CORVANELLE_DAXEL_DATA_DIR=", "XDG_DATA_HOME=", "REGISTRY_URL=", "MODEL_REGISTRY_URL=",
                                 "CORVAN_DAXEL_API_URL=", "CORVAN_DAXEL_LOCAL_PROVIDER=", "ASAN_OPTIONS="})
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) environment.emplace_back(*e);
    environment.push_back("CORVANELLE_DAXEL_DATA_DIR=" + data.string());
    environment.push_back("XDG_DATA_HOME=" + share.string());
    environment.push_back("REGISTRY_URL=" + hub.baseURL());
    environment.push_back("CORVAN_DAXEL_LOCAL_PROVIDER=1");
    // Its exit status tells how it ended: what the desktop's libraries it loads keep at exit is
    // theirs (as for every run of the application in the desktop tests), not a fault of its end.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const fs::path log = root / "app.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = DAXEL_APPLICATION;
    char* argv[] = {program.data(), nullptr};
    pid_t app = -1;
    const size_t requestsBefore = hub.server().requestCount();
    ApplicationRun run;
    const int spawned = posix_spawn(&app, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) return run;

    // The program has launched once its database is there; until it listens for its key and its
    // recogniser has loaded (fetched again first, when damaged) a press does nothing, so it is
    // pressed again until a text arrives. Under the sanitizers on a loaded machine the load alone
    // can take a minute or two.
    EXPECT_TRUE(desktoptests::eventually([&] { return fs::exists(data / "daxel.sqlite"); }, 120));
    const fs::path level = levelFile("level", 0.3, 1.0, 0.3);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(200);
    while (run.typed.empty() && std::chrono::steady_clock::now() < giveUp) {
        holdRightAltWhilePlaying(level);
        desktoptests::eventually([&] {
            const std::string answer = form.send("state email");  // "ok CARET TEXT"
            const auto space = answer.find(' ', 3);
            run.typed = space == std::string::npos ? "" : answer.substr(space + 1);
            return !run.typed.empty();
        }, 15);
    }
    // Asked to quit as the desktop asks it, it ends cleanly: status 0, no crash in its teardown.
    ::kill(app, SIGTERM);
    run.status = endOf(app, 120);
    std::ifstream in(log);
    run.printed.assign(std::istreambuf_iterator<char>(in), {});
    const auto requests = hub.server().requests();
    for (size_t i = requestsBefore; i < requests.size(); ++i)
        if (requests[i].target.find("/resolve/") != std::string::npos) ++run.fetched;
    return run;
}

/// The real application with Parakeet dictation chosen, against a fake model hub serving a set
/// of small TorchScript networks whose joint reads a full-scale level as the word "w0": with the
/// set in the models folder as a download left it, and with one network of it damaged, which the
/// loader's recovery fetches again from the hub. Either way what was recognised is typed into
/// the GTK fixture's entry.
TEST(DictationApplication, TypesWhatTheDownloadedTorchScriptModelsRecognise) {
    ASSERT_EQ(std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null"),
              0);
    const fs::path hubFolder = work() / "parakeet-hub";
    fs::remove_all(hubFolder);
    daxel::testsupport::FakeModelHub hub(hubFolder);
    const fs::path published = hubFolder / teglo::remotePath(teglo::Repo::parakeetV3);
    teglo::testing::TorchScriptParakeetV3::writeFolder(published);
    const auto downloaded = [&](const fs::path& models) {
        fs::create_directories(models.parent_path());
        fs::copy(published, models, fs::copy_options::recursive);
    };
    const std::string encoder = "Encoder.mlmodelc/model.pt";
    const struct {
        const char* folder;
        std::function<void(const fs::path&)> prepare;
        bool fetchesAgain;
    } cases[] = {
        {"as downloaded", downloaded, false},
        {"with a damaged network",
         [&](const fs::path& models) {
             downloaded(models);
             std::ofstream(models / encoder, std::ios::binary | std::ios::trunc) << "not a network";
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path root = work() / ("parakeet-app-" + std::to_string(&c - cases));
        fs::remove_all(root);
        const ApplicationRun run = dictateWithTheApplication(root, hub, c.prepare);
        EXPECT_EQ(run.status, 0) << run.printed;
        std::string lowered = run.typed;
        for (auto& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lowered.find("w0"), std::string::npos) << "typed: " << run.typed << "\n" << run.printed;
        if (c.fetchesAgain) {
            EXPECT_GT(run.fetched, 0u);
            std::ifstream network(root / "share" / "TegloAudio" / "Models" / teglo::folderName(teglo::Repo::parakeetV3) / encoder,
                                  std::ios::binary);
            std::ifstream original(published / encoder, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(network), {}),
                      std::string(std::istreambuf_iterator<char>(original), {}));
        } else {
            EXPECT_EQ(run.fetched, 0u);
        }
    }
}

}  // namespace
