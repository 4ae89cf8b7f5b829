// Text insertion on the Linux desktop, on the GTK fixture program: direct AT-SPI writes (after an
// emoji, appended to a text view, replacing a field), the password entry left alone, pastes with
// the earlier clipboard of another process given back, the terminal view's paste rules, failures
// of a killed and of a stopped application, insertion without the accessibility bus, activation
// with and without a window manager, and the program's own wiring.

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/System/SystemServices.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Clipboard.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "DesktopTests/LiveInserter.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace daxel;
using namespace daxel::insertion;
using namespace daxel::desktoptests;
using P = InsertionPlacement;
using Trigger = InsertionAuthorization::Trigger;
using desktop::linux_desktop::X11Clipboard;
using desktoptests::LiveInserter;

/// The "ok CARET TEXT" answer of the fixture's state command.
struct WidgetState {
    int caret = -1;
    std::string text;
};
WidgetState stateOf(FixtureApp& app, const std::string& widget) {
    const std::string answer = app.send("state " + widget);
    WidgetState out;
    if (answer.rfind("ok ", 0) != 0) return out;
    const size_t space = answer.find(' ', 3);
    out.caret = std::stoi(answer.substr(3, space - 3));
    for (size_t i = space + 1; i < answer.size(); ++i) {
        if (answer[i] == '\\' && i + 1 < answer.size() && answer[i + 1] == 'n') {
            out.text += '\n';
            ++i;
        } else {
            out.text += answer[i];
        }
    }
    return out;
}

std::vector<std::string> keyEvents(FixtureApp& app) {
    std::vector<std::string> out;
    for (const auto& e : app.events(0.5))
        if (e.rfind("key ", 0) == 0 || e.rfind("paste ", 0) == 0) out.push_back(e);
    return out;
}

bool hasEvent(const std::vector<std::string>& events, const std::string& prefix) {
    return std::any_of(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

class LinuxDesktopInsertion : public ::testing::Test {
protected:
    void SetUp() override { live_ = std::make_unique<LiveInserter>(); }
    std::unique_ptr<LiveInserter> live_;
};

TEST_F(LinuxDesktopInsertion, DirectWritesLandWhereTheyShould) {
    struct Case {
        const char* what;
        const char* widget;
        const char* role;
        std::vector<std::string> setUp;
        const char* text;
        P placement;
        const char* expected;
        int caret;  ///< in characters; -1: not checked
    };
    const Case cases[] = {
        {"after an emoji", "name", "AXTextField", {"select 12 12", "type  \xF0\x9F\x91\x8B"}, "!", P::atCaret,
         "Ada Lovelace \xF0\x9F\x91\x8B!", 15},
        {"appended to the text view", "notes", "AXTextArea", {}, "Call Grace.", P::append,
         "Meeting notes: ship the quarterly report on Friday.\nCall Grace.", -1},
        {"replacing the field", "name", "AXTextField", {}, "Grace Hopper", P::replaceField, "Grace Hopper", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureApp form("org.example.Form", "Form");
        const auto target = live_->capture(form, c.widget, c.role, c.setUp);
        EXPECT_TRUE(target.isEditable);
        EXPECT_TRUE(target.supportsAccessibilityInsertion);
        EXPECT_EQ(live_->insert(c.text, target, c.placement), InsertionOutcome::insertedViaAccessibility()) << live_->lastSteps();
        const auto state = stateOf(form, c.widget);
        EXPECT_EQ(state.text, c.expected);
        // Read back through the backend, counted in UTF-16 units: the emoji is two.
        auto& ax = *live_->accessibility;
        const auto field = ax.focusedElement(form.pid());
        ASSERT_TRUE(field);
        EXPECT_EQ(ax.integer(AXTextAttribute::numberOfCharacters, *field), static_cast<int64_t>(Text::utf16Length(c.expected)));
        if (c.caret >= 0) {
            EXPECT_EQ(state.caret, c.caret);
            EXPECT_EQ(ax.selectedRange(*field), AXTextRange::caret(c.caret + 1));
        }
        EXPECT_FALSE(hasEvent(keyEvents(form), "key ")) << "a direct write types nothing";
    }
}

TEST_F(LinuxDesktopInsertion, ThePasswordEntryIsNeitherReadNorWritten) {
    FixtureApp form("org.example.Form", "Form");
    const auto target = live_->capture(form, "password", "AXTextField");
    EXPECT_FALSE(target.isEditable);
    EXPECT_FALSE(target.supportsAccessibilityInsertion);
    try {
        live_->inserter->readSelection();
        ADD_FAILURE() << "the selection of a password entry was read";
    } catch (const DaxelError& error) {
        EXPECT_STREQ(error.what(), "Secure fields are never read or written.");
    }
    form.clearEvents();
    try {
        live_->insert("leaked", target, P::atCaret);
    } catch (const std::exception&) {
        // Refusing the field is one acceptable end; a copy to the clipboard is the other.
    }
    EXPECT_EQ(stateOf(form, "password").text, "hunter2-Secret!");
    EXPECT_TRUE(keyEvents(form).empty());
    for (const auto& request : live_->desktop.textRequests()) EXPECT_NE(request.atspiRole, ATSPI_ROLE_PASSWORD_TEXT) << request.call;
}

/// What a second X client reads from the clipboard.
std::map<std::string, std::string> clipboardContents() {
    X11Clipboard reader;
    std::map<std::string, std::string> out;
    for (const auto& type : reader.types(0))
        if (auto data = reader.data(0, type)) out[type] = *data;
    return out;
}

TEST_F(LinuxDesktopInsertion, APasteGivesTheEarlierClipboardBackUnlessSomeoneElseChangedIt) {
    // The paste-first profile of a chat app, on the fixture.
    struct Case {
        const char* mode;
        InsertionOutcome outcome;
        const char* clipboardText;  ///< the UTF8_STRING afterwards
        bool blobKept;
        const char* field;
    };
    const Case cases[] = {
        {"normal", InsertionOutcome::pastedViaClipboard(true), "Earlier text", true, "Ada Lovelace, pasted"},
        {"claim", InsertionOutcome::pastedViaClipboard(false), "claimed", false, "Ada Lovelace, pasted"},
        {"ignore", InsertionOutcome::pasteUnconfirmed(), ", pasted", false, "Ada Lovelace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FixtureApp owner("org.example.Owner", "Owner");
        ASSERT_EQ(owner.send("copy Earlier text"), "ok");
        FixtureApp chat("com.slack.Slack", "Chat");
        ASSERT_EQ(chat.send(std::string("pastes ") + c.mode), "ok");
        const auto target = live_->capture(chat, "name", "AXTextField", {"select 12 12"});
        chat.clearEvents();
        EXPECT_EQ(live_->insert(", pasted", target, P::atCaret), c.outcome) << live_->lastSteps();
        EXPECT_EQ(stateOf(chat, "name").text, c.field);
        const auto events = keyEvents(chat);
        EXPECT_TRUE(hasEvent(events, "key name v ctrl")) << testing::PrintToString(events);
        EXPECT_TRUE(hasEvent(events, "paste name , pasted"));
        const auto after = clipboardContents();
        EXPECT_EQ(after.count("UTF8_STRING") ? after.at("UTF8_STRING") : "", c.clipboardText);
        if (c.blobKept) {
            ASSERT_TRUE(after.count("application/x-daxel-blob"));
            EXPECT_EQ(after.at("application/x-daxel-blob"), std::string("\x00\x01\xfe\xff", 4));
        }
    }
}

TEST_F(LinuxDesktopInsertion, TheTerminalViewTakesOneLineThroughItsOwnPasteChordAndNothingElse) {
    {
        FixtureApp shell("org.example.Shell", "Shell");
        auto target = live_->capture(shell, "terminal", "AXTextArea");
        EXPECT_FALSE(target.supportsAccessibilityInsertion) << "a terminal is never written directly";
        shell.clearEvents();
        EXPECT_EQ(live_->insert("ls -l", target, P::atCaret, Trigger::fieldAssist), InsertionOutcome::pastedViaClipboard(true))
            << live_->lastSteps();
        auto events = keyEvents(shell);
        EXPECT_TRUE(hasEvent(events, "key terminal v ctrl shift")) << testing::PrintToString(events);
        EXPECT_TRUE(hasEvent(events, "paste terminal ls -l"));
        EXPECT_EQ(stateOf(shell, "terminal").text, "$ ls -l");

        // Undoing the fill 10 s later would mean Ctrl+Z, which stops the terminal's program.
        live_->clock->advance(10);
        shell.clearEvents();
        FieldInsertionReceipt receipt;
        receipt.targetToken = target.token;
        receipt.app = target.app;
        EXPECT_EQ(live_->inserter->restoreValue(receipt),
                  FieldUndoOutcome::unavailable("Daxel couldn't send ⌘Z to " + target.app.name + "."));
        EXPECT_TRUE(keyEvents(shell).empty());

        // Replacing the line would need select all, which moves a terminal's cursor instead.
        target = live_->capture(shell, "terminal", "AXTextArea");
        shell.clearEvents();
        live_->insert("pwd", target, P::replaceField);
        events = keyEvents(shell);
        EXPECT_FALSE(hasEvent(events, "key terminal a ctrl")) << testing::PrintToString(events);
    }
    // Several lines would run as commands: refused, also where the app is no terminal by name.
    for (const char* id : {"org.example.Shell", "com.slack.Slack"}) {
        SCOPED_TRACE(id);
        FixtureApp app(id, "Shell");
        const auto target = live_->capture(app, "terminal", "AXTextArea");
        app.clearEvents();
        EXPECT_EQ(live_->insert("cd /\nrm -rf tmp", target, P::atCaret), InsertionOutcome::copiedToClipboard())
            << live_->lastSteps();
        EXPECT_TRUE(keyEvents(app).empty());
        EXPECT_EQ(stateOf(app, "terminal").text, "$ ");
    }
}

// A group of its own: every request to the stopped app waits out its timeout.
class LinuxDesktopInsertionFailures : public LinuxDesktopInsertion {};

TEST_F(LinuxDesktopInsertionFailures, AGoneOrHungAppFailsWithItsOwnReasonAndTheTextIsKept) {
    struct Case {
        int signal;
        AccessibilityFailure::Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {SIGKILL, AccessibilityFailure::Kind::invalidElement, "the field is no longer on screen"},
        {SIGSTOP, AccessibilityFailure::Kind::cannotComplete, "the app didn't respond in time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FixtureApp form("org.example.Form", "Form");
        const auto target = live_->capture(form, "name", "AXTextField");
        auto& ax = *live_->accessibility;
        const auto field = ax.focusedElement(form.pid());
        ASSERT_TRUE(field);
        ASSERT_EQ(::kill(form.pid(), c.signal), 0);
        // Right after a kill the peer may still be leaving the bus (on a busy machine for a while):
        // writes are tried again until it is gone. A stopped app costs a timeout per write: two.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int round = 0;; ++round) {
            try {
                ax.setString("late", AXTextAttribute::selectedText, *field);
                ADD_FAILURE() << "a write into a " << (c.signal == SIGKILL ? "killed" : "stopped") << " app succeeded";
            } catch (const AccessibilityFailure& failure) {
                const bool again = c.signal == SIGKILL ? std::chrono::steady_clock::now() < deadline : round == 0;
                if (again && failure.kind() != c.kind) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                EXPECT_EQ(failure.kind(), c.kind) << failure.reason();
                EXPECT_EQ(failure.reason(), c.reason);
            }
            break;
        }
        // The text still reaches the clipboard.
        EXPECT_EQ(live_->insert("Kept", target, P::atCaret), InsertionOutcome::copiedToClipboard()) << live_->lastSteps();
        EXPECT_EQ(clipboardContents()["UTF8_STRING"], "Kept");
        if (c.signal == SIGSTOP) ::kill(form.pid(), SIGCONT);
    }
}

TEST_F(LinuxDesktopInsertion, WithoutTheAccessibilityBusTheTextIsCopied) {
    FixtureApp form("org.example.Form", "Form");
    live_->capture(form, "name", "AXTextField");
    ASSERT_TRUE(callBus(G_BUS_TYPE_SESSION, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(FALSE))));
    ASSERT_TRUE(eventually([&] { return !live_->accessibility->isProcessTrusted(); }, 5));
    const auto target = live_->inserter->captureTarget().value();
    EXPECT_FALSE(target.isEditable);
    EXPECT_EQ(live_->insert("Kept for later", target, P::atCaret), InsertionOutcome::copiedToClipboard());
    EXPECT_EQ(clipboardContents()["UTF8_STRING"], "Kept for later");
    EXPECT_EQ(stateOf(form, "name").text, "Ada Lovelace");
}

TEST_F(LinuxDesktopInsertion, TheProgramsInserterKeepsItsStatisticsInTheDataFolder) {
    FixtureApp form("org.example.Form", "Form");
    ASSERT_EQ(form.send("present"), "ok");
    ASSERT_EQ(form.send("focus email"), "ok");
    ASSERT_TRUE(eventually([&] {
        auto front = live_->desktop.frontmostApplication();
        return front && front->processID == form.pid();
    }));
    const auto folder = live_->folder / "program";
    auto inserter = AXTextInserter::live(folder, std::make_shared<SensitiveAppReadPolicy>());
    std::optional<InsertionTarget> target;
    ASSERT_TRUE(eventually([&] {
        target = inserter->captureTarget();
        return target && target->supportsAccessibilityInsertion;
    }));
    const auto a = InsertionAuthorization::userConfirmed("ada@example.com", *target, P::atCaret, Trigger::dictation,
                                                         Date::systemNow());
    EXPECT_EQ(inserter->insert("ada@example.com", *target, P::atCaret, a), InsertionOutcome::insertedViaAccessibility());
    EXPECT_EQ(stateOf(form, "email").text, "ada@example.com");
    EXPECT_TRUE(std::filesystem::exists(folder / "insertion-strategies.json"));
}

TEST_F(LinuxDesktopInsertion, ChordKeysComeFromTheCurrentLayout) {
    struct Case {
        const char* character;
        std::optional<uint16_t> key;
    };
    // The US layout of the test display, on evdev key codes.
    const Case cases[] = {{"v", 55}, {"V", 55}, {"a", 38}, {"z", 52}, {"1", 10}, {"\xC3\xA9", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeResolver::commandKeyCode(live_->desktop, c.character), c.key) << c.character;
    EXPECT_TRUE(live_->desktop.canPostKeys());
    // A German layout swaps Y and Z; the next chord already sees it.
    ASSERT_EQ(std::system("setxkbmap -layout de"), 0);
    EXPECT_EQ(KeyCodeResolver::commandKeyCode(live_->desktop, "z"), 29);
    EXPECT_EQ(KeyCodeResolver::commandKeyCode(live_->desktop, "y"), 52);
    ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
    EXPECT_EQ(KeyCodeResolver::commandKeyCode(live_->desktop, "z"), 52);
}

TEST_F(LinuxDesktopInsertion, AModifierTheUserStillHoldsDoesNotJoinThePasteChord) {
    FixtureApp form("org.example.Form", "Form");
    live_->capture(form, "name", "AXTextField", {"select 12 12"});
    SystemPasteboard(live_->clipboard).write("!", true);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_test_fake_input(c, XCB_KEY_PRESS, 50, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);  // left Shift, held
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    form.clearEvents();
    XTestPasteSender(live_->desktop, live_->accessibility).sendPaste(form.pid());
    const auto events = keyEvents(form);
    EXPECT_TRUE(hasEvent(events, "key name v ctrl")) << testing::PrintToString(events);
    EXPECT_FALSE(hasEvent(events, "key name v ctrl shift"));
    EXPECT_EQ(stateOf(form, "name").text, "Ada Lovelace!");
    xcb_disconnect(c);
}

/// Two apps brought to the front in turn; the frontmost and the last external app follow.
void activatesInTurn(LiveInserter& live) {
    FixtureApp first("org.example.First", "First");
    FixtureApp second("org.example.Second", "Second");
    EWMHApplicationActivator activator(live.desktop, live.desktop);
    for (FixtureApp* app : {&first, &second, &first}) {
        EXPECT_TRUE(activator.activate(app->pid()));
        EXPECT_TRUE(eventually([&] { return activator.frontmostProcessID() == app->pid(); }, 10)) << app->pid();
        EXPECT_TRUE(eventually([&] {
            auto last = live.tracker->lastExternalApplication();
            return last && last->processID == app->pid();
        }, 10));
    }
    EXPECT_EQ(live.tracker->lastExternalApplication()->bundleID, "org.example.First");
    const int32_t gone = second.pid();
    ::kill(gone, SIGKILL);
    eventually([&] { return !live.desktop.runningApplication(gone); }, 5);
    EXPECT_FALSE(activator.activate(gone));
}

TEST_F(LinuxDesktopInsertion, ActivationThroughTheWindowManager) { activatesInTurn(*live_); }

// Run by its own ctest entry on a display without a window manager.
TEST(LinuxDesktopWithoutWindowManager, ActivationRaisesAndFocusesTheWindowItself) {
    LiveInserter live;
    activatesInTurn(live);
}

}  // namespace
