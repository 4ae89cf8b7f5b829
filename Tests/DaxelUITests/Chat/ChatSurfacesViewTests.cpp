// The chat surfaces drawn by Qt Quick on the offscreen platform over a real session store (SQLite
// conversations, the scripted agent, the manual main actor and virtual time): the empty state and
// the footer, the panel's and the window's headers with the model menu, the history list in its
// states, the compact panel chat and the workspace of the windows.
#include "DaxelUI/Chat/AppKit/ChatWindowController.hpp"
#include "DaxelUI/Chat/Views/ChatAnnouncementGate.hpp"
#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"
#include "DaxelUITests/Chat/ChatScene.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "DaxelUITests/QtTestApplication.hpp"
#include "Support/SanitizedBuild.hpp"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui {
namespace chatsurfacesviews {

using namespace chatworld;
using Ending = ScriptedAgent::Ending;

/// One surface in a window: the session store over the world, the surface's adapter and a scene.
struct SurfaceSheet : chatscene::ChatScene {
    ChatWorld world;
    std::shared_ptr<ChatSessionStore> sessions = std::make_shared<ChatSessionStore>(world.dependencies());
    std::unique_ptr<ChatSessionsAdapter> adapter;
    std::vector<std::string> copied;
    int dismissed = 0, windowsOpened = 0;

    explicit SurfaceSheet(bool panel) {
        ChatActions actions;
        actions.copy = [this](const std::string& t) { copied.push_back(t); };
        sessions->setActions(actions);
        std::optional<ChatSessionsAdapter::PanelHooks> hooks;
        if (panel) hooks = ChatSessionsAdapter::PanelHooks{[this] { ++dismissed; }, [this] { ++windowsOpened; }};
        adapter = std::make_unique<ChatSessionsAdapter>(sessions, hooks);
    }
    ~SurfaceSheet() {
        if (*chat().isStreaming()) chat().stop();
        world.agent->finishHeld();
        drainUntil([&] { return !*chat().isStreaming(); });
        unload();
    }
    ChatViewModel& chat() { return **sessions->current(); }
    void start() {
        sessions->start();
        world.main.drainUntilIdle();
    }
    /// Starts with the stored conversation "c1" of `messages` alternating questions and answers
    /// as the current chat.
    void startIn(const std::string& title, int messages = 0) {
        world.addConversation("c1", title);
        if (messages > 0) world.addExchange("c1", messages);
        start();
        sessions->open(TypedID<Conversation>("c1"));
        world.main.drainUntilIdle();
    }
    void idle() {
        world.main.drainUntilIdle();
        settle();
    }
    bool drainUntil(const std::function<bool()>& done) { return chatscene::drainUntil(world.main, done); }
    /// Runs the list's search pause and its answer.
    void search(const QString& text) {
        adapter->listAdapter().setSearchText(text);
        world.scheduler->advance(ChatSessionStore::searchDelay);
        idle();
    }

    bool show(const std::string& body, int width, int height) {
        return ChatScene::show("chat-surface-sheet.qml", "sessionsAdapter", adapter.get(), body, width, height);
    }
    std::vector<QQuickItem*> visible(const char* name) const { return visibleItems(name); }
    QStringList texts(const char* name) const {
        QStringList out;
        for (auto* i : visible(name)) out.push_back(i->property("text").toString());
        return out;
    }
    QString text(const char* name) const {
        auto* i = item(name);
        return i ? i->property("text").toString() : QString("<none: ") + name + ">";
    }
    /// A click, then the posted work it caused (a held reply keeps the chat's reader running,
    /// so this never waits for the reader).
    void click(QQuickItem* i, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view.get(), button, Qt::NoModifier, centre(i));
        world.main.drain();
        settle();
    }
};

FieldDescriptor subjectField() {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>("field-1");
    f.label = "Subject";
    f.isEditable = true;
    f.app.name = "Mail";
    return f;
}

std::vector<AgentEvent> questionSaved(const TypedID<Conversation>& conversation, const std::string& question) {
    return {AgentEvent::userMessageSaved(ChatMessage::make(TypedID<ChatMessage>("q-live"), conversation, ChatRole::user,
                                                           {ChatContentBlock::text(question)}, {}, std::nullopt,
                                                           std::nullopt, ChatMessageStatus::complete(), std::nullopt,
                                                           {}, Date(nowSeconds))),
            AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-live"))};
}

const char* const kEmptyAndFooter =
    "ChatEmptyState { id: empty; width: parent.width; height: parent.height - footer.height; chat: sessionsAdapter.chat }\n"
    "ChatFooter { id: footer; objectName: \"footerUnderTest\"; x: 24; width: parent.width - 48; y: parent.height - height - 14;"
    " chat: sessionsAdapter.chat }";

// MARK: - Empty state and footer

TEST(ChatEmptyStateView, theThreeEmptyStatesAndAnExampleThatAsks) {
    daxel::test::QtTestApplication app;
    {
        SurfaceSheet sheet(false);
        sheet.start();
        ASSERT_TRUE(sheet.show(kEmptyAndFooter, 640, 440));
        EXPECT_EQ(sheet.text("emptyTitle"), "Ask your memory");
        EXPECT_EQ(sheet.text("emptySubtitle"),
                  "Nothing is in your memory yet. As you work, Daxel keeps what you see on screen, and you can ask "
                  "about it here.");
        EXPECT_TRUE(sheet.visible("exampleRow").empty());
        // The chords read as this desktop's keys.
        EXPECT_EQ(sheet.texts("hint"), (QStringList{"\u21A9 Send", "Shift+Return New line", "Ctrl+N New"}));
        EXPECT_TRUE(sheet.save("chat-empty-memory"));

        // The first entities arrive while the chat is on screen: the examples take the empty
        // memory's place once the memory is said to have changed.
        sheet.world.addPerson("Ann");
        sheet.sessions->memoryChanged();
        ASSERT_TRUE(sheet.drainUntil([&] { return !sheet.chat().examples()->empty(); }));
        sheet.settle();
        EXPECT_EQ(sheet.text("emptySubtitle"),
                  "Answers come from what you\u2019ve seen and done on this computer, with the sources they used.");
        EXPECT_TRUE(sheet.texts("exampleText").contains("What\u2019s the latest with Ann?"));
    }
    {
        SurfaceSheet sheet(false);
        sheet.world.addPerson("Ann");
        sheet.world.addConversation("c1", "Budget");
        sheet.start();
        sheet.sessions->open(TypedID<Conversation>("c1"));
        sheet.world.main.drainUntilIdle();
        ASSERT_TRUE(sheet.show(kEmptyAndFooter, 640, 440));
        ASSERT_FALSE(sheet.visible("exampleRow").empty());
        EXPECT_EQ(sheet.text("emptySubtitle"),
                  "Answers come from what you\u2019ve seen and done on this computer, with the sources they used.");
        EXPECT_TRUE(sheet.texts("exampleText").contains("What\u2019s the latest with Ann?"));
        EXPECT_TRUE(sheet.save("chat-empty-examples"));

        // An example replaces what was typed and asks at once; while the reply streams, nothing.
        sheet.chat().setComposerText("half a question");
        auto* ann = sheet.visible("exampleRow").front();
        const QString asked = ann->property("modelData").toString();
        sheet.world.agent->script({questionSaved(TypedID<Conversation>("c1"), asked.toStdString()), Ending::hold});
        sheet.click(ann);
        ASSERT_TRUE(sheet.drainUntil([&] { return sheet.world.agent->requests().size() == 1; }));
        EXPECT_EQ(sheet.world.agent->requests().front().kind, AgentTurnKind::send(asked.toStdString()));
        ASSERT_TRUE(sheet.drainUntil([&] { return *sheet.chat().isStreaming(); }));
        sheet.settle();
        EXPECT_EQ(sheet.texts("hint"), QStringList{"Ctrl+. Stop"}) << "only Stop while streaming";
        EXPECT_TRUE(sheet.save("chat-footer-streaming"));
    }
    {
        SurfaceSheet sheet(false);
        sheet.sessions->startFieldAssistChat(subjectField());
        sheet.world.main.drainUntilIdle();
        ASSERT_TRUE(sheet.show(kEmptyAndFooter, 640, 440));
        EXPECT_EQ(sheet.text("emptyTitle"), "Fill \u201CSubject\u201D");
        EXPECT_EQ(sheet.text("emptySubtitle"),
                  "Daxel searches your memory and drafts a value you review. Nothing is typed into the field until "
                  "you press Insert.");
        EXPECT_TRUE(sheet.save("chat-empty-field"));
    }
}

TEST(ChatFooterView, aToastReplacesTheHintsAndDismissClearsTheNotice) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    sheet.start();
    ASSERT_TRUE(sheet.show(kEmptyAndFooter, 640, 440));
    sheet.chat().showToast("Copied a rather long confirmation that does not fit on one line of this narrow footer at all");
    sheet.settle();
    EXPECT_TRUE(sheet.visible("hint").empty()) << "the toast takes the whole line";
    auto* toast = sheet.item("toastText");
    ASSERT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->property("lineCount").toInt(), 1);
    EXPECT_TRUE(toast->property("truncated").toBool());
    EXPECT_TRUE(sheet.save("chat-footer-toast"));
    sheet.world.scheduler->advance(ChatViewModel::toastDuration);
    sheet.idle();
    EXPECT_EQ(sheet.texts("hint").size(), 3) << "the hints come back";

    // A notice from a failed load, with its dismiss button.
    sheet.world.conversations->failConversation = true;
    sheet.world.addConversation("c1", "Budget");
    sheet.sessions->open(TypedID<Conversation>("c1"));
    sheet.idle();
    ASSERT_TRUE(sheet.chat().notice()->has_value());
    auto* notice = sheet.item("footerNotice");
    ASSERT_TRUE(notice->isVisible());
    const double composerY = sheet.item("composerBar")->y();
    EXPECT_TRUE(sheet.save("chat-footer-notice"));
    sheet.click(sheet.item("dismissNotice"));
    EXPECT_FALSE(sheet.chat().notice()->has_value());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_LT(sheet.item("composerBar")->y(), composerY) << "the composer moves up";
}

// MARK: - Headers and the model menu

const char* const kPanel = "DaxelChatPanel { anchors.fill: parent; sessions: sessionsAdapter }";
const char* const kWorkspace = "ChatWorkspaceView { anchors.fill: parent; model: sessionsAdapter }";

TEST(ChatHeaderView, thePanelHeaderSwitchesBetweenTheChatAndItsHistory) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(true);
    sheet.startIn("A conversation title far too long for the compact header of the panel", 2);
    ASSERT_TRUE(sheet.show(kPanel, 640, 440));
    auto* title = sheet.item("titleButton");
    EXPECT_EQ(title->property("accessibleName").toString(),
              "Chat history, current chat A conversation title far too long for the compact header of the panel");
    EXPECT_EQ(title->property("help").toString(), "Chat history (Ctrl+K)");
    EXPECT_TRUE(sheet.item("downChevron")->isVisible());
    EXPECT_TRUE(sheet.item("titleText")->property("truncated").toBool());
    EXPECT_EQ(sheet.item("newChatButton")->width(), 24);
    EXPECT_EQ(sheet.item("newChatButton")->property("help").toString(), "New chat (Ctrl+N)");
    EXPECT_EQ(sheet.item("openInWindowButton")->property("help").toString(), "Open in window (Ctrl+Shift+O)");
    EXPECT_EQ(sheet.texts("hint").last(), "Esc Close");
    EXPECT_TRUE(sheet.save("chat-panel-header-chat"));

    sheet.click(title);
    ASSERT_TRUE(*sheet.sessions->isShowingHistory());
    EXPECT_EQ(sheet.text("titleText"), "Chats");
    EXPECT_FALSE(sheet.item("downChevron")->isVisible());
    EXPECT_EQ(title->property("accessibleName").toString(), "Back to the chat");
    EXPECT_EQ(title->property("help").toString(), "Back to the chat (Ctrl+K)");
    EXPECT_EQ(sheet.item("footerLoader")->property("active").toBool(), false) << "no composer under the history";
    EXPECT_TRUE(sheet.item("searchField")->hasActiveFocus()) << "the compact list focuses its search";
    EXPECT_TRUE(sheet.save("chat-panel-header-history"));

    sheet.click(sheet.item("openInWindowButton"));
    EXPECT_EQ(sheet.windowsOpened, 1);
}

TEST(ChatHeaderView, withoutAProviderTheWindowHeaderNamesNoModel) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    sheet.startIn("Budget");
    ASSERT_TRUE(sheet.show(kWorkspace, 820, 640));
    EXPECT_FALSE(sheet.item("modelMenuButton")->isVisible());
    EXPECT_TRUE(sheet.item("newChatButton")->isVisible());
    EXPECT_TRUE(sheet.save("chat-window-header-no-provider"));
}

/// The window's chat "Budget" with a provider that has a standard and a stronger model.
bool showBudgetChat(SurfaceSheet& sheet) {
    sheet.world.useAnthropic();
    sheet.startIn("Budget");
    return sheet.show(kWorkspace, 820, 640);
}

TEST(ChatHeaderView, theWindowHeaderNamesTheModelAndItsMenuChoosesForThisChat) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    ASSERT_TRUE(showBudgetChat(sheet));
    auto& chat = sheet.chat();
    const QString standard = QString::fromStdString(chat.modelLabel(ChatViewModel::ModelChoice::standard));
    const QString stronger = QString::fromStdString(chat.modelLabel(ChatViewModel::ModelChoice::stronger));
    EXPECT_EQ(sheet.text("windowTitle"), "Budget");
    EXPECT_EQ(sheet.text("modelLabel"), standard);
    auto* menuButton = sheet.item("modelMenuButton");
    EXPECT_EQ(menuButton->property("accessibleName").toString(), "Model, " + standard);
    EXPECT_EQ(menuButton->property("help").toString(), "Model for this chat");
    EXPECT_EQ(sheet.item("searchChatsButton")->property("help").toString(), "Search chats (Ctrl+K)");
    EXPECT_EQ(sheet.texts("hint").last(), "Ctrl+N New");
    sheet.click(menuButton);
    ASSERT_TRUE(menuButton->property("menuOpen").toBool());
    auto* strongerItem = sheet.item("modelOptionStronger");
    ASSERT_NE(strongerItem, nullptr);
    EXPECT_EQ(strongerItem->property("text").toString(), stronger + " for this chat");
    EXPECT_TRUE(sheet.item("modelOptionStandard")->property("checked").toBool());
    EXPECT_TRUE(sheet.save("chat-model-menu-open"));
    sheet.click(strongerItem);
    EXPECT_EQ(*chat.modelChoice(), ChatViewModel::ModelChoice::stronger);
    EXPECT_EQ(sheet.text("modelLabel"), stronger);
    ASSERT_TRUE(sheet.drainUntil([&] {
        const auto stored = sheet.world.sqlite->conversation(TypedID<Conversation>("c1"));
        return stored && stored->modelID == *chat.strongerModelID();
    })) << "the choice is kept on the conversation";
}

TEST(ChatHeaderView, theModelMenusEntriesAreReachedByTheArrowKeys) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    ASSERT_TRUE(showBudgetChat(sheet));
    auto& chat = sheet.chat();
    auto* menuButton = sheet.item("modelMenuButton");
    auto* menu = sheet.item("modelMenu");
    ASSERT_NE(menu, nullptr);
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(sheet.view.get(), key);
        sheet.idle();
    };
    // From the checked entry (the standard model) down to the stronger one, chosen by Return.
    sheet.click(menuButton);
    ASSERT_TRUE(menu->property("opened").toBool());
    EXPECT_EQ(menu->property("current").toInt(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(menu->property("current").toInt(), 1);
    EXPECT_TRUE(sheet.save("chat-model-menu-by-keys"));
    press(Qt::Key_Return);
    EXPECT_FALSE(menu->property("opened").toBool());
    EXPECT_EQ(*chat.modelChoice(), ChatViewModel::ModelChoice::stronger);
    // Opened again on the stronger one: Down wraps to the first, End and Home go to the ends,
    // Space chooses, Escape closes without a choice.
    sheet.click(menuButton);
    EXPECT_EQ(menu->property("current").toInt(), 1);
    press(Qt::Key_Down);
    EXPECT_EQ(menu->property("current").toInt(), 0);
    press(Qt::Key_End);
    EXPECT_EQ(menu->property("current").toInt(), 1);
    press(Qt::Key_Home);
    press(Qt::Key_Space);
    EXPECT_FALSE(menu->property("opened").toBool());
    EXPECT_EQ(*chat.modelChoice(), ChatViewModel::ModelChoice::standard);
    sheet.click(menuButton);
    press(Qt::Key_Up);
    press(Qt::Key_Escape);
    EXPECT_FALSE(menu->property("opened").toBool());
    EXPECT_EQ(*chat.modelChoice(), ChatViewModel::ModelChoice::standard);
}

// MARK: - History list

/// A history of five conversations: two pinned (one started by Rader Ivadev), two of today with
/// messages, one older without any.
void seedHistory(SurfaceSheet& sheet) {
    auto& w = sheet.world;
    w.addConversation("p1", "Pinned plan", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 300);
    w.addConversation("p2", "Subject line ideas", std::nullopt, ConversationOrigin::fieldAssist(subjectField()),
                      nowSeconds - 400);
    w.addConversation("t1", "Harbour bridge budget", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 120);
    w.addConversation("t2", "Lunch with Ann", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 600);
    w.addConversation("o1", "An old empty chat", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 86400 * 30);
    for (const char* id : {"p1", "p2"}) {
        auto c = *w.sqlite->conversation(TypedID<Conversation>(id));
        c.isPinned = true;
        w.sqlite->updateConversation(c);
    }
    w.sqlite->saveMessage(ChatMessage::make(TypedID<ChatMessage>("t1-q"), TypedID<Conversation>("t1"), ChatRole::user,
                                            {ChatContentBlock::text("What was the harbour bridge budget?")}, {},
                                            std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {},
                                            Date(nowSeconds - 130)));
    w.sqlite->saveMessage(ChatMessage::make(TypedID<ChatMessage>("t2-q"), TypedID<Conversation>("t2"), ChatRole::user,
                                            {ChatContentBlock::text("Where did we have lunch?")}, {}, std::nullopt,
                                            std::nullopt, ChatMessageStatus::complete(), std::nullopt, {},
                                            Date(nowSeconds - 610)));
}

const char* const kHistory =
    "ConversationListView { id: history; objectName: \"historyUnderTest\"; width: 250; height: parent.height;"
    " list: sessionsAdapter.list }";

TEST(ConversationListViewTest, sectionsMarksSelectionHighlightAndOpening) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    seedHistory(sheet);
    sheet.start();
    sheet.sessions->open(TypedID<Conversation>("t2"));
    sheet.world.main.drainUntilIdle();
    ASSERT_TRUE(sheet.show(kHistory, 250, 440));
    EXPECT_FALSE(sheet.item("searchField")->hasActiveFocus()) << "the full list takes focus only on the token";
    EXPECT_EQ(sheet.texts("sectionHeader"), (QStringList{"Pinned", "Today", "Older"}));
    EXPECT_EQ(sheet.texts("rowTitle"),
              (QStringList{"Pinned plan", "Subject line ideas", "Harbour bridge budget", "Lunch with Ann", "An old empty chat"}));
    const auto rows = sheet.visible("conversationRow");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3]->property("fill").toString(), "highlight") << "the open chat is selected";
    EXPECT_EQ(rows[4]->property("item").toMap().value("hasDetail").toBool(), false) << "no messages: the title alone";
    EXPECT_EQ(rows[1]->property("item").toMap().value("marks").toStringList(),
              (QStringList{"pin.fill", "character.cursor.ibeam"}));

    // Down highlights the first row, Return opens it.
    sheet.adapter->listAdapter().moveHighlight(1);
    sheet.adapter->listAdapter().moveHighlight(1);
    sheet.adapter->listAdapter().moveHighlight(1);
    sheet.adapter->listAdapter().moveHighlight(1);
    sheet.settle();
    EXPECT_EQ(rows[3]->property("fill").toString(), "highlight") << "selected over highlighted";
    sheet.adapter->listAdapter().moveHighlight(-1);
    sheet.settle();
    EXPECT_EQ(rows[2]->property("fill").toString(), "controlFill");
    EXPECT_TRUE(sheet.save("chat-history-sections"));

    sheet.sessions->list().focusSearch();
    sheet.settle();
    EXPECT_TRUE(sheet.item("searchField")->hasActiveFocus());
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    sheet.idle();
    EXPECT_EQ(sheet.chat().conversationID(), TypedID<Conversation>("t1"));
    sheet.click(rows[0]);
    EXPECT_EQ(sheet.chat().conversationID(), TypedID<Conversation>("p1"));
}

TEST(ConversationListViewTest, searchingShowsTheMatchTheNoMatchAndTheClearButton) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    seedHistory(sheet);
    sheet.start();
    ASSERT_TRUE(sheet.show(kHistory, 250, 440));
    EXPECT_FALSE(sheet.item("clearSearch")->isVisible());
    sheet.search(" ");
    EXPECT_TRUE(sheet.item("clearSearch")->isVisible()) << "a space is a character";
    EXPECT_EQ(sheet.visible("conversationRow").size(), 5u) << "only spaces: the recent list";

    sheet.search("harbour");
    const auto found = sheet.visible("conversationRow");
    ASSERT_EQ(found.size(), 1u);
    const auto detail = found.front()->property("item").toMap().value("detail").toList();
    bool matched = false;
    for (const auto& run : detail) matched = matched || run.toMap().value("isMatch").toBool();
    EXPECT_TRUE(matched) << "the excerpt marks the matched word";
    EXPECT_TRUE(sheet.save("chat-history-match"));

    sheet.search("  zebra crossing ");
    EXPECT_EQ(sheet.text("listMessageText"), "No chats match \u201C  zebra crossing \u201D.");
    EXPECT_TRUE(sheet.save("chat-history-no-match"));
    sheet.click(sheet.item("clearSearch"));
    EXPECT_EQ(*sheet.sessions->list().searchText(), "");
    EXPECT_FALSE(sheet.item("clearSearch")->isVisible());
}

TEST(ConversationListViewTest, emptyAndErrorReplaceTheRows) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    sheet.start();
    ASSERT_TRUE(sheet.show(kHistory, 250, 440));
    EXPECT_EQ(sheet.text("listMessageText"), "No chats yet. Ask something and it shows up here.");
    EXPECT_TRUE(sheet.save("chat-history-empty"));
    sheet.world.addConversation("c1", "Budget");
    sheet.world.conversations->failList = true;
    sheet.sessions->list().refresh();
    sheet.idle();
    EXPECT_EQ(sheet.adapter->listAdapter().content(), "error");
    EXPECT_FALSE(sheet.text("listMessageText").isEmpty());
    EXPECT_TRUE(sheet.save("chat-history-error"));
}

TEST(ConversationListViewTest, rowAgesAreNeverInTheFutureAndMoveOnWithTheClock) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    // Written a few milliseconds ahead of the clock, as a chat made this instant can be.
    sheet.world.addConversation("new", "Just asked", std::nullopt, ConversationOrigin::daxel(), nowSeconds + 0.004);
    sheet.world.addConversation("t1", "Harbour bridge budget", std::nullopt, ConversationOrigin::daxel(),
                                nowSeconds - 120);
    sheet.start();
    ASSERT_TRUE(sheet.show(kHistory, 250, 440));
    EXPECT_EQ(sheet.texts("rowTime"), (QStringList{"now", "2 min. ago"}));
    int redraws = 0;
    QObject::connect(&sheet.adapter->listAdapter(), &ConversationListAdapter::contentChanged, [&] { ++redraws; });
    sheet.adapter->listAdapter().refreshTimes();
    EXPECT_EQ(redraws, 0) << "the same ages draw nothing again";
    sheet.world.clock->advance(90);
    sheet.adapter->listAdapter().refreshTimes();
    sheet.settle();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(sheet.texts("rowTime"), (QStringList{"1 min. ago", "3 min. ago"}));
}

TEST(ConversationListViewTest, renameAndDeleteHappenInPlace) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    seedHistory(sheet);
    sheet.start();
    ASSERT_TRUE(sheet.show(kHistory, 250, 440));
    auto* history = sheet.item("historyUnderTest");
    // The context menu's Rename… turns the row into the name field, focused.
    auto* harbour = sheet.visible("conversationRow")[2];
    sheet.click(harbour, Qt::RightButton);
    auto* menu = sheet.item("rowMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
    auto rename = sheet.visible("renameItem");
    ASSERT_FALSE(rename.empty());
    sheet.click(rename.front());
    ASSERT_EQ(sheet.visible("renameField").size(), 1u);
    auto* field = sheet.visible("renameField").front();
    EXPECT_EQ(field->property("text").toString(), "Harbour bridge budget");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(sheet.save("chat-history-rename"));
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.idle();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(sheet.world.sqlite->conversation(TypedID<Conversation>("t1"))->title, "Harbour bridge budget");

    history->setProperty("renameText", "Bridge money");
    history->setProperty("renamingID", "t1");
    sheet.settle();
    ASSERT_EQ(sheet.visible("renameField").size(), 1u);
    sheet.visible("renameField").front()->forceActiveFocus();
    QTest::keyClick(sheet.view.get(), Qt::Key_Return);
    ASSERT_TRUE(sheet.drainUntil(
        [&] { return sheet.world.sqlite->conversation(TypedID<Conversation>("t1"))->title == "Bridge money"; }));
    sheet.idle();
    EXPECT_TRUE(sheet.texts("rowTitle").contains("Bridge money"));

    // Delete… asks first; a second Delete… moves the question; Delete removes the row.
    history->setProperty("confirmingDeleteID", "t2");
    sheet.settle();
    EXPECT_EQ(sheet.texts("deleteQuestion"), QStringList{"Delete \u201CLunch with Ann\u201D?"});
    history->setProperty("confirmingDeleteID", "o1");
    sheet.settle();
    EXPECT_EQ(sheet.texts("deleteQuestion"), QStringList{"Delete \u201CAn old empty chat\u201D?"});
    EXPECT_TRUE(sheet.save("chat-history-delete"));
    sheet.click(sheet.visible("confirmDelete").front());
    ASSERT_TRUE(sheet.drainUntil([&] { return !sheet.world.sqlite->conversation(TypedID<Conversation>("o1")); }));
    sheet.idle();
    EXPECT_FALSE(sheet.texts("rowTitle").contains("An old empty chat"));
}

TEST(ConversationListViewTest, screenReaderActionsAndKeysOfARowDoWhatItsMenuDoes) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    seedHistory(sheet);
    sheet.start();
    ASSERT_TRUE(sheet.show(kHistory, 250, 440));
    const auto rows = sheet.visible("rowAccessible");
    ASSERT_EQ(rows.size(), 5u);
    const auto actions = [](QQuickItem* item) {
        auto* iface = QAccessible::queryAccessibleInterface(item);
        return iface && iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList{};
    };
    const QString press = QAccessibleActionInterface::pressAction();
    EXPECT_EQ(actions(rows[0]), (QStringList{press, "Rename", "Unpin", "Delete"})) << "a pinned row";
    EXPECT_EQ(actions(rows[2]), (QStringList{press, "Rename", "Pin", "Delete"}));
    auto* harbour = QAccessible::queryAccessibleInterface(rows[2]);
    EXPECT_EQ(harbour->role(), QAccessible::Button);
    EXPECT_TRUE(harbour->text(QAccessible::Name).startsWith("Harbour bridge budget, ")) << harbour->text(QAccessible::Name).toStdString();

    // The named actions: Pin pins the conversation, Rename opens the name field, Delete asks.
    harbour->actionInterface()->doAction("Pin");
    ASSERT_TRUE(sheet.drainUntil([&] { return sheet.world.sqlite->conversation(TypedID<Conversation>("t1"))->isPinned; }));
    sheet.idle();
    const auto pinnedHarbour = [&] {
        for (auto* row : sheet.visible("rowAccessible"))
            if (row->property("name").toString().startsWith("Harbour bridge budget")) return row;
        return static_cast<QQuickItem*>(nullptr);
    };
    ASSERT_NE(pinnedHarbour(), nullptr);
    EXPECT_EQ(actions(pinnedHarbour()).value(2), "Unpin");
    QAccessible::queryAccessibleInterface(pinnedHarbour())->actionInterface()->doAction("Rename");
    sheet.settle();
    ASSERT_EQ(sheet.visible("renameField").size(), 1u);
    EXPECT_EQ(sheet.visible("renameField").front()->property("text").toString(), "Harbour bridge budget");
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.idle();
    QAccessible::queryAccessibleInterface(pinnedHarbour())->actionInterface()->doAction("Delete");
    sheet.settle();
    EXPECT_EQ(sheet.texts("deleteQuestion"), QStringList{"Delete \u201CHarbour bridge budget\u201D?"});
    sheet.item("historyUnderTest")->setProperty("confirmingDeleteID", "");
    sheet.settle();

    // From the search field the highlighted row's F2 renames, Delete asks and Shift+F10 opens its menu.
    sheet.sessions->list().focusSearch();
    sheet.settle();
    sheet.adapter->listAdapter().moveHighlight(1);
    sheet.settle();
    QTest::keyClick(sheet.view.get(), Qt::Key_F2);
    sheet.settle();
    ASSERT_EQ(sheet.visible("renameField").size(), 1u);
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.idle();
    sheet.sessions->list().focusSearch();
    sheet.settle();
    QTest::keyClick(sheet.view.get(), Qt::Key_Delete);
    sheet.settle();
    EXPECT_EQ(sheet.texts("deleteQuestion").size(), 1);
    sheet.item("historyUnderTest")->setProperty("confirmingDeleteID", "");
    sheet.sessions->list().focusSearch();
    sheet.settle();
    QTest::keyClick(sheet.view.get(), Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = sheet.item("rowMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
}

// MARK: - Surfaces

TEST(ChatPanelSurface, keysOfTheCompactChat) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(true);
    sheet.startIn("Budget", 2);
    ASSERT_TRUE(sheet.show(kPanel, 640, 440));
    sheet.item("DaxelChatPanel")->setProperty("focusToken", 1);
    sheet.settle();
    auto* editor = sheet.item("composerEditor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasActiveFocus(); }));
    QTest::keyClick(sheet.view.get(), Qt::Key_Up);
    sheet.idle();
    EXPECT_TRUE(*sheet.chat().isEditingLastMessage());
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.idle();
    EXPECT_FALSE(*sheet.chat().isEditingLastMessage());
    EXPECT_EQ(sheet.dismissed, 0) << "the first Escape only cancels the edit";
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.idle();
    EXPECT_EQ(sheet.dismissed, 1);
    // Ctrl+K reaches the history through the header's shortcut, even from the composer.
    QTest::keyClick(sheet.view.get(), Qt::Key_K, Qt::ControlModifier);
    sheet.idle();
    EXPECT_TRUE(*sheet.sessions->isShowingHistory());
    QTest::keyClick(sheet.view.get(), Qt::Key_K, Qt::ControlModifier);
    sheet.idle();
    EXPECT_FALSE(*sheet.sessions->isShowingHistory());
    QTest::keyClick(sheet.view.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    sheet.idle();
    EXPECT_EQ(sheet.windowsOpened, 1);
}

TEST(ChatWorkspaceSurface, theWorkspaceAtTwoWidthsAndUnderReducedTransparency) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    seedHistory(sheet);
    sheet.start();
    sheet.sessions->open(TypedID<Conversation>("t1"));
    sheet.world.main.drainUntilIdle();
    const int listed = sheet.world.conversations->listCalls;
    ASSERT_TRUE(sheet.show(kWorkspace, 820, 640));
    sheet.idle();
    EXPECT_GT(sheet.world.conversations->listCalls, listed) << "the list refreshes as the workspace shows";
    auto* conversation = sheet.item("conversation");
    EXPECT_EQ(conversation->x(), 251);
    EXPECT_EQ(conversation->width(), 569);
    EXPECT_EQ(sheet.item("workspaceShade")->opacity(), 0.55);
    EXPECT_TRUE(sheet.item("transcript")->isVisible());
    EXPECT_LE(sheet.item("footer")->width(), 760);
    EXPECT_TRUE(sheet.save("chat-workspace-820"));

    sheet.view->resize(1200, 640);
    sheet.view->rootObject()->setWidth(1200);
    sheet.settle();
    EXPECT_EQ(conversation->width(), 949);
    EXPECT_EQ(sheet.item("footer")->width(), 760) << "the footer stops at 760, centred";
    EXPECT_TRUE(sheet.save("chat-workspace-1200"));

    sheet.preferences->reduceTransparency.set(true);
    sheet.settle();
    EXPECT_EQ(sheet.item("workspaceShade")->opacity(), 1.0);
    EXPECT_FALSE(sheet.item("workspaceBase")->isVisible());
    EXPECT_TRUE(sheet.save("chat-workspace-reduce-transparency"));
}

TEST(ChatWorkspaceSurface, keysOfTheWindowChat) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    sheet.startIn("Budget", 2);
    ASSERT_TRUE(sheet.show(kWorkspace, 820, 640));
    auto* editor = sheet.item("composerEditor");
    editor->forceActiveFocus();
    ASSERT_TRUE(editor->hasActiveFocus());
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.idle();
    EXPECT_FALSE(editor->hasActiveFocus()) << "Escape with nothing to cancel takes the focus away";
    EXPECT_TRUE(sheet.view->isVisible());
    editor->forceActiveFocus();
    QTest::keyClick(sheet.view.get(), Qt::Key_K, Qt::ControlModifier);
    sheet.idle();
    EXPECT_TRUE(sheet.item("searchField")->hasActiveFocus()) << "Ctrl+K focuses the search";
    editor->forceActiveFocus();
    QTest::keyClick(sheet.view.get(), Qt::Key_Tab);
    sheet.idle();
    EXPECT_FALSE(editor->hasActiveFocus()) << "Tab moves to the next key view";
    editor->forceActiveFocus();
    QTest::keyClick(sheet.view.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    sheet.idle();
    EXPECT_TRUE(editor->hasActiveFocus()) << "Ctrl+Shift+O is not the window chat's";
}

// MARK: - Memory and announcements across surfaces

/// Bytes the process holds allocated now (a sanitized build holds freed memory back a while, so
/// the resident size says little there).
std::size_t heapInUse() { return test::allocatedBytes(); }

/// Lets the views let go of what they no longer show: deferred deletions, the script engine's
/// garbage, and a frame or two.
void release(SurfaceSheet& sheet) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sheet.view->engine()->collectGarbage();
        sheet.settle();
    }
}

/// A reply of about 2 MB: a Markdown list of short lines.
std::string longListReply() {
    std::string reply;
    for (int i = 0; reply.size() < 2'000'000; ++i) reply += "- item " + std::to_string(i) + " of the list\n";
    return reply;
}

/// Asks `question` in the current chat, answered at once with `reply`, and waits for it.
bool askAndGet(SurfaceSheet& sheet, int round, const std::string& question, const std::string& reply) {
    const auto conversation = *sheet.chat().conversationID();
    const std::string n = std::to_string(round);
    auto events = questionSaved(conversation, question);
    events[0] = AgentEvent::userMessageSaved(ChatMessage::make(
        TypedID<ChatMessage>("q" + n), conversation, ChatRole::user, {ChatContentBlock::text(question)}, {}, std::nullopt,
        std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(nowSeconds + round)));
    events[1] = AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a" + n));
    events.push_back(AgentEvent::textDelta(reply));
    events.push_back(AgentEvent::finished(ChatMessage::make(
        TypedID<ChatMessage>("a" + n), conversation, ChatRole::assistant, {ChatContentBlock::text(reply)}, {}, std::nullopt,
        std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(nowSeconds + round))));
    sheet.world.agent->script({events});
    const auto asked = sheet.world.agent->requests().size();
    sheet.chat().send(question);
    return sheet.drainUntil([&] {
        sheet.world.scheduler->advance(std::chrono::milliseconds(33));
        return !*sheet.chat().isStreaming() && sheet.world.agent->requests().size() == asked + 1;
    });
}

/// Scrolls the transcript from its top to its end a view's height at a time, drawing each.
void readThrough(SurfaceSheet& sheet) {
    auto* flick = sheet.item("transcriptFlickable");
    for (double y = 0;; y += flick->height()) {
        const double end = flick->property("contentHeight").toDouble() - flick->height();
        flick->setProperty("contentY", std::min(y, std::max(0.0, end)));
        QCoreApplication::processEvents();
        // What a view lets go of is deleted once control is back in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)sheet.view->grabWindow();
        if (y >= end) break;
    }
}

TEST(ChatWorkspaceSurface, longRepliesReadThroughGiveTheirMemoryBackOnANewChat) {
    daxel::test::QtTestApplication app;
    SurfaceSheet sheet(false);
    sheet.startIn("Lists");
    ASSERT_TRUE(sheet.show(kWorkspace, 900, 640));
    constexpr double mb = 1024.0 * 1024.0;
    const auto newChat = [&] {
        sheet.sessions->newChat();
        sheet.world.main.drainUntilIdle();
        release(sheet);
        return heapInUse();
    };
    // Three replies of 2 MB asked and read as they come, then a new chat; the reply's own text
    // is made before the first measure, so it is not counted as what the chat keeps.
    const std::string reply = longListReply();
    const std::size_t first = heapInUse();
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(askAndGet(sheet, round, "List everything, part " + std::to_string(round), reply));
        sheet.settle();
        readThrough(sheet);
    }
    // New chat after the three, measured from before the first was asked: what stays is the
    // session's (it keeps the turns of a chat it holds open, some 6 MB of text), not the views'
    // nor the pages the memory database read and wrote for the replies.
    const std::size_t before = newChat();
    EXPECT_LT(double(before) - double(first), 30 * mb)
        << "New chat after three long replies keeps no more than the open chat";

    // The conversation opened again and read through: the views hold what shows of it.
    sheet.sessions->open(TypedID<Conversation>("c1"));
    sheet.world.main.drainUntilIdle();
    sheet.settle();
    std::size_t most = heapInUse();
    auto* flick = sheet.item("transcriptFlickable");
    for (double y = 0; y < flick->property("contentHeight").toDouble(); y += flick->height()) {
        flick->setProperty("contentY", y);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)sheet.view->grabWindow();
        most = std::max(most, heapInUse());
    }
    EXPECT_TRUE(sheet.save("chat-workspace-three-long-replies"));
    const std::size_t after = newChat();
    std::printf("heap in use: %.1f MB at the start, %.1f MB after three 2 MB replies and New chat; "
                "opened again and read through %.1f MB at most, %.1f MB after New chat\n",
                double(first) / mb, double(before) / mb, double(most) / mb, double(after) / mb);
    // A reply's drawn pieces are tens of megabytes when all of it is made.
    EXPECT_LT(double(most) - double(before), 60 * mb) << "the views hold only what shows of the replies";
    EXPECT_LT(double(after) - double(before), 30 * mb) << "New chat gives back what drawing them took";
}

/// The same chat in the panel and in a window at once, each its own surface over one store.
struct TwoSurfaces {
    SurfaceSheet panel{true};
    ChatSessionsAdapter windowAdapter{panel.sessions};
    chatscene::ChatScene window;
    std::vector<std::string> shownInPanel, shownInWindow;

    bool show() {
        panel.startIn("Budget", 2);
        if (!panel.show(kPanel, 640, 480)) return false;
        if (!window.show("chat-surface-window-sheet.qml", "sessionsAdapter", &windowAdapter, kWorkspace, 820, 560))
            return false;
        listen(panel.item("answerAnnouncement"), shownInPanel);
        listen(window.item("answerAnnouncement"), shownInWindow);
        return true;
    }
    static void listen(QQuickItem* notification, std::vector<std::string>& shown) {
        QObject::connect(notification, &QQuickItem::visibleChanged, notification, [notification, &shown] {
            if (notification->isVisible()) shown.push_back(notification->property("spoken").toString().toStdString());
        });
    }
    bool activate(QWindow& w) {
        w.requestActivate();
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &w; });
    }
    ~TwoSurfaces() { window.unload(); }
};

TEST(ChatAnnouncements, anAnswerShownInThePanelAndAWindowIsAnnouncedOnceWhereTheUserIs) {
    daxel::test::QtTestApplication app;
    TwoSurfaces both;
    // The chat's announcements as the application sends them to the accessibility bus.
    desktop::RecordingAnnouncer bus;
    ChatActions actions;
    actions.announce = [&bus](const std::string& line) { ChatAnnouncementGate::announce(bus, line, 50); };
    both.panel.sessions->setActions(actions);
    ASSERT_TRUE(both.show());
    // The panel's is the view the user is in: the window's stays silent.
    ASSERT_TRUE(both.activate(*both.panel.view));
    ASSERT_TRUE(askAndGet(both.panel, 1, "Who?", "Ann."));
    both.panel.settle();
    EXPECT_EQ(both.shownInPanel, std::vector<std::string>{"Daxel said: Ann."});
    EXPECT_TRUE(both.shownInWindow.empty());

    // In the window now; then with neither focused, the one the user was in last.
    ASSERT_TRUE(both.activate(*both.window.view));
    ASSERT_TRUE(askAndGet(both.panel, 2, "And?", "Ben."));
    both.panel.settle();
    ASSERT_TRUE(askAndGet(both.panel, 3, "Who else?", "Cara."));
    both.panel.settle();
    EXPECT_EQ(both.shownInPanel.size(), 1u);
    EXPECT_EQ(both.shownInWindow, (std::vector<std::string>{"Daxel said: Ben.", "Daxel said: Cara."}));

    // The window closed: the panel, still shown, speaks.
    both.window.view->hide();
    ASSERT_TRUE(askAndGet(both.panel, 4, "Done?", "Yes."));
    both.panel.settle();
    EXPECT_EQ(both.shownInPanel.back(), "Daxel said: Yes.");
    EXPECT_EQ(both.shownInWindow.size(), 2u);
    EXPECT_TRUE(bus.announcements().empty()) << "a view on screen spoke each: the bus heard no second voice";

    // Neither on screen (the panel closed while the answer came): the bus hears it, once.
    both.panel.view->hide();
    ASSERT_TRUE(askAndGet(both.panel, 5, "Anyone?", "Dee."));
    both.panel.settle();
    EXPECT_EQ(bus.announcements(), (std::vector<desktop::RecordingAnnouncer::Announcement>{{"Daxel said: Dee.", 50}}));
    EXPECT_EQ(both.shownInPanel.size(), 2u);
    EXPECT_EQ(both.shownInWindow.size(), 2u);
}

// MARK: - The chat window

/// The chat window over a session store whose history holds "c1" and "c2".
struct WindowSheet {
    ChatWorld world;
    std::shared_ptr<ChatSessionStore> sessions = std::make_shared<ChatSessionStore>(world.dependencies());
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::unique_ptr<ChatWindowController> controller;
    std::vector<bool> reports;

    WindowSheet() {
        world.addConversation("c1", "Budget");
        world.addConversation("c2", "Lunch");
        sessions->start();
        world.main.drainUntilIdle();
        make();
    }
    ~WindowSheet() {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    /// A controller as at a new launch, over the same defaults.
    void make() {
        controller = std::make_unique<ChatWindowController>(sessions, defaults, nullptr);
        controller->onVisibilityChange = [this](bool visible) { reports.push_back(visible); };
    }
    void idle() {
        world.main.drainUntilIdle();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }
    int64_t focusToken() { return *(*sessions->current())->focusToken(); }
};

TEST(ChatWindow, showReportsOnlyFromHiddenAndEachCloseOnce) {
    daxel::test::QtTestApplication app;
    WindowSheet sheet;
    auto& c = *sheet.controller;
    EXPECT_FALSE(c.isVisible());
    c.close();  // nothing without a window
    EXPECT_TRUE(sheet.reports.empty());

    const auto token = sheet.focusToken();
    c.show();
    sheet.idle();
    ASSERT_NE(c.window(), nullptr);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.window()->title(), "Daxel Chat");
    EXPECT_EQ(c.window()->size(), QSize(820, 640));
    EXPECT_EQ(c.window()->minimumSize(), QSize(520, 420));
    EXPECT_EQ(sheet.reports, std::vector<bool>{true});
    EXPECT_EQ(sheet.focusToken(), token + 1) << "the composer takes the focus";

    c.show(TypedID<Conversation>("c2"));
    sheet.idle();
    EXPECT_EQ(sheet.reports, std::vector<bool>{true}) << "already visible: no report";
    EXPECT_EQ((*sheet.sessions->current())->conversationID(), TypedID<Conversation>("c2"));
    EXPECT_GE(sheet.focusToken(), 1);

    QQuickWindow* window = c.window();
    c.close();
    sheet.idle();
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(sheet.reports, (std::vector<bool>{true, false}));
    c.close();
    window->close();
    sheet.idle();
    EXPECT_EQ(sheet.reports, (std::vector<bool>{true, false})) << "a hidden window reports no second close";

    c.show();
    sheet.idle();
    EXPECT_EQ(c.window(), window) << "the same window comes back";
    EXPECT_EQ(sheet.reports, (std::vector<bool>{true, false, true}));
    EXPECT_EQ((*sheet.sessions->current())->conversationID(), TypedID<Conversation>("c2")) << "with the same chat";
}

TEST(ChatWindow, atItsSmallestTheTitleKeepsMostOfTheHeader) {
    daxel::test::QtTestApplication app;
    WindowSheet sheet;
    auto& c = *sheet.controller;
    c.show(TypedID<Conversation>("c2"));
    sheet.idle();
    c.window()->resize(c.window()->minimumSize());
    sheet.idle();
    QQuickItem* title = nullptr;
    QQuickItem* header = nullptr;
    std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
        if (at->objectName() == "windowTitle" && at->isVisible()) title = at;
        if (at->objectName() == "windowHeader" && at->isVisible()) header = at;
        for (auto* child : at->childItems()) find(child);
    };
    find(c.window()->contentItem());
    ASSERT_TRUE(title && header);
    ASSERT_FALSE(title->property("text").toString().isEmpty());
    // Whole, or shortened to no less than half of what its row shares with the model menu.
    EXPECT_TRUE(!title->property("truncated").toBool() || title->width() >= 0.5 * (header->width() - 8 - 2 * 22 - 4 * 12))
        << title->width() << " of " << header->width();
    EXPECT_GE(title->width(), std::min(title->implicitWidth(), 120.0));
}

TEST(ChatWindow, theFrameIsKeptAcrossLaunchesAndAnOffScreenOneIsCentred) {
    daxel::test::QtTestApplication app;
    WindowSheet sheet;
    sheet.controller->show();
    sheet.idle();
    // (Where a first window is centred is checked on a real display, with a window manager.)
    sheet.controller->window()->setGeometry(QRect(40, 30, 700, 500));
    sheet.idle();
    sheet.controller->close();
    sheet.idle();
    ASSERT_TRUE(sheet.defaults->value(ChatWindowController::frameKey).has_value());

    sheet.make();
    sheet.controller->show();
    sheet.idle();
    EXPECT_EQ(sheet.controller->window()->geometry(), QRect(40, 30, 700, 500));
    sheet.controller->close();
    sheet.idle();

    sheet.defaults->setValue(ChatWindowController::frameKey,
                             JSONValue::object({{"x", -5000}, {"y", -5000}, {"width", 300}, {"height", 200}}));
    sheet.make();
    sheet.controller->show();
    sheet.idle();
    EXPECT_EQ(sheet.controller->window()->size(), QSize(820, 640)) << "a frame off every screen is not taken";
    EXPECT_GT(sheet.controller->window()->x(), -5000);
}

}  // namespace chatsurfacesviews
}  // namespace daxel::ui
