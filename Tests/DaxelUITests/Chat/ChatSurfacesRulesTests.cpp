// The rules of the chat surfaces without a display: the empty state's and the footer's texts,
// the headers' labels, both surfaces' keyboard commands over a real session store, the copy
// action, the workspace's columns, and the history list's and its rows' rules.
#include "DaxelUI/Chat/Views/ChatComposer.hpp"
#include "DaxelUI/Chat/Views/ChatSurfaces.hpp"
#include "DaxelUI/Chat/Views/ConversationListView.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace daxel::ui {
namespace chatsurfacesrules {

using namespace chatworld;
using K = ChatKeyCommand;
using E = ChatWindowEffect;

FieldDescriptor subjectField() {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>("field-1");
    f.label = "Subject";
    f.isEditable = true;
    return f;
}

TEST(ChatEmptyStateRulesTest, titleAndSubtitleFollowTheFieldThenTheExamples) {
    EXPECT_EQ(ChatEmptyStateRules::title(std::nullopt), "Ask your memory");
    EXPECT_EQ(ChatEmptyStateRules::title(subjectField()), "Fill \u201CSubject\u201D");
    struct Case {
        bool field, examples;
        std::string subtitle;
    };
    const std::string fieldText =
        "Daxel searches your memory and drafts a value you review. Nothing is typed into the field until you press Insert.";
    const Case cases[] = {
        {true, true, fieldText},
        {true, false, fieldText},
        {false, true, "Answers come from what you\u2019ve seen and done on this Mac, with the sources they used."},
        {false, false,
         "Nothing is in your memory yet. As you work, Daxel keeps what you see on screen, and you can ask about it here."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatEmptyStateRules::subtitle(c.field, c.examples), c.subtitle) << c.field << c.examples;
}

TEST(ChatFooterRulesTest, hintsByStreamingEditingAndSurface) {
    using V = std::vector<std::string>;
    struct Case {
        bool streaming, canEdit, compact;
        V hints;
    };
    const Case cases[] = {
        {true, true, true, {"\u2318. Stop"}},
        {true, false, false, {"\u2318. Stop"}},
        {false, true, true, {"\u21A9 Send", "\u21E7\u21A9 New line", "\u2191 Edit", "esc Close"}},
        {false, true, false, {"\u21A9 Send", "\u21E7\u21A9 New line", "\u2191 Edit", "\u2318N New"}},
        {false, false, true, {"\u21A9 Send", "\u21E7\u21A9 New line", "esc Close"}},
        {false, false, false, {"\u21A9 Send", "\u21E7\u21A9 New line", "\u2318N New"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatFooterRules::hints(c.streaming, c.canEdit, c.compact), c.hints)
            << c.streaming << c.canEdit << c.compact;
}

TEST(ChatHeaderRulesTest, theTitleButtonSpeaksOfTheHistoryOrOfGoingBack) {
    const auto chat = ChatHeaderRules::titleButton(false, "Budget");
    EXPECT_EQ(chat, (ChatHeaderRules::TitleButton{"bubble.left.and.text.bubble.right", "Budget", true,
                                                  "Chat history, current chat Budget", "Chat history (\u2318K)"}));
    const auto history = ChatHeaderRules::titleButton(true, "Budget");
    EXPECT_EQ(history, (ChatHeaderRules::TitleButton{"chevron.left", "Chats", false, "Back to the chat",
                                                     "Back to the chat (\u2318K)"}));
}

TEST(ChatHeaderRulesTest, iconHelpEndsWithItsShortcutAndTheMenuKeepsBothOptions) {
    EXPECT_EQ(ChatHeaderRules::iconHelp("New chat", "\u2318N"), "New chat (\u2318N)");
    EXPECT_EQ(ChatHeaderRules::iconHelp("Open in window", "\u21E7\u2318O"), "Open in window (\u21E7\u2318O)");
    EXPECT_EQ(ChatHeaderRules::iconHelp("Search chats", "\u2318K"), "Search chats (\u2318K)");
    EXPECT_EQ(ChatHeaderRules::modelOptions({"Sonnet 4.5", "Sonnet 4.5"}),
              (std::vector<std::string>{"Sonnet 4.5", "Sonnet 4.5 for this chat"}));
    EXPECT_EQ(ChatHeaderRules::modelOptions({"llama3", "qwen2.5"}),
              (std::vector<std::string>{"llama3", "qwen2.5 for this chat"}));
    EXPECT_EQ(ChatHeaderRules::modelOptions({"llama3"}), std::vector<std::string>{"llama3"});
    EXPECT_EQ(ChatHeaderRules::modelMenuAccessibilityLabel("gpt-4o"), "Model, gpt-4o");
}

TEST(ChatWorkspaceLayoutTest, theConversationTakesWhatTheHistoryLeaves) {
    const std::pair<double, double> cases[] = {{820, 569}, {1200, 949}, {251, 0}, {200, 0}, {0, 0}};
    for (auto [width, column] : cases) EXPECT_EQ(ChatWorkspaceLayout::conversationWidth(width), column) << width;
}

/// A session store over the chat world whose current chat holds one stored question and answer.
class ChatSurfaceKeysTest : public ::testing::Test {
protected:
    ChatWorld world;
    std::shared_ptr<ChatSessionStore> sessions = std::make_shared<ChatSessionStore>(world.dependencies());

    void SetUp() override {
        world.addConversation("c1", "Budget");
        world.addExchange("c1", 2);
        sessions->start();
        idle();
        sessions->open(TypedID<Conversation>("c1"));
        idle();
        ASSERT_TRUE(chat().canEditLast());
    }
    void idle() { world.main.drainUntilIdle(); }
    ChatViewModel& chat() { return **sessions->current(); }
};

TEST_F(ChatSurfaceKeysTest, eachSurfaceHandlesItsOwnCommands) {
    struct Case {
        K command;
        ChatKeyOutcome panel, window;
    };
    const ChatKeyOutcome no{}, yes{true, E::none};
    const Case cases[] = {
        {K::openInWindow, {true, E::openWindow}, no},
        // Tab leaves the composer in both: the panel's field sends on Return, like the window's.
        {K::nextMode, {true, E::nextKeyView}, {true, E::nextKeyView}},
        {K::previousMode, {true, E::previousKeyView}, {true, E::previousKeyView}},
        {K::stop, yes, yes},
        {K::send, yes, yes},  // an empty composer sends nothing, but the key is taken
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatSurfaceKeys::panel(c.command, *sessions), c.panel) << ComposerRules::commandName(c.command);
        EXPECT_EQ(ChatSurfaceKeys::window(c.command, *sessions, chat()), c.window)
            << ComposerRules::commandName(c.command);
    }
}

TEST_F(ChatSurfaceKeysTest, escapeInThePanelCancelsTheEditThenClosesThePanel) {
    EXPECT_EQ(ChatSurfaceKeys::panel(K::editLast, *sessions), (ChatKeyOutcome{true, E::none}));
    EXPECT_TRUE(*chat().isEditingLastMessage());
    EXPECT_EQ(ChatSurfaceKeys::panel(K::escape, *sessions), (ChatKeyOutcome{true, E::none}));
    EXPECT_FALSE(*chat().isEditingLastMessage());
    EXPECT_EQ(ChatSurfaceKeys::panel(K::escape, *sessions), (ChatKeyOutcome{true, E::dismiss}));
    // With the history shown, Escape goes back to the chat first.
    sessions->toggleHistory();
    EXPECT_EQ(ChatSurfaceKeys::panel(K::escape, *sessions), (ChatKeyOutcome{true, E::none}));
    EXPECT_FALSE(*sessions->isShowingHistory());
}

TEST_F(ChatSurfaceKeysTest, escapeInTheWindowCancelsTheEditThenOnlyTakesTheFocus) {
    ChatSurfaceKeys::window(K::editLast, *sessions, chat());
    EXPECT_EQ(ChatSurfaceKeys::window(K::escape, *sessions, chat()), (ChatKeyOutcome{true, E::none}));
    EXPECT_EQ(ChatSurfaceKeys::window(K::escape, *sessions, chat()), (ChatKeyOutcome{true, E::clearFocus}));
}

TEST_F(ChatSurfaceKeysTest, ctrlKTogglesThePanelHistoryAndFocusesTheWindowSearch) {
    EXPECT_EQ(ChatSurfaceKeys::panel(K::focusSearch, *sessions), (ChatKeyOutcome{true, E::none}));
    EXPECT_TRUE(*sessions->isShowingHistory());
    ChatSurfaceKeys::panel(K::focusSearch, *sessions);
    EXPECT_FALSE(*sessions->isShowingHistory());
    const auto token = *sessions->list().searchFocusToken();
    EXPECT_EQ(ChatSurfaceKeys::window(K::focusSearch, *sessions, chat()), (ChatKeyOutcome{true, E::none}));
    EXPECT_EQ(*sessions->list().searchFocusToken(), token + 1);
    EXPECT_FALSE(*sessions->isShowingHistory());
}

TEST_F(ChatSurfaceKeysTest, upEditsOnlyWithAQuestionToEditAndCtrlNStartsAChat) {
    EXPECT_EQ(ChatSurfaceKeys::panel(K::newChat, *sessions), (ChatKeyOutcome{true, E::none}));
    idle();
    EXPECT_FALSE(chat().canEditLast());
    EXPECT_EQ(ChatSurfaceKeys::panel(K::editLast, *sessions), ChatKeyOutcome{});
    EXPECT_EQ(ChatSurfaceKeys::window(K::editLast, *sessions, chat()), ChatKeyOutcome{});
    EXPECT_FALSE(*chat().isEditingLastMessage());
}

TEST_F(ChatSurfaceKeysTest, theCopyActionCopiesAndConfirmsOnlyRealTextOfALivingChat) {
    std::vector<std::string> copied;
    chat().actions.copy = [&](const std::string& t) { copied.push_back(t); };
    const std::weak_ptr<ChatViewModel> weak = *sessions->current();
    chatCopy(weak, "");
    EXPECT_TRUE(copied.empty());
    EXPECT_FALSE(chat().toast()->has_value());
    chatCopy(weak, "the budget");
    EXPECT_EQ(copied, std::vector<std::string>{"the budget"});
    EXPECT_EQ(*chat().toast(), std::optional<std::string>("Copied."));
    // A chat that is gone copies nothing.
    std::weak_ptr<ChatViewModel> gone;
    {
        auto released = std::make_shared<ChatViewModel>(world.dependencies(), ConversationOrigin::daxel(), std::nullopt);
        released->actions.copy = [&](const std::string& t) { copied.push_back(t); };
        gone = released;
    }
    chatCopy(gone, "late");
    EXPECT_EQ(copied.size(), 1u);
}

ConversationSummary summary(const std::string& id, const std::string& title, bool pinned = false,
                            ConversationOrigin origin = ConversationOrigin::daxel()) {
    ConversationSummary s;
    s.conversation = Conversation::make(TypedID<Conversation>(id), title, false, std::nullopt, std::move(origin),
                                        std::nullopt, std::nullopt, pinned, Date(nowSeconds - 60));
    return s;
}

TEST(ConversationListRulesTest, theContentIsTheFirstRuleThatApplies) {
    using C = ConversationListRules::Content;
    struct Case {
        bool error, sections, loading, searching;
        C content;
    };
    const Case cases[] = {
        {true, true, true, true, C::error},      {false, true, true, true, C::rows},
        {false, false, true, true, C::spinner},  {false, false, false, true, C::noMatch},
        {false, false, false, false, C::empty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversationListRules::content(c.error, c.sections, c.loading, c.searching), c.content)
            << c.error << c.sections << c.loading << c.searching;
    EXPECT_EQ(ConversationListRules::noMatchMessage(" harbour  "), "No chats match \u201C harbour  \u201D.");
    EXPECT_EQ(ConversationListRules::emptyMessage, std::string("No chats yet. Ask something and it shows up here."));
    EXPECT_TRUE(ConversationListRules::showsClearButton(" "));
    EXPECT_FALSE(ConversationListRules::showsClearButton(""));
    EXPECT_EQ(ConversationListRules::deleteQuestion("Budget"), "Delete \u201CBudget\u201D?");
    EXPECT_EQ(ConversationListRules::pinAction(true), "Unpin");
    EXPECT_EQ(ConversationListRules::pinAction(false), "Pin");
}

TEST(ConversationListRulesTest, returnOpensTheHighlightElseTheFirstRowOfTheFirstSection) {
    const std::vector<ConversationSection> sections{{"Pinned", {summary("p", "Pinned one", true)}},
                                                    {"Today", {summary("t", "Today's")}}};
    const TypedID<Conversation> t("t");
    EXPECT_EQ(ConversationListRules::openHighlightedOrFirst(t, sections), t);
    EXPECT_EQ(ConversationListRules::openHighlightedOrFirst(std::nullopt, sections), TypedID<Conversation>("p"));
    EXPECT_EQ(ConversationListRules::openHighlightedOrFirst(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(ConversationListRules::openHighlightedOrFirst(std::nullopt, {{"Today", {}}}), std::nullopt);
}

TEST(ConversationListRulesTest, aRowAskingToConfirmItsDeleteWinsOverItsRename) {
    using S = ConversationListRules::RowState;
    const TypedID<Conversation> a("a"), b("b");
    struct Case {
        std::optional<TypedID<Conversation>> renaming, confirming;
        S state;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, S::row}, {a, std::nullopt, S::renaming},
                          {std::nullopt, a, S::confirmingDelete}, {a, a, S::confirmingDelete},
                          {b, b, S::row}};
    for (const auto& c : cases) EXPECT_EQ(ConversationListRules::rowState(a, c.renaming, c.confirming), c.state);
}

TEST(ConversationRowRulesTest, highlightedStylesTheMarkedWordsAndDropsTheMarkers) {
    using R = ConversationRowRules::Run;
    using V = std::vector<R>;
    struct Case {
        std::string snippet;
        V runs;
    };
    const Case cases[] = {
        {"\u2026the \u00ABharbour\u00BB bridge \u00ABbudget\u00BB\u2026",
         V{{"\u2026the ", false}, {"harbour", true}, {" bridge ", false}, {"budget", true}, {"\u2026", false}}},
        {"was \u00ABappro", V{{"was ", false}, {"appro", true}}},
        {"ends\u00BB here", V{{"ends", false}, {" here", false}}},
        {"\u00AB\u00BBplain", V{{"plain", false}}},
        {"no markers", V{{"no markers", false}}},
        {"", V{}},
    };
    for (const auto& c : cases) EXPECT_EQ(ConversationRowRules::highlighted(c.snippet), c.runs) << c.snippet;
}

TEST(ConversationRowRulesTest, theDetailIsTheExcerptElseTheLastMessageElseNothing) {
    using R = ConversationRowRules::Run;
    auto item = summary("a", "A");
    EXPECT_EQ(ConversationRowRules::detail(item), std::nullopt);
    item.lastMessagePreview = "";
    EXPECT_EQ(ConversationRowRules::detail(item), (std::vector<R>{{"", false}}));
    item.lastMessagePreview = "the last words";
    item.matchSnippet = "";  // found by its title only
    EXPECT_EQ(ConversationRowRules::detail(item), (std::vector<R>{{"the last words", false}}));
    item.matchSnippet = "\u00ABbridge\u00BB";
    EXPECT_EQ(ConversationRowRules::detail(item), (std::vector<R>{{"bridge", true}}));
    // An answer's Markdown reads as its words, on one line.
    item.matchSnippet.reset();
    item.lastMessagePreview = "Mail **sam.carter@example.net**\n- by `Friday`";
    EXPECT_EQ(ConversationRowRules::detail(item), (std::vector<R>{{"Mail sam.carter@example.net \u2022 by Friday", false}}));
    item.matchSnippet = "to **\u00ABsam\u00BB**";
    EXPECT_EQ(ConversationRowRules::detail(item), (std::vector<R>{{"to ", false}, {"sam", true}}));
}

TEST(ConversationRowRulesTest, selectedWinsOverHighlightAndHoverWhichLookAlike) {
    using B = ConversationRowRules::Background;
    struct Case {
        bool selected, highlighted, hovering;
        B background;
    };
    const Case cases[] = {{true, true, true, B::highlight},     {true, false, true, B::highlight},
                          {false, true, false, B::controlFill}, {false, false, true, B::controlFill},
                          {false, false, false, B::clear}};
    for (const auto& c : cases)
        EXPECT_EQ(ConversationRowRules::background(c.selected, c.highlighted, c.hovering), c.background);
}

TEST(ConversationRowRulesTest, thePinMarkComesBeforeRaderIvadevs) {
    EXPECT_TRUE(ConversationRowRules::marks(summary("a", "A").conversation).empty());
    EXPECT_EQ(ConversationRowRules::marks(summary("a", "A", true, ConversationOrigin::fieldAssist(subjectField())).conversation),
              (std::vector<std::string>{"pin.fill", "character.cursor.ibeam"}));
    EXPECT_EQ(ConversationRowRules::marks(summary("a", "A", false, ConversationOrigin::fieldAssist(subjectField())).conversation),
              (std::vector<std::string>{"character.cursor.ibeam"}));
}

}  // namespace chatsurfacesrules
}  // namespace daxel::ui
