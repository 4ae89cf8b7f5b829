// The composer, the turns and the transcript drawn by Qt Quick on the offscreen platform over a
// real chat view model (SQLite conversations, the scripted agent, the manual main actor and the
// virtual scheduler): keys, input methods, streaming turns, endings, drafts and scrolling.
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"
#include "DaxelUITests/Chat/ChatFixtures.hpp"
#include "DaxelUITests/Chat/ChatScene.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QInputMethodEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui {
namespace chatconversationviews {

using namespace chatworld;
using Ending = ScriptedAgent::Ending;

const TypedID<Conversation> conv{"conv-1"};

ChatMessage stored(const std::string& id, ChatRole role, const std::string& text,
                   ChatMessageStatus status = ChatMessageStatus::complete(), double at = nowSeconds - 500) {
    return ChatMessage::make(TypedID<ChatMessage>(id), conv, role, {ChatContentBlock::text(text)}, {}, std::nullopt,
                             std::nullopt, std::move(status), std::nullopt, {}, Date(at));
}

/// `count` questions and answers in turn, stored from `from` seconds on: "<question> i" and
/// `answer(i)`.
std::vector<ChatMessage> exchanges(int count, const std::string& question, const std::function<std::string(int)>& answer,
                                   double from) {
    std::vector<ChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        messages.push_back(stored("q" + std::to_string(i), ChatRole::user, question + " " + std::to_string(i),
                                  ChatMessageStatus::complete(), from + 2 * i));
        messages.push_back(stored("a" + std::to_string(i), ChatRole::assistant, answer(i), ChatMessageStatus::complete(),
                                  from + 1 + 2 * i));
    }
    return messages;
}

/// A chat in a window: the chat view model over the world, its adapter, and one QML scene.
struct ChatSheet : chatscene::ChatScene {
    ChatWorld world;
    std::shared_ptr<ChatViewModel> chat;
    std::unique_ptr<ChatViewAdapter> adapter;
    std::vector<std::string> copied, opened;
    std::vector<SettingsTab> settings;
    std::vector<ChatKeyCommand> commands;

    /// A chat bound to the stored conversation "conv-1" (made here) or a new one.
    explicit ChatSheet(bool withConversation = true, ConversationOrigin origin = ConversationOrigin::daxel(),
                       bool compact = false) {
        std::optional<Conversation> conversation;
        if (withConversation) conversation = world.addConversation(conv.rawValue, "Budget", std::nullopt, origin);
        chat = std::make_shared<ChatViewModel>(world.dependencies(), origin, conversation);
        chat->actions.copy = [this](const std::string& t) { copied.push_back(t); };
        chat->actions.openURL = [this](const std::string& u) { opened.push_back(u); };
        chat->actions.openSettings = [this](SettingsTab t) { settings.push_back(t); };
        ChatEnvironment environment;
        environment.copy = chat->actions.copy;
        environment.isCompact = compact;
        adapter = std::make_unique<ChatViewAdapter>(chat, environment);
    }
    using ChatScene::save;
    void save(const std::vector<ChatMessage>& messages) {
        for (const auto& m : messages) world.sqlite->saveMessage(m);
    }
    void loadChat() {
        chat->load();
        world.main.drainUntilIdle();
    }
    /// Drains the main actor (the reader thread posts there) until `done` holds; ten seconds
    /// of real time at most, whatever the machine's load.
    bool drainUntil(const std::function<bool()>& done) { return chatscene::drainUntil(world.main, done); }
    /// Ends the held reply once the agent holds it, and waits for the chat to stop streaming.
    bool endHeld() {
        if (!drainUntil([&] { return world.agent->heldCount() > 0; })) return false;
        world.agent->finishHeld();
        return drainUntil([&] { return !*chat->isStreaming(); });
    }
    /// Shows streamed text batch by batch until the last turn holds `piece`.
    bool streamed(const std::string& piece) {
        return drainUntil([&] {
            world.scheduler->advance(std::chrono::milliseconds(33));
            world.main.drain();
            return chat->transcript().turns.back().text().find(piece) != std::string::npos;
        });
    }
    ~ChatSheet() {
        // A failed check may leave a reply held: end it so the reader thread can be joined.
        if (*chat->isStreaming()) chat->stop();
        world.agent->finishHeld();
        drainUntil([&] { return !*chat->isStreaming(); });
        unload();
    }

    bool show(const std::string& body, int width, int height) {
        return ChatScene::show("chat-conversation-sheet.qml", "chatAdapter", adapter.get(), body, width, height);
    }
    /// The composer's controller, answering `send` and `editLast` like a surface.
    ComposerController* composer() {
        auto* field = item("composerField");
        if (!field) return nullptr;
        auto* controller = field->findChild<ComposerController*>();
        if (controller)
            controller->onCommand = [this](ChatKeyCommand command) {
                commands.push_back(command);
                if (command == ChatKeyCommand::send) {
                    chat->send();
                    return true;
                }
                if (command == ChatKeyCommand::editLast && chat->canEditLast()) {
                    chat->beginEditingLast();
                    return true;
                }
                return false;
            };
        return controller;
    }
    QString editorText() const { return item("composerEditor")->property("text").toString(); }
};

/// Types the text key by key into the window.
void type(QWindow& window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
}

std::vector<AgentEvent> questionSaved(const std::string& question) {
    return {AgentEvent::userMessageSaved(stored("q-live", ChatRole::user, question, ChatMessageStatus::complete(), nowSeconds)),
            AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-live"))};
}

ChatMessage finishedAnswer(const std::string& text, std::vector<std::string> followUps = {}) {
    return ChatMessage::make(TypedID<ChatMessage>("a-live"), conv, ChatRole::assistant, {ChatContentBlock::text(text)}, {},
                             LLMUsage{1234, 56}, std::string("claude-sonnet-5-5"), ChatMessageStatus::complete(),
                             std::nullopt, std::move(followUps), Date(nowSeconds));
}

const char* const kComposer = "ChatComposerBar { id: bar; objectName: \"bar\"; x: 12; y: 12; width: parent.width - 24; chat: chatAdapter }";

// MARK: - Composer

TEST(ChatComposerView, returnSendsShiftReturnAddsALineAndUpEditsOnlyWhenEmpty) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kComposer, 480, 120));
    auto* controller = sheet.composer();
    ASSERT_NE(controller, nullptr);
    auto* editor = sheet.item("composerEditor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasActiveFocus(); })) << "a new composer takes focus once shown";
    EXPECT_TRUE(sheet.item("composerPlaceholder")->isVisible());
    EXPECT_EQ(sheet.item("composerPlaceholder")->property("text").toString(), "Ask your memory anything");
    EXPECT_FALSE(sheet.item("sendButton")->property("canPress").toBool());
    EXPECT_TRUE(sheet.save("chat-composer-empty"));

    QTest::keyClick(sheet.view.get(), Qt::Key_Up);
    EXPECT_EQ(sheet.commands, std::vector<ChatKeyCommand>{ChatKeyCommand::editLast}) << "offered in an empty composer";
    type(*sheet.view, "Budget");
    QTest::keyClick(sheet.view.get(), Qt::Key_Return, Qt::ShiftModifier);
    type(*sheet.view, "approved?");
    EXPECT_EQ(*sheet.chat->composerText(), "Budget\napproved?") << "Shift+Return adds a line";
    QTest::keyClick(sheet.view.get(), Qt::Key_Up);
    EXPECT_EQ(sheet.commands.size(), 1u) << "Up with text moves the caret";
    EXPECT_TRUE(sheet.item("sendButton")->property("canPress").toBool());

    sheet.world.agent->script({questionSaved("Budget\napproved?"), Ending::hold});
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    EXPECT_EQ(sheet.commands.back(), ChatKeyCommand::send);
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
    sheet.world.agent->yieldToHeld(AgentEvent::finished(finishedAnswer("Yes, on Friday.")));
    sheet.world.agent->finishHeld();
    ASSERT_TRUE(sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); }));
    sheet.settle();
    EXPECT_EQ(sheet.editorText(), "") << "the sent text leaves the editor";
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 0);
    EXPECT_EQ(sheet.item("composerPlaceholder")->property("text").toString(), "Reply");
    ASSERT_EQ(sheet.world.agent->requests().size(), 1u);

    // Return in an empty composer is still offered; the chat refuses the empty question.
    QTest::keyClick(sheet.view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(sheet.commands.back(), ChatKeyCommand::send);
    EXPECT_EQ(sheet.world.agent->requests().size(), 1u);

    QTest::keyClick(sheet.view.get(), Qt::Key_Up);
    EXPECT_EQ(sheet.commands.back(), ChatKeyCommand::editLast);
    sheet.settle();
    EXPECT_EQ(sheet.editorText(), "Budget\napproved?") << "the last question, for editing";
    EXPECT_EQ(editor->property("cursorPosition").toInt(), sheet.editorText().size()) << "the caret at its end";
    EXPECT_TRUE(sheet.item("editingBanner")->isVisible());
    EXPECT_EQ(sheet.item("composerPlaceholder")->property("text").toString(), "Edit your message");
    EXPECT_GT(controller->height(), 30) << "two lines measure taller";
}

TEST(ChatComposerView, aKeptDraftOpensWithTheCaretAtItsEnd) {
    daxel::test::QtTestApplication app;
    for (const char* kept : {"first", "two\nlines"}) {
        SCOPED_TRACE(kept);
        ChatSheet sheet;
        sheet.chat->setComposerText(kept);
        // Shown twice, as the panel's composer is made again each time the panel opens.
        for (int opening = 0; opening < 2; ++opening) {
            ASSERT_TRUE(sheet.show(kComposer, 480, 120));
            auto* editor = sheet.item("composerEditor");
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasActiveFocus(); }));
            EXPECT_EQ(editor->property("cursorPosition").toInt(), sheet.editorText().size());
            type(*sheet.view, "second");
            sheet.settle();
            EXPECT_EQ(sheet.editorText(), QString(kept) + (opening == 0 ? "second" : "secondsecond"));
            sheet.unload();
        }
        EXPECT_EQ(*sheet.chat->composerText(), std::string(kept) + "secondsecond");
    }
}

TEST(ChatComposerView, aFieldChatEditingShowsTheBannerThenTheChip) {
    daxel::test::QtTestApplication app;
    FieldDescriptor field;
    field.id = TypedID<FieldDescriptor>("f1");
    field.label = "Email";
    field.app.name = "Mail";
    ChatSheet sheet(true, ConversationOrigin::fieldAssist(field), true);
    sheet.save({stored("q1", ChatRole::user, "Write a reply"), stored("a1", ChatRole::assistant, "Here it is.")});
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kComposer, 420, 140));
    sheet.composer();
    sheet.chat->beginEditingLast();
    sheet.settle();
    auto* banner = sheet.item("editingBanner");
    auto* chip = sheet.item("fieldChip");
    ASSERT_TRUE(banner->isVisible());
    ASSERT_TRUE(chip->isVisible());
    EXPECT_LT(banner->y(), chip->y()) << "banner first";
    EXPECT_EQ(sheet.item("fieldChipDescription")->property("text").toString(), "\u201CEmail\u201D");
    EXPECT_EQ(sheet.item("composerPlaceholder")->property("text").toString(), "Edit your message");
    EXPECT_EQ(sheet.item("composerEditor")->property("font").value<QFont>().pointSizeF(), 13) << "compact";
    EXPECT_TRUE(sheet.save("chat-composer-editing-with-chip"));
}

TEST(ChatComposerView, aPreeditSurvivesAModelChange) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kComposer, 480, 120));
    auto* controller = sheet.composer();
    auto* editor = sheet.item("composerEditor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasActiveFocus(); }));
    type(*sheet.view, "Hi ");

    QInputMethodEvent preedit("ka", {});
    QCoreApplication::sendEvent(editor, &preedit);
    ASSERT_TRUE(editor->property("inputMethodComposing").toBool());
    sheet.chat->setComposerText("replaced");
    EXPECT_EQ(sheet.editorText(), "Hi ") << "a changed chat text never replaces a composition";
    EXPECT_EQ(editor->property("preeditText").toString(), "ka");

    // While it composes no key is a chat command: Return gets the editor's own handling.
    const auto offered = sheet.commands.size();
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    EXPECT_EQ(sheet.commands.size(), offered);
    EXPECT_EQ(sheet.world.agent->requests().size(), 0u) << "nothing was sent";

    QInputMethodEvent commit;
    commit.setCommitString("\u304B");
    QCoreApplication::sendEvent(editor, &commit);
    EXPECT_TRUE(sheet.editorText().startsWith("Hi ") && sheet.editorText().endsWith("\u304B")) << "the composition committed";
    EXPECT_EQ(QString::fromStdString(*sheet.chat->composerText()), sheet.editorText()) << "the committed text reaches the chat";
    EXPECT_EQ(controller->text(), sheet.editorText());
}

TEST(ChatComposerView, streamingShowsStopWhichCtrlPeriodPressesAndTallTextStopsAt160) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kComposer, 480, 220));
    sheet.composer();
    sheet.world.agent->script({questionSaved("Where is it?"), Ending::hold});
    sheet.chat->send("Where is it?");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
    sheet.chat->setComposerText("typed meanwhile");
    sheet.settle();
    auto* button = sheet.item("sendButton");
    EXPECT_EQ(button->property("look").toMap().value("help").toString(), "Stop (Ctrl+.)");
    EXPECT_EQ(button->property("look").toMap().value("accessibleName").toString(), "Stop the reply");
    EXPECT_TRUE(button->property("canPress").toBool());
    EXPECT_TRUE(sheet.save("chat-composer-streaming"));

    QTest::keyClick(sheet.view.get(), Qt::Key_Period, Qt::ControlModifier);
    ASSERT_TRUE(sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); })) << "Ctrl+. pressed the stop button";
    EXPECT_EQ(sheet.commands.size(), 0u) << "Ctrl+. never reaches the host from the composer";
    sheet.settle();
    EXPECT_EQ(button->property("look").toMap().value("help").toString(), "Send (\u21A9)") << "a lone key stays";
    QTest::keyClick(sheet.view.get(), Qt::Key_Period, Qt::ControlModifier);
    sheet.world.main.drainUntilIdle();
    EXPECT_EQ(sheet.world.agent->requests().size(), 1u) << "after the turn ended the press does nothing";

    std::string tall;
    for (int i = 0; i < 20; ++i) tall += "line " + std::to_string(i) + "\n";
    sheet.chat->setComposerText(tall);
    sheet.settle();
    EXPECT_GT(sheet.composer()->height(), 160);
    EXPECT_EQ(sheet.item("composerField")->height(), 160) << "the window's frame stops at 160";
    sheet.adapter->setCompact(true);
    sheet.settle();
    EXPECT_EQ(sheet.item("composerField")->height(), 96) << "and the panel's at 96";
    sheet.adapter->setCompact(false);
    EXPECT_TRUE(sheet.save("chat-composer-160"));
}

TEST(ChatComposerView, ctrlKWithTextAfterTheCaretFiresTheWindowShortcutAndKeepsTheText) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(std::string(kComposer) +
                               "\nproperty int searches: 0\nproperty int newChats: 0\n"
                               "Shortcut { sequence: \"Ctrl+K\"; onActivated: sheetRoot.searches += 1 }\n"
                               "Shortcut { sequence: \"Ctrl+N\"; onActivated: sheetRoot.newChats += 1 }\n",
                           480, 120));
    sheet.composer();
    auto* editor = sheet.item("composerEditor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasActiveFocus(); }));
    sheet.chat->setComposerText("hello world");
    editor->setProperty("cursorPosition", 5);

    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier);
    QCoreApplication::sendEvent(editor, &override);
    EXPECT_FALSE(override.isAccepted()) << "the editor refuses the chord as its own";

    QTest::keyClick(sheet.view.get(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(sheet.view.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(sheet.view->rootObject()->property("searches").toInt(), 1);
    EXPECT_EQ(sheet.view->rootObject()->property("newChats").toInt(), 1);
    EXPECT_EQ(sheet.editorText(), "hello world");
    EXPECT_TRUE(sheet.commands.empty()) << "menu equivalents never reach the host from the composer";
}

// MARK: - Turns and transcript

const char* const kTranscript = "ChatTranscriptView { anchors.fill: parent; chat: chatAdapter }";

ToolCall toolCall(const std::string& id, const std::string& name, const std::string& title,
                  ToolCallStatus status = ToolCallStatus::running) {
    auto c = chatfixtures::call(id, status, title);
    c.name = name;
    return c;
}

TEST(ChatTranscriptView, aStreamingTurnThinksRunsItsStepsThenFoldsThemUnderItsActionsAndChips) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    sheet.world.agent->script({questionSaved("Who approved the harbour bridge budget?"), Ending::hold});
    sheet.chat->send("Who approved the harbour bridge budget?");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
    sheet.settle();
    ASSERT_EQ(sheet.visibleItems("thinking").size(), 1u);
    EXPECT_TRUE(sheet.visibleItems("actionRow").empty()) << "no action row while streaming";
    EXPECT_TRUE(sheet.save("chat-turn-thinking"));

    auto& agent = *sheet.world.agent;
    agent.yieldToHeld(AgentEvent::toolStarted(toolCall("c1", "search_memory", "Searching memory")));
    agent.yieldToHeld(AgentEvent::toolFinished(toolCall("c1", "search_memory", "Searching memory", ToolCallStatus::succeeded),
                                               chatfixtures::result("c1")));
    agent.yieldToHeld(AgentEvent::toolStarted(toolCall("c2", "get_source", "Reading source")));
    agent.yieldToHeld(AgentEvent::toolStarted(toolCall("c3", "get_video_transcript", "Reading transcript")));
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.back().toolSteps().size() == 3; }));
    sheet.settle();
    EXPECT_TRUE(sheet.visibleItems("thinking").empty()) << "a running step is output";
    EXPECT_EQ(sheet.visibleItems("stepRow").size(), 3u) << "every step while one runs";
    EXPECT_EQ(sheet.visibleItems("stepSpinner").size(), 2u);
    EXPECT_TRUE(sheet.visibleItems("stepsSummary").empty());
    EXPECT_TRUE(sheet.visibleItems("hideSteps").empty());
    EXPECT_TRUE(sheet.save("chat-turn-steps-running"));

    agent.yieldToHeld(AgentEvent::toolFinished(toolCall("c2", "get_source", "Reading source", ToolCallStatus::failed),
                                               chatfixtures::result("c2", "gone", true)));
    agent.yieldToHeld(AgentEvent::toolFinished(toolCall("c3", "get_video_transcript", "Reading transcript",
                                                        ToolCallStatus::succeeded),
                                               chatfixtures::result("c3")));
    for (const char* piece : {"The harbour bridge ", "budget was approved ", "by the council [1", "]."})
        agent.yieldToHeld(AgentEvent::textDelta(piece));
    ASSERT_TRUE(sheet.streamed("council [1"));
    agent.yieldToHeld(AgentEvent::finished(finishedAnswer(
        "The harbour bridge budget was approved by the council [1].",
        {"When was the vote?", "Who voted against the harbour bridge?", "What did it cost in the end?"})));
    agent.finishHeld();
    ASSERT_TRUE(sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); }));
    sheet.settle();

    EXPECT_EQ(sheet.visibleItems("stepsSummary").size(), 1u) << "finished steps fold into one line";
    EXPECT_TRUE(sheet.visibleItems("stepRow").empty());
    const auto actions = sheet.visibleItems("actionRow");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->opacity(), 1) << "the last turn's row always shows";
    EXPECT_EQ(sheet.visibleItems("modelLabel").at(0)->property("text").toString(), "Sonnet 5.5");
    const auto paragraphs = sheet.visibleItems("paragraph");
    ASSERT_FALSE(paragraphs.empty());
    EXPECT_EQ(paragraphs.back()->property("text").toString().contains("[1]"), false) << "no marker is drawn";
    EXPECT_FALSE(paragraphs.back()->property("text").toString().contains("corvanelle-cite")) << "no citation link";
    const auto chips = sheet.visibleItems("followUpChip");
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_GT(chips[2]->y(), chips[0]->y()) << "the chips wrap onto a second line";
    EXPECT_TRUE(sheet.save("chat-turn-complete"));

    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.visibleItems("copyTurnButton").at(0)));
    EXPECT_EQ(sheet.copied, std::vector<std::string>{"The harbour bridge budget was approved by the council."});
    EXPECT_EQ(*sheet.chat->toast(), std::optional<std::string>("Copied."));

    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.visibleItems("stepsSummary")[0]));
    sheet.settle();
    EXPECT_EQ(sheet.visibleItems("stepRow").size(), 3u) << "the summary opens into every step";
    ASSERT_EQ(sheet.visibleItems("hideSteps").size(), 1u);
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.visibleItems("hideSteps")[0]));
    sheet.settle();
    EXPECT_TRUE(sheet.visibleItems("stepRow").empty());

    sheet.world.agent->script({questionSaved("When was the vote?"), Ending::hold});
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(chips[0]));
    EXPECT_TRUE(*sheet.chat->isStreaming()) << "a chip asks its question";
    const auto asked = sheet.chat->transcript().lastUserText();
    EXPECT_EQ(asked, std::optional<std::string>("When was the vote?"));
    EXPECT_TRUE(sheet.endHeld());
}

/// A reply of 2 MB, one unbroken word or words, streamed and finished: the transcript goes on
/// drawing, shows the reply's first part with the line that says the rest is left out, and Copy
/// takes the whole reply.
TEST(ChatTranscriptView, aReplyOfTwoMegabytesLeavesTheWindowAnsweringAndCopiesWhole) {
    std::string words;
    while (words.size() < 2'000'000) words += "the quick brown fox jumps over the lazy dog ";
    words.pop_back();
    for (const std::string& reply : {std::string(2'000'000, 'w'), words}) {
        SCOPED_TRACE(reply.substr(0, 8));
        daxel::test::QtTestApplication app;
        ChatSheet sheet;
        ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
        sheet.world.agent->script({questionSaved("Say it all"), Ending::hold});
        sheet.chat->send("Say it all");
        ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
        const auto started = std::chrono::steady_clock::now();
        auto& agent = *sheet.world.agent;
        agent.yieldToHeld(AgentEvent::textDelta(reply.substr(0, 1'000'000)));
        ASSERT_TRUE(sheet.streamed(reply.substr(999'990, 10)));
        sheet.settle();
        ASSERT_FALSE(sheet.view->grabWindow().isNull()) << "a frame while the reply streams";
        agent.yieldToHeld(AgentEvent::textDelta(reply.substr(1'000'000)));
        agent.yieldToHeld(AgentEvent::finished(finishedAnswer(reply)));
        agent.finishHeld();
        ASSERT_TRUE(sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); }));
        sheet.settle();
        ASSERT_FALSE(sheet.view->grabWindow().isNull());
        // A bound on a hang, far above any frame time; the frame times are the benchmark's.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        EXPECT_EQ(sheet.visibleItems("replyCutNote").size(), 1u);
        EXPECT_TRUE(sheet.save(reply[1] == 'w' ? "chat-transcript-2mb-word" : "chat-transcript-2mb-words"));
        QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.visibleItems("copyTurnButton").at(0)));
        ASSERT_EQ(sheet.copied.size(), 1u);
        EXPECT_EQ(sheet.copied[0].size(), reply.size()) << "Copy takes the whole reply";
        EXPECT_TRUE(sheet.copied[0] == reply);
    }
}

/// A question and a draft of 2 MB: each shows its start in bounded pieces with the line that
/// says how much is left out, the draft is not offered for editing, and Copy takes it whole.
TEST(ChatTranscriptView, aQuestionAndADraftOfMegabytesShowTheirStartAndCopyTakesTheWholeDraft) {
    daxel::test::QtTestApplication app;
    const std::string question(2'000'000, 'q');
    std::string proposal;
    while (proposal.size() < 2'000'000) proposal += "Dear Ann, the release moves to Friday. ";
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kTranscript, 520, 520));
    auto events = questionSaved(question);
    events.push_back(AgentEvent::draftProposed(chatfixtures::draft(proposal, "Reply to Ann")));
    sheet.world.agent->script({events, Ending::hold});
    sheet.chat->send(question);
    ASSERT_TRUE(sheet.drainUntil([&] { return !sheet.chat->transcript().turns.back().drafts().empty(); }));
    sheet.settle();

    const auto pieces = sheet.visibleItems("bubbleText");
    EXPECT_EQ(pieces.size(), ChatTextLayout::pieces(question.substr(0, ChatTextLayout::shownBytes)).size());
    for (auto* piece : pieces) EXPECT_LE(piece->property("text").toString().size(), qsizetype(ChatTextLayout::pieceBytes));
    ASSERT_EQ(sheet.visibleItems("questionCutNote").size(), 1u);
    EXPECT_EQ(sheet.visibleItems("questionCutNote")[0]->property("text").toString(),
              "The rest of this question (2.0 MB) is too long to show here.");

    EXPECT_TRUE(sheet.visibleItems("draftEditor").empty()) << "a draft this long is not edited in the card";
    EXPECT_FALSE(sheet.visibleItems("draftPiece").empty());
    ASSERT_EQ(sheet.visibleItems("draftCutNote").size(), 1u);
    EXPECT_TRUE(sheet.visibleItems("draftCutNote")[0]->property("text").toString().startsWith("The rest of this draft ("));
    EXPECT_TRUE(sheet.save("chat-transcript-2mb-draft"));
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.item("copyButton")));
    ASSERT_EQ(sheet.copied.size(), 1u);
    EXPECT_TRUE(sheet.copied[0] == proposal) << "Copy takes the whole draft";
    EXPECT_TRUE(sheet.endHeld());
}

/// A long reply that lands at once: its first frame makes only the sections near the visible
/// end, and it stays so, frame after frame, while the view stays at the end; the reader who
/// scrolls to its top finds the sections there made (their blocks, code and Copy code buttons)
/// and those at its end, now far away, let go.
TEST(ChatTranscriptView, aLongReplyShowsItsEndFirstAndMakesWhatTheReaderComesTo) {
    daxel::test::QtTestApplication app;
    std::string reply;
    int parts = 0;
    while (reply.size() < 24'000) {
        const std::string part = std::to_string(++parts);
        reply += "## Part " + part + "\n\nThe **release** moved to *Friday* after the review, see the notes "
                 "for the details of the plan.\n\n- the first point\n- the second point\n\n```\nship " + part + "\n```\n\n";
    }
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    sheet.world.agent->script({questionSaved("Write it all down"), Ending::hold});
    sheet.chat->send("Write it all down");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
    sheet.world.agent->yieldToHeld(AgentEvent::textDelta(reply));
    ASSERT_TRUE(sheet.streamed("ship " + std::to_string(parts)));
    ASSERT_FALSE(sheet.view->grabWindow().isNull());
    const auto sections = sheet.items("replySection");
    ASSERT_GT(sections.size(), 10u);
    const auto madeCount = [&] {
        return std::count_if(sections.begin(), sections.end(), [](QQuickItem* s) { return s->property("made").toBool(); });
    };
    EXPECT_LT(madeCount(), std::ptrdiff_t(sections.size()) / 2) << "the first frame makes what is near the visible part";
    EXPECT_TRUE(sections.back()->property("made").toBool()) << "the reply's end is what shows";

    // Nothing more is made while the reader stays where they are.
    const auto madeAtFirst = madeCount();
    for (int i = 0; i < 20; ++i) sheet.settle();
    EXPECT_LE(madeCount(), madeAtFirst + 1);
    EXPECT_LT(sheet.items("codeBlock").size(), std::size_t(parts) / 4);
    auto* flick = sheet.item("transcriptFlickable");
    auto* bottom = sheet.item("chatBottom");
    const double bottomY = bottom->mapToItem(flick, QPointF(0, bottom->height())).y();
    EXPECT_NEAR(bottomY, flick->height(), ChatScrollAnchor::threshold) << "the view stays at the end";
    EXPECT_TRUE(sheet.save("chat-transcript-long-reply-end"));

    // At the top: its first sections made, its last let go, a few screens' worth made in all.
    for (int i = 0; i < 50 && flick->property("contentY").toDouble() > 0; ++i) {
        flick->setProperty("contentY", 0);
        sheet.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(sections.front()->property("made").toBool());
    EXPECT_FALSE(sections.back()->property("made").toBool()) << "the end, far from the reader, is let go";
    EXPECT_LT(madeCount(), std::ptrdiff_t(sections.size()) / 2);
    EXPECT_FALSE(sheet.items("copyCodeButton").empty()) << "the code the reader came to has its Copy code button";
    EXPECT_LT(sheet.items("codeBlock").size(), std::size_t(parts) / 2);
    EXPECT_TRUE(sheet.save("chat-transcript-long-reply-top"));
    EXPECT_TRUE(sheet.endHeld());
}

/// A reader inside a long reply keeps their place as they scroll up into sections not made
/// yet: the sections made above what they read move the view by as much as they changed, so the
/// text moves by the scroll alone, and the view does not jump to the end.
TEST(ChatTranscriptView, aReaderInsideALongReplyKeepsTheirPlaceAsTheSectionsAboveAreMade) {
    daxel::test::QtTestApplication app;
    std::string reply;
    for (int part = 1; reply.size() < 24'000; ++part)
        reply += "## Part " + std::to_string(part) + "\n\nThe **release** moved to *Friday* after the review, see the notes "
                 "for the details of the plan, which runs to a second line here.\n\n- the first point\n- the second\n\n";
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    sheet.world.agent->script({questionSaved("Write it all down"), Ending::hold});
    sheet.chat->send("Write it all down");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
    sheet.world.agent->yieldToHeld(AgentEvent::textDelta(reply));
    ASSERT_TRUE(sheet.streamed(reply.substr(reply.size() - 20)));
    ASSERT_FALSE(sheet.view->grabWindow().isNull());
    // A turn fades in and rises a few points into place as it appears (both end together): the
    // text's place is read once the reply stands where it stays.
    for (auto* turn : sheet.items("turn")) ASSERT_TRUE(QTest::qWaitFor([&] { return turn->opacity() == 1; }));

    auto* flick = sheet.item("transcriptFlickable");
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() / 2);
    sheet.settle();
    ASSERT_FALSE((*sheet.chat->scroll()).isPinned()) << "scrolled away from the end";
    QQuickItem* read = nullptr;
    for (auto* heading : sheet.items("heading2")) {
        const double y = heading->mapToItem(flick, QPointF(0, 0)).y();
        if (y > 40 && y < flick->height() - 40) read = heading;
    }
    ASSERT_NE(read, nullptr) << "a heading in view";
    const QString title = read->property("text").toString();
    const double before = read->mapToItem(flick, QPointF(0, 0)).y();

    const auto sections = sheet.items("replySection");
    const auto madeCount = [&] {
        return std::count_if(sections.begin(), sections.end(), [](QQuickItem* s) { return s->property("made").toBool(); });
    };
    // Up by a screen, a little at a time, as a wheel turns.
    const auto madeBefore = madeCount();
    const double step = 60;
    const int steps = int(flick->height() / step);
    for (int i = 0; i < steps; ++i) {
        flick->setProperty("contentY", flick->property("contentY").toDouble() - step);
        sheet.settle();
    }
    EXPECT_GT(madeCount(), madeBefore) << "the sections above were made as the reader came to them";
    EXPECT_FALSE((*sheet.chat->scroll()).isPinned());
    EXPECT_EQ(read->property("text").toString(), title);
    EXPECT_NEAR(read->mapToItem(flick, QPointF(0, 0)).y(), before + steps * step, 1)
        << title.toStdString() << " moved by the scroll alone";
    EXPECT_TRUE(sheet.endHeld());
}

/// A long list streamed into the view while the reader is at its end: each batch, once the
/// chat has handed it over and before its frame, adds sections below and moves nothing, nor
/// makes any section (none is placed yet, and the view is about to move to its end); the frame
/// then shows the end, made, with the sections far above it let go.
TEST(ChatTranscriptView, aBatchArrivingWhileTheReaderIsAtTheEndMovesNothingBeforeItsFrame) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    sheet.world.agent->script({questionSaved("List them all"), Ending::hold});
    sheet.chat->send("List them all");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 2; }));
    auto* flick = sheet.item("transcriptFlickable");
    const auto replySections = [&] {
        auto* reply = sheet.item("replyText");
        return reply ? chatscene::namedItems(reply, "replySection") : std::vector<QQuickItem*>{};
    };
    const auto madeCount = [&] {
        const auto sections = replySections();
        return std::count_if(sections.begin(), sections.end(), [](QQuickItem* s) { return s->property("made").toBool(); });
    };
    int item = 0;
    for (int batch = 0; batch < 4; ++batch) {
        SCOPED_TRACE(batch);
        std::string text;
        for (int i = 0; i < 150; ++i) text += "- item " + std::to_string(++item) + " of the list\n";
        const std::size_t sectionsBefore = replySections().size();
        const auto madeBefore = madeCount();
        const double yBefore = flick->property("contentY").toDouble();
        sheet.world.agent->yieldToHeld(AgentEvent::textDelta(text));
        // Handed over to the views, no frame yet.
        const std::string last = "item " + std::to_string(item) + " of";
        ASSERT_TRUE(chatscene::drainUntil(sheet.world.main, [&] {
            sheet.world.scheduler->advance(std::chrono::milliseconds(33));
            sheet.world.main.drain();
            return sheet.chat->transcript().turns.back().text().find(last) != std::string::npos;
        }));
        sheet.world.main.drain();
        if (batch > 0) {
            EXPECT_GT(replySections().size(), sectionsBefore + 5) << "the batch adds sections";
            EXPECT_EQ(flick->property("contentY").toDouble(), yBefore) << "nothing moved before the frame";
            EXPECT_LE(madeCount(), madeBefore) << "nothing made before the frame";
        }
        sheet.settle();
        const auto sections = replySections();
        ASSERT_FALSE(sections.empty());
        EXPECT_TRUE(sections.back()->property("made").toBool()) << "the end is what shows";
        if (batch > 0) {
            EXPECT_FALSE(sections.front()->property("made").toBool()) << "the top, far above, is let go";
            EXPECT_LT(madeCount(), std::ptrdiff_t(sections.size()) / 2);
        }
    }
    auto* bottom = sheet.item("chatBottom");
    EXPECT_NEAR(bottom->mapToItem(flick, QPointF(0, bottom->height())).y(), flick->height(), ChatScrollAnchor::threshold);
    EXPECT_TRUE(sheet.save("chat-transcript-streamed-list-end"));
    EXPECT_TRUE(sheet.endHeld());
}

TEST(ChatTranscriptView, aScreenReaderEditsAQuestionAndCopiesAnAnswerByName) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    sheet.save({stored("q1", ChatRole::user, "What is on Friday?", ChatMessageStatus::complete(), nowSeconds - 500),
                stored("a1", ChatRole::assistant, "The budget review.", ChatMessageStatus::complete(), nowSeconds - 499)});
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    const auto named = [](QQuickItem* item) {
        auto* iface = QAccessible::queryAccessibleInterface(item);
        return iface && iface->actionInterface() ? iface : nullptr;
    };
    const QString press = QAccessibleActionInterface::pressAction();
    auto* question = named(sheet.visibleItems("bubbleAccessible").at(0));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(QAccessible::Name), "You said: What is on Friday?");
    EXPECT_EQ(question->actionInterface()->actionNames(), (QStringList{press, "Edit"}));
    auto* answer = named(sheet.visibleItems("answerAccessible").at(0));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->text(QAccessible::Name), "Daxel said: The budget review.");
    EXPECT_EQ(answer->actionInterface()->actionNames(), (QStringList{press, "Copy"}));

    answer->actionInterface()->doAction("Copy");
    EXPECT_EQ(sheet.copied, std::vector<std::string>{"The budget review."});
    question->actionInterface()->doAction("Edit");
    sheet.settle();
    EXPECT_TRUE(*sheet.chat->isEditingLastMessage());
}

TEST(ChatTranscriptView, bubblesPendingAndSavedAndAHoveredOlderTurnShowsItsRow) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    sheet.save({stored("q1", ChatRole::user, "What is on Friday?", ChatMessageStatus::complete(), nowSeconds - 500),
                stored("a1", ChatRole::assistant, "The budget review.", ChatMessageStatus::complete(), nowSeconds - 499),
                stored("q2", ChatRole::user, "And after?", ChatMessageStatus::complete(), nowSeconds - 400),
                stored("a2", ChatRole::assistant, "Nothing else.", ChatMessageStatus::complete(), nowSeconds - 399)});
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    const auto rows = sheet.visibleItems("actionRow");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->opacity(), 0) << "an older turn's row keeps its space but is not drawn";
    EXPECT_EQ(rows[1]->opacity(), 1);
    auto* older = sheet.visibleItems("assistantColumn")[0];
    QTest::mouseMove(sheet.view.get(), older->mapToScene(QPointF(20, 6)).toPoint());
    sheet.settle();
    EXPECT_EQ(rows[0]->opacity(), 1) << "hovering shows it";
    EXPECT_TRUE(sheet.visibleItems("editButton").empty()) << "no pencil on an older question or without hover";

    auto* lastQuestion = sheet.visibleItems("userBubble")[1];
    QTest::mouseMove(sheet.view.get(), sheet.centre(lastQuestion));
    sheet.settle();
    EXPECT_EQ(sheet.visibleItems("editButton").size(), 1u) << "the pencil on the hovered last question";

    sheet.world.agent->script({{}, Ending::hold});
    sheet.chat->send("Anything next week?");
    sheet.settle();
    const auto bubbles = sheet.visibleItems("bubbleText");
    ASSERT_EQ(bubbles.size(), 3u);
    EXPECT_EQ(bubbles[0]->opacity(), 1);
    EXPECT_DOUBLE_EQ(bubbles[2]->opacity(), 0.7) << "a question not yet saved";
    EXPECT_TRUE(sheet.save("chat-bubbles-pending-saved"));
    EXPECT_TRUE(sheet.endHeld());
}

TEST(ChatTranscriptView, anAnswerWithoutAModelListsTheMatchesAndEachOpensItsSource) {
    daxel::test::QtTestApplication app;
    // The compact chat of the panel and the chat of a window draw the same list; the window's
    // also at its narrowest (the chat window at its minimum of 520 leaves its conversation 269).
    for (const int width : {560, 380, 269}) {
        const bool compact = width == 380;
        SCOPED_TRACE(compact ? "panel" : "window " + std::to_string(width));
        ChatSheet sheet(true, ConversationOrigin::daxel(), compact);
        std::vector<std::string> shown;
        sheet.chat->actions.showMemory = [&](const TypedID<Memory>& id) { shown.push_back("memory " + id.rawValue); };
        sheet.chat->actions.showSource = [&](const TypedID<SourceRecord>& id) { shown.push_back("source " + id.rawValue); };
        auto degraded = stored("a1", ChatRole::assistant, "", ChatMessageStatus::complete(), nowSeconds - 299);
        degraded.degradation = RecallDegradation::noProvider();
        degraded.citations = {Citation{TypedID<SourceRecord>("src-mail"), TypedID<Memory>("mem-send"),
                                       "Send Dana the \u00ABbudget\u00BB by Friday", Date(nowSeconds - 3600), "Mail",
                                       std::nullopt, std::nullopt},
                              Citation{TypedID<SourceRecord>("src-notes"), std::nullopt,
                                       "Budget review moved to Thursday", Date(nowSeconds - 7200), "Notes",
                                       std::nullopt, std::nullopt}};
        auto nothing = stored("a2", ChatRole::assistant, "", ChatMessageStatus::complete(), nowSeconds - 199);
        nothing.degradation = RecallDegradation::noProvider();
        sheet.save({stored("q1", ChatRole::user, "What is due about the budget?", ChatMessageStatus::complete(),
                           nowSeconds - 300),
                    degraded,
                    stored("q2", ChatRole::user, "Anything about the zeppelin?", ChatMessageStatus::complete(),
                           nowSeconds - 200),
                    nothing});
        sheet.loadChat();
        ASSERT_TRUE(sheet.show(kTranscript, width, 640));

        const auto notices = sheet.visibleItems("noticeMessage");
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[0]->property("text").toString(),
                  "No AI model is set up. Choose one in Settings \u203A Models. Showing matching memories instead.");
        // The message keeps most of the line: where its link leaves too little beside it, the link
        // goes under it.
        const auto lines = sheet.visibleItems("turnNotice");
        const auto links = sheet.visibleItems("noticeLink");
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(links.size(), 2u);
        const auto scene = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_GE(notices[i]->width(), 0.55 * lines[i]->width()) << i;
            EXPECT_FALSE(scene(links[i]).intersects(scene(notices[i]))) << i;
            EXPECT_TRUE(scene(lines[i]).contains(scene(links[i]))) << i;
        }
        const auto excerpts = sheet.visibleItems("fallbackMatchExcerpt");
        ASSERT_EQ(excerpts.size(), 2u);
        EXPECT_EQ(excerpts[0]->property("text").toString(), "Send Dana the budget by Friday");
        const auto sources = sheet.visibleItems("fallbackMatchSource");
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_TRUE(sources[0]->property("text").toString().startsWith("Mail \u00B7 ")) << sources[0]->property("text").toString().toStdString();
        const auto none = sheet.visibleItems("noFallbackMatches");
        ASSERT_EQ(none.size(), 1u) << "only under the answer that found nothing";
        EXPECT_EQ(none[0]->property("text").toString(), "Nothing in your memory matches.");
        const auto inside = [&](QQuickItem* item) {
            return sheet.item("transcriptFlickable")->mapRectToScene(QRectF(0, 0, sheet.item("transcriptFlickable")->width(), 1e6))
                .contains(item->mapRectToScene(QRectF(0, 0, item->property("contentWidth").toDouble(), item->height())));
        };
        EXPECT_TRUE(inside(none[0])) << "the line fits whole";
        EXPECT_TRUE(sheet.save(compact ? "chat-fallback-matches-panel"
                                       : width == 560 ? "chat-fallback-matches-window" : "chat-fallback-matches-window-narrowest"));

        const auto rows = sheet.visibleItems("fallbackMatch");
        ASSERT_EQ(rows.size(), 2u);
        QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(rows[0]));
        QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(rows[1]));
        EXPECT_EQ(shown, (std::vector<std::string>{"memory mem-send", "source src-notes"}));
    }
}

TEST(ChatTranscriptView, endingsDrawTheirStateLines) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    auto degraded = stored("a3", ChatRole::assistant, "", ChatMessageStatus::failed("No model answered."), nowSeconds - 297);
    degraded.degradation = RecallDegradation::cloudProcessingOff();
    sheet.save({stored("q1", ChatRole::user, "Summarise the call", ChatMessageStatus::complete(), nowSeconds - 500),
                stored("a1", ChatRole::assistant, "The call covered", ChatMessageStatus::cancelled(), nowSeconds - 499),
                stored("q2", ChatRole::user, "And the budget?", ChatMessageStatus::complete(), nowSeconds - 400),
                stored("a2", ChatRole::assistant, "", ChatMessageStatus::failed("The provider is offline."), nowSeconds - 399),
                stored("q3", ChatRole::user, "Try again", ChatMessageStatus::complete(), nowSeconds - 298), degraded,
                stored("q4", ChatRole::user, "Last try", ChatMessageStatus::complete(), nowSeconds - 200),
                stored("a4", ChatRole::assistant, "Half of the", ChatMessageStatus::streaming(), nowSeconds - 199)});
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 560, 640));

    const auto stopped = sheet.visibleItems("stoppedLine");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]->property("text").toString(), "Stopped.");
    const auto retries = sheet.visibleItems("retryText");
    ASSERT_EQ(retries.size(), 2u) << "the plain failure and the interruption; the degraded one has no state line";
    EXPECT_EQ(retries[0]->property("text").toString(), "The provider is offline.");
    EXPECT_EQ(retries[1]->property("text").toString(), "This reply was interrupted.");
    const auto links = sheet.visibleItems("retryLink");
    ASSERT_EQ(links.size(), 1u) << "Retry only on the last turn";
    const auto notices = sheet.visibleItems("noticeMessage");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->property("text").toString(),
              "Cloud processing is off. Turn it on in Privacy & Data, or choose a model on this computer in Settings "
              "\u203A Models. Showing matching memories instead.");
    const auto settingsLinks = sheet.visibleItems("noticeLink");
    ASSERT_EQ(settingsLinks.size(), 1u);
    EXPECT_EQ(settingsLinks[0]->property("text").toString(), "Open Privacy Settings");
    EXPECT_TRUE(sheet.save("chat-turn-endings"));

    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(settingsLinks[0]));
    EXPECT_EQ(sheet.settings, std::vector<SettingsTab>{SettingsTab::privacy});
    sheet.world.agent->script({{}, Ending::hold});
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(links[0]));
    EXPECT_TRUE(*sheet.chat->isStreaming()) << "Retry regenerates";
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.world.agent->requests().size() == 1; }));
    EXPECT_TRUE(std::holds_alternative<AgentTurnKind::Regenerate>(sheet.world.agent->requests()[0].kind.value));
    sheet.world.agent->finishHeld();
    sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); });
}

TEST(ChatTranscriptView, editedDraftTextAndOpenedStepsSurviveTenFlushes) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    sheet.adapter->setAllowsInsert(true);
    ASSERT_TRUE(sheet.show(kTranscript, 520, 520));
    auto events = questionSaved("Draft a reply to Ann");
    events.push_back(AgentEvent::toolStarted(toolCall("c1", "search_memory", "Searching memory")));
    events.push_back(AgentEvent::toolFinished(toolCall("c1", "search_memory", "Searching memory", ToolCallStatus::succeeded),
                                              chatfixtures::result("c1")));
    events.push_back(AgentEvent::draftProposed(chatfixtures::draft("Hi Ann, Friday works for me.", "Reply to Ann")));
    sheet.world.agent->script({events, Ending::hold});
    sheet.chat->send("Draft a reply to Ann");
    ASSERT_TRUE(sheet.drainUntil([&] { return !sheet.chat->transcript().turns.back().drafts().empty(); }));
    sheet.settle();

    auto* summary = sheet.visibleItems("stepsSummary").at(0);
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(summary));
    auto* editor = sheet.item("draftEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(sheet.visibleItems("revertButton").empty());
    auto* insert = sheet.item("insertButton");
    ASSERT_TRUE(insert->isVisible()) << "this surface allows insertion";
    editor->forceActiveFocus();
    editor->setProperty("cursorPosition", editor->property("text").toString().size());
    type(*sheet.view, " Cheers!");
    const QString edited = "Hi Ann, Friday works for me. Cheers!";
    ASSERT_EQ(editor->property("text").toString(), edited);
    EXPECT_EQ(sheet.visibleItems("revertButton").size(), 1u);

    const QPointer<QQuickItem> card(sheet.item("draftCard"));
    auto& agent = *sheet.world.agent;
    for (int i = 0; i < 10; ++i) {
        agent.yieldToHeld(AgentEvent::textDelta("word" + std::to_string(i) + " "));
        ASSERT_TRUE(sheet.streamed("word" + std::to_string(i)));
        sheet.settle();
    }
    EXPECT_TRUE(sheet.chat->transcript().turns.back().text().find("word9") != std::string::npos);
    ASSERT_FALSE(card.isNull()) << "the card was never rebuilt";
    EXPECT_EQ(card.data(), sheet.item("draftCard"));
    EXPECT_EQ(sheet.item("draftEditor")->property("text").toString(), edited);
    EXPECT_EQ(sheet.visibleItems("stepRow").size(), 1u) << "the opened steps stay open";
    EXPECT_EQ(sheet.visibleItems("hideSteps").size(), 1u);
    EXPECT_TRUE(sheet.save("chat-draft-edited"));

    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.item("copyButton")));
    EXPECT_EQ(sheet.copied, std::vector<std::string>{edited.toStdString()});
    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.visibleItems("revertButton")[0]));
    EXPECT_EQ(sheet.item("draftEditor")->property("text").toString(), "Hi Ann, Friday works for me.");
    EXPECT_TRUE(sheet.visibleItems("revertButton").empty());
    sheet.item("draftEditor")->setProperty("text", " \n ");
    EXPECT_FALSE(sheet.item("draftCard")->property("insertEnabled").toBool()) << "blank text cannot be inserted";
    EXPECT_GE(sheet.item("draftEditorFrame")->height(), 54);
    agent.finishHeld();
    sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); });
}

TEST(ChatTranscriptView, jumpToLatestShowsOnceScrolledAwayAndNewTextArrives) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    sheet.save(exchanges(12, "Question number", [](int i) {
        return "Answer number " + std::to_string(i) + ", long enough to take a few lines of the column.";
    }, nowSeconds - 1000));
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 520, 300));
    auto* flick = sheet.item("transcriptFlickable");
    // The end marker's bottom edge meets the visible bottom, and no scroll waits for a frame.
    const auto atEnd = [&] {
        auto* marker = sheet.item("chatBottom");
        return !flick->parentItem()->property("scrollPending").toBool() &&
               std::abs(marker->mapToItem(flick, QPointF(0, marker->height())).y() - flick->height()) < 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(atEnd)) << "a loaded chat shows its end";
    EXPECT_TRUE(sheet.chat->scroll()->isPinned());

    sheet.world.agent->script({questionSaved("One more?"), Ending::hold});
    sheet.chat->send("One more?");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 26; }));
    ASSERT_TRUE(QTest::qWaitFor(atEnd)) << "a new turn scrolls to the end";

    flick->setProperty("contentY", 0.0);  // the reader scrolls up
    sheet.settle();
    // At the top the earliest turns are made, above what the reader sees, which stays in place.
    const double readerAt = flick->property("contentY").toDouble();
    EXPECT_GT(readerAt, 0) << "the turns above were made";
    EXPECT_EQ(sheet.chat->transcript().turns.size(), sheet.visibleItems("turn").size()) << "every turn made";
    EXPECT_FALSE(sheet.chat->scroll()->isPinned());
    EXPECT_TRUE(sheet.visibleItems("jumpToLatest").empty()) << "nothing new yet";
    sheet.world.agent->yieldToHeld(AgentEvent::textDelta("Here is more text arriving below."));
    ASSERT_TRUE(sheet.streamed("arriving below"));
    sheet.settle();
    EXPECT_EQ(flick->property("contentY").toDouble(), readerAt) << "the list stays where the reader left it";
    EXPECT_TRUE(sheet.chat->scroll()->hasUnseenContent());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.visibleItems("jumpToLatest").size() == 1; })) << "it fades in";
    EXPECT_TRUE(sheet.save("chat-jump-to-latest"));

    QTest::mouseClick(sheet.view.get(), Qt::LeftButton, Qt::NoModifier, sheet.centre(sheet.item("jumpToLatest")));
    EXPECT_TRUE(sheet.chat->scroll()->isPinned());
    EXPECT_FALSE(sheet.chat->scroll()->hasUnseenContent());
    ASSERT_TRUE(QTest::qWaitFor(atEnd)) << "the control scrolls to the end";
    sheet.world.agent->finishHeld();
    sheet.drainUntil([&] { return !*sheet.chat->isStreaming(); });
}

TEST(ChatTranscriptView, aWindowColumnStaysAtMost760CentredAndThePanelUsesTheFullWidth) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    sheet.save({stored("q1", ChatRole::user, "Hello")});
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 1000, 200));
    auto* column = sheet.item("transcriptColumn");
    EXPECT_EQ(column->width(), 760);
    EXPECT_EQ(column->x(), 120);
    EXPECT_EQ(sheet.items("turn")[0]->width(), 712);
    sheet.adapter->setCompact(true);
    sheet.settle();
    EXPECT_EQ(column->width(), 1000);
    EXPECT_EQ(sheet.items("turn")[0]->width(), 968);
}

// MARK: - At rest and under a screen reader

/// Every animation that loops for ever and every repeating timer that runs in the window, with
/// the item it moves and whether that item is seen (shown, in a window on screen).
struct Loop {
    QQuickItem* owner = nullptr;
    QString what;
    bool seen = false;
};
std::vector<Loop> runningLoops(QQuickWindow& window) {
    std::vector<Loop> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QObject* child : item->children()) {
            const auto* meta = child->metaObject();
            const bool animation = meta->inherits(&QObject::staticMetaObject) &&
                                   QByteArray(meta->className()).contains("Animation") &&
                                   child->property("loops").isValid();
            const bool timer = QByteArray(meta->className()) == "QQmlTimer";
            if (!animation && !timer) continue;
            if (!child->property("running").toBool()) continue;
            if (animation && child->property("loops").toInt() != -1) continue;
            if (timer && !child->property("repeat").toBool()) continue;
            const bool seen = item->isVisible() && window.isVisible() && window.visibility() != QWindow::Minimized;
            found.push_back({item, QString(meta->className()) + " " + child->objectName() + " in " + item->objectName(), seen});
        }
        for (auto* child : item->childItems()) walk(child);
    };
    walk(window.contentItem());
    return found;
}
std::string describe(const std::vector<Loop>& loops) {
    std::string out;
    for (const auto& l : loops) out += "\n  " + l.what.toStdString() + (l.seen ? " (seen)" : " (not seen)");
    return out;
}

/// A chat of answers at rest runs no animation; one thinking runs the one that is seen, a hidden
/// window none, and its steps' spinners only while they show; under reduced motion none runs.
TEST(ChatAtRest, noAnimationRunsWhereItIsNotSeen) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    sheet.save(exchanges(6, "Question", [](int i) { return "**Answer** " + std::to_string(i) + "."; }, nowSeconds - 900));
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    EXPECT_TRUE(runningLoops(*sheet.view).empty()) << "a chat of answers at rest:" << describe(runningLoops(*sheet.view));
    EXPECT_TRUE(sheet.save("chat-at-rest-answers"));

    sheet.world.agent->script({questionSaved("Who approved it?"), Ending::hold});
    sheet.chat->send("Who approved it?");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.size() == 14; }));
    sheet.settle();
    auto loops = runningLoops(*sheet.view);
    ASSERT_EQ(loops.size(), 1u) << "the one thinking line:" << describe(loops);
    EXPECT_TRUE(loops[0].seen);
    EXPECT_EQ(loops[0].owner->objectName(), "thinking");

    sheet.view->hide();
    sheet.settle();
    EXPECT_TRUE(runningLoops(*sheet.view).empty()) << "a hidden window:" << describe(runningLoops(*sheet.view));
    sheet.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.view.get()));
    sheet.settle();
    EXPECT_EQ(runningLoops(*sheet.view).size(), 1u) << "shown again, it thinks again";

    auto& agent = *sheet.world.agent;
    agent.yieldToHeld(AgentEvent::toolStarted(toolCall("c1", "search_memory", "Searching memory")));
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.chat->transcript().turns.back().toolSteps().size() == 1; }));
    sheet.settle();
    loops = runningLoops(*sheet.view);
    for (const auto& l : loops) EXPECT_TRUE(l.seen) << describe(loops);
    ASSERT_EQ(loops.size(), 1u) << "the running step's spinner alone:" << describe(loops);

    sheet.preferences->reduceMotion.set(true);
    sheet.settle();
    EXPECT_TRUE(runningLoops(*sheet.view).empty()) << "reduced motion:" << describe(runningLoops(*sheet.view));
    sheet.preferences->reduceMotion.set(false);
    sheet.settle();

    agent.yieldToHeld(AgentEvent::toolFinished(toolCall("c1", "search_memory", "Searching memory", ToolCallStatus::succeeded),
                                               chatfixtures::result("c1")));
    agent.yieldToHeld(AgentEvent::textDelta("Ann did."));
    ASSERT_TRUE(sheet.streamed("Ann did."));
    agent.yieldToHeld(AgentEvent::finished(finishedAnswer("Ann did.")));
    ASSERT_TRUE(sheet.endHeld());
    sheet.settle();
    EXPECT_TRUE(runningLoops(*sheet.view).empty()) << "answered, at rest again:" << describe(runningLoops(*sheet.view));
}

/// To a screen reader the transcript is a list of the messages: one item each, named by its
/// words, whatever a turn holds inside (an answer's steps and buttons are its item's own). (A
/// suite of its own: Qt Quick's accessibility is there for a process's first application only.)
TEST(ChatTranscriptScreenReader, theTranscriptsListHasOneItemPerMessage) {
    daxel::test::QtTestApplication app;
    ChatSheet sheet;
    std::vector<ChatMessage> messages;
    for (int i = 0; i < 12; ++i)
        messages.push_back(stored("m" + std::to_string(i), i % 2 ? ChatRole::assistant : ChatRole::user,
                                  (i % 2 ? "- Answer " : "Question ") + std::to_string(i), ChatMessageStatus::complete(),
                                  nowSeconds - 900 + i));
    sheet.save(messages);
    sheet.loadChat();
    ASSERT_TRUE(sheet.show(kTranscript, 520, 420));
    auto* list = QAccessible::queryAccessibleInterface(sheet.item("transcriptList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 12) << "one item a message";
    for (int i = 0; i < list->childCount(); ++i) {
        auto* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem) << i;
        EXPECT_FALSE(item->state().invisible) << i;
        const QString name = item->text(QAccessible::Name);
        EXPECT_TRUE(name.startsWith(i % 2 ? "Daxel said: " : "You said: ")) << name.toStdString();
        EXPECT_EQ(item->parent() ? item->parent()->object() : nullptr, list->object()) << i;
    }
    // An answer's own elements are its item's children, each telling that item as its parent.
    auto* answer = list->child(11);
    ASSERT_GT(answer->childCount(), 0) << "its Copy and Regenerate";
    for (int i = 0; i < answer->childCount(); ++i) {
        auto* inside = answer->child(i);
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(inside->parent() ? inside->parent()->object() : nullptr, answer->object()) << i;
    }
    // A closed window's items report nothing showing.
    sheet.view->hide();
    sheet.settle();
    for (int i = 0; i < list->childCount(); ++i) EXPECT_TRUE(list->child(i)->state().invisible) << i;
}

}  // namespace chatconversationviews
}  // namespace daxel::ui
