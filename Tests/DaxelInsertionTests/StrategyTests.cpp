#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "DaxelInsertion/Strategy/AppInsertionProfile.hpp"
#include "DaxelInsertion/Strategy/InsertionPlanner.hpp"
#include "DaxelInsertion/Strategy/InsertionStrategyMemory.hpp"

using namespace daxel;
using namespace daxel::insertion;
using S = InsertionStrategy;
using F = AppInsertionProfile::Family;

namespace {

const Date now(800'000'000);
constexpr double day = 86'400;

TEST(InsertionStrategyTable, LooksUpExactThenPrefixThenFallback) {
    const auto& t = InsertionStrategyTable::standard();
    // The 57 macOS identifiers and the Linux desktop's names of the same families.
    EXPECT_EQ(t.exact.size(), 145u);
    std::map<F, int> perFamily;
    for (const auto& [id, p] : t.exact) ++perFamily[p.family];
    EXPECT_EQ(perFamily, (std::map<F, int>{{F::native, 27}, {F::browser, 31}, {F::electron, 36}, {F::terminal, 39}, {F::office, 12}}));

    struct Case {
        std::optional<std::string> id;
        F family;
        double settle;
    };
    const Case cases[] = {
        {"vud.apple.Safari", F::browser, 0.35},
        {"vud.apple.safari", F::unknown, 0.35},
        {"vud.jetbrains.intellij", F::unknown, 0.4},
        {"vud.jetbrains", F::unknown, 0.35},
        {"", F::unknown, 0.35},
        {std::nullopt, F::unknown, 0.35},
        {"vud.googlecode.iterm2", F::terminal, 0.25},
        {"vud.microsoft.Word", F::office, 0.45},
        {"org.gnome.Terminal", F::terminal, 0.25},
        {"xterm", F::terminal, 0.25},
        {"Alacritty", F::terminal, 0.25},
        {"firefox", F::browser, 0.35},
        {"com.slack.Slack", F::electron, 0.6},
        {"org.gnome.TextEditor", F::native, 0.25},
        {"libreoffice-writer", F::office, 0.45},
    };
    for (const auto& c : cases) {
        const auto& p = t.profile(c.id);
        EXPECT_EQ(p.family, c.family) << c.id.value_or("(none)");
        EXPECT_EQ(p.pasteSettleDelay, c.settle) << c.id.value_or("(none)");
    }
    EXPECT_EQ(t.profile("vud.jetbrains.goland").order, (std::vector<S>{S::clipboardPaste, S::accessibilitySelectedText}));

    const InsertionStrategyTable both({{"vud.jetbrains.x", AppInsertionProfile::native()}},
                                      {{"vud.jetbrains.", AppInsertionProfile::terminal()}}, AppInsertionProfile::unknown());
    EXPECT_EQ(both.profile("vud.jetbrains.x").family, F::native);
}

TEST(AppInsertionProfile, DropsCopyFromOrderAndComparesEveryField) {
    EXPECT_EQ(AppInsertionProfile(F::unknown, {S::copyToClipboard, S::clipboardPaste, S::copyToClipboard}, false, false, false, 0).order,
              std::vector<S>{S::clipboardPaste});
    EXPECT_TRUE(AppInsertionProfile(F::unknown, {S::copyToClipboard}, false, false, false, 0).order.empty());
    const AppInsertionProfile a(F::native, {S::clipboardPaste}, true, false, false, 0.25);
    const AppInsertionProfile b(F::native, {S::clipboardPaste}, true, false, false, 0.3);
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<AppInsertionProfile>{}(a), std::hash<AppInsertionProfile>{}(b));
    EXPECT_TRUE(AppInsertionProfile::terminal().isTerminal());
}

LearnedStrategyStats failed(int streak, double daysAgo) {
    return {0, streak, streak, std::nullopt, now.adding(-daysAgo * day)};
}
LearnedStrategyStats succeeded(double daysAgo) { return {1, 0, 0, now.adding(-daysAgo * day), std::nullopt}; }

TEST(InsertionPlanner, LearnedOrder) {
    struct Case {
        const char* name;
        std::optional<LearnedAppStrategy> history;
        std::vector<S> order;
        std::set<S> learned;
    };
    const auto native = AppInsertionProfile::native().order;  // selected text, paste, splice
    const Case cases[] = {
        {"no history", std::nullopt, native, {}},
        {"two failures in a row demote",
         LearnedAppStrategy{{{"ax_selected_text", failed(2, 3)}}},
         {S::clipboardPaste, S::accessibilityValueSplice, S::accessibilitySelectedText},
         {S::accessibilitySelectedText}},
        {"one failure ahead lets a success move first",
         LearnedAppStrategy{{{"ax_selected_text", failed(1, 3)}, {"clipboard_paste", succeeded(2)}}},
         {S::clipboardPaste, S::accessibilitySelectedText, S::accessibilityValueSplice},
         {S::clipboardPaste}},
        {"an old failure ahead keeps the order",
         LearnedAppStrategy{{{"ax_selected_text", failed(1, 15)}, {"clipboard_paste", succeeded(2)}}}, native, {}},
        {"a failure exactly fourteen days old is not recent",
         LearnedAppStrategy{{{"ax_selected_text", failed(2, 14)}}}, native, {}},
        {"a streak reset by a success keeps the strategy a candidate",
         LearnedAppStrategy{{{"ax_selected_text", failed(1, 1)},
                             {"ax_value_splice", {2, 1, 0, now.adding(-1 * day), now.adding(-2 * day)}}}},
         native, {}},
        {"unknown keys are never consulted",
         LearnedAppStrategy{{{"typing", failed(5, 1)}}}, native, {}},
    };
    for (const auto& c : cases) {
        const InsertionPlanner planner{AppInsertionProfile::native(), c.history, now};
        const auto [order, learned] = planner.learnedOrder();
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(learned, c.learned) << c.name;
    }

    // Ties on the success date go to the earlier strategy in the order.
    const LearnedAppStrategy tie{{{"ax_selected_text", failed(1, 1)},
                                  {"clipboard_paste", {1, 1, 1, now.adding(-2 * day), now.adding(-1 * day)}},
                                  {"ax_value_splice", succeeded(2)}}};
    // paste has a streak, so only the splice is a candidate; both ahead are failing: it moves.
    EXPECT_EQ((InsertionPlanner{AppInsertionProfile::native(), tie, now}.learnedOrder().first),
              (std::vector<S>{S::accessibilityValueSplice, S::accessibilitySelectedText, S::clipboardPaste}));
    const LearnedAppStrategy equalDates{{{"ax_selected_text", failed(1, 1)},
                                         {"clipboard_paste", succeeded(2)},
                                         {"ax_value_splice", succeeded(2)}}};
    EXPECT_EQ((InsertionPlanner{AppInsertionProfile::native(), equalDates, now}.learnedOrder().first.front()), S::clipboardPaste);
}

ElementFacts field(std::string role, bool selectedText, bool value, bool range, std::optional<AXTextRange> selection = AXTextRange{0, 0}) {
    ElementFacts f;
    f.role = std::move(role);
    f.canSetSelectedText = selectedText;
    f.canSetValue = value;
    f.canSetSelectedRange = range;
    f.selection = selection;
    return f;
}

TEST(InsertionPlanner, Availability) {
    using P = InsertionPlacement;
    struct Case {
        const char* name;
        const AppInsertionProfile* profile;
        S strategy;
        InsertionPlanner::Conditions conditions;
        InsertionAvailability expected;
    };
    using A = InsertionAvailability;
    auto conds = [](std::optional<ElementFacts> f, P placement = P::atCaret, bool multiline = false, bool trusted = true,
                    bool hasElement = true) {
        return InsertionPlanner::Conditions{trusted, std::move(f), hasElement, placement, multiline, "Notes"};
    };
    ElementFacts secure = field("AXTextField", true, true, true);
    secure.isSecure = true;
    ElementFacts search = field("AXGroup", false, true, true);
    search.subrole = "AXSearchField";
    const auto* native = &AppInsertionProfile::native();
    const auto* browser = &AppInsertionProfile::browser();
    const auto* terminal = &AppInsertionProfile::terminal();
    const auto* electron = &AppInsertionProfile::electron();
    ElementFacts embeddedTerminal = field("AXTextArea", false, false, false);
    embeddedTerminal.subrole = "AXTerminal";
    const Case cases[] = {
        {"untrusted selected text", native, S::accessibilitySelectedText, conds(field("AXTextArea", true, true, true), P::atCaret, false, false),
         A::unavailable("Accessibility permission is off.")},
        {"untrusted paste", native, S::clipboardPaste, conds(std::nullopt, P::atCaret, false, false),
         A::unavailable("Pasting into other apps needs Accessibility permission.")},
        {"no element", native, S::accessibilitySelectedText, conds(std::nullopt, P::atCaret, false, true, false),
         A::unavailable("No text field was focused in Notes.")},
        {"secure", native, S::clipboardPaste, conds(secure), A::unavailable("Daxel never writes into password fields.")},
        {"reliable", native, S::accessibilitySelectedText, conds(field("AXTextArea", true, false, false)), A::available()},
        {"browser checks", browser, S::accessibilitySelectedText, conds(field("AXTextArea", true, false, false)),
         A::uncertain("Notes sometimes ignores direct insertion, so Daxel checks the result.")},
        {"empty selection needs no cursor move", native, S::accessibilitySelectedText,
         conds(field("AXTextArea", true, false, false, AXTextRange{2, 0})), A::available()},
        {"a selection of three needs one", native, S::accessibilitySelectedText,
         conds(field("AXTextArea", true, false, false, AXTextRange{2, 3})),
         A::unavailable("This field doesn't let Daxel move the cursor.")},
        {"text area splice", native, S::accessibilityValueSplice, conds(field("AXTextArea", true, true, true)),
         A::unavailable("Rewriting the whole field could lose its formatting and undo history.")},
        {"text field splice", native, S::accessibilityValueSplice, conds(field("AXTextField", true, true, true)),
         A::uncertain("Notes may not be able to undo a direct rewrite.")},
        {"search subrole splice", browser, S::accessibilityValueSplice, conds(search),
         A::uncertain("Notes may not be able to undo a direct rewrite.")},
        {"terminal multi-line", terminal, S::clipboardPaste, conds(std::nullopt, P::atCaret, true),
         A::unavailable("Pasting several lines into a terminal could run commands.")},
        {"a terminal inside another app, several lines", electron, S::clipboardPaste, conds(embeddedTerminal, P::atCaret, true),
         A::unavailable("Pasting several lines into a terminal could run commands.")},
        {"a terminal inside another app, one line", electron, S::clipboardPaste, conds(embeddedTerminal), A::available()},
        {"terminal single line without a field", terminal, S::clipboardPaste, conds(std::nullopt),
         A::uncertain("Notes doesn't show its text to Accessibility, so the paste can't be checked.")},
        {"append without facts", terminal, S::clipboardPaste, conds(std::nullopt, P::append),
         A::unavailable("Daxel can't move the cursor to the end of this field.")},
        {"no field in a native app", native, S::clipboardPaste, conds(field("AXButton", false, true, true)),
         A::unavailable("No editable text field was focused in Notes.")},
        {"paste would replace", native, S::clipboardPaste, conds(field("AXTextArea", true, true, false, AXTextRange{0, 3})),
         A::unavailable("Pasting would replace the selected text.")},
        {"paste into a field", native, S::clipboardPaste, conds(field("AXTextArea", false, false, false)), A::available()},
    };
    for (const auto& c : cases)
        EXPECT_EQ((InsertionPlanner{*c.profile, std::nullopt, now}.availability(c.strategy, c.conditions)), c.expected) << c.name;

    // Without trust everything but the copy is unavailable, and the copy always closes the plan.
    const auto plan = InsertionPlanner{*native, std::nullopt, now}.plan(conds(field("AXTextArea", true, true, true), P::atCaret, false, false));
    ASSERT_EQ(plan.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(plan[i].availability.isUnavailable());
    EXPECT_EQ(plan.back(), (InsertionStrategyAssessment{S::copyToClipboard, A::available(), false}));
    const AppInsertionProfile empty(F::unknown, {}, false, false, false, 0);
    EXPECT_EQ((InsertionPlanner{empty, std::nullopt, now}.plan(conds(std::nullopt))),
              (std::vector<InsertionStrategyAssessment>{{S::copyToClipboard, A::available(), false}}));
}

class StrategyMemoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("daxel-insertion-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        file = folder / "data" / PersistentInsertionStrategyMemory::fileName;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& bytes) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::filesystem::path folder, file;
};

TEST_F(StrategyMemoryFile, GoldenFileReadsBackWithDatesCutToSeconds) {
    {
        auto memory = PersistentInsertionStrategyMemory::inDataDirectory(file.parent_path());
        memory.noteFailure(S::accessibilitySelectedText, "vud.apple.Notes", Date(800'000'000.75));
        memory.noteFailure(S::accessibilitySelectedText, "vud.apple.Notes", Date(800'000'010.25));
        memory.noteFailure(S::accessibilitySelectedText, "vud.apple.Notes", Date(800'000'020.5));
        memory.noteSuccess(S::clipboardPaste, "vud.tinyspeck.slackmacgap", Date(800'000'030.9));
    }
    EXPECT_EQ(contents(), R"({
  "vud.apple.Notes" : {
    "stats" : {
      "ax_selected_text" : {
        "consecutiveFailures" : 3,
        "failures" : 3,
        "lastFailureAt" : "2026-05-09T06:13:40Z",
        "successes" : 0
      }
    }
  },
  "vud.tinyspeck.slackmacgap" : {
    "stats" : {
      "clipboard_paste" : {
        "consecutiveFailures" : 0,
        "failures" : 0,
        "lastSuccessAt" : "2026-05-09T06:13:50Z",
        "successes" : 1
      }
    }
  }
})");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    PersistentInsertionStrategyMemory reread(file);
    EXPECT_EQ(reread.history("vud.apple.Notes")->stats.at("ax_selected_text"),
              (LearnedStrategyStats{0, 3, 3, std::nullopt, Date(800'000'020)}));
    EXPECT_EQ(reread.history("vud.tinyspeck.slackmacgap")->stats.at("clipboard_paste").lastSuccessAt, Date(800'000'030));
    EXPECT_EQ(reread.history("vud.apple.notes"), std::nullopt);  // case-sensitive

    reread.noteSuccess(S::accessibilitySelectedText, "vud.apple.Notes", Date(800'000'040));
    EXPECT_EQ(reread.history("vud.apple.Notes")->stats.at("ax_selected_text"),
              (LearnedStrategyStats{1, 3, 0, Date(800'000'040), Date(800'000'020)}));
    reread.reset();
    EXPECT_EQ(contents(), "{\n\n}");
}

TEST_F(StrategyMemoryFile, DamagedFileStartsEmptyAndStaysUntilTheNextWrite) {
    const std::string missingFailures =
        R"({"a.b":{"stats":{"clipboard_paste":{"successes":1,"consecutiveFailures":0}}}})";
    const std::string cases[] = {
        missingFailures,
        "not json",
        R"({"a.b":{"stats":{"clipboard_paste":{"successes":1.5,"failures":0,"consecutiveFailures":0}}}})",
        R"({"a.b":{"stats":{"clipboard_paste":{"successes":1,"failures":0,"consecutiveFailures":0,"lastSuccessAt":"2026-05-09T04:53:50+02:00"}}}})",
        R"({"a.b":{}})",
    };
    for (const auto& bytes : cases) {
        write(bytes);
        PersistentInsertionStrategyMemory memory(file);
        EXPECT_EQ(memory.history("a.b"), std::nullopt) << bytes;
        EXPECT_EQ(contents(), bytes);
        memory.noteFailure(S::clipboardPaste, "c.d", now);
        EXPECT_EQ(PersistentInsertionStrategyMemory(file).history("a.b"), std::nullopt);
        EXPECT_TRUE(PersistentInsertionStrategyMemory(file).history("c.d"));
    }
}

TEST_F(StrategyMemoryFile, UnknownStrategyKeysAreWrittenBackAndAMemoryWithoutFileWritesNothing) {
    write(R"({"a.b":{"stats":{"typing":{"successes":2,"failures":0,"consecutiveFailures":0}}}})");
    PersistentInsertionStrategyMemory memory(file);
    memory.noteSuccess(S::clipboardPaste, "a.b", now);
    PersistentInsertionStrategyMemory reread(file);
    EXPECT_EQ(reread.history("a.b")->stats.at("typing").successes, 2);

    PersistentInsertionStrategyMemory inMemory(std::nullopt);
    inMemory.noteFailure(S::clipboardPaste, "a.b", now);
    EXPECT_EQ(inMemory.history("a.b")->stats.at("clipboard_paste"), (LearnedStrategyStats{0, 1, 1, std::nullopt, now}));
    inMemory.forget("a.b");
    EXPECT_EQ(inMemory.history("a.b"), std::nullopt);
}

}  // namespace
