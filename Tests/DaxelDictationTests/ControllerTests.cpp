#include "DictationRig.hpp"

#include "DaxelDictation/Speech/DictationError.hpp"

using namespace daxel;
using namespace daxel::dictation;
using namespace daxel::dictation::testing;

namespace {

using Phases = std::vector<std::string>;

TEST(DictationController, HoldSpeakReleaseTypesTheTidiedText) {
    Rig rig;
    rig.press();
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening"}));
    EXPECT_EQ(rig.sounds->played(), (std::vector<std::string>{"Pop"}));
    rig.sound(0.5f);
    rig.speak("hello");
    const auto listening = rig.statuses->take();
    ASSERT_EQ(listening.size(), 2u);
    EXPECT_FLOAT_EQ(listening[0].level, 1.0f);  // 9 × 0.5, capped
    EXPECT_EQ(listening[1].partial, "hello");
    EXPECT_EQ(rig.speech->current()->buffersAppended(), 1u);
    EXPECT_EQ(rig.controller->status().phase, DictationPhase::listening());

    rig.wait(1);
    rig.release();
    EXPECT_EQ(rig.phases(), (Phases{"transcribing", "inserted"}));
    EXPECT_EQ(rig.field(), "Hello world. ");
    EXPECT_EQ(rig.sounds->played(), (std::vector<std::string>{"Pop", "Tink"}));
    EXPECT_EQ(rig.clipboard(), "user clipboard");
    rig.wait(1.1);
    EXPECT_EQ(rig.phases(), Phases{});
    rig.wait(0.1);
    EXPECT_EQ(rig.phases(), (Phases{"idle"}));
}

TEST(DictationController, SettingsDecideTidyingSoundsModeAndKey) {
    struct Case {
        const char* name;
        std::function<void(DictationSettings&)> change;
        std::string recognised;
        std::string inserted;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"tidying on", [](DictationSettings&) {}, "  hello   big world ", "Hello big world. ", {"Pop", "Tink"}},
        {"tidying off", [](DictationSettings& s) { s.tidiesText = false; }, "  hello   big world \n", "hello   big world",
         {"Pop", "Tink"}},
        {"sounds off", [](DictationSettings& s) { s.playsSounds = false; }, "fine!", "Fine! ", {}},
        {"right control", [](DictationSettings& s) { s.key = DictationKey::rightControl; }, "ok", "Ok. ", {"Pop", "Tink"}},
    };
    for (const auto& c : cases) {
        DictationSettings settings = testSettings();
        c.change(settings);
        Rig rig(settings);
        rig.speech->setFinalOnEnd(c.recognised);
        rig.hold(0.5);
        EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening", "transcribing", "inserted"})) << c.name;
        EXPECT_EQ(rig.field(), c.inserted) << c.name;
        EXPECT_EQ(rig.sounds->played(), c.sounds) << c.name;
    }
}

TEST(DictationController, ShortPressesCancelSilently) {
    Rig rig;
    const auto clipboardCount = rig.desk.pasteboard.changeCount();
    rig.hold(0.29);
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening", "idle"}));
    EXPECT_TRUE(rig.speech->current()->cancelled());
    EXPECT_EQ(rig.sounds->played(), (std::vector<std::string>{"Pop"}));
    EXPECT_EQ(rig.field(), "");
    EXPECT_EQ(rig.desk.pasteboard.changeCount(), clipboardCount);
    EXPECT_FALSE(rig.mic->isRunning());

    // 0.3 s is long enough.
    rig.hold(0.3);
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening", "transcribing", "inserted"}));
}

TEST(DictationController, ToggleModeIgnoresReleasesAndPressesWhileBusy) {
    DictationSettings settings = testSettings();
    settings.mode = DictationMode::toggle;
    Rig rig(settings);
    rig.hold(0.1);
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening"}));
    rig.wait(5);
    rig.press();
    EXPECT_EQ(rig.phases(), (Phases{"transcribing", "inserted"}));
    rig.release();
    EXPECT_EQ(rig.phases(), Phases{});
    EXPECT_EQ(rig.field(), "Hello world. ");

    // toggle() acts as a toggle press whatever the mode; while transcribing it does nothing.
    rig.speech->setFinalOnEnd(std::nullopt);
    rig.settle([&] { rig.controller->toggle(); });
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening"}));
    rig.settle([&] { rig.controller->toggle(); });
    EXPECT_EQ(rig.phases(), (Phases{"transcribing"}));
    rig.settle([&] { rig.controller->toggle(); });
    rig.press();
    EXPECT_EQ(rig.phases(), Phases{});
    rig.settle([&] { rig.speech->current()->report("later", true); });
    EXPECT_EQ(rig.phases(), (Phases{"inserted"}));
    EXPECT_EQ(rig.field(), "Hello world. Later. ");
}

TEST(DictationController, TheRecordingLimitFinishesOnce) {
    Rig rig;
    rig.speech->setFinalOnEnd(std::nullopt);
    rig.press();
    rig.phases();
    rig.wait(119.9);
    EXPECT_EQ(rig.phases(), Phases{});
    rig.wait(0.1);
    EXPECT_EQ(rig.phases(), (Phases{"transcribing"}));
    EXPECT_EQ(rig.sounds->played(), (std::vector<std::string>{"Pop", "Tink"}));
    // The release that follows finds the finish under way.
    rig.release();
    rig.settle([&] { rig.speech->current()->report("limit reached", true); });
    EXPECT_EQ(rig.phases(), (Phases{"inserted"}));
    EXPECT_EQ(rig.field(), "Limit reached. ");
    EXPECT_EQ(rig.sounds->played(), (std::vector<std::string>{"Pop", "Tink"}));
}

TEST(DictationController, FailuresShowTheirMessageThenIdle) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        std::string message;
        bool sessionMade;
        bool atPress;  ///< fails while preparing rather than on the release
    };
    const Case cases[] = {
        {"microphone denied", [](Rig& r) { r.microphoneAllowed = false; }, DictationError::microphoneDenied().message(), false, true},
        {"speech denied", [](Rig& r) { r.speech->setAuthorization(false, false); }, DictationError::speechDenied().message(),
         false, true},
        {"language without a recogniser",
         [](Rig& r) { r.update([](DictationSettings& s) { s.languageCode = "de-DE"; }); },
         "On-device speech recognition isn't available for Deutsch (Deutschland).", false, true},
        {"no microphone", [](Rig& r) { r.mic->setFormat(teglo::AudioFormat::standard(0, 0)); }, "No microphone was found.",
         true, true},
        {"the input refuses to start", [](Rig& r) { r.mic->setStartFailure("Device busy"); }, "Device busy", true, true},
        {"nothing heard", [](Rig& r) { r.speech->setFinalOnEnd(" \t "); }, "Didn't catch anything.", true, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        c.arrange(rig);
        rig.phases();
        const auto clipboardCount = rig.desk.pasteboard.changeCount();
        rig.hold(1);
        const auto phases = rig.phases();
        ASSERT_FALSE(phases.empty()) << c.name;
        EXPECT_EQ(phases.back(), "failed: " + c.message) << c.name;
        EXPECT_EQ(rig.field(), "") << c.name;
        EXPECT_EQ(rig.desk.pasteboard.changeCount(), clipboardCount) << c.name;
        EXPECT_FALSE(rig.mic->isRunning()) << c.name;
        if (c.sessionMade) {
            ASSERT_NE(rig.speech->current(), nullptr) << c.name;
        } else {
            EXPECT_EQ(rig.speech->current(), nullptr) << c.name;
        }
        rig.wait(c.atPress ? 2.4 : 3.4);
        EXPECT_EQ(rig.phases(), Phases{}) << c.name;
        rig.wait(0.1);
        EXPECT_EQ(rig.phases(), (Phases{"idle"})) << c.name;
    }
    {
        // No field had focus: the text goes nowhere.
        Rig rig(testSettings(), {}, {}, insertion::testing::ownPID);
        rig.desk.desktop.setTrusted(false);
        rig.hold(1);
        EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening", "transcribing", "failed: Click into a text field first."}));
        EXPECT_EQ(rig.clipboard(), "user clipboard");
    }
    // Without an engine of the chosen kind.
    Rig rig(testSettings(), {Rig::notes()}, [](DictationBackends& b) { b.engines.clear(); });
    rig.hold(1);
    EXPECT_EQ(rig.phases(), (Phases{"preparing", "failed: No speech engine."}));
    EXPECT_EQ(rig.controller->modelState(SpeechEngineKind::appleOnDevice), SpeechModelState::notDownloaded());
}

TEST(DictationController, AFailedInsertionLeavesTheTextOnTheClipboardOnce) {
    {
        // The field turned into a password field: the inserter refuses, the text goes to the clipboard.
        Rig rig;
        rig.press();
        rig.desk.desktop.edit("f", "AXRole", JSONValue::object({{"string", "AXSecureTextField"}}));
        rig.wait(1);
        rig.release();
        EXPECT_EQ(rig.phases().back(), "failed: Couldn't type into that field. The text is on your clipboard.");
        EXPECT_EQ(rig.clipboard(), "Hello world. ");
    }
    {
        // The application quit: the inserter itself leaves the text on the clipboard; that is a
        // failure, and the clipboard is not written a second time.
        Rig rig;
        rig.press();
        rig.desk.desktop.quit(101);
        const auto before = rig.desk.pasteboard.counters();
        rig.wait(1);
        rig.release();
        EXPECT_EQ(rig.phases().back(), "failed: Couldn't type into that field. The text is on your clipboard.");
        EXPECT_EQ(rig.clipboard(), "Hello world. ");
        EXPECT_EQ(rig.desk.pasteboard.counters().writes, before.writes + 1);
    }
}

TEST(DictationController, CancellingAndDisablingReturnToIdleAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> cancel;
    };
    const Case cases[] = {
        {"cancel()", [](Rig& r) { r.settle([&] { r.controller->cancel(); }); }},
        {"deactivate()", [](Rig& r) { r.settle([&] { r.controller->deactivate(); }); }},
        {"disabled in the settings", [](Rig& r) { r.update([](DictationSettings& s) { s.isEnabled = false; }); }},
    };
    for (const auto& c : cases) {
        // While listening.
        Rig rig;
        rig.press();
        rig.phases();
        c.cancel(rig);
        EXPECT_EQ(rig.phases(), (Phases{"idle"})) << c.name;
        EXPECT_TRUE(rig.speech->current()->cancelled()) << c.name;
        EXPECT_FALSE(rig.mic->isRunning()) << c.name;
        rig.wait(1);
        rig.release();
        EXPECT_EQ(rig.phases(), Phases{}) << c.name;
        EXPECT_EQ(rig.field(), "") << c.name;
    }
    for (const auto& c : cases) {
        // While transcribing: the cancelled session answers the empty text, which is dropped.
        Rig rig;
        rig.speech->setFinalOnEnd(std::nullopt);
        rig.hold(1);
        EXPECT_EQ(rig.phases(), (Phases{"preparing", "listening", "transcribing"})) << c.name;
        c.cancel(rig);
        EXPECT_EQ(rig.phases(), (Phases{"idle"})) << c.name;
        rig.wait(10);
        EXPECT_EQ(rig.phases(), Phases{}) << c.name;
    }
}

TEST(DictationController, ChangingOnlyTheKeyKeepsTheDictationGoing) {
    Rig rig;
    rig.press();
    rig.phases();
    rig.update([](DictationSettings& s) { s.key = DictationKey::rightCommand; });
    EXPECT_EQ(rig.phases(), Phases{});
    EXPECT_EQ(rig.controller->keyMonitor().key(), DictationKey::rightCommand);
    EXPECT_EQ(rig.tap->installCount(), 2);
    // The new key finishes it: its own press and release, held long enough.
    rig.settle([&] { rig.controller->toggle(); });
    EXPECT_EQ(rig.phases(), (Phases{"transcribing", "inserted"}));
}

}  // namespace
