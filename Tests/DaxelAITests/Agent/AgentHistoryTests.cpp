#include <gtest/gtest.h>

#include "DaxelAI/Agent/AgentHistory.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::historytest {

using Block = ChatContentBlock;

ChatMessage message(const char* id, ChatRole role, std::vector<Block> blocks,
                    ChatMessageStatus status = ChatMessageStatus::complete()) {
    ChatMessage m;
    m.id = TypedID<ChatMessage>(id);
    m.role = role;
    m.blocks = std::move(blocks);
    m.status = std::move(status);
    return m;
}
ChatMessage question(const char* id, const char* text) { return message(id, ChatRole::user, {Block::text(text)}); }
ChatMessage answer(const char* id, const char* text) { return message(id, ChatRole::assistant, {Block::text(text)}); }
ToolCall call(const char* id, JSONValue input = JSONValue::object({{"query", "atlas"}})) {
    return ToolCall{id, "search_memory", std::move(input), ToolCallStatus::succeeded, "Searching", "3 results", Date(), Date()};
}
ChatMessage round(const char* id, const char* callID, const char* text = nullptr) {
    std::vector<Block> blocks;
    if (text) blocks.push_back(Block::providerOpaque(AgentHistory::textObject(text)));
    blocks.push_back(Block::toolCall(call(callID)));
    return message(id, ChatRole::assistant, std::move(blocks));
}
ChatMessage carrier(const char* id, const char* callID, std::vector<TypedID<SourceRecord>> sources = {}) {
    return message(id, ChatRole::user,
                   {Block::toolResult(ToolResult{callID, "[1] evidence", false, {}, std::move(sources)})});
}

/// The replay in a short readable form: one line per message, "U:" or "A:" and its blocks.
std::string shape(const std::vector<LLMBlockMessage>& messages) {
    std::string out;
    for (const auto& m : messages) {
        out += m.role == LLMRole::user ? "U:" : "A:";
        for (const auto& b : m.content) {
            if (auto* t = std::get_if<LLMContentBlock::Text>(&b.value)) out += " text(" + t->text + ")";
            if (auto* u = std::get_if<LLMContentBlock::ToolUse>(&b.value)) out += " use(" + u->id + ")";
            if (auto* r = std::get_if<LLMContentBlock::ToolResult>(&b.value)) out += " result(" + r->toolUseID + ")";
            if (auto* o = std::get_if<LLMContentBlock::Opaque>(&b.value)) {
                const JSONValue* type = o->json.find("type");
                out += " opaque(" + (type && type->stringValue() ? *type->stringValue() : std::string("?")) + ")";
            }
        }
        out += "\n";
    }
    return out;
}

TEST(AgentHistoryTest, WindowUsesTheSummaryOnlyWhileItsBoundaryIsThere) {
    const std::vector<ChatMessage> history{question("q1", "a"), answer("a1", "b"), question("q2", "c")};
    Conversation c;
    c.summary = "Earlier.";
    c.summaryThrough = TypedID<ChatMessage>("a1");
    auto w = AgentHistory::window(history, c);
    EXPECT_EQ(w.start, 2u);
    EXPECT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.summary, "Earlier.");
    for (auto change : {std::function<void(Conversation&)>([](Conversation& x) { x.summaryThrough = TypedID<ChatMessage>("gone"); }),
                        std::function<void(Conversation&)>([](Conversation& x) { x.summary = ""; }),
                        std::function<void(Conversation&)>([](Conversation& x) { x.summaryThrough.reset(); })}) {
        Conversation other = c;
        change(other);
        w = AgentHistory::window(history, other);
        EXPECT_EQ(w.start, 0u);
        EXPECT_EQ(w.messages.size(), 3u);
        EXPECT_EQ(w.summary, std::nullopt);
    }
}

TEST(AgentHistoryTest, ReplayPairsMergesAndDropsAsTheProviderNeeds) {
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        std::optional<std::string> summary;
        const char* expected;
    } cases[] = {
        {"streaming reply adds nothing; failed reply sends its words once",
         {question("q1", "one"), message("a1", ChatRole::assistant, {Block::text("half")}, ChatMessageStatus::streaming()),
          question("q2", "two"),
          message("a2", ChatRole::assistant,
                  {Block::providerOpaque(AgentHistory::textObject("said")), Block::text("said"), Block::toolCall(call("c9"))},
                  ChatMessageStatus::failed("boom"))},
         std::nullopt,
         "U: text(one) text(two)\nA: text(said)\n"},
        {"complete reply: plain text only without a text object",
         {question("q1", "one"), answer("a1", "plain"), question("q2", "two"),
          message("a2", ChatRole::assistant, {Block::providerOpaque(AgentHistory::textObject("t")), Block::text("t")})},
         std::nullopt,
         "U: text(one)\nA: text(plain)\nU: text(two)\nA: opaque(text)\n"},
        {"round whose results never came loses its uses and vanishes",
         {question("q1", "one"), round("r1", "c1"), answer("a1", "final")},
         std::nullopt,
         "U: text(one)\nA: text(final)\n"},
        {"results without their round vanish; results merge with the next question",
         {question("q1", "one"), carrier("t0", "c0"), round("r1", "c1", "looking"), carrier("t1", "c1"),
          question("q2", "two")},
         std::nullopt,
         "U: text(one)\nA: opaque(text) use(c1)\nU: result(c1) text(two)\n"},
        {"assistant messages before the first question are dropped without a summary",
         {answer("a0", "hello"), question("q1", "one")},
         std::nullopt,
         "U: text(one)\n"},
        {"with a summary they follow it",
         {answer("a0", "hello"), question("q1", "one")},
         std::string("S"),
         "U: text(Summary of the earlier conversation:\nS)\nA: text(hello)\nU: text(one)\n"},
        {"a thinking block alone is dropped, beside text it stays",
         {question("q1", "one"),
          message("a1", ChatRole::assistant, {Block::providerOpaque(JSONValue::object({{"type", "thinking"}}))}),
          question("q2", "two"),
          message("a2", ChatRole::assistant,
                  {Block::providerOpaque(JSONValue::object({{"type", "thinking"}})), Block::text("ok")})},
         std::nullopt,
         "U: text(one) text(two)\nA: opaque(thinking) text(ok)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(AgentHistory::replay(c.messages, c.summary).messages), c.expected);
    }
}

TEST(AgentHistoryTest, ReplayReportsSourcesOfSentResultsAndItsSize) {
    const auto s = [](const char* id) { return TypedID<SourceRecord>(id); };
    const std::vector<ChatMessage> messages{
        question("q1", "h\u00E9llo"),        // 5 characters
        round("r1", "c1", "abc"),             // 3 + input {"query":"atlas"} = 17 bytes
        carrier("t1", "c1", {s("s2"), s("s1")}),  // "[1] evidence" = 12
        carrier("t9", "c9", {s("s9")}),       // dropped: answers no use
        round("r2", "c2"), carrier("t2", "c2", {s("s1"), s("s3")}),
    };
    const auto replay = AgentHistory::replay(messages, std::nullopt);
    EXPECT_EQ(replay.includedSourceIDs, (std::vector<TypedID<SourceRecord>>{s("s2"), s("s1"), s("s3")}));
    EXPECT_EQ(replay.characterCount, 5u + 3 + 17 + 12 + 17 + 12);
}

TEST(AgentHistoryTest, StoredBlocksAndThinking) {
    const std::vector<LLMContentBlock> content{LLMContentBlock::text(""), LLMContentBlock::toolUse("c1", "x", JSONValue()),
                                               LLMContentBlock::toolUse("c7", "x", JSONValue())};
    const auto stored = AgentHistory::storedBlocks(content, {call("c1")});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], Block::toolCall(call("c1")));
    const auto withText = AgentHistory::storedBlocks(
        {LLMContentBlock::text("hi"), LLMContentBlock::opaque(JSONValue::object({{"type", "thinking"}}))}, {});
    EXPECT_EQ(withText, (std::vector<Block>{Block::providerOpaque(AgentHistory::textObject("hi")),
                                            Block::providerOpaque(JSONValue::object({{"type", "thinking"}}))}));
    EXPECT_TRUE(AgentHistory::hasThinking(message("m", ChatRole::assistant, withText)));
    EXPECT_TRUE(AgentHistory::hasThinking(
        message("m", ChatRole::assistant, {Block::providerOpaque(JSONValue::object({{"type", "redacted_thinking"}}))})));
    EXPECT_FALSE(AgentHistory::hasThinking(
        message("m", ChatRole::assistant, {Block::providerOpaque(JSONValue::object({{"type", "Thinking"}}))})));
}

TEST(AgentHistoryTest, TranscriptLines) {
    ChatMessage reply = message("a1", ChatRole::assistant,
                                {Block::toolCall(call("c1")), Block::text("Launch is May 12 [1].")});
    for (int i = 0; i < 7; ++i) {
        Citation c;
        c.appName = "App" + std::to_string(i);
        c.capturedAt = *DateText::parseISO8601("2025-03-14T13:10:05Z");
        reply.citations.push_back(c);
    }
    const std::vector<ChatMessage> messages{question("q1", "When is the launch?"), carrier("t1", "c1"),
                                            message("q0", ChatRole::user, {}), reply};
    EXPECT_EQ(AgentHistory::transcript(messages),
              "User: When is the launch?\n(tool: Searching \u2192 3 results)\nAssistant: Launch is May 12.\n(sources: "
              "App0 2025-03-14T13:10:05Z; App1 2025-03-14T13:10:05Z; App2 2025-03-14T13:10:05Z; App3 "
              "2025-03-14T13:10:05Z; App4 2025-03-14T13:10:05Z)");
    EXPECT_EQ(AgentHistory::transcript({}), "");
}

}  // namespace daxel::historytest
