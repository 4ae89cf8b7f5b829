#include "ScriptedInsertionDesk.hpp"

#include "DaxelInsertion/Core/InsertionExplainer.hpp"

using namespace daxel;
using namespace daxel::insertion;
using namespace daxel::insertion::testing;
using P = InsertionPlacement;
using Trigger = InsertionAuthorization::Trigger;

namespace {

FieldInsertionReceipt receiptFor(const InsertionTarget& target) {
    FieldInsertionReceipt r;
    r.targetToken = target.token;
    r.app = target.app;
    return r;
}

JSONValue withKey(JSONValue object, const std::string& key, JSONValue value) {
    set(object, key, std::move(value));
    return object;
}

TEST(FieldAssistDiff, ChangeBetweenTwoTexts) {
    using C = FieldAssistDiff::Change;
    EXPECT_EQ(FieldAssistDiff::change("Hello world", "Hello brave world"), (C{{6, 6}, ""}));
    EXPECT_EQ(FieldAssistDiff::change("cat", "dog"), (C{{0, 3}, "cat"}));
    EXPECT_EQ(FieldAssistDiff::change("", "Jane"), (C{{0, 4}, ""}));
    EXPECT_EQ(FieldAssistDiff::change("aa", "aaa"), (C{{2, 1}, ""}));  // the suffix never reaches into the prefix
    EXPECT_EQ(FieldAssistDiff::change("x\xF0\x9F\x98\x80", "x"), (C{{1, 0}, "\xF0\x9F\x98\x80"}));
    // Two emoji that share their first UTF-16 unit: the units decide.
    EXPECT_EQ(FieldAssistDiff::change("\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"), (C{{1, 1}, "\uFFFD"}));
    EXPECT_EQ(FieldAssistDiff::change("caf\u00E9 ok", "caf\u00E8 ok"), (C{{3, 1}, "\u00E9"}));
    EXPECT_EQ(FieldAssistDiff::change("a\u00E9", "a\u00E9\u00E9"), (C{{2, 1}, ""}));
}

struct Fill {
    Desk desk;
    InsertionTarget target;
    explicit Fill(JSONValue app, const std::string& text = "Jane") : desk({std::move(app)}) {
        target = desk.inserter->captureTarget().value();
        outcome = desk.insert(text, target, P::atCaret, Trigger::fieldAssist);
    }
    FieldUndoOutcome undo() { return desk.inserter->restoreValue(receiptFor(target)); }
    InsertionOutcome outcome;
};

JSONValue notesApp(JSONValue field = textField("f", "", 0, 0)) { return application(101, "vud.apple.Notes", "Notes", {std::move(field)}); }

TEST(FieldAssistUndo, RestoresThroughAccessibilityOrSaysWhy) {
    {
        Fill fill(notesApp());
        ASSERT_EQ(fill.desk.value("f"), "Jane");
        EXPECT_EQ(fill.undo(), FieldUndoOutcome::restored());
        EXPECT_EQ(fill.desk.value("f"), "");
        EXPECT_EQ(fill.desk.desktop.selection("f"), (desktop::TextRangeValue{0, 0}));
        EXPECT_EQ(fill.undo(), FieldUndoOutcome::unavailable("Press ⌘Z in Notes to undo the fill."));
    }
    struct Case {
        const char* name;
        std::function<void(Fill&)> between;
        FieldUndoOutcome outcome;
        std::string fieldAfter;
    };
    auto setValue = [](std::string v) {
        return [v](Fill& f) { f.desk.desktop.edit("f", "AXValue", JSONValue::object({{"string", v}})); };
    };
    const Case cases[] = {
        {"changed since", setValue("Janex"), FieldUndoOutcome::fieldChangedSince(), "Janex"},
        {"already undone", setValue(""), FieldUndoOutcome::restored(), ""},
        {"quit", [](Fill& f) { f.desk.desktop.quit(101); }, FieldUndoOutcome::unavailable("Notes is no longer running."), "Jane"},
        {"untrusted", [](Fill& f) { f.desk.desktop.setTrusted(false); },
         FieldUndoOutcome::unavailable("Accessibility permission is off. Press ⌘Z in Notes to undo the fill."), "Jane"},
    };
    for (const auto& c : cases) {
        Fill fill(notesApp());
        c.between(fill);
        const auto sets = fill.desk.desktop.counters().sets;
        EXPECT_EQ(fill.undo(), c.outcome) << c.name;
        EXPECT_EQ(fill.desk.value("f"), c.fieldAfter) << c.name;
        if (std::string(c.name) == "already undone") {
            EXPECT_EQ(fill.desk.desktop.counters().sets, sets);
        }
    }

    // Line endings do not count as a change.
    Fill crlf(notesApp(), "a\nb");
    crlf.desk.desktop.edit("f", "AXValue", JSONValue::object({{"string", "a\r\nb"}}));
    EXPECT_EQ(crlf.undo(), FieldUndoOutcome::restored());
}

TEST(FieldAssistUndo, BrowsersAndHiddenValuesFallBackToTheUndoChord) {
    JSONValue browserField = withKey(textField("f", "", 0, 0), "writes", JSONValue::object({{"AXSelectedText", "ignore"}}));
    {
        Fill fill(application(101, "vud.apple.Safari", "Safari", {browserField}));
        ASSERT_EQ(fill.outcome, InsertionOutcome::pastedViaClipboard(true));
        const auto sets = fill.desk.desktop.counters().sets;
        EXPECT_EQ(fill.undo(), FieldUndoOutcome::sentUndoCommand());
        EXPECT_EQ(fill.desk.desktop.counters().sets, sets + 2);  // the selection and its text; no whole-value write
        EXPECT_EQ(fill.desk.desktop.chords().back().effect, "undone");
        EXPECT_EQ(fill.desk.value("f"), "");
    }
    {
        Fill fill(application(101, "vud.apple.Safari", "Safari", {browserField}));
        fill.desk.desktop.setSystemFocus("own");
        EXPECT_EQ(fill.undo(), FieldUndoOutcome::unavailable("Click back into the field in Safari and press ⌘Z to undo."));
    }
    struct Case {
        double after;
        FieldUndoOutcome outcome;
    };
    for (const Case& c : {Case{10, FieldUndoOutcome::sentUndoCommand()},
                         Case{16, FieldUndoOutcome::unavailable("Notes doesn't show its text to Daxel. Press ⌘Z in the field to undo.")}}) {
        Fill fill(notesApp(withKey(textField("f", "", 0, 0), "refuse", JSONValue::array({"AXValue"}))));
        fill.desk.wait(c.after);
        EXPECT_EQ(fill.undo(), c.outcome) << c.after;
    }
}

TEST(FieldAssistUndo, NeverSendsTheUndoChordToATerminal) {
    Fill fill(application(101, "vud.apple.Terminal", "Terminal",
                          {withKey(textField("f", "", 0, 0), "refuse", JSONValue::array({"AXValue"}))}), "ls");
    ASSERT_EQ(fill.outcome, InsertionOutcome::pasteUnconfirmed());
    EXPECT_EQ(fill.undo(), FieldUndoOutcome::unavailable(
                               "Terminal is a terminal, so Daxel doesn't send an undo keystroke there. Remove the filled text yourself."));
    for (const auto& chord : fill.desk.desktop.chords()) EXPECT_NE(chord.chord.key, "z");
    // The record is kept: the answer is the same again.
    EXPECT_EQ(fill.undo(), FieldUndoOutcome::unavailable(
                               "Terminal is a terminal, so Daxel doesn't send an undo keystroke there. Remove the filled text yourself."));
}

TEST(FieldAssistUndo, SeventeenFillsDropTheEarliestAndUnconfirmedPastesLeaveNone) {
    Desk desk({notesApp()});
    std::vector<InsertionTarget> targets;
    for (int i = 0; i < 17; ++i) {
        targets.push_back(desk.inserter->captureTarget().value());
        desk.insert("x", targets.back(), P::atCaret, Trigger::fieldAssist);
        desk.wait(1);
    }
    EXPECT_EQ(desk.inserter->restoreValue(receiptFor(targets.front())),
              FieldUndoOutcome::unavailable("Press ⌘Z in Notes to undo the fill."));
    EXPECT_TRUE(desk.inserter->restoreValue(receiptFor(targets.back())).countsAsUndone());

    JSONValue slow = application(101, "vud.tinyspeck.slackmacgap", "Slack", {textField("f", "", 0, 0)});
    set(slow, "paste", "never");
    Fill unconfirmed(slow);
    ASSERT_EQ(unconfirmed.outcome, InsertionOutcome::pasteUnconfirmed());
    EXPECT_EQ(unconfirmed.undo(), FieldUndoOutcome::unavailable("Press ⌘Z in Slack to undo the fill."));
}

TEST(CompatibilityReport, ExplainsThePlanAndTheLastAttempt) {
    {
        Desk desk({}, ownPID);
        desk.desktop.setTrusted(false);
        const auto report = desk.inserter->compatibilityReport(std::nullopt);
        EXPECT_EQ(report.app, std::nullopt);
        EXPECT_EQ(report.fieldKind, InsertionFieldKind::unknown);
        EXPECT_EQ(report.strategies.size(), 1u);
        EXPECT_EQ(report.explanation, "Daxel couldn't tell which app you were in, so drafts will be copied to the clipboard.");
    }
    struct Case {
        const char* name;
        JSONValue app;
        bool trusted;
        InsertionFieldKind kind;
        std::string explanation;
    };
    const Case cases[] = {
        {"native", notesApp(), true, InsertionFieldKind::editableText,
         "Daxel will insert the text directly into Notes. Press ⌘Z there to undo it."},
        {"browser", application(101, "vud.apple.Safari", "Safari", {textField("f", "", 0, 0)}), true, InsertionFieldKind::editableText,
         "Daxel will insert the text directly into Safari and check that it arrived, falling back to pasting if Safari ignores it."},
        {"secure", notesApp(textField("f", "", 0, 0, "AXSecureTextField")), true, InsertionFieldKind::secure,
         "The focused field in Notes is a password field. Daxel never reads or writes password fields."},
        {"untrusted", notesApp(), false, InsertionFieldKind::editableText,
         "Accessibility permission is off, so Daxel can't write into Notes. Drafts will be copied to the clipboard for you to paste."},
        {"electron", application(101, "vud.tinyspeck.slackmacgap", "Slack", {textField("f", "", 0, 0)}), true,
         InsertionFieldKind::editableText, "Daxel will paste into Slack and then put your clipboard back."},
    };
    for (const auto& c : cases) {
        Desk desk({c.app});
        const auto target = desk.inserter->captureTarget().value();
        desk.desktop.setTrusted(c.trusted);
        const auto report = desk.inserter->compatibilityReport(target);
        EXPECT_EQ(report.fieldKind, c.kind) << c.name;
        EXPECT_EQ(report.explanation, c.explanation) << c.name;
        EXPECT_EQ(desk.inserter->compatibilityReport(target), report) << c.name;  // changes no state
    }
    {
        Desk desk({notesApp()});
        const auto old = desk.inserter->captureTarget().value();
        desk.wait(1801);
        desk.inserter->captureTarget();
        const auto report = desk.inserter->compatibilityReport(old);
        EXPECT_EQ(report.fieldKind, InsertionFieldKind::unknown);
        for (const auto& a : report.strategies)
            if (a.strategy != InsertionStrategy::copyToClipboard) {
                EXPECT_EQ(a.availability, InsertionAvailability::unavailable(
                                              "Daxel lost track of the field. Open Daxel from the field you want to write in."));
            }
        EXPECT_EQ(report.explanation,
                  "Daxel lost track of the field. Open Daxel from the field you want to write in. The draft will be copied to the "
                  "clipboard so you can paste it with ⌘V.");
    }
    {
        Desk desk({application(101, "vud.tinyspeck.slackmacgap", "Slack",
                               {withKey(textField("f", "", 0, 0), "refuse", JSONValue::array({"AXValue"}))})});
        const auto target = desk.inserter->captureTarget().value();
        ASSERT_EQ(desk.insert("hi", target, P::atCaret), InsertionOutcome::pasteUnconfirmed());
        EXPECT_EQ(desk.inserter->compatibilityReport(target).explanation,
                  "Daxel will paste into Slack and then put your clipboard back. Last time Daxel couldn't confirm the paste arrived, "
                  "so the text was left on the clipboard.");
        // Another application's attempt is not shown.
        JSONValue other = application(102, "vud.apple.Notes", "Notes", {textField("g", "", 0, 0)});
        desk.desktop.addApplication(other);
        desk.desktop.activate(102);
        const auto report = desk.inserter->compatibilityReport(std::nullopt);
        EXPECT_EQ(report.lastAttempt, std::nullopt);
    }
    EXPECT_EQ(InsertionExplainer::plannedSentence("Notes", InsertionFieldKind::unknown, {}), "Drafts will be copied to the clipboard.");
}

}  // namespace
