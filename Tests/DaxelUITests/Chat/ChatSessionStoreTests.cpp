#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel::ui {
namespace {

using namespace chatworld;

class ChatSessionStoreTest : public ::testing::Test {
protected:
    ChatWorld world;
    std::shared_ptr<ChatSessionStore> store = std::make_shared<ChatSessionStore>(world.dependencies());
    int layouts = 0;

    void SetUp() override { store->onLayoutChange = [this] { ++layouts; }; }
    void idle() { world.main.drainUntilIdle(); }
    void seed(int count) {
        for (int i = 0; i < count; ++i)
            world.addConversation("c" + std::to_string(i), "Talk " + std::to_string(i), std::nullopt,
                                  ConversationOrigin::daxel(), nowSeconds - 1000 + i);
    }
    static TypedID<Conversation> id(int i) { return TypedID<Conversation>("c" + std::to_string(i)); }
    static FieldDescriptor field() {
        FieldDescriptor f;
        f.id = TypedID<FieldDescriptor>("field-1");
        f.label = "Subject";
        f.isEditable = true;
        return f;
    }
};

TEST_F(ChatSessionStoreTest, startLoadsTheFirstBlankChatThenFillsTheHistory) {
    seed(3);
    auto first = *store->current();
    EXPECT_TRUE(first->isBlank());
    EXPECT_EQ(first->origin(), ConversationOrigin::daxel());
    EXPECT_EQ(store->keptCount(), 0u);
    bool done = false;
    store->start([&] { done = true; });
    idle();
    EXPECT_TRUE(done);
    EXPECT_EQ(*first->scrollToken(), 1);  // loaded: it scrolled to the bottom
    EXPECT_EQ(store->list().items()->size(), 3u);
    EXPECT_EQ(*store->current(), first);
}

TEST_F(ChatSessionStoreTest, openingShowsAPlaceholderTitledFromTheListThenTheStoredChat) {
    seed(2);
    world.addExchange("c1", 4);
    store->start();
    idle();
    store->toggleHistory();
    idle();
    const int layoutsBefore = layouts;
    auto chat = store->open(id(1));
    EXPECT_FALSE(*store->isShowingHistory());
    EXPECT_EQ(*store->current(), chat);
    EXPECT_EQ(chat->title(), "Talk 1");  // from the list, before it loads
    EXPECT_EQ(*chat->focusToken(), 1);
    EXPECT_EQ(layouts, layoutsBefore + 2);  // history hidden, another chat
    EXPECT_EQ(store->session(id(1)), chat);
    idle();
    EXPECT_EQ(chat->transcript().turns.size(), 4u);

    auto unlisted = store->open(TypedID<Conversation>("not-listed"));
    EXPECT_EQ(unlisted->title(), "Chat");
    EXPECT_EQ(unlisted->origin(), ConversationOrigin::daxel());
    idle();
}

TEST_F(ChatSessionStoreTest, reopeningAKeptChatShowsTheSameObjectWithoutReloading) {
    seed(2);
    world.addExchange("c0", 2);
    auto chat = store->open(id(0));
    idle();
    const auto revision = *chat->transcriptRevision();
    store->open(id(1));
    idle();
    auto again = store->open(id(0));
    idle();
    EXPECT_EQ(again, chat);
    EXPECT_EQ(*again->transcriptRevision(), revision);
    EXPECT_EQ(*again->focusToken(), 2);
}

TEST_F(ChatSessionStoreTest, beyondTwelveTheLeastRecentlyUsedChatIsLetGo) {
    seed(14);
    for (int i = 0; i < 12; ++i) store->open(id(i));
    idle();
    store->open(id(0));  // c0 is used again, so c1 is now the least recent
    auto thirteenth = store->open(id(12));
    EXPECT_EQ(store->keptCount(), 12u);
    EXPECT_EQ(store->session(id(1)), nullptr);
    EXPECT_NE(store->session(id(0)), nullptr);
    EXPECT_EQ(store->session(id(12)), thirteenth);
    store->open(id(13));
    EXPECT_EQ(store->session(id(2)), nullptr);
    EXPECT_EQ(store->keptCount(), 12u);
    idle();
}

TEST_F(ChatSessionStoreTest, newChatReusesABlankChatButNotAFieldChat) {
    auto first = *store->current();
    auto reused = store->newChat();
    EXPECT_EQ(reused, first);
    EXPECT_EQ(*first->focusToken(), 1);
    EXPECT_EQ(layouts, 0);

    first->setComposerText(" ");
    auto fresh = store->newChat();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(*fresh->focusToken(), 2);
    EXPECT_EQ(store->keptCount(), 0u);
    EXPECT_EQ(layouts, 1);

    auto fieldChat = store->startFieldAssistChat(field());
    EXPECT_NE(fieldChat, fresh);
    EXPECT_EQ(fieldChat->origin(), ConversationOrigin::fieldAssist(field()));
    EXPECT_EQ(*fieldChat->composerText(), ChatSuggestions::fieldPrompt(field()));
    EXPECT_EQ(*fieldChat->focusToken(), 2);  // made current, then seeded
    auto afterField = store->newChat();
    EXPECT_NE(afterField, fieldChat);
    EXPECT_EQ(afterField->origin(), ConversationOrigin::daxel());
    EXPECT_NE(store->startFieldAssistChat(field()), afterField);
    idle();
}

TEST_F(ChatSessionStoreTest, showingTheHistoryFocusesItsSearchAndRefreshesIt) {
    seed(1);
    const int calls = world.conversations->listCalls;
    store->toggleHistory();
    EXPECT_TRUE(*store->isShowingHistory());
    EXPECT_EQ(*store->list().searchFocusToken(), 1);
    EXPECT_EQ(layouts, 1);
    idle();
    EXPECT_EQ(world.conversations->listCalls, calls + 1);
    store->setShowingHistory(true);  // the same value: nothing
    idle();
    EXPECT_EQ(*store->list().searchFocusToken(), 1);
    EXPECT_EQ(layouts, 1);

    const auto focus = *(*store->current())->focusToken();
    EXPECT_TRUE(store->handleEscape());
    EXPECT_FALSE(*store->isShowingHistory());
    EXPECT_EQ(*(*store->current())->focusToken(), focus + 1);
    EXPECT_EQ(layouts, 2);
    EXPECT_FALSE(store->handleEscape());  // reaches the chat, which is not editing
    store->toggleHistory();
    store->toggleHistory();
    EXPECT_EQ(*(*store->current())->focusToken(), focus + 2);
    idle();
}

TEST_F(ChatSessionStoreTest, returnOnAHighlightedRowOpensIt) {
    seed(2);
    store->start();
    idle();
    store->openHighlighted();  // nothing highlighted
    EXPECT_EQ(store->keptCount(), 0u);
    store->list().moveHighlight(1);
    store->openHighlighted();
    EXPECT_EQ((*store->current())->conversationID(), *store->list().highlightedID());
    idle();
}

TEST_F(ChatSessionStoreTest, newActionsReachKeptAndCurrentChats) {
    seed(2);
    auto kept = store->open(id(0));
    store->newChat();
    std::vector<std::string> copied;
    ChatActions actions;
    actions.copy = [&](const std::string& text) { copied.push_back(text); };
    store->setActions(actions);
    kept->actions.copy("a");
    (*store->current())->actions.copy("b");
    store->open(id(1))->actions.copy("c");
    EXPECT_EQ(copied, (std::vector<std::string>{"a", "b", "c"}));
    idle();
}

TEST_F(ChatSessionStoreTest, deletingTheShownConversationReplacesItWithANewChat) {
    seed(2);
    store->start();
    idle();
    auto other = store->open(id(1));
    auto shown = store->open(id(0));
    idle();
    store->list().remove(id(1));
    idle();
    EXPECT_EQ(store->session(id(1)), nullptr);
    EXPECT_EQ(*store->current(), shown);
    store->list().remove(id(0));
    idle();
    EXPECT_EQ(store->session(id(0)), nullptr);
    EXPECT_NE(*store->current(), shown);
    EXPECT_TRUE((*store->current())->isBlank());
    EXPECT_EQ((*store->current())->origin(), ConversationOrigin::daxel());
}

TEST_F(ChatSessionStoreTest, aRenameInTheHistoryReachesOnlyTheKeptChatOfThatConversation) {
    seed(2);
    store->start();
    idle();
    auto first = store->open(id(0));
    auto second = store->open(id(1));
    idle();
    store->list().rename(id(0), "Renamed");
    idle();
    EXPECT_EQ(first->title(), "Renamed");
    EXPECT_EQ(second->title(), "Talk 1");
}

TEST_F(ChatSessionStoreTest, layoutChangesOfAChatReachThePanelOnlyWhileItIsShown) {
    seed(1);
    world.addExchange("c0", 2);
    auto chat = store->open(id(0));
    store->newChat();
    const int before = layouts;
    idle();  // c0 loads its turns in the background
    EXPECT_EQ(chat->transcript().turns.size(), 2u);
    EXPECT_EQ(layouts, before);
    store->open(id(0));
    EXPECT_EQ(layouts, before + 1);
}

TEST_F(ChatSessionStoreTest, thereIsNoStoreWithoutAnAgentOrAConversationStore) {
    DaxelServices services(world.store, world.settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, world.clock, nullptr, nullptr, world.agent, world.conversations, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           false);
    EXPECT_NE(ChatSessionStore::make(services, world.main, world.scheduler), nullptr);
    services.agent = nullptr;
    EXPECT_EQ(ChatSessionStore::make(services, world.main, world.scheduler), nullptr);
}

}  // namespace
}  // namespace daxel::ui
