#include <gtest/gtest.h>

#include <cmath>

#include "ConversationTestSupport.hpp"
#include "DaxelStore/Conversations/ConversationRows.hpp"

namespace daxel {
namespace {

using namespace testing;

class ConversationStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FixedWallClock>(Date(5000));
        store = openFileStore(tmp / "daxel.sqlite", clock);
    }
    int64_t seqOf(const std::string& id) {
        return store->read([&](Database& db) { return ChatMessageRows::position(id, db)->seq; });
    }
    int64_t count(const std::string& table) {
        return store->read([&](Database& db) { return *db.fetchInt64("SELECT COUNT(*) FROM " + table); });
    }
    Date storedUpdatedAt(const std::string& id) { return store->conversation(TypedID<Conversation>(id))->updatedAt; }

    TempFolder tmp;
    std::shared_ptr<FixedWallClock> clock;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(ConversationStoreTest, ConversationsAndMessagesReadBackWhole) {
    Conversation c = makeConversation("c1", 1000);
    c.title = "Budget";
    c.isTitleUserSet = true;
    c.modelID = "model-a";
    c.origin = ConversationOrigin::mainWindow();
    c.summary = "We talked about the budget.";
    c.summaryThrough = TypedID<ChatMessage>("m1");
    c.isPinned = true;
    EXPECT_EQ(store->createConversation(c), c);
    EXPECT_EQ(store->conversation(c.id), c);
    EXPECT_EQ(store->conversation(TypedID<Conversation>("nope")), std::nullopt);

    ToolCall call{"call-1", "search_memory", JSONValue::object({{"query", "budget"}}), ToolCallStatus::succeeded,
                  "Searching", "2 results", Date(900), Date(901)};
    ChatMessage m = makeMessage("m1", "c1", 900.25,
                                {ChatContentBlock::toolCall(call), ChatContentBlock::text("The budget is fine [1]."),
                                 ChatContentBlock::providerOpaque(JSONValue::object({{"type", "thinking"}}))},
                                {citationOf("s1")});
    m.usage = LLMUsage{12, 34};
    m.modelID = "model-a";
    m.status = ChatMessageStatus::failed("Timed out");
    m.degradation = RecallDegradation{};
    m.followUpSuggestions = {"And next year?"};
    m.updatedAt = Date(901.5);
    EXPECT_EQ(store->saveMessage(m), m);
    EXPECT_EQ(store->messages(c.id, 10, std::nullopt), std::vector<ChatMessage>{m});

    // A taken identifier is a constraint failure.
    const DaxelError duplicate = captureDaxelError([&] { store->createConversation(c); });
    EXPECT_TRUE(duplicate.is<DaxelError::InvalidInput>()) << duplicate.what();
}

TEST_F(ConversationStoreTest, ResavingKeepsPositionReplacesSourcesAndMovesUpdateTimeForwardOnly) {
    store->createConversation(makeConversation("c1", 1000));
    ChatMessage first = makeMessage("m1", "c1", 900, {ChatContentBlock::text("Streaming…")}, {citationOf("s1")});
    first.status = ChatMessageStatus::streaming();
    store->saveMessage(first);
    store->saveMessage(textMessage("m2", "c1", 900, "same instant, saved later"));
    const int64_t seq = seqOf("m1");
    EXPECT_EQ(sourceRowsOf(*store, "m1"), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(storedUpdatedAt("c1"), Date(1000));  // the message is older than the conversation

    ToolResult result{"call-1", "two notes", false, {citationOf("s3"), citationOf("s2")},
                      {TypedID<SourceRecord>("s2"), TypedID<SourceRecord>("s4")}};
    ChatMessage done = makeMessage("m1", "c1", 900,
                                   {ChatContentBlock::text("Done."), ChatContentBlock::toolResult(result),
                                    ChatContentBlock::draft(DraftProposal{"Dear Ada", "reply", std::nullopt,
                                                                          {citationOf("s5"), citationOf("s2")}})},
                                   {citationOf("s2")});
    done.updatedAt = Date(2000);
    EXPECT_EQ(store->saveMessage(done), done);
    EXPECT_EQ(seqOf("m1"), seq);
    EXPECT_EQ(idsOf(store->messages(TypedID<Conversation>("c1"), 10, std::nullopt)),
              (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(sourceRowsOf(*store, "m1"), (std::vector<std::string>{"s2", "s4", "s3", "s5"}));
    EXPECT_EQ(storedUpdatedAt("c1"), Date(2000));
    EXPECT_EQ(chatIndexHits(*store, "streaming"), 0);
    EXPECT_EQ(chatIndexHits(*store, "\"dear\" \"ada\""), 1);

    // An older save does not move the conversation back.
    done.updatedAt = Date(1500);
    store->saveMessage(done);
    EXPECT_EQ(storedUpdatedAt("c1"), Date(2000));
}

TEST_F(ConversationStoreTest, PlainTextJoinsTextAndDraftsOnly) {
    ToolCall call{"call-1", "search", JSONValue::emptyObject(), ToolCallStatus::running, "", std::nullopt, Date(1),
                  std::nullopt};
    struct Case {
        std::vector<ChatContentBlock> blocks;
        std::string plainText;
    } cases[] = {
        {{ChatContentBlock::toolCall(call), ChatContentBlock::toolResult(ToolResult{"call-1", "x", false, {}, {}}),
          ChatContentBlock::providerOpaque(JSONValue::object({{"type", "text"}, {"text", "hidden"}}))},
         ""},
        {{ChatContentBlock::text("One"), ChatContentBlock::text(""), ChatContentBlock::toolCall(call),
          ChatContentBlock::draft(DraftProposal{"Two", "p", std::nullopt, {}}), ChatContentBlock::text("Three")},
         "One\n\nTwo\n\nThree"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatMessageRows::plainText(makeMessage("m", "c", 1, c.blocks)), c.plainText);
}

TEST_F(ConversationStoreTest, StoredRowsDecodeByTheirColumns) {
    store->createConversation(makeConversation("c1"));
    store->saveMessage(textMessage("m1", "c1", 10, "hello"));
    struct Case {
        std::string update;
        std::optional<LLMUsage> usage;
        ChatMessageStatus status;
        std::optional<std::string> error;
    } cases[] = {
        {"input_tokens = NULL, output_tokens = NULL", std::nullopt, ChatMessageStatus::complete(), std::nullopt},
        {"input_tokens = 7, output_tokens = NULL", LLMUsage{7, 0}, ChatMessageStatus::complete(), std::nullopt},
        {"input_tokens = NULL, output_tokens = 9", LLMUsage{0, 9}, ChatMessageStatus::complete(), std::nullopt},
        {"status = 'failed', status_detail = NULL", std::nullopt, ChatMessageStatus::failed(""), std::nullopt},
        {"status = 'cancelled', status_detail = 'ignored'", std::nullopt, ChatMessageStatus::cancelled(), std::nullopt},
        {"status = 'done'", std::nullopt, ChatMessageStatus::complete(),
         "Unknown chat message status 'done' in the database."},
        {"role = 'system'", std::nullopt, ChatMessageStatus::complete(), "Unknown ChatRole value 'system' in the database."},
        {"blocks_json = '{'", std::nullopt, ChatMessageStatus::complete(), "Corrupt JSON column for Array<ChatContentBlock>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        store->write([&](Database& db) {
            db.execute("UPDATE chat_messages SET role = 'assistant', status = 'complete', status_detail = NULL, "
                       "blocks_json = '[]', input_tokens = NULL, output_tokens = NULL");
            db.execute("UPDATE chat_messages SET " + c.update);
        });
        if (c.error) {
            const DaxelError e = captureDaxelError([&] { store->messages(TypedID<Conversation>("c1"), 5, std::nullopt); });
            ASSERT_TRUE(e.is<DaxelError::Storage>());
            EXPECT_EQ(e.as<DaxelError::Storage>()->message.rfind(*c.error, 0), 0u) << e.what();
            continue;
        }
        auto messages = store->messages(TypedID<Conversation>("c1"), 5, std::nullopt);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].usage, c.usage);
        EXPECT_EQ(messages[0].status, c.status);
    }
}

TEST_F(ConversationStoreTest, SavingIntoAnUnknownConversationOrFailingToEncodeWritesNothing) {
    EXPECT_EQ(captureDaxelError([&] { store->saveMessage(textMessage("m1", "ghost", 10, "hi")); }),
              DaxelError::notFound("conversation", "ghost"));
    EXPECT_EQ(count("chat_messages"), 0);

    store->createConversation(makeConversation("c1", 1000));
    ChatMessage m = makeMessage("m1", "c1", 10, {ChatContentBlock::text("kept")}, {citationOf("s1")});
    store->saveMessage(m);
    ChatMessage bad = makeMessage("m1", "c1", 10,
                                  {ChatContentBlock::text("lost"), ChatContentBlock::providerOpaque(JSONValue(NAN))},
                                  {citationOf("s2")});
    bad.updatedAt = Date(3000);
    EXPECT_TRUE(captureDaxelError([&] { store->saveMessage(bad); }).is<DaxelError::Storage>());
    EXPECT_EQ(store->messages(TypedID<Conversation>("c1"), 5, std::nullopt), std::vector<ChatMessage>{m});
    EXPECT_EQ(sourceRowsOf(*store, "m1"), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(storedUpdatedAt("c1"), Date(1000));
}

TEST_F(ConversationStoreTest, UpdatesKeepCreationAndMoveUpdateTimeToAtLeastNow) {
    store->createConversation(makeConversation("c1", 1000));
    Conversation renamed = makeConversation("c1", 10);
    renamed.title = "Renamed";
    renamed.isTitleUserSet = true;
    renamed.isPinned = true;
    renamed.createdAt = Date(1);
    Conversation expected = renamed;
    expected.createdAt = Date(500);
    expected.updatedAt = Date(5000);  // the clock's now
    EXPECT_EQ(store->updateConversation(renamed), expected);
    renamed.updatedAt = Date(9000);
    expected.updatedAt = Date(9000);
    EXPECT_EQ(store->updateConversation(renamed), expected);
    EXPECT_EQ(store->conversation(renamed.id), expected);
    EXPECT_EQ(captureDaxelError([&] { store->updateConversation(makeConversation("ghost")); }),
              DaxelError::notFound("conversation", "ghost"));
}

TEST_F(ConversationStoreTest, PagesBackByDateOrWithoutGapsByMessage) {
    store->createConversation(makeConversation("c1"));
    store->createConversation(makeConversation("c2"));
    // Five messages, three of them in the same millisecond (saved out of id order).
    for (auto [id, at] : std::vector<std::pair<std::string, double>>{
             {"a", 10}, {"e", 20}, {"d", 20}, {"c", 20}, {"b", 30}})
        store->saveMessage(textMessage(id, "c1", at, id));
    store->saveMessage(textMessage("other", "c2", 15, "other"));
    const TypedID<Conversation> c1("c1");

    EXPECT_TRUE(store->messages(c1, 0, std::nullopt).empty());
    EXPECT_TRUE(store->messages(c1, -3, TypedID<ChatMessage>("b")).empty());
    EXPECT_EQ(idsOf(store->messages(c1, 10, std::nullopt)), (std::vector<std::string>{"a", "e", "d", "c", "b"}));
    EXPECT_EQ(idsOf(store->messages(c1, 2, std::nullopt)), (std::vector<std::string>{"c", "b"}));
    // By date: strictly older, so the page edge's siblings in the same millisecond are left out.
    EXPECT_EQ(idsOf(store->messages(c1, 2, Date(20))), (std::vector<std::string>{"a"}));

    // By message: every page continues exactly where the previous one stopped.
    std::vector<std::string> seen;
    auto page = store->messages(c1, 2, std::nullopt);
    while (!page.empty()) {
        auto ids = idsOf(page);
        seen.insert(seen.begin(), ids.begin(), ids.end());
        page = store->messages(c1, 2, page.front().id);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "e", "d", "c", "b"}));

    EXPECT_EQ(captureDaxelError([&] { store->messages(c1, 2, TypedID<ChatMessage>("other")); }),
              DaxelError::notFound("chat message", "other"));
}

TEST_F(ConversationStoreTest, CuttingBackRemovesTheMessageAndEverythingLaterOfThatConversationOnly) {
    store->createConversation(makeConversation("c1", 1000));
    store->createConversation(makeConversation("c2", 1000));
    for (auto [id, at] : std::vector<std::pair<std::string, double>>{{"a", 10}, {"b", 20}, {"c", 20}, {"d", 30}}) {
        store->saveMessage(makeMessage(id, "c1", at, {ChatContentBlock::text("word" + id)}, {citationOf("s-" + id)}));
    }
    store->saveMessage(textMessage("x", "c2", 5, "wordx"));
    const TypedID<Conversation> c1("c1");

    // A message of another conversation, or none at all, cuts nothing anywhere.
    for (const char* foreign : {"x", "missing"}) {
        EXPECT_EQ(captureDaxelError([&] { store->deleteMessages(c1, TypedID<ChatMessage>(foreign)); }),
                  DaxelError::notFound("chat message", foreign));
        EXPECT_EQ(captureDaxelError([&] { store->deleteMessages(TypedID<Conversation>("c2"), TypedID<ChatMessage>("b")); }),
                  DaxelError::notFound("chat message", "b"));
    }
    EXPECT_EQ(count("chat_messages"), 5);

    store->deleteMessages(c1, TypedID<ChatMessage>("c"));  // shares its instant with b, saved after it
    EXPECT_EQ(idsOf(store->messages(c1, 10, std::nullopt)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(chatIndexHits(*store, "wordc"), 0);
    EXPECT_EQ(chatIndexHits(*store, "wordd"), 0);
    EXPECT_TRUE(sourceRowsOf(*store, "c").empty());
    EXPECT_EQ(idsOf(store->messages(TypedID<Conversation>("c2"), 10, std::nullopt)), (std::vector<std::string>{"x"}));

    store->deleteMessages(c1, TypedID<ChatMessage>("a"));
    EXPECT_TRUE(store->messages(c1, 10, std::nullopt).empty());
    EXPECT_EQ(storedUpdatedAt("c1"), Date(1000));
}

TEST_F(ConversationStoreTest, DatesRoundToTheMillisecondOnceSoStoredPositionsCompareEqual) {
    store->createConversation(makeConversation("c1"));
    // Fractions below, at and above half a millisecond, written and read back the same way.
    const double instants[] = {100.0004, 100.0005, 100.0006, 100.0015};
    for (size_t i = 0; i < std::size(instants); ++i)
        store->saveMessage(textMessage("m" + std::to_string(i), "c1", instants[i], "hi"));
    const auto all = store->messages(TypedID<Conversation>("c1"), 10, std::nullopt);
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].createdAt, DateText::roundedToMilliseconds(Date(instants[i])));
    // A page before a message read back leaves out exactly the messages at or after it.
    EXPECT_EQ(idsOf(store->messages(TypedID<Conversation>("c1"), 10, all[2].createdAt)),
              (std::vector<std::string>{"m0"}));
    store->deleteMessages(TypedID<Conversation>("c1"), TypedID<ChatMessage>("m2"));
    EXPECT_EQ(idsOf(store->messages(TypedID<Conversation>("c1"), 10, std::nullopt)),
              (std::vector<std::string>{"m0", "m1"}));
}

TEST_F(ConversationStoreTest, DeletingConversationsTakesTheirMessagesSourcesAndIndexEntries) {
    store->createConversation(makeConversation("c1"));
    store->createConversation(makeConversation("c2"));
    store->saveMessage(makeMessage("m1", "c1", 1, {ChatContentBlock::text("alpha")}, {citationOf("s1")}));
    store->saveMessage(makeMessage("m2", "c2", 1, {ChatContentBlock::text("beta")}, {citationOf("s2")}));

    store->deleteConversation(TypedID<Conversation>("ghost"));
    store->deleteConversation(TypedID<Conversation>("c1"));
    EXPECT_EQ(store->conversation(TypedID<Conversation>("c1")), std::nullopt);
    EXPECT_EQ(count("chat_messages"), 1);
    EXPECT_EQ(count("chat_message_sources"), 1);
    EXPECT_EQ(chatIndexHits(*store, "alpha"), 0);
    EXPECT_EQ(chatIndexHits(*store, "beta"), 1);

    store->deleteAllConversations();
    for (const char* table : {"conversations", "chat_messages", "chat_message_sources"}) EXPECT_EQ(count(table), 0);
    EXPECT_EQ(chatIndexHits(*store, "beta"), 0);
}

TEST_F(ConversationStoreTest, AReadOnlyStoreRefusesEveryWriteAndStillReads) {
    store->createConversation(makeConversation("c1"));
    store->saveMessage(textMessage("m1", "c1", 1, "hello"));
    store.reset();
    SQLiteMemoryStore ro(StoreLocation::file(tmp / "daxel.sqlite"), true, clock);
    const DaxelError readOnly = DaxelError::storage("The database is open read-only.");
    const TypedID<Conversation> c1("c1");
    EXPECT_EQ(captureDaxelError([&] { ro.createConversation(makeConversation("c2")); }), readOnly);
    EXPECT_EQ(captureDaxelError([&] { ro.updateConversation(makeConversation("c1")); }), readOnly);
    EXPECT_EQ(captureDaxelError([&] { ro.deleteConversation(c1); }), readOnly);
    EXPECT_EQ(captureDaxelError([&] { ro.deleteAllConversations(); }), readOnly);
    EXPECT_EQ(captureDaxelError([&] { ro.saveMessage(textMessage("m2", "c1", 2, "x")); }), readOnly);
    EXPECT_EQ(captureDaxelError([&] { ro.deleteMessages(c1, TypedID<ChatMessage>("m1")); }), readOnly);
    EXPECT_EQ(idsOf(ro.messages(c1, 5, std::nullopt)), (std::vector<std::string>{"m1"}));
    EXPECT_EQ(ro.conversations(ConversationQuery{std::nullopt, std::nullopt, 5}).size(), 1u);
}

}  // namespace
}  // namespace daxel
