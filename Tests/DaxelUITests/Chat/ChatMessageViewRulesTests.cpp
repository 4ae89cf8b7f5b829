// The decisions of the composer, the turns, the tool steps, the notices and the draft cards,
// and the keyed rows the transcript's views are built from.
#include "DaxelUI/Chat/Views/ChatComposer.hpp"
#include "DaxelUI/Chat/Views/ChatMessageViews.hpp"
#include "DaxelUI/Chat/Views/ChatRowsModel.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUITests/Chat/ChatFixtures.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {
namespace chatviewrules {

using namespace chatfixtures;

ChatTurn assistant(std::vector<ChatSegment> segments, ChatTurn::State state = ChatTurn::State::complete()) {
    ChatTurn t;
    t.id = "a1";
    t.role = ChatTurn::Role::assistant;
    t.segments = std::move(segments);
    t.state = std::move(state);
    return t;
}

TEST(ChatTurnRulesTest, visibleTextHidesMarkersAndOneStillArriving) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"done [1]", "done"},
        {"done [1", "done"},
        {"done [", "done"},
        {"done [12  ", "done [12  "},       // spaces after the digits: no marker arriving
        {"see [a", "see [a"},              // a letter after the last bracket
        {"see [1] and [x", "see and [x"},  // the complete marker goes, the last bracket stays
        {"code [1234]", "code [1234]"},    // four digits are no marker
        {"[", ""},
        {"", ""},
        {"two [1][2] then [3", "two then"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatTurnRules::visibleText(c.text), c.shown) << c.text;
}

TEST(ChatTurnRulesTest, aReplyStillArrivingShowsNoRawMarks) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"The **rel", "The **rel**"},                            // strong still open: closed at the end
        {"The **release** moved", "The **release** moved"},      // closed already: as it is
        {"The **release*", "The **release**"},                   // half its closing mark arrived
        {"moved to *Fri", "moved to *Fri*"},
        {"see `v2", "see `v2`"},                                 // a code span still open
        {"**see `v2", "**see `v2`**"},                           // the span, then the strong around it
        {"The **", "The"},                                       // marks that open nothing yet
        {"The `", "The"},
        {"first **part**\n\nthen **sec", "first **part**\n\nthen **sec**"},  // only the last paragraph
        {"```\ncode **x", "```\ncode **x"},                   // inside an open fence: code
        {"```\nx\n```\nthen *it", "```\nx\n```\nthen *it*"},
        {"2 * 3 = 6", "2 * 3 = 6"},                              // a lone star between spaces
        {"snake_case_name", "snake_case_name"},                  // underscores inside a word
        {"an escaped \\*star", "an escaped \\*star"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatTurnRules::withOpenMarksClosed(c.text), c.shown) << c.text;

    // What a screen reader is given meanwhile: the paragraphs that are whole.
    EXPECT_EQ(ChatTurnRules::settledText("one\n\ntwo\n\nthr"), "one\n\ntwo");
    EXPECT_EQ(ChatTurnRules::settledText("one paragraph"), "");
}

TEST(ChatTurnRulesTest, usageHelpGroupsDigitsAndIsEmptyWithoutUsage) {
    EXPECT_EQ(ChatTurnRules::usageHelp(std::nullopt, "en_US"), "");
    EXPECT_EQ(ChatTurnRules::usageHelp(LLMUsage{1234, 56}, "en_US"), "1,234 tokens in, 56 out");
    EXPECT_EQ(ChatTurnRules::usageHelp(LLMUsage{1234567, 0}, "de_DE"), "1.234.567 tokens in, 0 out");
}

TEST(ChatTurnRulesTest, theStateLineByStateDegradationAndRetry) {
    using K = ChatTurnRules::StateLine::Kind;
    struct Case {
        const char* name;
        ChatTurn::State state;
        bool degraded, isLast, canRegenerate;
        K kind;
        const char* text;
        const char* symbol;
        bool retry;
    } cases[] = {
        {"complete", ChatTurn::State::complete(), false, true, true, K::none, "", "", false},
        {"streaming", ChatTurn::State::streaming(), false, true, true, K::none, "", "", false},
        {"pending", ChatTurn::State::pending(), false, true, true, K::none, "", "", false},
        {"cancelled never retries", ChatTurn::State::cancelled(), false, true, true, K::stopped, "Stopped.", "", false},
        {"interrupted last", ChatTurn::State::interrupted(), false, true, true, K::retry, "This reply was interrupted.",
         "exclamationmark.circle", true},
        {"interrupted older", ChatTurn::State::interrupted(), false, false, true, K::retry,
         "This reply was interrupted.", "exclamationmark.circle", false},
        {"failed, regenerate refused", ChatTurn::State::failed("The model is offline."), false, true, false, K::retry,
         "The model is offline.", "exclamationmark.triangle", false},
        {"failed last", ChatTurn::State::failed("The model is offline."), false, true, true, K::retry,
         "The model is offline.", "exclamationmark.triangle", true},
        {"failed with a degradation: the notice explains", ChatTurn::State::failed("x"), true, true, true, K::none, "",
         "", false},
    };
    for (const auto& c : cases) {
        auto turn = assistant({}, c.state);
        if (c.degraded) turn.degradation = RecallDegradation::noProvider();
        const auto line = ChatTurnRules::stateLine(turn, c.isLast, c.canRegenerate);
        EXPECT_EQ(line.kind, c.kind) << c.name;
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.symbol, c.symbol) << c.name;
        EXPECT_EQ(line.offersRetry, c.retry) << c.name;
    }
}

TEST(ChatTurnRulesTest, theActionRowByStateTextAndPlace) {
    struct Case {
        const char* name;
        std::vector<ChatSegment> segments;
        ChatTurn::State state;
        bool isLast, canRegenerate;
        bool present, copy, regenerate;
    } cases[] = {
        {"streaming: none", {text("Hi")}, ChatTurn::State::streaming(), true, true, false, false, false},
        {"last with text", {text("Hi")}, ChatTurn::State::complete(), true, true, true, true, true},
        {"older with text: no regenerate", {text("Hi")}, ChatTurn::State::complete(), false, true, true, true, false},
        {"older without text: none", {}, ChatTurn::State::failed("x"), false, true, false, false, false},
        {"last failed before any text", {}, ChatTurn::State::failed("x"), true, true, true, false, true},
        {"last, regenerate refused", {text("Hi")}, ChatTurn::State::cancelled(), true, false, true, true, false},
    };
    for (const auto& c : cases) {
        const auto row = ChatTurnRules::actionRow(assistant(c.segments, c.state), c.isLast, c.canRegenerate, "en_US");
        EXPECT_EQ(row.present, c.present) << c.name;
        EXPECT_EQ(row.copy, c.copy) << c.name;
        EXPECT_EQ(row.regenerate, c.regenerate) << c.name;
    }

    auto turn = assistant({text("Hi")});
    EXPECT_EQ(ChatTurnRules::actionRow(turn, true, true).modelLabel, std::nullopt) << "no model, no label";
    turn.modelID = "claude-sonnet-5-5";
    auto row = ChatTurnRules::actionRow(turn, true, true, "en_US");
    EXPECT_EQ(row.modelLabel, std::optional<std::string>("Sonnet 5.5"));
    EXPECT_EQ(row.usageHelp, "") << "a label without usage has no tooltip";
    turn.usage = LLMUsage{2048, 300};
    EXPECT_EQ(ChatTurnRules::actionRow(turn, true, true, "en_US").usageHelp, "2,048 tokens in, 300 out");
}

TEST(ChatTurnRulesTest, followUpsOnlyUnderTheLastCompleteAnswerWhileIdle) {
    auto turn = assistant({text("Hi")});
    turn.followUps = {"And then?", "Who else?"};
    EXPECT_EQ(ChatTurnRules::followUps(turn, true, false), turn.followUps);
    EXPECT_TRUE(ChatTurnRules::followUps(turn, false, false).empty()) << "not the last turn";
    EXPECT_TRUE(ChatTurnRules::followUps(turn, true, true).empty()) << "while a turn streams";
    turn.state = ChatTurn::State::cancelled();
    EXPECT_TRUE(ChatTurnRules::followUps(turn, true, false).empty()) << "not complete";
}

TEST(ChatTurnRulesTest, thePencilShowsOnlyHoveringTheLastQuestionWhileEditingIsAllowed) {
    struct Case {
        bool hovering, isLast, isLastUser, canEdit, shows;
    } cases[] = {
        {true, false, true, true, true},   {true, true, false, true, true},  {false, false, true, true, false},
        {true, false, false, true, false}, {true, false, true, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatTurnRules::showsEditButton(c.hovering, c.isLast, c.isLastUser, c.canEdit), c.shows)
            << c.hovering << c.isLast << c.isLastUser << c.canEdit;
}

TEST(ChatTurnRulesTest, theNoticeOfAFallbackSaysMatchingMemoriesEverywhere) {
    auto turn = assistant({text("Hi")});
    EXPECT_EQ(ChatTurnRules::notice(turn), std::nullopt);
    turn.degradation = RecallDegradation::cloudProcessingOff();
    auto notice = ChatTurnRules::notice(turn);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message,
              "Cloud processing is off. Turn it on in Privacy & Data, or choose a model on this computer in Settings "
              "\u203A Models. Showing matching memories instead.");
    EXPECT_FALSE(notice->isProblem);
    EXPECT_EQ(NoticeRules::settingsLink(*notice), std::optional<std::string>("Open Privacy Settings"));
    EXPECT_EQ(NoticeRules::symbol(*notice), "text.magnifyingglass");

    // A description that repeats the phrase is reworded at each place.
    turn.degradation = RecallDegradation::other("Showing the closest matching captures.");
    notice = ChatTurnRules::notice(turn);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "No answer: Showing matching memories instead. Showing matching memories instead.");
    EXPECT_TRUE(notice->isProblem);
    EXPECT_EQ(NoticeRules::settingsLink(*notice), std::nullopt);
    EXPECT_EQ(NoticeRules::symbol(*notice), "exclamationmark.triangle");
}

/// A match found at one moment in an application.
Citation cite(const char* source, std::optional<std::string> memory, std::string excerpt, const char* app) {
    return Citation{TypedID<SourceRecord>(source),
                    memory ? std::optional(TypedID<Memory>(*memory)) : std::nullopt,
                    std::move(excerpt),
                    Date(800000000),
                    app,
                    std::nullopt,
                    std::nullopt};
}

TEST(ChatTurnRulesTest, anAnswerThatFellBackListsItsMatchesOrSaysThereAreNone) {
    auto turn = assistant({text("")});
    turn.citations = {cite("s1", "m1", "Send \u00ABDana\u00BB the\n\n  budget   by Friday", "Mail"),
                      cite("s2", std::nullopt, std::string(200, 'x'), "Notes")};
    EXPECT_EQ(ChatTurnRules::fallbackMatches(turn), std::nullopt) << "an answer from a model lists nothing";

    turn.degradation = RecallDegradation::noProvider();
    const auto time = DisplayText::timestamp(Date(800000000), "en_US", "UTC");
    const auto matches = ChatTurnRules::fallbackMatches(turn, "en_US", "UTC");
    ASSERT_TRUE(matches);
    EXPECT_EQ(*matches, (std::vector<ChatTurnRules::FallbackMatch>{
                            {"Send Dana the budget by Friday", "Mail", time, TypedID<Memory>("m1"), TypedID<SourceRecord>("s1")},
                            {std::string(160, 'x') + "\u2026", "Notes", time, std::nullopt, TypedID<SourceRecord>("s2")}}));

    turn.citations.clear();
    EXPECT_EQ(ChatTurnRules::fallbackMatches(turn), std::vector<ChatTurnRules::FallbackMatch>{}) << "none found";
    const auto row = ChatViews::turnRow(turn, true, false, false, false, std::nullopt);
    EXPECT_TRUE(row["showsMatches"].toBool());
    EXPECT_EQ(row["noMatchesText"].toString(), "Nothing in your memory matches.");
    EXPECT_EQ(ChatNotice::degraded(*turn.degradation).message,
              "No AI model is set up. Choose one in Settings \u203A Models. Showing matching memories instead.");

    turn.state = ChatTurn::State::streaming();
    EXPECT_EQ(ChatTurnRules::fallbackMatches(turn), std::nullopt) << "not while the answer streams";
}

TEST(FallbackRulesTest, aFallbackReplyIsStoredAsShownAndRebuiltWithoutTheTextTwice) {
    const auto time = DisplayText::timestamp(Date(800000000), "en_US", "UTC");
    const std::vector<Citation> found{cite("s1", "m1", "Send \u00ABDana\u00BB the\n budget", "Mail"),
                                      cite("s2", std::nullopt, "Atlas launch", "Notes")};
    const std::string notice = "No AI model is set up. Choose one in Settings \u203A Models. Showing matching memories instead.";
    const std::string shown = notice + "\n\nSend Dana the budget \u2014 Mail, " + time + "\nAtlas launch \u2014 Notes, " + time;
    EXPECT_EQ(ChatTurnRules::fallbackReplyText(RecallDegradation::noProvider(), found, "en_US", "UTC"), shown);
    EXPECT_EQ(ChatTurnRules::fallbackReplyText(RecallDegradation::noProvider(), {}, "en_US", "UTC"),
              notice + "\n\nNothing in your memory matches.");

    // Read back, the turn shows the notice and its match rows, not the stored text beside them.
    auto stored = answer("a1", {ChatContentBlock::text(shown)});
    stored.degradation = RecallDegradation::noProvider();
    stored.citations = found;
    const auto transcript = ChatTranscript::build({question("q1", "Budget?"), stored});
    ASSERT_EQ(transcript.turns.size(), 2u);
    const ChatTurn& turn = transcript.turns[1];
    EXPECT_TRUE(turn.segments.empty());
    EXPECT_EQ(turn.degradation, RecallDegradation::noProvider());
    ASSERT_TRUE(ChatTurnRules::fallbackMatches(turn));
    EXPECT_EQ(ChatTurnRules::fallbackMatches(turn)->size(), 2u);
}

/// The text of a reply still arriving, as its row hands it over: its open marks closed at its
/// end, marked as arriving, its name to a screen reader the paragraphs that are whole; the same
/// text once complete, or in an earlier segment, as it is.
TEST(ChatTurnRulesTest, theRowOfAReplyStillArriving) {
    const struct {
        const char* name;
        ChatTurn turn;
        const char* shown;
        bool arriving;
        const char* said;
    } cases[] = {
        {"streaming", assistant({text("First **part**.\n\nThen the **sec")}, ChatTurn::State::streaming()),
         "First **part**.\n\nThen the **sec**", true, "Daxel said: First part."},
        {"streaming, one paragraph so far", assistant({text("The **rel")}, ChatTurn::State::streaming()), "The **rel**", true,
         "Daxel said:"},
        {"complete", assistant({text("First **part**.\n\nThen the **sec")}), "First **part**.\n\nThen the **sec", false,
         "Daxel said: First part.\nThen the **sec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segment = ChatViews::turnRow(c.turn, true, false, false, c.arriving, std::nullopt)["segments"].toList().at(0).toMap();
        EXPECT_EQ(segment["text"].toString(), c.shown);
        EXPECT_EQ(segment["arriving"].toBool(), c.arriving);
        EXPECT_EQ(segment["accessibleName"].toString(), c.said);
    }
    // Only the last segment is still arriving: the text before the steps is whole.
    const auto split = ChatViews::turnRow(assistant({text("Looking **now"), text("and **then")}, ChatTurn::State::streaming()),
                                          true, false, false, true, std::nullopt)["segments"].toList();
    EXPECT_EQ(split.at(0).toMap()["text"].toString(), "Looking **now");
    EXPECT_EQ(split.at(1).toMap()["text"].toString(), "and **then**");
}

/// A reply, a question and a draft of 2 MB reach their views only as far as they are shown: the
/// reply's start with the bytes never handed over counted, the question and the draft in
/// bounded pieces with the line that says how much is left out; what a screen reader reads is
/// bounded the same way. A short text is handed over whole.
TEST(ChatTurnRulesTest, aTextOfMegabytesIsHandedToItsViewOnlyAsFarAsItIsShown) {
    const std::string word(2'000'000, 'w');
    const std::string replyNote = ChatTextLayout::hiddenNote(word.size() - ChatTextLayout::shownBytes);
    const auto reply = ChatViews::turnRow(assistant({text(word)}), true, false, false, false, std::nullopt);
    const auto segment = reply["segments"].toList().at(0).toMap();
    EXPECT_EQ(segment["text"].toString().size(), qsizetype(ChatTextLayout::handedBytes));
    EXPECT_EQ(segment["omittedBytes"].toLongLong(), qint64(word.size() - ChatTextLayout::handedBytes));
    const QString said = segment["accessibleName"].toString();
    EXPECT_EQ(said.size(), qsizetype(std::string("Daxel said: ").size() + ChatTextLayout::shownBytes + 1 + replyNote.size()));
    EXPECT_TRUE(said.endsWith(QString::fromStdString(" " + replyNote))) << said.right(120).toStdString();

    ChatTurn question;
    question.id = "q1";
    question.role = ChatTurn::Role::user;
    question.segments = {text(word)};
    const auto asked = ChatViews::turnRow(question, false, true, false, false, std::nullopt);
    EXPECT_EQ(asked["text"].toString().size(), qsizetype(ChatTextLayout::shownBytes));
    EXPECT_EQ(asked["pieces"].toStringList().join(""), asked["text"].toString());
    EXPECT_GT(asked["pieces"].toStringList().size(), 16);
    EXPECT_EQ(asked["cutNote"].toString(), "The rest of this question (2.0 MB) is too long to show here.");
    EXPECT_TRUE(asked["accessibleName"].toString().endsWith(" is too long to show here."));

    const auto drafted = ChatViews::turnRow(assistant({ChatSegment::draft(draft(word))}), true, false, false, false, std::nullopt);
    const auto card = drafted["segments"].toList().at(0).toMap();
    EXPECT_EQ(card["text"].toString().size(), qsizetype(ChatTextLayout::shownBytes));
    EXPECT_EQ(card["pieces"].toStringList().join("").size(), qsizetype(ChatTextLayout::shownBytes));
    EXPECT_EQ(card["cutNote"].toString(),
              "The rest of this draft (2.0 MB) is too long to show here. Copy puts the whole draft on the clipboard.");

    // Short texts: whole, nothing left out, the names as they always were.
    const auto shortReply = ChatViews::turnRow(assistant({text("Yes [1].")}), true, false, false, false, std::nullopt);
    const auto shortSegment = shortReply["segments"].toList().at(0).toMap();
    EXPECT_EQ(shortSegment["text"].toString(), "Yes.");
    EXPECT_EQ(shortSegment["omittedBytes"].toLongLong(), 0);
    EXPECT_EQ(shortSegment["accessibleName"].toString(), "Daxel said: Yes.");
    question.segments = {text("When is the review?")};
    const auto shortQuestion = ChatViews::turnRow(question, false, true, false, false, std::nullopt);
    EXPECT_EQ(shortQuestion["pieces"].toStringList(), QStringList{"When is the review?"});
    EXPECT_EQ(shortQuestion["cutNote"].toString(), "");
    EXPECT_EQ(shortQuestion["accessibleName"].toString(), "You said: When is the review?");
    const auto shortDraft = ChatViews::turnRow(assistant({ChatSegment::draft(draft("Hi Ann"))}), true, false, false, false, std::nullopt);
    EXPECT_FALSE(shortDraft["segments"].toList().at(0).toMap().contains("cutNote"));
}

TEST(NoticeRulesTest, everySettingsTabNamesItsPane) {
    const std::pair<SettingsTab, const char*> cases[] = {
        {SettingsTab::privacy, "Open Privacy Settings"}, {SettingsTab::capture, "Open Capture Settings"},
        {SettingsTab::models, "Open Models Settings"},   {SettingsTab::shortcuts, "Open Shortcuts Settings"},
        {SettingsTab::data, "Open Data Settings"},
    };
    for (const auto& [tab, link] : cases)
        EXPECT_EQ(NoticeRules::settingsLink(ChatNotice{"m", false, tab}), std::optional<std::string>(link));
}

TEST(ToolStepsRulesTest, rowsWhileRunningOrOpenedAndTheSummarySymbolOfTheFirstTool) {
    const std::vector<ChatToolStep> running{step(call("c1", ToolCallStatus::succeeded)), step(call("c2")),
                                            step(call("c3", ToolCallStatus::failed))};
    const std::vector<ChatToolStep> finished{step(call("c1", ToolCallStatus::succeeded)),
                                             step(call("c2", ToolCallStatus::cancelled)),
                                             step(call("c3", ToolCallStatus::skippedBudget))};
    using S = ToolStepsRules::Shape;
    EXPECT_EQ(ToolStepsRules::shape(running, false), (S{true, false})) << "one running: every row, no Hide steps";
    EXPECT_EQ(ToolStepsRules::shape(running, true), (S{true, false}));
    EXPECT_EQ(ToolStepsRules::shape(finished, false), (S{false, false})) << "finished: the summary alone";
    EXPECT_EQ(ToolStepsRules::shape(finished, true), (S{true, true})) << "opened: rows and Hide steps";

    EXPECT_EQ(ToolStepsRules::summarySymbol(finished), "magnifyingglass");
    auto video = call("v1", ToolCallStatus::succeeded);
    video.name = "get_video_transcript";
    EXPECT_EQ(ToolStepsRules::summarySymbol({step(video)}), "circle.dashed");
    EXPECT_EQ(ToolStepsRules::summarySymbol({}), "circle.dashed");
}

TEST(DraftCardRulesTest, revertInsertAndTheInsertHelp) {
    const auto proposal = draft("Thanks, see you Friday.");
    EXPECT_FALSE(DraftCardRules::showsRevert("Thanks, see you Friday.", proposal));
    EXPECT_TRUE(DraftCardRules::showsRevert("Thanks, see you Friday. ", proposal)) << "exact comparison";
    EXPECT_TRUE(DraftCardRules::showsRevert("", proposal));

    struct Case {
        bool inserting;
        const char* text;
        bool enabled;
    } cases[] = {{false, "Hi", true}, {true, "Hi", false}, {false, " \n\t ", false}, {false, "", false},
                 {false, "\u00A0x\u00A0", true}};
    for (const auto& c : cases) EXPECT_EQ(DraftCardRules::insertEnabled(c.inserting, c.text), c.enabled) << c.text;

    FieldDescriptor field;
    field.label = "Email";
    field.app.name = "Mail";
    auto forField = proposal;
    forField.fieldID = TypedID<FieldDescriptor>("f1");
    const std::string elsewhere = "Insert where your cursor is in the app you were using";
    EXPECT_EQ(DraftCardRules::insertHelp(field, forField), "Insert into \u201CEmail\u201D in Mail");
    EXPECT_EQ(DraftCardRules::insertHelp(std::nullopt, forField), elsewhere) << "a chat without field context";
    EXPECT_EQ(DraftCardRules::insertHelp(field, proposal), elsewhere) << "a draft without a field";

    EXPECT_EQ(DraftCardRules::editorHeight(17), 54);
    EXPECT_EQ(DraftCardRules::editorHeight(90), 90);
    EXPECT_EQ(DraftCardRules::editorHeight(900), 160);
}

TEST(ComposerRulesTest, thePlaceholderByTheFirstRuleThatApplies) {
    struct Case {
        bool editing, field, turns;
        const char* text;
    } cases[] = {
        {true, true, true, "Edit your message"},      {false, true, true, "Ask about this field"},
        {false, false, true, "Reply"},                {false, false, false, "Ask your memory anything"},
        {true, false, false, "Edit your message"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposerRules::placeholder(c.editing, c.field, c.turns), c.text);
}

TEST(ComposerRulesTest, theSendButtonByStreamingAndText) {
    ThemeColor accent = DaxelTheme::accent;
    accent.opacity = 0.9;
    struct Case {
        const char* name;
        bool streaming;
        const char* text;
        ComposerRules::SendButton button;
    } cases[] = {
        {"empty", false, "", {"arrow.up", 11, {1, 1, 1, 0.1}, DaxelTheme::tertiaryText(false), false, "Send (\u21A9)", "Send", false}},
        {"white space only", false, "  \n ", {"arrow.up", 11, {1, 1, 1, 0.1}, DaxelTheme::tertiaryText(false), false, "Send (\u21A9)", "Send", false}},
        {"text", false, "Hi", {"arrow.up", 11, accent, {0, 0, 0, 0.85}, true, "Send (\u21A9)", "Send", false}},
        {"streaming with text typed", true, "Hi",
         {"stop.fill", 9, {1, 1, 1, 0.16}, DaxelTheme::primaryText(false), true, "Stop (\u2318.)", "Stop the reply", true}},
        {"streaming, empty", true, "",
         {"stop.fill", 9, {1, 1, 1, 0.16}, DaxelTheme::primaryText(false), true, "Stop (\u2318.)", "Stop the reply", true}},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposerRules::sendButton(c.streaming, c.text), c.button) << c.name;
}

TEST(ComposerRulesTest, heightsOfTheInputAndWhenTheyAreWritten) {
    struct Frame {
        bool compact;
        double measured, frame;
    } frames[] = {{false, 10, 22}, {true, 10, 22}, {false, 300, 160}, {true, 300, 96}, {false, 40, 40}, {true, 96.5, 96}};
    for (const auto& f : frames) EXPECT_EQ(ComposerRules::frameHeight(f.compact, f.measured), f.frame) << f.measured;

    EXPECT_EQ(ComposerRules::measuredHeight(0, 16), 22) << "an empty text measures one line and the inset";
    EXPECT_EQ(ComposerRules::measuredHeight(48, 16), 54);

    EXPECT_EQ(ComposerRules::heightToWrite(22.4, 22), std::nullopt);
    EXPECT_EQ(ComposerRules::heightToWrite(22.5, 22), std::nullopt) << "exactly half a point is not written";
    EXPECT_EQ(ComposerRules::heightToWrite(22.6, 22), std::optional<double>(22.6));
    EXPECT_EQ(ComposerRules::heightToWrite(21.4, 22), std::optional<double>(21.4));
}

TEST(ComposerRulesTest, theFieldChipQuotesTheBestDescription) {
    FieldDescriptor field;
    field.app.name = "Mail";
    field.label = "  Subject  ";
    EXPECT_EQ(ComposerRules::fieldChip(field),
              (ComposerRules::FieldChip{"\u201CSubject\u201D", "\u00B7 Mail", "About the field Subject in Mail"}));
    FieldDescriptor blank;
    blank.app.name = "Safari";
    blank.label = " ";
    blank.inputType = FieldInputType::postalCode;
    const auto chip = ComposerRules::fieldChip(blank);
    EXPECT_EQ(chip.description, "\u201Cpostal code\u201D") << "the input type, underscores as spaces";
}

// MARK: - Keyed rows

QVariantMap keyed(const char* id, int value) { return {{"id", id}, {"value", value}}; }

TEST(ChatRowsModelTest, aNewListSignalsOnlyWhatChangedAndNeverResets) {
    ChatRowsModel model;
    model.setKeyName("id");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setRowMaps({keyed("a", 1), keyed("b", 1)});
    EXPECT_EQ(inserted.count(), 2);
    model.setRowMaps({keyed("a", 1), keyed("b", 2)});
    ASSERT_EQ(changed.count(), 1) << "only the changed row";
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    model.setRowMaps({keyed("a", 1), keyed("b", 2)});
    EXPECT_EQ(changed.count(), 1) << "an equal list signals nothing";
    EXPECT_EQ(model.changes(), 2u);

    // A pending question replaced by its saved one, and an answer appended.
    model.setRowMaps({keyed("a", 1), keyed("b2", 2), keyed("c", 3)});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 4);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1), ChatRowsModel::keyRole).toString(), "b2");
    EXPECT_EQ(model.data(model.index(2), ChatRowsModel::rowRole).toMap().value("value").toInt(), 3);

    // Dropped from the middle and the end (editing the last question drops what follows).
    model.setRowMaps({keyed("a", 1)});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(reset.count(), 0);
}

TEST(ChatRowsModelTest, rowsKeyedByPositionAndAReorderKeepsTheRows) {
    ChatRowsModel byPosition;
    QSignalSpy changed(&byPosition, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&byPosition, &QAbstractItemModel::rowsInserted);
    byPosition.setRows(QVariantList{QVariantMap{{"kind", "text"}}});
    byPosition.setRows(QVariantList{QVariantMap{{"kind", "text"}, {"text", "more"}}, QVariantMap{{"kind", "tools"}}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count(), 2);

    ChatRowsModel model;
    model.setKeyName("id");
    model.setRowMaps({keyed("a", 1), keyed("b", 1), keyed("c", 1)});
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.setRowMaps({keyed("c", 1), keyed("a", 1), keyed("b", 1)});
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    std::vector<QString> keys;
    for (int i = 0; i < model.rowCount(); ++i) keys.push_back(model.data(model.index(i), ChatRowsModel::keyRole).toString());
    EXPECT_EQ(keys, (std::vector<QString>{"c", "a", "b"}));
}

}  // namespace chatviewrules
}  // namespace daxel::ui
