#include <gtest/gtest.h>

#include "DaxelCore/Models/AgentChat/AgentEvent.hpp"
#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Models/AgentChat/AgentTurnRequest.hpp"
#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/AgentChat/DraftProposal.hpp"
#include "DaxelCoreTests/RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::checkRecordCoding;
using testing::expectDecodingFails;
using testing::expectInvalidNumberOfKeys;
using testing::roundTrip;

FieldDescriptor field(std::string id = "f-1") {
    return FieldDescriptor::make({.id = TypedID<FieldDescriptor>(std::move(id)),
                                  .app = AppIdentity{"com.example.mail", "Mail", std::nullopt},
                                  .role = "AXTextField",
                                  .observedAt = Date(100)});
}

Citation citation() {
    return Citation{TypedID<SourceRecord>("s1"), std::nullopt, "excerpt", Date(5), "Notes", std::nullopt, std::nullopt};
}

ToolCall call(std::string id = "toolu_1") {
    return ToolCall{std::move(id), "search_memory", JSONValue::emptyObject(), ToolCallStatus::running, "Searching",
                    std::nullopt, Date(1), std::nullopt};
}

ToolResult result(std::string content = "found") {
    return ToolResult{"toolu_1", std::move(content), false, {}, {}};
}

ChatMessage message(ChatRole role, std::vector<ChatContentBlock> blocks) {
    return ChatMessage::make(TypedID<ChatMessage>("m1"), TypedID<Conversation>("c1"), role, std::move(blocks), {},
                             std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(10));
}

// MARK: - Every one-key form round-trips

template <class T>
void expectOneKeyForms(const std::vector<std::pair<T, std::string>>& table) {
    for (const auto& [value, json] : table) {
        EXPECT_EQ(encodeToString(value), json);
        EXPECT_EQ(decodeFromString<T>(json), value) << json;
        EXPECT_EQ(std::hash<T>{}(decodeFromString<T>(json)), std::hash<T>{}(value)) << json;
    }
}

TEST(AgentChatOneKeyForms, EveryCaseRoundTrips) {
    expectOneKeyForms<ConversationOrigin>({
        {ConversationOrigin::daxel(), R"({"daxel":{}})"},
        {ConversationOrigin::mainWindow(), R"({"mainWindow":{}})"},
        {ConversationOrigin::fieldAssist(field()), R"({"fieldAssist":{"_0":)" + encodeToString(field()) + "}}"},
    });
    expectOneKeyForms<ChatContentBlock>({
        {ChatContentBlock::text("hi"), R"({"text":{"_0":"hi"}})"},
        {ChatContentBlock::toolCall(call()), R"({"toolCall":{"_0":)" + encodeToString(call()) + "}}"},
        {ChatContentBlock::toolResult(result()), R"({"toolResult":{"_0":)" + encodeToString(result()) + "}}"},
        {ChatContentBlock::draft(DraftProposal{"Hi", "reply", std::nullopt, {}}),
         R"({"draft":{"_0":{"citations":[],"purpose":"reply","text":"Hi"}}})"},
        {ChatContentBlock::providerOpaque(JSONValue()), R"({"providerOpaque":{"_0":null}})"},
        {ChatContentBlock::providerOpaque(JSONValue::object({{"type", "text"}, {"text", "ctx"}})),
         R"({"providerOpaque":{"_0":{"text":"ctx","type":"text"}}})"},
    });
    expectOneKeyForms<ChatMessageStatus>({
        {ChatMessageStatus::complete(), R"({"complete":{}})"},
        {ChatMessageStatus::streaming(), R"({"streaming":{}})"},
        {ChatMessageStatus::cancelled(), R"({"cancelled":{}})"},
        {ChatMessageStatus::failed("boom"), R"({"failed":{"_0":"boom"}})"},
    });
    expectOneKeyForms<AgentTurnKind>({
        {AgentTurnKind::send("why?"), R"({"send":{"_0":"why?"}})"},
        {AgentTurnKind::regenerate(), R"({"regenerate":{}})"},
        {AgentTurnKind::editLastUserMessage("why not?"), R"({"editLastUserMessage":{"_0":"why not?"}})"},
    });
    expectOneKeyForms<AgentFailure>({
        {AgentFailure::modelUnavailable(RecallDegradation::rateLimited("Anthropic")),
         R"({"modelUnavailable":{"_0":{"rateLimited":{"provider":"Anthropic"}}}})"},
        {AgentFailure::refused(), R"({"refused":{}})"},
        {AgentFailure::cancelled(), R"({"cancelled":{}})"},
        {AgentFailure::storage("disk full"), R"({"storage":{"_0":"disk full"}})"},
        {AgentFailure::other("bad"), R"({"other":{"_0":"bad"}})"},
    });
}

TEST(AgentChatOneKeyForms, StrictDecoding) {
    expectInvalidNumberOfKeys<ConversationOrigin>(R"({"daxel":{},"mainWindow":{}})");
    expectInvalidNumberOfKeys<ConversationOrigin>(R"({})");
    EXPECT_EQ(decodeFromString<ConversationOrigin>(R"({"daxel":{"x":1},"note":2})"), ConversationOrigin::daxel());
    expectDecodingFails<ConversationOrigin>(R"({"daxel":true})", CodingError::Kind::typeMismatch);
    expectDecodingFails<ConversationOrigin>(R"({"fieldAssist":{}})", CodingError::Kind::keyNotFound);

    EXPECT_EQ(decodeFromString<ChatContentBlock>(R"({"text":{"_0":"hi"},"unrelated":1})"), ChatContentBlock::text("hi"));
    for (const char* bad : {R"({"text":{"_0":"a"},"draft":{"_0":{}}})", R"({})", R"({"unknown":{}})"})
        expectInvalidNumberOfKeys<ChatContentBlock>(bad);
    expectDecodingFails<ChatContentBlock>(R"({"text":"hi"})", CodingError::Kind::typeMismatch);

    EXPECT_EQ(decodeFromString<ChatMessageStatus>(R"({"complete":{}})"), ChatMessageStatus::complete());
    expectDecodingFails<ChatMessageStatus>(R"({"failed":{}})", CodingError::Kind::keyNotFound);

    EXPECT_EQ(decodeFromString<AgentTurnKind>(R"({"regenerate":{"x":1}})"), AgentTurnKind::regenerate());
    expectInvalidNumberOfKeys<AgentTurnKind>(R"({"send":{"_0":"a"},"regenerate":{}})");
    expectInvalidNumberOfKeys<AgentTurnKind>(R"({})");
    expectDecodingFails<AgentTurnKind>(R"({"editLastUserMessage":{}})", CodingError::Kind::keyNotFound);

    EXPECT_EQ(decodeFromString<AgentFailure>(R"({"refused":{"unrelated":1}})"), AgentFailure::refused());
    EXPECT_EQ(decodeFromString<AgentFailure>(R"({"refused":{},"note":1})"), AgentFailure::refused());
    expectInvalidNumberOfKeys<AgentFailure>(R"({"refused":{},"cancelled":{}})");
    expectInvalidNumberOfKeys<AgentFailure>(R"({})");
    expectDecodingFails<AgentFailure>(R"({"storage":{}})", CodingError::Kind::keyNotFound);
}

TEST(AgentChatOneKeyForms, CasesAndPayloadsAreToldApart) {
    EXPECT_NE(ConversationOrigin::daxel(), ConversationOrigin::mainWindow());
    EXPECT_NE(ConversationOrigin::fieldAssist(field("a")), ConversationOrigin::fieldAssist(field("b")));
    EXPECT_EQ(ConversationOrigin::fieldAssist(field("a")), ConversationOrigin::fieldAssist(field("a")));
    EXPECT_NE(AgentFailure::storage("m"), AgentFailure::other("m"));
    EXPECT_EQ(AgentFailure::refused(), AgentFailure::refused());
    EXPECT_NE(AgentTurnKind::send("q"), AgentTurnKind::editLastUserMessage("q"));
    EXPECT_NE(AgentEvent::toolFinished(call(), result("a")), AgentEvent::toolFinished(call(), result("b")));
    EXPECT_EQ(AgentEvent::toolFinished(call(), result("a")), AgentEvent::toolFinished(call(), result("a")));
    EXPECT_NE(AgentEvent::textDelta("a"), AgentEvent::failed(AgentFailure::other("a")));
    EXPECT_EQ(std::hash<AgentEvent>{}(AgentEvent::usage(LLMUsage{1, 2})),
              std::hash<AgentEvent>{}(AgentEvent::usage(LLMUsage{1, 2})));
}

// MARK: - Records

TEST(Conversation, RecordsAndTheirKeys) {
    auto conversation = Conversation::make(TypedID<Conversation>("c1"), "New chat", false, std::nullopt,
                                           ConversationOrigin::mainWindow(), std::nullopt, std::nullopt, false, Date(5));
    EXPECT_EQ(conversation.updatedAt, Date(5));
    EXPECT_EQ(Conversation::make(TypedID<Conversation>("c1"), "t", false, std::nullopt, ConversationOrigin::daxel(),
                                 std::nullopt, std::nullopt, false, Date(5), Date(9))
                  .updatedAt,
              Date(9));
    checkRecordCoding(conversation,
                      R"({"createdAt":5,"id":"c1","isPinned":false,"isTitleUserSet":false,)"
                      R"("origin":{"mainWindow":{}},"title":"New chat","updatedAt":5})");
    conversation.modelID = "m";
    conversation.summary = "so far";
    conversation.summaryThrough = TypedID<ChatMessage>("m9");
    checkRecordCoding(conversation,
                      R"({"createdAt":5,"id":"c1","isPinned":false,"isTitleUserSet":false,"modelID":"m",)"
                      R"("origin":{"mainWindow":{}},"summary":"so far","summaryThrough":"m9","title":"New chat",)"
                      R"("updatedAt":5})",
                      {"modelID", "summary", "summaryThrough"});

    ConversationSummary summary{conversation, 3, "last", std::nullopt};
    EXPECT_EQ(summary.id(), conversation.id);
    EXPECT_EQ(roundTrip(summary), summary);
    checkRecordCoding(ConversationQuery{std::nullopt, std::nullopt, 20}, R"({"limit":20})");
    EXPECT_EQ(roundTrip(ConversationQuery{"budget", Date(3), 5}), (ConversationQuery{"budget", Date(3), 5}));
}

TEST(DraftProposal, FieldIsOptionalCitationsAreNot) {
    DraftProposal draft{"Dear Ada,", "reply to Ada", std::nullopt, {}};
    checkRecordCoding(draft, R"({"citations":[],"purpose":"reply to Ada","text":"Dear Ada,"})");
    draft.fieldID = TypedID<FieldDescriptor>("f-1");
    draft.citations = {citation()};
    EXPECT_EQ(roundTrip(draft), draft);
    DraftProposal other = draft;
    other.purpose = "something else";
    EXPECT_NE(draft, other);
}

TEST(ChatMessage, VisibleText) {
    EXPECT_EQ(message(ChatRole::assistant, {ChatContentBlock::text("Hel"), ChatContentBlock::toolCall(call()),
                                            ChatContentBlock::text("lo")})
                  .text(),
              "Hello");
    EXPECT_EQ(message(ChatRole::assistant, {ChatContentBlock::text("a"), ChatContentBlock::text("b")}).text(), "ab");
    EXPECT_EQ(message(ChatRole::assistant,
                      {ChatContentBlock::toolCall(call()),
                       ChatContentBlock::providerOpaque(JSONValue::object({{"type", "text"}, {"text", "hidden"}}))})
                  .text(),
              "");
}

TEST(ChatMessage, ToolResultCarriers) {
    struct Case {
        ChatRole role;
        std::vector<ChatContentBlock> blocks;
        bool carrier;
    };
    const Case cases[] = {
        {ChatRole::user, {}, false},
        {ChatRole::user, {ChatContentBlock::toolResult(result())}, true},
        {ChatRole::user, {ChatContentBlock::toolResult(result()), ChatContentBlock::toolResult(result("b"))}, true},
        {ChatRole::user, {ChatContentBlock::toolResult(result()), ChatContentBlock::text("q")}, false},
        {ChatRole::assistant, {ChatContentBlock::toolResult(result())}, false},
        {ChatRole::user, {ChatContentBlock::text("q")}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(message(cases[i].role, cases[i].blocks).isToolResultCarrier(), cases[i].carrier) << i;
}

TEST(ChatMessage, CodingKeys) {
    ChatMessage m = message(ChatRole::user, {ChatContentBlock::text("q")});
    EXPECT_EQ(m.updatedAt, m.createdAt);
    checkRecordCoding(m,
                      R"({"blocks":[{"text":{"_0":"q"}}],"citations":[],"conversationID":"c1","createdAt":10,)"
                      R"("followUpSuggestions":[],"id":"m1","role":"user","status":{"complete":{}},"updatedAt":10})");
    m.usage = LLMUsage{10, 20};
    m.modelID = "claude";
    m.degradation = RecallDegradation::other("fallback");
    m.citations = {citation()};
    m.followUpSuggestions = {"And then?"};
    m.status = ChatMessageStatus::failed("boom");
    EXPECT_EQ(roundTrip(m), m);
    EXPECT_FALSE(decodeFromJSON<ChatMessage>(testing::withKey(encodeToJSON(m), "usage", JSONValue())).usage);
    ChatMessage later = m;
    later.updatedAt = Date(11);
    EXPECT_NE(later, m);
    EXPECT_EQ(ChatMessage::make(m.id, m.conversationID, m.role, m.blocks, {}, std::nullopt, std::nullopt,
                                ChatMessageStatus::streaming(), std::nullopt, {}, Date(10), Date(12))
                  .updatedAt,
              Date(12));
}

TEST(AgentTurnRequest, OptionalModelAndField) {
    AgentTurnRequest request{TypedID<Conversation>("c1"), AgentTurnKind::send("hi"), std::nullopt, std::nullopt};
    checkRecordCoding(request, R"({"conversationID":"c1","kind":{"send":{"_0":"hi"}}})");
    request.modelID = "m";
    request.field = field();
    EXPECT_EQ(roundTrip(request), request);
    AgentTurnRequest edited = request;
    edited.kind = AgentTurnKind::editLastUserMessage("hi");
    EXPECT_NE(edited, request);
}

// MARK: - Tools

class NamedTool final : public AgentTool {
public:
    NamedTool(std::string name, std::string tag) : name_(std::move(name)), tag_(std::move(tag)) {}
    LLMToolDefinition definition() const override {
        return LLMToolDefinition{name_, tag_, JSONValue::object({{"type", "object"}}), true};
    }
    std::string displayTitle(const JSONValue&) const override { return tag_; }
    AgentToolOutput run(const JSONValue&, const AgentToolContext&) override { return {tag_, false, {}, {}, tag_, {}}; }

private:
    std::string name_;
    std::string tag_;
};

std::shared_ptr<AgentTool> tool(std::string name, std::string tag) {
    return std::make_shared<NamedTool>(std::move(name), std::move(tag));
}

std::vector<std::string> descriptions(const AgentToolRegistry& registry) {
    std::vector<std::string> out;
    for (const auto& d : registry.definitions()) out.push_back(d.description);
    return out;
}

TEST(AgentToolRegistry, KeepsOrderAndMovesAReplacedToolLast) {
    AgentToolRegistry registry({tool("search_memory", "first"), tool("timeline", "second"),
                                tool("search_memory", "third")});
    EXPECT_EQ(descriptions(registry), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(registry.tool("search_memory")->displayTitle(JSONValue()), "third");
    EXPECT_EQ(registry.tool("Search_Memory"), nullptr);
    EXPECT_EQ(registry.tool("search"), nullptr);

    AgentToolRegistry three({tool("a", "a"), tool("b", "b"), tool("c", "c")});
    three.registerTool(tool("d", "d"));
    EXPECT_EQ(descriptions(three), (std::vector<std::string>{"a", "b", "c", "d"}));
    three.registerTool(tool("a", "a2"));
    EXPECT_EQ(descriptions(three), (std::vector<std::string>{"b", "c", "d", "a2"}));

    AgentToolRegistry empty(std::vector<std::shared_ptr<AgentTool>>{});
    EXPECT_TRUE(empty.tools.empty());
    EXPECT_TRUE(empty.definitions().empty());
    EXPECT_EQ(empty.tool("search_memory"), nullptr);
}

TEST(AgentToolOutput, EqualityAndNames) {
    AgentToolOutput a{"c", false, {}, {}, "shown", std::nullopt};
    AgentToolOutput b = a;
    EXPECT_EQ(a, b);
    b.displayResult = "other";
    EXPECT_NE(a, b);
    EXPECT_EQ(AgentToolName::videoTranscript, "get_video_transcript");
    EXPECT_EQ(AgentToolName::timeline, "timeline");
    EXPECT_EQ(AgentToolName::currentContext, "current_context");
}

}  // namespace
}  // namespace daxel
