#include <gtest/gtest.h>

#include "ConversationTestSupport.hpp"
#include "DaxelStore/Conversations/ChatScrub.hpp"
#include "DaxelStore/Conversations/CitationRenumbering.hpp"
#include "DaxelStore/Conversations/ConversationRows.hpp"

namespace daxel {
namespace {

using namespace testing;

const std::string kNotice(ChatScrub::removalNotice);

TEST(CitationRenumbering, RewritesMarkersThroughTheMap) {
    const std::map<int, int> map{{1, 1}, {3, 2}};
    struct Case {
        std::string before, after;
    } cases[] = {
        {"A [1] B [2] C [3].", "A [1] B C [2]."},
        {"see [1,3]", "see [1, 2]"},
        {"see [2]", "see"},
        {"[2] at the start", " at the start"},
        {"see [2, 3, 3]", "see [2]"},
        {"see [3,1]", "see [2, 1]"},
        {"see [1000]", "see [1000]"},
        {"see [5]", "see"},                     // beyond the old list
        {"see [1,\n3]", "see [1]"},             // a line break beside a number
        {"see [\u0661]", "see"},                // digits of another script read as no number
        {"[a] [1;3] [] [ 1]", "[a] [1;3] [] [ 1]"},  // no markers
        {"x[2]", "x"},
        {"two  [2]", "two "},
        {"no markers at all", "no markers at all"},
    };
    for (const auto& c : cases) EXPECT_EQ(CitationRenumbering::apply(map, c.before), c.after) << c.before;
}

ToolResult resultOf(const std::string& call, const std::string& content, std::vector<Citation> citations,
                    std::vector<std::string> included) {
    ToolResult r{call, content, false, std::move(citations), {}};
    for (auto& id : included) r.includedSourceIDs.emplace_back(id);
    return r;
}

TEST(ChatScrub, DropsDeletedReferencesAndRenumbersOnlyWhenACitationGoes) {
    const std::unordered_set<std::string> deleted{"gone"};
    // Only a tool result's included source is deleted: the result's content goes, nothing else.
    ChatMessage viaTool = makeMessage(
        "m1", "c1", 1,
        {ChatContentBlock::text("Answer [1,2]."),
         ChatContentBlock::toolResult(resultOf("call-1", "secret text", {citationOf("kept")}, {"gone", "kept"}))},
        {citationOf("kept"), citationOf("kept2")});
    ChatMessage expected = viaTool;
    std::get<ChatContentBlock::ToolResultBlock>(expected.blocks[1].value).result =
        resultOf("call-1", kNotice, {citationOf("kept")}, {"kept"});
    EXPECT_EQ(ChatScrub::scrubbed(viaTool, deleted), expected);

    // Only a draft cites it: the draft loses that citation, the text keeps its markers as written.
    ChatMessage viaDraft = makeMessage(
        "m2", "c1", 1,
        {ChatContentBlock::text("See [1,2]."),
         ChatContentBlock::draft(DraftProposal{"Dear Ada", "reply", std::nullopt, {citationOf("gone"), citationOf("kept")}})},
        {citationOf("kept"), citationOf("kept2")});
    expected = viaDraft;
    std::get<ChatContentBlock::Draft>(expected.blocks[1].value).draft.citations = {citationOf("kept")};
    EXPECT_EQ(ChatScrub::scrubbed(viaDraft, deleted), expected);

    // A dropped citation renumbers every marker of every text block, in the ", " form.
    ChatMessage cited = makeMessage("m3", "c1", 1,
                                    {ChatContentBlock::text("First [1,3] and [2]."), ChatContentBlock::text("Then [3]")},
                                    {citationOf("kept"), citationOf("gone"), citationOf("kept2")});
    cited.status = ChatMessageStatus::cancelled();
    expected = cited;
    expected.blocks = {ChatContentBlock::text("First [1, 2] and."), ChatContentBlock::text("Then [2]")};
    expected.citations = {citationOf("kept"), citationOf("kept2")};
    EXPECT_EQ(ChatScrub::scrubbed(cited, deleted), expected);

    EXPECT_EQ(ChatScrub::scrubbed(cited, std::unordered_set<std::string>{"other"}), cited);
}

class ChatScrubStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = openFileStore(tmp / "daxel.sqlite");
        store->createConversation(makeConversation("c1", 1000));
    }
    void scrub(const std::vector<std::string>& ids) {
        store->write([&](Database& db) { ChatScrub::scrub(ids, db); });
    }
    ChatMessage stored(const std::string& id) {
        return *store->read([&](Database& db) { return ChatMessageRows::fetch(id, db); });
    }
    /// Counts the rewrites of chat messages on the writer connection.
    void countRewrites() {
        store->write([](Database& db) {
            db.execute("CREATE TEMP TABLE rewrites (id TEXT)");
            db.execute(
                "CREATE TEMP TRIGGER count_rewrites AFTER UPDATE ON main.chat_messages BEGIN "
                "INSERT INTO rewrites VALUES (new.id); END");
        });
    }
    std::vector<std::string> rewrites() {
        return store->write([](Database& db) { return db.fetchTexts("SELECT id FROM rewrites ORDER BY id"); });
    }
    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(ChatScrubStoreTest, RewritesCitingMessagesOnceAcrossChunksAndLeavesTheRestAlone) {
    ChatMessage citing = makeMessage("m1", "c1", 10, {ChatContentBlock::text("Ada [1] and Bo [2] and Cy [3].")},
                                     {citationOf("src-0"), citationOf("kept"), citationOf("src-1100")});
    citing.status = ChatMessageStatus::streaming();
    citing.updatedAt = Date(20);
    store->saveMessage(citing);
    store->saveMessage(makeMessage("m2", "c1", 11, {ChatContentBlock::text("Unrelated [1].")}, {citationOf("kept")}));
    const Date conversationUpdated = store->conversation(TypedID<Conversation>("c1"))->updatedAt;
    countRewrites();

    scrub({"nobody-cites-this"});
    EXPECT_TRUE(rewrites().empty());

    std::vector<std::string> deleted;
    for (int i = 0; i < 1201; ++i) deleted.push_back("src-" + std::to_string(i));
    scrub(deleted);
    EXPECT_EQ(rewrites(), (std::vector<std::string>{"m1"}));

    ChatMessage expected = citing;
    expected.blocks = {ChatContentBlock::text("Ada and Bo [1] and Cy.")};
    expected.citations = {citationOf("kept")};
    EXPECT_EQ(stored("m1"), expected);
    EXPECT_EQ(sourceRowsOf(*store, "m1"), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(store->read([](Database& db) {
        return db.fetchText("SELECT plain_text FROM chat_messages WHERE id = 'm1'");
    }), "Ada and Bo [1] and Cy.");
    EXPECT_EQ(chatIndexHits(*store, "\"bo 1\""), 1);
    EXPECT_EQ(store->conversation(TypedID<Conversation>("c1"))->updatedAt, conversationUpdated);
}

TEST_F(ChatScrubStoreTest, DeletingTheCitedSourceRewritesTheAnswerInTheSameDeletion) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>("src-quoted");
    r.capturedAt = r.lastSeenAt = Date(100);
    r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
    r.text = "The quarterly zanzibar budget was cut by a third";
    r.contentHash = "hash-src-quoted";
    store->insertSource(r);
    store->saveMessage(makeMessage("m1", "c1", 10, {ChatContentBlock::text("The budget was cut [1].")},
                                   {citationOf("src-quoted", "zanzibar budget was cut by a third")}));

    store->deleteSources({r.id});

    const ChatMessage after = stored("m1");
    EXPECT_TRUE(after.citations.empty());
    EXPECT_EQ(sourceRowsOf(*store, "m1"), std::vector<std::string>{});
    EXPECT_EQ(chatIndexHits(*store, "zanzibar"), 0);
    EXPECT_TRUE(store->searchText(TextSearchQuery{"zanzibar", SearchFilters::unfiltered(), 10}).empty());
}

TEST_F(ChatScrubStoreTest, AFailingMessageUndoesTheWholeScrub) {
    store->saveMessage(makeMessage("m1", "c1", 10, {ChatContentBlock::text("A [1]")}, {citationOf("gone")}));
    store->saveMessage(makeMessage("m2", "c1", 11, {ChatContentBlock::text("B [1]")}, {citationOf("gone")}));
    const ChatMessage before = stored("m1");
    // m1 is rewritten first; the rewrite of m2 then fails.
    store->write([](Database& db) {
        db.execute("CREATE TEMP TRIGGER refuse_m2 BEFORE UPDATE ON main.chat_messages WHEN new.id = 'm2' BEGIN "
                   "SELECT RAISE(ABORT, 'refused'); END");
    });
    EXPECT_EQ(captureDaxelError([&] { scrub({"gone"}); }), DaxelError::invalidInput("Constraint violated: refused"));
    EXPECT_EQ(stored("m1"), before);
    EXPECT_EQ(sourceRowsOf(*store, "m1"), (std::vector<std::string>{"gone"}));

    store->write([](Database& db) {
        db.execute("DROP TRIGGER temp.refuse_m2");
        db.execute("UPDATE chat_messages SET status = 'odd' WHERE id = 'm2'");
    });
    EXPECT_EQ(captureDaxelError([&] { scrub({"gone"}); }),
              DaxelError::storage("Unknown chat message status 'odd' in the database."));
    EXPECT_EQ(stored("m1"), before);
}

TEST_F(ChatScrubStoreTest, EvidenceCopiesGoFromProviderBlocksToolCallsLaterMessagesAndTheSummary) {
    const std::string evidence = "Ada's door code is 4711 until March";
    const std::string shown = "Note from Tuesday: " + evidence;
    ToolCall call{"call-1", "search_memory", JSONValue::object({{"query", "door code"}, {"seen", evidence}}),
                  ToolCallStatus::succeeded, "Searching", "Found: " + evidence, Date(1), Date(2)};
    ToolCall unrelatedCall{"call-2", "search_memory", JSONValue::object({{"query", "lunch"}}),
                           ToolCallStatus::succeeded, "Searching", "Found lunch notes", Date(1), Date(2)};
    // The tool round, the results carrier, the reply that cites the evidence, and a later
    // message that repeats it without citing anything.
    store->saveMessage(makeMessage("m1", "c1", 10,
                                   {ChatContentBlock::providerOpaque(JSONValue::object({{"type", "text"}, {"text", "Let me look."}})),
                                    ChatContentBlock::toolCall(call), ChatContentBlock::toolCall(unrelatedCall)}));
    store->saveMessage(makeMessage(
        "m2", "c1", 11,
        {ChatContentBlock::toolResult(resultOf("call-1", shown, {citationOf("gone", evidence)}, {"gone"})),
         ChatContentBlock::toolResult(resultOf("call-2", "Lunch at noon", {}, {"kept"}))},
        {}, ChatRole::user));
    store->saveMessage(makeMessage(
        "m3", "c1", 12,
        {ChatContentBlock::providerOpaque(
             JSONValue::object({{"type", "text"}, {"text", "Per [1]: " + evidence + ". Lunch [2]."}})),
         ChatContentBlock::text("Per [1]: " + evidence + ". Lunch [2].")},
        {citationOf("gone", evidence), citationOf("kept", "Lunch at noon")}));
    store->saveMessage(textMessage("m4", "c1", 13, "You said " + evidence + "?"));
    Conversation c = *store->conversation(TypedID<Conversation>("c1"));
    c.summary = "The user asked for the door code.";
    c.summaryThrough = TypedID<ChatMessage>("m3");
    store->updateConversation(c);
    const Date updated = store->conversation(c.id)->updatedAt;

    scrub({"gone"});

    const std::string removed = "Per: " + kNotice + ". Lunch [1].";
    const ChatMessage round = stored("m1");
    const auto& roundCall = std::get<ChatContentBlock::ToolCallBlock>(round.blocks[1].value).call;
    EXPECT_EQ(roundCall.displayResult, kNotice);
    EXPECT_EQ(roundCall.input, JSONValue::object({{"query", "door code"}, {"seen", kNotice}}));
    EXPECT_EQ(std::get<ChatContentBlock::ToolCallBlock>(round.blocks[2].value).call, unrelatedCall);
    const ChatMessage carrier = stored("m2");
    EXPECT_EQ(std::get<ChatContentBlock::ToolResultBlock>(carrier.blocks[0].value).result.content, kNotice);
    EXPECT_EQ(std::get<ChatContentBlock::ToolResultBlock>(carrier.blocks[1].value).result.content, "Lunch at noon");
    const ChatMessage reply = stored("m3");
    EXPECT_EQ(reply.blocks[0], ChatContentBlock::providerOpaque(JSONValue::object({{"type", "text"}, {"text", removed}})));
    EXPECT_EQ(reply.blocks[1], ChatContentBlock::text(removed));
    EXPECT_EQ(stored("m4").blocks[0], ChatContentBlock::text("You said " + kNotice + "?"));
    EXPECT_EQ(chatIndexHits(*store, "4711"), 0);

    const Conversation after = *store->conversation(c.id);
    EXPECT_EQ(after.summary, std::nullopt);
    EXPECT_EQ(after.summaryThrough, std::nullopt);
    EXPECT_EQ(after.updatedAt, updated);
}

TEST_F(ChatScrubStoreTest, ASummaryEndingBeforeTheCitingMessageStays) {
    store->saveMessage(textMessage("m1", "c1", 10, "hello"));
    store->saveMessage(makeMessage("m2", "c1", 11, {ChatContentBlock::text("See [1]")}, {citationOf("gone", "short")}));
    Conversation c = *store->conversation(TypedID<Conversation>("c1"));
    c.summary = "Greetings.";
    c.summaryThrough = TypedID<ChatMessage>("m1");
    store->updateConversation(c);
    scrub({"gone"});
    EXPECT_EQ(store->conversation(c.id)->summary, "Greetings.");
    EXPECT_EQ(stored("m2").blocks[0], ChatContentBlock::text("See"));
}

}  // namespace
}  // namespace daxel
