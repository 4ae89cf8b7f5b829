#include "ScriptedInsertionDesk.hpp"

#include <future>
#include <thread>

#include "DaxelCore/Support/DaxelError.hpp"

using namespace daxel;
using namespace daxel::insertion;
using namespace daxel::insertion::testing;
using S = InsertionStrategy;
using P = InsertionPlacement;

namespace {

JSONValue notes(JSONValue field = textField("f", "hello", 5, 0)) {
    return application(101, "vud.apple.Notes", "Notes", {std::move(field)});
}

TEST(TextInserterCapture, FlagsFallbacksAndTheReadCache) {
    {
        Desk desk({notes(), application(102, "vud.apple.mail", "Mail", {textField("m", "", 0, 0)})});
        auto target = desk.inserter->captureTarget().value();
        EXPECT_EQ(target.app.name, "Notes");
        EXPECT_TRUE(target.isEditable);
        EXPECT_TRUE(target.supportsAccessibilityInsertion);
        desk.inserter->captureTarget();
        EXPECT_EQ(desk.policy->asked, 1);  // the same application within 2 seconds
        desk.wait(2);
        desk.inserter->captureTarget();
        EXPECT_EQ(desk.policy->asked, 2);
        // The cache holds one application: another one in between asks again.
        desk.desktop.activate(102);
        desk.inserter->captureTarget();
        desk.desktop.activate(101);
        desk.inserter->captureTarget();
        EXPECT_EQ(desk.policy->asked, 4);

        // This program's own field has focus: the capture falls back to the last external app.
        desk.desktop.setSystemFocus("own");
        EXPECT_EQ(desk.inserter->captureTarget()->app.processID, 101);

        desk.desktop.setTrusted(false);
        auto untrusted = desk.inserter->captureTarget().value();
        EXPECT_EQ(untrusted.app.name, "Notes");
        EXPECT_FALSE(untrusted.isEditable);
        EXPECT_FALSE(untrusted.supportsAccessibilityInsertion);
        EXPECT_EQ(untrusted.windowTitle, std::nullopt);
        EXPECT_THROW(desk.inserter->readSelection(), DaxelError);
    }
    {
        Desk desk({}, ownPID);
        desk.desktop.setTrusted(false);
        EXPECT_EQ(desk.inserter->captureTarget(), std::nullopt);
    }
    struct Case {
        const char* name;
        JSONValue field;
        bool editable;
        bool direct;
    };
    auto with = [](JSONValue f, const std::string& key, JSONValue v) {
        set(f, key, std::move(v));
        return f;
    };
    const Case cases[] = {
        {"secure", textField("f", "", 0, 0, "AXSecureTextField"), false, false},
        {"button with a settable value", with(textField("f", "", 0, 0, "AXButton"), "settable", JSONValue::array({"AXValue"})), false, false},
        {"text area with nothing settable", with(textField("f", "", 0, 0), "settable", JSONValue::emptyArray()), true, false},
        {"text area with a settable value only", with(textField("f", "", 0, 0), "settable", JSONValue::array({"AXValue"})), true, false},
        {"text field with a settable value only", with(textField("f", "", 0, 0, "AXTextField"), "settable", JSONValue::array({"AXValue"})), true, true},
    };
    for (const auto& c : cases) {
        Desk desk({notes(c.field)});
        auto target = desk.inserter->captureTarget().value();
        EXPECT_EQ(target.isEditable, c.editable) << c.name;
        EXPECT_EQ(target.supportsAccessibilityInsertion, c.direct) << c.name;
    }
}

TEST(TextInserterCapture, ReadSelection) {
    Desk desk({notes(textField("f", "hello world", 6, 5))});
    EXPECT_EQ(desk.inserter->readSelection()->text, "world");
    desk.desktop.setSystemFocus(std::nullopt);
    Desk spaces({notes(textField("f", "a   b", 1, 3))});
    EXPECT_EQ(spaces.inserter->readSelection(), std::nullopt);
    Desk secure({notes(textField("f", "pw", 0, 2, "AXSecureTextField"))});
    EXPECT_EQ(invalidInputMessage([&] { secure.inserter->readSelection(); }), "Secure fields are never read or written.");
    Desk excluded({notes()});
    excluded.policy->excludedName = "Notes";
    EXPECT_EQ(invalidInputMessage([&] { excluded.inserter->readSelection(); }), "This app or site is excluded from capture.");
}

TEST(TextInserterAuthorization, ChecksInOrderAndSpendsBeforeTheLock) {
    Desk desk({notes()});
    const auto target = desk.inserter->captureTarget().value();
    const auto other = desk.inserter->captureTarget().value();
    const std::string text = "hi";
    auto base = [&] { return desk.authorize(text, target, P::atCaret); };
    struct Case {
        const char* name;
        std::function<InsertionAuthorization()> authorization;
        std::string text;
        InsertionTarget target;
        P placement;
        std::string message;
    };
    auto aged = [&](double seconds) {
        auto a = base();
        a.issuedAt = desk.now().adding(-seconds);
        return a;
    };
    const std::string expired = "The Insert confirmation expired. Press Insert again.";
    const Case cases[] = {
        {"other field", base, text, other, P::atCaret, "The Insert confirmation was for a different field."},
        {"other placement", base, text, target, P::append, "The Insert confirmation was for a different placement."},
        {"field before placement", base, text, other, P::append, "The Insert confirmation was for a different field."},
        {"trailing line break", base, text + "\n", target, P::atCaret,
         "The draft changed after you pressed Insert. Review it and press Insert again."},
        {"121 seconds old", [&] { return aged(121); }, text, target, P::atCaret, expired},
        {"6 seconds ahead", [&] { return aged(-6); }, text, target, P::atCaret, expired},
        {"changed before expired", [&] { return aged(121); }, "ho", target, P::atCaret,
         "The draft changed after you pressed Insert. Review it and press Insert again."},
    };
    for (const auto& c : cases) {
        const auto a = c.authorization();
        EXPECT_EQ(invalidInputMessage([&] { desk.inserter->insert(c.text, c.target, c.placement, a); }), c.message) << c.name;
        // A failed check leaves the authorization usable.
        if (std::string(c.name) == "other field") {
            EXPECT_NO_THROW(desk.inserter->insert(text, target, P::atCaret, a));
        }
    }
    for (double age : {120.0, -5.0}) EXPECT_NO_THROW(desk.inserter->insert(text, target, P::atCaret, aged(age))) << age;

    const std::string spent = "This Insert action was already used. Press Insert again to insert another copy.";
    auto once = base();
    desk.inserter->insert(text, target, P::atCaret, once);
    EXPECT_EQ(invalidInputMessage([&] { desk.inserter->insert(text, other, P::append, once); }), spent);  // spent comes first
    // Used ids are remembered for less than 240 seconds; by then the confirmation has expired anyway.
    desk.wait(239);
    EXPECT_EQ(invalidInputMessage([&] { desk.inserter->insert(text, target, P::atCaret, once); }), spent);
    desk.wait(1);
    EXPECT_EQ(invalidInputMessage([&] { desk.inserter->insert(text, target, P::atCaret, once); }), expired);

    // The mode-based insert confirms on the caller's behalf, at the caret.
    const auto fresh = desk.inserter->captureTarget().value();
    EXPECT_EQ(desk.inserter->insert("!", fresh, InsertionMode::atCursor), InsertionOutcome::insertedViaAccessibility());
    EXPECT_EQ(desk.inserter->lastAttempt()->placement, P::atCaret);

    const auto empty = desk.authorize("\n\n", target, P::atCaret);
    EXPECT_EQ(invalidInputMessage([&] { desk.inserter->insert("\n\n", target, P::atCaret, empty); }), "There is no text to insert.");
    EXPECT_EQ(invalidInputMessage([&] { desk.inserter->insert("\n\n", target, P::atCaret, empty); }), spent);

    // Spent even when the strategies fail; used ids are forgotten after 240 seconds.
    Desk secure({notes(textField("f", "", 0, 0, "AXSecureTextField"))});
    const auto t = secure.inserter->captureTarget().value();
    const auto a = secure.authorize("x", t, P::atCaret);
    EXPECT_EQ(invalidInputMessage([&] { secure.inserter->insert("x", t, P::atCaret, a); }), "Secure fields are never read or written.");
    EXPECT_EQ(invalidInputMessage([&] { secure.inserter->insert("x", t, P::atCaret, a); }), spent);
    EXPECT_EQ(secure.inserter->lastAttempt()->outcome, std::nullopt);
}

TEST(TextInserterTargets, SixteenAtMostAndThirtyMinutes) {
    Desk desk({notes()});
    const auto first = desk.inserter->captureTarget().value();
    desk.insert("a", first, P::atCaret);
    for (int i = 0; i < 16; ++i) desk.inserter->captureTarget();
    desk.insert("b", first, P::atCaret);  // forgotten: no captured part
    EXPECT_EQ(desk.steps().front().result,
              InsertionAttemptResult::skipped("Daxel lost track of the field. Open Daxel from the field you want to write in."));
    EXPECT_EQ(desk.pasteboard.plainText(), "b");

    struct Case {
        double age;
        bool kept;
    };
    for (const Case c : {Case{1800, true}, Case{1800.5, false}}) {
        Desk d({notes()});
        const auto target = d.inserter->captureTarget().value();
        d.wait(c.age);
        EXPECT_EQ(d.insert("x", target, P::atCaret), c.kept ? InsertionOutcome::insertedViaAccessibility() : InsertionOutcome::copiedToClipboard())
            << c.age;
    }
}

TEST(TextInserterStrategies, PlacementsAndStrategiesWithStepsAndLearning) {
    using R = InsertionAttemptResult;
    struct Case {
        const char* name;
        JSONValue app;
        P placement;
        std::string text;
        std::string captureFrom;  ///< a value to hold while capturing, or "" for none
        std::string fieldAfter;
        InsertionOutcome outcome;
        std::vector<InsertionAttemptStep> steps;
    };
    auto field = [](std::string value, int64_t loc, int64_t len, std::string role = "AXTextArea") {
        return textField("f", std::move(value), loc, len, std::move(role));
    };
    auto writes = [](JSONValue f, JSONValue w) {
        set(f, "writes", std::move(w));
        return f;
    };
    const Case cases[] = {
        {"at the caret", notes(field("hello", 5, 0)), P::atCaret, " world", "", "hello world",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"at the caret after a selection", notes(field("hello", 0, 5)), P::atCaret, "!", "", "hello!",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"append to a text area", notes(field("hello", 0, 0)), P::append, "world", "", "hello\nworld",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"append to a text field", notes(field("hello", 0, 0, "AXTextField")), P::append, "world", "", "hello world",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"append after a space", notes(field("hello ", 0, 0)), P::append, "world", "", "hello world",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"append to an empty field", notes(field("", 0, 0)), P::append, "world", "", "world",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"replace the field", notes(field("old text", 2, 0)), P::replaceField, "new", "", "new",
         InsertionOutcome::insertedViaAccessibility(), {{S::accessibilitySelectedText, R::succeeded(true)}}},
        {"replace a selection that changed", notes(field("hello world", 6, 5)), P::replaceSelection, "there", "hello earth",
         "hello earth", InsertionOutcome::copiedToClipboard(),
         {{S::accessibilitySelectedText, R::failed("The text you selected changed after you opened Daxel, so it wasn't replaced.")},
          {S::clipboardPaste, R::failed("The text you selected changed after you opened Daxel, so it wasn't replaced.")},
          {S::accessibilityValueSplice, R::skipped("Rewriting the whole field could lose its formatting and undo history.")},
          {S::copyToClipboard, R::succeeded(true)}}},
        {"an app that ignores the write", notes(writes(field("hello", 5, 0), JSONValue::object({{"AXSelectedText", "ignore"}}))),
         P::atCaret, "!", "", "hello!", InsertionOutcome::pastedViaClipboard(true),
         {{S::accessibilitySelectedText, R::failed("Notes accepted the text but the field didn't change.")},
          {S::clipboardPaste, R::succeeded(true)}}},
        {"an app that adds instead of replacing",
         notes(writes(field("hello world", 6, 5), JSONValue::object({{"AXSelectedText", "insert"}, {"AXValue", "take"}}))),
         P::replaceSelection, "there", "", "hello there", InsertionOutcome::pastedViaClipboard(true),
         {{S::accessibilitySelectedText, R::failed("Notes added the text instead of replacing the old text.")},
          {S::clipboardPaste, R::succeeded(true)}}},
        {"an app that refuses", notes(writes(field("hello", 5, 0), JSONValue::object({{"AXSelectedText", -25204}}))), P::atCaret,
         "!", "", "hello!", InsertionOutcome::pastedViaClipboard(true),
         {{S::accessibilitySelectedText, R::failed("Notes refused direct insertion: the app didn't respond in time.")},
          {S::clipboardPaste, R::succeeded(true)}}},
        {"a text field spliced in a browser",
         application(101, "vud.apple.Safari", "Safari",
                     {writes(field("ab", 1, 0, "AXTextField"), JSONValue::object({{"AXSelectedText", -25205}}))}),
         P::atCaret, "X", "", "aXb", InsertionOutcome::pastedViaClipboard(true),
         {{S::accessibilitySelectedText, R::failed("Safari refused direct insertion: the app doesn't support this through Accessibility.")},
          {S::clipboardPaste, R::succeeded(true)}}},
    };
    for (const auto& c : cases) {
        Desk desk({c.app});
        const auto target = desk.inserter->captureTarget().value();
        if (!c.captureFrom.empty()) desk.desktop.edit("f", "AXValue", JSONValue::object({{"string", c.captureFrom}}));
        EXPECT_EQ(desk.insert(c.text, target, c.placement), c.outcome) << c.name;
        EXPECT_EQ(desk.value("f"), c.fieldAfter) << c.name;
        EXPECT_EQ(desk.steps(), c.steps) << c.name;
        const auto learned = desk.memory->history(*target.app.bundleID);
        for (const auto& step : c.steps) {
            if (step.strategy == S::copyToClipboard) continue;
            const auto stats = learned ? (*learned)[step.strategy] : LearnedStrategyStats{};
            const bool succeeded = std::holds_alternative<R::Succeeded>(step.result.value);
            const bool abandoned = std::string(c.name) == "replace a selection that changed" ||
                                   std::holds_alternative<R::Skipped>(step.result.value);
            EXPECT_EQ(stats.successes, succeeded ? 1 : 0) << c.name << " " << enumText(step.strategy);
            EXPECT_EQ(stats.failures, succeeded || abandoned ? 0 : 1) << c.name << " " << enumText(step.strategy);
        }
    }
}

TEST(TextInserterStrategies, GoneAppsUndoFriendlyOrderAndNoBundleID) {
    {
        Desk desk({notes()});
        const auto target = desk.inserter->captureTarget().value();
        desk.desktop.quit(101);
        EXPECT_EQ(desk.insert("x", target, P::atCaret), InsertionOutcome::copiedToClipboard());
        for (const auto& step : desk.steps())
            if (step.strategy != S::copyToClipboard) {
                EXPECT_EQ(step.result, InsertionAttemptResult::skipped("Notes is no longer running."));
            }
    }
    {
        // A Rader Ivadev fill tries the splice after the paste.
        auto app = application(101, "vud.other", "Other", {textField("f", "ab", 1, 0, "AXTextField")});
        Desk desk({app});
        desk.desktop.edit("f", "AXRole", JSONValue::object({{"string", "AXTextField"}}));
        const auto target = desk.inserter->captureTarget().value();
        desk.desktop.setTrusted(true);
        const auto plan = AXTextInserter::preferringUndoFriendly(
            {{S::accessibilityValueSplice, InsertionAvailability::available(), false},
             {S::copyToClipboard, InsertionAvailability::available(), false},
             {S::accessibilitySelectedText, InsertionAvailability::available(), false},
             {S::clipboardPaste, InsertionAvailability::available(), false}});
        std::vector<S> order;
        for (const auto& a : plan) order.push_back(a.strategy);
        EXPECT_EQ(order, (std::vector<S>{S::accessibilitySelectedText, S::clipboardPaste, S::accessibilityValueSplice, S::copyToClipboard}));
    }
    {
        JSONValue app = notes();
        (*app.mutableObject()).erase("bundleID");
        Desk desk({app});
        const auto target = desk.inserter->captureTarget().value();
        desk.insert("!", target, P::atCaret);
        EXPECT_EQ(desk.memory->history(""), std::nullopt);
    }
}

TEST(TextInserterStrategies, AFailedInsertionDoesNotBlockTheNext) {
    Desk desk({notes(textField("f", "", 0, 0))});
    const auto secureTarget = desk.inserter->captureTarget().value();
    desk.desktop.edit("f", "AXRole", JSONValue::object({{"string", "AXSecureTextField"}}));
    EXPECT_THROW(desk.insert("one", secureTarget, P::atCaret), DaxelError);
    desk.desktop.edit("f", "AXRole", JSONValue::object({{"string", "AXTextArea"}}));
    const auto target = desk.inserter->captureTarget().value();
    EXPECT_EQ(desk.insert("two", target, P::atCaret), InsertionOutcome::insertedViaAccessibility());
    EXPECT_EQ(desk.value("f"), "two");
}

// The paste, in an app that pastes first.
JSONValue slack(JSONValue field = textField("f", "hi ", 3, 0)) {
    return application(101, "vud.tinyspeck.slackmacgap", "Slack", {std::move(field)});
}

TEST(PasteStrategy, ConfirmedChangedUnchangedUnverifiable) {
    using R = InsertionAttemptResult;
    const desktop::PasteboardItem userItem{{desktop::PasteboardType::plainText, "user clipboard"}, {"public.html", "<b>user</b>"}};
    struct Case {
        const char* name;
        std::function<void(JSONValue&)> script;
        InsertionOutcome outcome;
        std::vector<InsertionAttemptStep> steps;
        std::optional<std::string> clipboardAfter;
        std::string fieldAfter;
    };
    const Case cases[] = {
        {"confirmed", [](JSONValue&) {}, InsertionOutcome::pastedViaClipboard(true), {{S::clipboardPaste, R::succeeded(true)}},
         "user clipboard", "hi there"},
        {"shown after three checks", [](JSONValue& a) { set(a, "pasteShowsAfter", 3); }, InsertionOutcome::pastedViaClipboard(true),
         {{S::clipboardPaste, R::succeeded(true)}}, "user clipboard", "hi there"},
        {"reformatted", [](JSONValue& a) { set(a, "paste", "upper"); }, InsertionOutcome::pastedViaClipboard(true),
         {{S::clipboardPaste, R::succeeded(false)}}, "user clipboard", "hi THERE"},
        {"never shown", [](JSONValue& a) { set(a, "paste", "never"); }, InsertionOutcome::pasteUnconfirmed(),
         {{S::clipboardPaste,
           R::failed("Slack didn't accept the paste in time. It may still arrive, so Daxel left the text on the clipboard and "
                     "didn't try another way.")}},
         "there", "hi "},
    };
    for (const auto& c : cases) {
        JSONValue app = slack();
        c.script(app);
        Desk desk({app});
        const auto target = desk.inserter->captureTarget().value();
        EXPECT_EQ(desk.insert("there", target, P::atCaret), c.outcome) << c.name;
        EXPECT_EQ(desk.steps(), c.steps) << c.name;
        EXPECT_EQ(desk.pasteboard.plainText(), c.clipboardAfter) << c.name;
        EXPECT_EQ(desk.value("f"), c.fieldAfter) << c.name;
        if (c.clipboardAfter == "user clipboard") {
            EXPECT_EQ(desk.pasteboard.contents(), std::vector<desktop::PasteboardItem>{userItem}) << c.name;
        }
        if (std::string(c.name) == "never shown") {
            EXPECT_EQ(desk.memory->history("vud.tinyspeck.slackmacgap"), std::nullopt);  // not learned
            EXPECT_LE(desk.sleeper->calls, 1 + 5 + 1);  // settle, at most five retries
        }
    }

    // No readable field at all: unverifiable, the text stays on the clipboard.
    JSONValue hidden = slack(textField("f", "hi ", 3, 0));
    set(hidden, "tree", JSONValue::object({{"id", "app101"}, {"role", "AXApplication"}}));
    Desk desk({hidden});
    const auto target = desk.inserter->captureTarget().value();
    EXPECT_EQ(desk.insert("there", target, P::atCaret), InsertionOutcome::pasteUnconfirmed());
    EXPECT_EQ(desk.steps(), (std::vector<InsertionAttemptStep>{{S::clipboardPaste, R::succeeded(false)}}));
    EXPECT_EQ(desk.pasteboard.plainText(), "there");
    EXPECT_EQ(desk.pasteboard.contents().front().size(), 3u);  // the text and both markers
}

TEST(PasteStrategy, OtherWritersIncompleteSnapshotsAndTheTerminal) {
    {
        Desk desk({slack()});
        const auto target = desk.inserter->captureTarget().value();
        desk.pasteboard.afterNextWrite([](desktop::ScriptedPasteboard& p) {
            p.setContents({{{desktop::PasteboardType::plainText, "copied meanwhile"}}});
        });
        // The other writer's text is what lands; nothing is put back over it.
        EXPECT_EQ(desk.insert("there", target, P::atCaret), InsertionOutcome::pastedViaClipboard(false));
        EXPECT_EQ(desk.pasteboard.plainText(), "copied meanwhile");
    }
    {
        Desk desk({slack()});
        desk.pasteboard.makeUnreadable(0, "public.html");
        const auto target = desk.inserter->captureTarget().value();
        EXPECT_EQ(desk.insert("there", target, P::atCaret), InsertionOutcome::pastedViaClipboard(false));
        EXPECT_EQ(desk.pasteboard.contents(),
                  (std::vector<desktop::PasteboardItem>{{{desktop::PasteboardType::plainText, "user clipboard"}}}));
    }
    {
        Desk desk({application(101, "vud.apple.Terminal", "Terminal", {textField("f", "$ ls", 4, 0)})});
        const auto target = desk.inserter->captureTarget().value();
        EXPECT_EQ(desk.insert("echo", target, P::append), InsertionOutcome::copiedToClipboard());
        EXPECT_EQ(desk.steps().front(), (InsertionAttemptStep{S::clipboardPaste,
                                                              InsertionAttemptResult::skipped("Pasting several lines into a terminal could run commands.")}));
        EXPECT_TRUE(desk.desktop.chords().empty());
    }
    {
        JSONValue app = slack();
        set(app, "activation", "fake");
        Desk desk({app});
        desk.desktop.activate(ownPID);
        const auto target = desk.inserter->captureTarget().value();
        EXPECT_EQ(desk.insert("there", target, P::atCaret), InsertionOutcome::insertedViaAccessibility());
        EXPECT_EQ(desk.steps().front(), (InsertionAttemptStep{S::clipboardPaste,
                                                              InsertionAttemptResult::failed("Daxel couldn't bring Slack back to the front.")}));
        EXPECT_EQ(desk.sleeper->calls, 20);
    }
}

TEST(PasteStrategy, FocusMovingBeforeTheChordPastesNothing) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> moveFocus;
    };
    const Case cases[] = {
        {"another field of the app", [](Desk& d) {
             d.desktop.edit("app101", "AXFocusedUIElement", JSONValue::object({{"element", "g"}}));
         }},
        {"this program's own window", [](Desk& d) { d.desktop.setSystemFocus("own"); }},
    };
    for (const auto& c : cases) {
        Desk desk({application(101, "vud.tinyspeck.slackmacgap", "Slack", {textField("f", "hi ", 3, 0), textField("g", "", 0, 0)})});
        const auto target = desk.inserter->captureTarget().value();
        desk.pasteboard.afterNextWrite([&](desktop::ScriptedPasteboard&) { c.moveFocus(desk); });
        // The direct write that comes next goes to the captured field itself.
        EXPECT_EQ(desk.insert("there", target, P::atCaret), InsertionOutcome::insertedViaAccessibility()) << c.name;
        EXPECT_EQ(desk.pasteboard.plainText(), "user clipboard") << c.name;
        EXPECT_EQ(desk.steps().front(),
                  (InsertionAttemptStep{S::clipboardPaste,
                                        InsertionAttemptResult::failed("Focus moved to a different field in Slack, so Daxel didn't paste.")}))
            << c.name;
        EXPECT_TRUE(desk.desktop.chords().empty()) << c.name;
        EXPECT_EQ(desk.value("g"), "") << c.name;
        EXPECT_EQ(desk.value("own"), "") << c.name;
        EXPECT_EQ(desk.value("f"), "hi there") << c.name;
        EXPECT_EQ((*desk.memory->history("vud.tinyspeck.slackmacgap"))[S::clipboardPaste], LearnedStrategyStats{}) << c.name;
    }
}

TEST(PasteStrategy, SelectAllForReplaceFieldWithoutSettableRange) {
    JSONValue field = textField("f", "old", 1, 0);
    set(field, "settable", JSONValue::array({"AXFocused"}));
    Desk desk({slack(field)});
    const auto target = desk.inserter->captureTarget().value();
    EXPECT_EQ(desk.insert("new", target, P::replaceField), InsertionOutcome::pastedViaClipboard(true));
    ASSERT_EQ(desk.desktop.chords().size(), 2u);
    EXPECT_EQ(desk.desktop.chords()[0].effect, "selectedAll");
    EXPECT_EQ(desk.desktop.chords()[1].effect, "pasted");
    EXPECT_EQ(desk.value("f"), "new");
}

}  // namespace

namespace {

/// Holds the first insertion inside its first wait until the test lets it go.
class GateSleeper final : public InsertionSleeper {
public:
    explicit GateSleeper(std::shared_ptr<InsertionSleeper> inner) : inner_(std::move(inner)) {}
    void sleep(double seconds) override {
        if (!entered_.exchange(true)) {
            reached_.set_value();
            release_.get_future().wait();
        }
        inner_->sleep(seconds);
    }
    void waitUntilHeld() { reached_.get_future().wait(); }
    void release() { release_.set_value(); }

private:
    std::shared_ptr<InsertionSleeper> inner_;
    std::atomic<bool> entered_{false};
    std::promise<void> reached_, release_;
};

TEST(TextInserterConcurrency, InsertionsRunOneAtATimeInCallOrder) {
    Desk desk({application(101, "vud.tinyspeck.slackmacgap", "Slack", {textField("f", "", 0, 0)})});
    auto gate = std::make_shared<GateSleeper>(desk.sleeper);
    // The same desk with the holding sleeper.
    AXTextInserter::Dependencies d;
    d.accessibility = std::make_shared<SystemAccessibilityBackend>(desk.desktop, desk.desktop, desk.tracker, ownPID);
    d.pasteboard = std::make_shared<SystemPasteboard>(desk.pasteboard);
    d.keystrokes = std::make_shared<XTestPasteSender>(desk.desktop);
    d.activator = std::make_shared<EWMHApplicationActivator>(desk.desktop, desk.desktop);
    d.memory = desk.memory;
    d.sleeper = gate;
    d.clock = std::make_shared<ForwardingClock>(desk.desktop.wallClock());
    d.readPolicy = desk.policy;
    AXTextInserter inserter(std::move(d));

    const auto target = inserter.captureTarget().value();
    const auto first = desk.authorize("one", target, P::atCaret);
    std::thread a([&] { inserter.insert("one", target, P::atCaret, first); });
    gate->waitUntilHeld();  // the first insertion holds the lock, waiting after its paste chord

    // Captures, reports and a refused reuse do not wait for the insertion.
    const auto later = inserter.captureTarget().value();
    EXPECT_EQ(inserter.compatibilityReport(later).app, later.app);
    EXPECT_EQ(invalidInputMessage([&] { inserter.insert("one", target, P::atCaret, first); }),
              "This Insert action was already used. Press Insert again to insert another copy.");
    const auto second = desk.authorize(" two", later, P::atCaret);
    std::thread b([&] { inserter.insert(" two", later, P::atCaret, second); });
    gate->release();
    a.join();
    b.join();
    EXPECT_EQ(desk.value("f"), "one two");
    ASSERT_EQ(desk.desktop.chords().size(), 2u);
}

TEST(TextInserterStrategies, ASelectionWhoseEndDoesNotFitCountsAsUnreadable) {
    // A field that reports numbers whose sum overflows: the caret is unknown, nothing crashes.
    Desk desk({notes(textField("f", "hello", 6'000'000'000'000'000'000, 6'000'000'000'000'000'000))});
    const auto target = desk.inserter->captureTarget().value();
    EXPECT_NO_THROW(desk.insert("!", target, P::atCaret));
    EXPECT_NO_THROW(desk.insert("!", target, P::append));
    EXPECT_EQ(desk.value("f"), "hello\n!");
}

TEST(TextInserterCapture, SensitiveAppsAndThePolicyStandIn) {
    Desk desk({application(101, "vud.1password.mac", "1Password", {textField("f", "secret", 0, 6)})});
    EXPECT_EQ(invalidInputMessage([&] { desk.inserter->readSelection(); }), "This app or site is excluded from capture.");
    SensitiveAppReadPolicy policy;
    EXPECT_EQ(policy.decision(AppIdentity{"vud.1password.mac", "1Password", 3}),
              ContextReadDecision::excluded(DropReason::sensitiveApp("vud.1password.mac")));
    EXPECT_EQ(policy.decision(AppIdentity{std::nullopt, "Thing", 3}), ContextReadDecision::allowed());
}

}  // namespace

namespace {

TEST(ElementFactsInspect, SecureFieldsContentAndTheRoleDescription) {
    struct Case {
        const char* name;
        JSONValue field;
        bool readsContent;
        bool secure;
        bool roleDescriptionRead;
        bool hasSelection;
        bool hasSelectedText;
    };
    auto described = [](std::string description) {
        JSONValue f = textField("f", "abc", 0, 2, "AXTextField");
        set(f, "attributes", JSONValue::object({{"AXRoleDescription", JSONValue::object({{"string", description}})}}));
        return f;
    };
    const Case cases[] = {
        {"secure role", textField("f", "abc", 0, 2, "AXSecureTextField"), true, true, false, false, false},
        {"password description", described("Password Field"), true, true, true, false, false},
        {"secure text description", described("SECURE TEXT field"), true, true, true, false, false},
        {"plain, content allowed", described("text field"), true, false, true, true, true},
        {"plain, content not allowed", described("text field"), false, false, true, true, false},
    };
    for (const auto& c : cases) {
        Desk desk({application(101, "vud.x", "X", {c.field})});
        SystemAccessibilityBackend backend(desk.desktop, desk.desktop, desk.tracker, ownPID);
        const auto element = backend.focusedElement(101);
        ASSERT_TRUE(element) << c.name;
        const auto before = desk.desktop.readMoments("AXRoleDescription").size();
        const auto facts = ElementFacts::inspect(*element, backend, c.readsContent);
        EXPECT_EQ(facts.isSecure, c.secure) << c.name;
        EXPECT_EQ(desk.desktop.readMoments("AXRoleDescription").size() > before, c.roleDescriptionRead) << c.name;
        EXPECT_EQ(facts.selection.has_value(), c.hasSelection) << c.name;
        EXPECT_EQ(facts.selectedText.has_value(), c.hasSelectedText) << c.name;
        EXPECT_TRUE(facts.canSetValue) << c.name;  // read for secure fields too
    }
}

TEST(TextInserterCapture, WindowTitleSelectionFromTheValueAndDiscardingState) {
    JSONValue field = textField("f", "hello world", 6, 5);
    set(field, "attributes", JSONValue::object({{"AXSelectedText", JSONValue::object({{"string", ""}})}}));
    JSONValue app = application(101, "vud.apple.Notes", "Notes", {field});
    JSONValue& tree = (*app.mutableObject())["tree"];
    (*(*tree.mutableObject())["attributes"].mutableObject())["AXFocusedWindow"] = JSONValue::object({{"element", "w"}});
    (*(*tree.mutableObject())["children"].mutableArray()).push_back(JSONValue::object({{"id", "w"}, {"role", "AXWindow"}, {"title", "Plan"}}));
    Desk desk({app});
    EXPECT_EQ(desk.inserter->readSelection()->text, "world");  // cut from the value over the range
    const auto target = desk.inserter->captureTarget().value();
    EXPECT_EQ(target.windowTitle, "Plan");
    desk.policy->excludedName = "Notes";
    desk.wait(3);
    EXPECT_EQ(desk.inserter->captureTarget()->windowTitle, std::nullopt);

    desk.memory->noteSuccess(S::clipboardPaste, "vud.apple.Notes", desk.now());
    desk.insert("!", target, P::atCaret);
    desk.inserter->discardLocalState();
    EXPECT_EQ(desk.inserter->lastAttempt(), std::nullopt);
    EXPECT_EQ(desk.memory->history("vud.apple.Notes"), std::nullopt);
    desk.insert("?", target, P::atCaret);
    EXPECT_EQ(desk.steps().front().result,
              InsertionAttemptResult::skipped("Daxel lost track of the field. Open Daxel from the field you want to write in."));
}

TEST(PasteStrategy, WithoutACapturedElementPastesIntoTheFocusedField) {
    Desk desk({application(101, "vud.tinyspeck.slackmacgap", "Slack", {textField("f", "hi ", 3, 0)})});
    desk.desktop.setTrusted(false);
    const auto target = desk.inserter->captureTarget().value();  // no element, no facts
    desk.desktop.setTrusted(true);
    EXPECT_EQ(desk.insert("there", target, P::atCaret), InsertionOutcome::pastedViaClipboard(true));
    EXPECT_EQ(desk.value("f"), "hi there");
    EXPECT_EQ(desk.desktop.counters().sets, 0);  // no refocus, no selection moved
}

TEST(KeystrokeSenders, TerminalsGetTheirOwnPasteChordAndNeitherSelectAllNorUndo) {
    constexpr uint32_t ctrl = 1, ctrlShift = 1 | 4;
    struct Case {
        const char* what;
        const char* bundleID;
        std::optional<std::string> subrole;
        uint32_t pasteModifiers;
        bool terminal;
    };
    const Case cases[] = {
        {"a text editor", "vud.apple.Notes", std::nullopt, ctrl, false},
        {"a terminal by its identity", "org.gnome.Terminal", std::nullopt, ctrlShift, true},
        {"a terminal inside a chat app", "vud.tinyspeck.slackmacgap", "AXTerminal", ctrlShift, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JSONValue field = textField("f", "$ ", 2, 0);
        if (c.subrole) set(field, "subrole", *c.subrole);
        Desk desk({application(101, c.bundleID, "Shell", {field})});
        auto backend = std::make_shared<SystemAccessibilityBackend>(desk.desktop, desk.desktop, desk.tracker, ownPID);
        XTestPasteSender paste(desk.desktop, backend);
        XTestUndoSender undo(desk.desktop, backend);
        paste.sendPaste(101);
        ASSERT_EQ(desk.desktop.chords().size(), 1u);
        EXPECT_EQ(desk.desktop.chords()[0].chord, (desktop::KeyChord{c.pasteModifiers, "v", 55}));
        if (c.terminal) {
            EXPECT_THROW(paste.sendSelectAll(101), DaxelError);
            try {
                undo.sendUndo(101);
                ADD_FAILURE() << "an undo chord went to a terminal";
            } catch (const DaxelError& error) {
                EXPECT_EQ(localizedDescription(error), "Could not insert text: Daxel couldn't send ⌘Z to Shell.");
            }
            EXPECT_EQ(desk.desktop.chords().size(), 1u);
        } else {
            paste.sendSelectAll(101);
            undo.sendUndo(101);
            ASSERT_EQ(desk.desktop.chords().size(), 3u);
            EXPECT_EQ(desk.desktop.chords()[1].chord, (desktop::KeyChord{ctrl, "a", 38}));
            EXPECT_EQ(desk.desktop.chords()[2].chord, (desktop::KeyChord{ctrl, "z", 52}));
        }
    }
}

TEST(TextInserterLive, WiresTheDesktopAndKeepsStatisticsInTheDataFolder) {
    const auto folder = std::filesystem::temp_directory_path() / ("daxel-insertion-live-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Desk desk({application(101, "vud.apple.Notes", "Notes", {textField("f", "", 0, 0)})});
    auto inserter = AXTextInserter::live(folder / "data", std::make_shared<SensitiveAppReadPolicy>(), desk.desktop, desk.desktop,
                                         desk.pasteboard, desk.scheduler, ownPID);
    const auto target = inserter->captureTarget().value();
    const auto a = InsertionAuthorization::userConfirmed("Hi", target, P::atCaret, InsertionAuthorization::Trigger::dictation,
                                                         Date::systemNow());
    EXPECT_EQ(inserter->insert("Hi", target, P::atCaret, a), InsertionOutcome::insertedViaAccessibility());
    EXPECT_EQ(desk.value("f"), "Hi");
    const auto file = folder / "data" / PersistentInsertionStrategyMemory::fileName;
    EXPECT_TRUE(PersistentInsertionStrategyMemory(file).history("vud.apple.Notes"));
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(folder);
}

}  // namespace

namespace {

TEST(TaskSleeper, WaitsOnTheSchedulerAndEndsAtAStop) {
    VirtualScheduler scheduler;
    std::stop_source stop;
    TaskSleeper sleeper(scheduler, stop.get_token());
    std::atomic<bool> woke{false};
    std::thread waiting([&] {
        sleeper.sleep(0.3);
        woke = true;
    });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    scheduler.advance(std::chrono::milliseconds(300));
    waiting.join();
    EXPECT_TRUE(woke);

    std::thread cancelled([&] { EXPECT_THROW(sleeper.sleep(10), CancellationError); });
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    stop.request_stop();
    cancelled.join();
}

}  // namespace
