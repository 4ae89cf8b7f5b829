#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace daxel::ui {
namespace {

using namespace chatworld;
using Choice = ChatViewModel::ModelChoice;

class ChatViewModelTest : public ::testing::Test {
protected:
    ChatWorld world;

    std::shared_ptr<ChatViewModel> chat(std::optional<Conversation> conversation = std::nullopt,
                                        ConversationOrigin origin = ConversationOrigin::daxel()) {
        return std::make_shared<ChatViewModel>(world.dependencies(), std::move(origin), std::move(conversation));
    }
    void load(ChatViewModel& c) {
        bool done = false;
        c.load([&] { done = true; });
        world.main.drainUntilIdle();
        ASSERT_TRUE(done);
    }
    static Conversation placeholder(const std::string& id) {
        return Conversation::make(TypedID<Conversation>(id), "Chat", false, std::nullopt, ConversationOrigin::daxel(),
                                  std::nullopt, std::nullopt, false, Date(nowSeconds));
    }
    static FieldDescriptor emailField() {
        FieldDescriptor f;
        f.id = TypedID<FieldDescriptor>("field-1");
        f.label = "Email";
        f.role = "AXTextField";
        f.isEditable = true;
        return f;
    }
};

TEST_F(ChatViewModelTest, aFailingExampleReadKeepsTheOthersAndTheLoadStillEnds) {
    world.addPerson("Ann");
    // The commitments' table goes away under the store, so that one of the four reads throws.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((world.folder.path() / "memory.sqlite").c_str(), &db), SQLITE_OK);
    // The store's own background work (its checkpoints, the index's catch-up) may hold the lock
    // for a moment.
    sqlite3_busy_timeout(db, 30000);
    char* error = nullptr;
    const int dropped = sqlite3_exec(db, "DROP TABLE memories", nullptr, nullptr, &error);
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(dropped, SQLITE_OK);
    MemoryQuery probe;
    probe.limit = 10;
    EXPECT_ANY_THROW(world.store->memories(probe));

    auto c = chat();
    load(*c);
    EXPECT_NE(std::find(c->examples()->begin(), c->examples()->end(), "What\u2019s the latest with Ann?"),
              c->examples()->end());
}

TEST_F(ChatViewModelTest, anUnboundChatLoadsOnlyModelsAndExamplesAndScrollsWithoutLoadingFlag) {
    world.addPerson("Ann");
    auto c = chat();
    std::vector<bool> loadingSeen;
    auto watch = c->isLoading().observe([&](bool v) { loadingSeen.push_back(v); });
    int layouts = 0;
    c->onLayoutChange = [&] { ++layouts; };
    load(*c);
    EXPECT_TRUE(loadingSeen.empty());
    EXPECT_EQ(*c->standardModelID(), ModelDefaults::anthropicAgent);
    EXPECT_EQ(*c->strongerModelID(), ModelDefaults::anthropicAgentEscalated);
    EXPECT_NE(std::find(c->examples()->begin(), c->examples()->end(), "What\u2019s the latest with Ann?"),
              c->examples()->end());
    EXPECT_EQ(layouts, 0);  // still empty: no switch to report
    EXPECT_EQ(*c->scrollToken(), 1);
    EXPECT_EQ(c->title(), "New chat");
    EXPECT_EQ(world.conversations->listCalls, 0);
}

TEST_F(ChatViewModelTest, aBoundChatTakesTheStoredRecordAndTheLatest400MessagesAsItsTranscript) {
    world.addConversation("c1", "Boiler quotes");
    world.addExchange("c1", 450);
    auto c = chat(placeholder("c1"));
    std::vector<bool> loadingSeen;
    auto watch = c->isLoading().observe([&](bool v) { loadingSeen.push_back(v); });
    int layouts = 0;
    c->onLayoutChange = [&] { ++layouts; };
    load(*c);
    EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false}));
    EXPECT_EQ(c->title(), "Boiler quotes");
    const auto stored = world.sqlite->messages(TypedID<Conversation>("c1"), 400, std::nullopt);
    ASSERT_EQ(stored.size(), 400u);
    EXPECT_EQ(stored.front().id.rawValue, "c1-m50");
    EXPECT_EQ(c->transcript(), ChatTranscript::build(stored));
    EXPECT_EQ(c->transcript().turns.size(), 400u);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(*c->transcriptRevision(), 1u);
    EXPECT_FALSE(c->notice()->has_value());
    EXPECT_TRUE(c->canEditLast());
    EXPECT_TRUE(c->canRegenerate());
}

TEST_F(ChatViewModelTest, aConversationGoneFromTheStoreKeepsThePlaceholderWithAnEmptyTranscript) {
    auto c = chat(placeholder("missing"));
    load(*c);
    EXPECT_EQ(c->title(), "Chat");
    EXPECT_TRUE(c->isEmpty());
    EXPECT_FALSE(*c->isLoading());
    EXPECT_FALSE(c->notice()->has_value());
}

TEST_F(ChatViewModelTest, aFailedReadShowsTheNoticeAndLeavesRecordAndTranscriptAlone) {
    struct Case {
        const char* name;
        bool failConversation;
        bool failMessages;
        const char* reason;
    };
    for (const Case& k : {Case{"record", true, false, "the disk is gone"},
                          Case{"messages", false, true, "messages unreadable"}}) {
        SCOPED_TRACE(k.name);
        ChatWorld local;
        local.addConversation("c1", "Stored title", std::string(ModelDefaults::anthropicAgentEscalated));
        local.addExchange("c1", 2);
        local.addPerson("Ann");
        local.conversations->failConversation = k.failConversation;
        local.conversations->failMessages = k.failMessages;
        auto c = std::make_shared<ChatViewModel>(local.dependencies(), ConversationOrigin::daxel(), placeholder("c1"));
        c->load();
        local.main.drainUntilIdle();
        ASSERT_TRUE(c->notice()->has_value());
        EXPECT_EQ((*c->notice())->message, std::string("Couldn't load this chat: ") + k.reason);
        EXPECT_TRUE((*c->notice())->isProblem);
        EXPECT_FALSE((*c->notice())->settingsTab.has_value());
        EXPECT_EQ(c->title(), "Chat");
        EXPECT_TRUE(c->isEmpty());
        EXPECT_FALSE(*c->isLoading());
        EXPECT_FALSE(c->examples()->empty());
        EXPECT_EQ(*c->scrollToken(), 1);
    }
}

TEST_F(ChatViewModelTest, theStoredModelSwitchesToStrongerOnlyWhenItIsTheDistinctStrongerModel) {
    struct Case {
        const char* name;
        std::optional<std::string> standard, stronger, stored;
        Choice expected;
    };
    const std::string opus(ModelDefaults::anthropicAgentEscalated), sonnet(ModelDefaults::anthropicAgent);
    for (const Case& k : {
             Case{"stored stronger", std::nullopt, std::nullopt, opus, Choice::stronger},
             Case{"stored standard", std::nullopt, std::nullopt, sonnet, Choice::standard},
             Case{"none stored", std::nullopt, std::nullopt, std::nullopt, Choice::standard},
             Case{"both modes the same model", "m-x", "m-x", std::string("m-x"), Choice::standard},
             Case{"configured stronger", "m-a", "m-b", std::string("m-b"), Choice::stronger},
             Case{"old default no longer configured", "m-a", "m-b", opus, Choice::standard},
         }) {
        SCOPED_TRACE(k.name);
        ChatWorld local;
        local.useAnthropic();
        local.settings->update([&](AppSettings& s) {
            s.agent.defaultModelID = k.standard;
            s.agent.escalatedModelID = k.stronger;
        });
        local.addConversation("c1", "T", k.stored);
        auto c = std::make_shared<ChatViewModel>(local.dependencies(), ConversationOrigin::daxel(), placeholder("c1"));
        c->load();
        local.main.drainUntilIdle();
        EXPECT_EQ(*c->modelChoice(), k.expected);
        EXPECT_EQ(*c->standardModelID(), k.standard.value_or(sonnet));
        EXPECT_EQ(*c->strongerModelID(), k.stronger.value_or(opus));
        EXPECT_EQ(c->selectedModelID(), k.expected == Choice::stronger ? *c->strongerModelID() : *c->standardModelID());
        EXPECT_EQ(c->modelLabel(Choice::stronger), ChatModelLabel::display(*c->strongerModelID()));
    }
}

TEST_F(ChatViewModelTest, aFieldChatIsTitledByItsFieldUntilItsConversationExists) {
    auto c = chat(std::nullopt, ConversationOrigin::fieldAssist(emailField()));
    EXPECT_EQ(c->title(), "Fill \u201CEmail\u201D");
    load(*c);
    EXPECT_EQ(*c->examples(), ChatSuggestions::fieldExamples(emailField()));

    c->setComposerText("already typed");
    c->seedFieldPrompt();
    EXPECT_EQ(*c->composerText(), "already typed");
    EXPECT_EQ(*c->focusToken(), 0);
    c->setComposerText("");
    c->seedFieldPrompt();
    EXPECT_EQ(*c->composerText(), ChatSuggestions::fieldPrompt(emailField()));
    EXPECT_EQ(*c->focusToken(), 1);

    // A stored field conversation brings its field back and then carries its own title.
    world.addConversation("f1", "Reply to Ann", std::nullopt, ConversationOrigin::fieldAssist(emailField()));
    auto reopened = chat(placeholder("f1"));
    EXPECT_FALSE(reopened->fieldContext()->has_value());
    load(*reopened);
    EXPECT_EQ(*reopened->fieldContext(), emailField());
    EXPECT_EQ(reopened->title(), "Reply to Ann");
}

TEST_F(ChatViewModelTest, aChatWithoutFieldIgnoresTheFieldPrompt) {
    auto c = chat();
    c->seedFieldPrompt();
    EXPECT_EQ(*c->composerText(), "");
    EXPECT_EQ(*c->focusToken(), 0);
}

TEST_F(ChatViewModelTest, blanknessAndTheOfferedCommandsFollowTheirRules) {
    auto c = chat();
    EXPECT_TRUE(c->isBlank());
    c->setComposerText(" ");
    EXPECT_FALSE(c->isBlank());
    c->setComposerText("");
    EXPECT_FALSE(c->canRegenerate());
    EXPECT_FALSE(c->canEditLast());

    // A chat that ends on a question has no answer to regenerate; its question may be edited.
    using namespace chatfixtures;
    world.addConversation("conv-1", "T");
    world.sqlite->saveMessage(question("q1", "first"));
    world.sqlite->saveMessage(answer("a1", {ChatContentBlock::text("reply")}));
    world.sqlite->saveMessage(question("q2", "second", Date(300)));
    auto bound = chat(placeholder("conv-1"));
    load(*bound);
    ASSERT_EQ(bound->transcript().turns.size(), 3u);
    EXPECT_TRUE(bound->canEditLast());
    EXPECT_FALSE(bound->canRegenerate());
    EXPECT_FALSE(bound->isBlank());
}

TEST_F(ChatViewModelTest, scrollRequestsRespectAReaderWhoScrolledAway) {
    struct Case {
        const char* name;
        bool scrolledAway;
        bool force;
        int64_t tokens;
        bool pinned;
        bool unseen;
    };
    for (const Case& k : {Case{"pinned, no force", false, false, 1, true, false},
                          Case{"away, no force", true, false, 0, false, true},
                          Case{"away, forced", true, true, 1, true, false},
                          Case{"pinned, forced", false, true, 1, true, false}}) {
        SCOPED_TRACE(k.name);
        auto c = chat();
        c->viewportChanged(0, 500);
        if (k.scrolledAway) c->viewportChanged(400, 500);
        c->requestScrollToBottom(k.force);
        EXPECT_EQ(*c->scrollToken(), k.tokens);
        EXPECT_EQ(c->scroll()->isPinned(), k.pinned);
        EXPECT_EQ(c->scroll()->hasUnseenContent(), k.unseen);
    }
}

TEST_F(ChatViewModelTest, escapeOutsideEditModeKeepsTheComposer) {
    auto c = chat();
    c->setComposerText("draft");
    EXPECT_FALSE(c->handleEscape());
    EXPECT_EQ(*c->composerText(), "draft");
}

TEST_F(ChatViewModelTest, aRenamedRecordIsTakenOverOnlyForTheBoundConversation) {
    auto c = chat(placeholder("c1"));
    auto renamed = placeholder("c1");
    renamed.title = "Renamed";
    c->conversationDidChange(renamed);
    EXPECT_EQ(c->title(), "Renamed");
    auto other = placeholder("c2");
    other.title = "Other";
    c->conversationDidChange(other);
    EXPECT_EQ(c->title(), "Renamed");
    auto unbound = chat();
    unbound->conversationDidChange(renamed);
    EXPECT_FALSE(unbound->conversation()->has_value());
}

TEST_F(ChatViewModelTest, dependenciesNeedAnAgentAndAConversationStore) {
    DaxelServices services(world.store, world.settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, world.clock, nullptr, nullptr, world.agent, world.conversations, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           false);
    auto made = ChatDependencies::make(services, std::chrono::milliseconds(33), world.main, world.scheduler);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->conversations, world.conversations);
    EXPECT_EQ(made->deltaInterval, std::chrono::milliseconds(33));
    auto withoutAgent = services;
    withoutAgent.agent = nullptr;
    EXPECT_FALSE(ChatDependencies::make(withoutAgent, {}, world.main, world.scheduler).has_value());
    auto withoutConversations = services;
    withoutConversations.conversations = nullptr;
    EXPECT_FALSE(ChatDependencies::make(withoutConversations, {}, world.main, world.scheduler).has_value());
    EXPECT_EQ(ChatViewModel::rawValue(Choice::stronger), "stronger");
    EXPECT_EQ(ChatViewModel::rawValue(ChatViewModel::allModelChoices[0]), "standard");
}

}  // namespace
}  // namespace daxel::ui
