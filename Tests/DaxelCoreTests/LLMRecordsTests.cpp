#include <gtest/gtest.h>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMContentBlock.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelCoreTests/RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::expectInvalidNumberOfKeys;
using testing::roundTrip;

TEST(LLMPurpose, RawValuesAndUserInitiated) {
    std::vector<LLMPurpose> userStarted;
    for (auto p : allCases<LLMPurpose>())
        if (isUserInitiated(p)) userStarted.push_back(p);
    EXPECT_EQ(userStarted, (std::vector{LLMPurpose::recall, LLMPurpose::writing, LLMPurpose::agentChat,
                                        LLMPurpose::fieldAssist}));
    EXPECT_EQ(allCases<LLMPurpose>().size(), 9u);
    EXPECT_EQ(allCases<LLMPurpose>().front(), LLMPurpose::extraction);
    EXPECT_EQ(allCases<LLMPurpose>().back(), LLMPurpose::aboutYou);
    EXPECT_EQ(parseEnum<LLMPurpose>("style_learning"), LLMPurpose::styleLearning);
    for (const char* bad : {"styleLearning", "Recall", ""}) EXPECT_FALSE(parseEnum<LLMPurpose>(bad)) << bad;
    EXPECT_EQ(allCases<LLMEffort>(),
              (std::vector{LLMEffort::low, LLMEffort::medium, LLMEffort::high, LLMEffort::xhigh, LLMEffort::max}));
}

TEST(LLMRequest, OptionalKeysAndRequiredLists) {
    EXPECT_EQ(LLMMessage::user("hi"), (LLMMessage{LLMRole::user, "hi"}));
    EXPECT_EQ(encodeToString(LLMMessage::user("hi")), R"({"content":"hi","role":"user"})");

    LLMRequest r{LLMPurpose::recall, "m", std::nullopt, {LLMMessage::user("q")}, 100, std::nullopt, std::nullopt, {}, {}};
    EXPECT_EQ(encodeToString(r),
              R"({"includedSourceIDs":[],"maxTokens":100,"messages":[{"content":"q","role":"user"}],)"
              R"("modelID":"m","purpose":"recall","stopSequences":[]})");
    EXPECT_EQ(roundTrip(r), r);
    r.temperature = 0;
    r.effort = LLMEffort::xhigh;
    EXPECT_EQ(encodeToJSON(r).find("temperature")->compact(), "0");
    EXPECT_EQ(roundTrip(r), r);

    const char* withoutStops = R"({"includedSourceIDs":[],"maxTokens":1,"messages":[],"modelID":"m","purpose":"recall"})";
    const char* withoutSources = R"({"stopSequences":[],"maxTokens":1,"messages":[],"modelID":"m","purpose":"recall"})";
    const char* badEffort =
        R"({"stopSequences":[],"includedSourceIDs":[],"maxTokens":1,"messages":[],"modelID":"m","purpose":"recall","effort":"huge"})";
    for (const char* bad : {withoutStops, withoutSources, badEffort})
        EXPECT_THROW(decodeFromString<LLMRequest>(bad), CodingError) << bad;

    LLMRequest a = r, b = r;
    a.includedSourceIDs = {TypedID<SourceRecord>("1"), TypedID<SourceRecord>("2")};
    b.includedSourceIDs = {TypedID<SourceRecord>("2"), TypedID<SourceRecord>("1")};
    EXPECT_NE(a, b);
}

TEST(LLMResponse, UsageStopReasonAndEvents) {
    EXPECT_EQ(parseEnum<LLMStopReason>("end_turn"), LLMStopReason::endTurn);
    for (const char* bad : {"endTurn", "END_TURN", "paused"}) EXPECT_FALSE(parseEnum<LLMStopReason>(bad)) << bad;

    LLMResponse r{"hi", "m", LLMStopReason::maxTokens, std::nullopt};
    EXPECT_EQ(encodeToString(r), R"({"modelID":"m","stopReason":"max_tokens","text":"hi"})");
    EXPECT_EQ(roundTrip(r), r);
    EXPECT_THROW(decodeFromString<LLMResponse>(R"({"modelID":"m","text":"hi"})"), CodingError);
    r.usage = LLMUsage{0, 0};
    EXPECT_EQ(encodeToJSON(r).find("usage")->compact(), R"({"inputTokens":0,"outputTokens":0})");

    StructuredLLMResponse s{JSONValue::object({{"a", JSONValue::array({1, nullptr})}}), "m", std::nullopt};
    EXPECT_EQ(roundTrip(s), s);

    EXPECT_NE(LLMStreamEvent::textDelta("a"), LLMStreamEvent::completed(LLMResponse{"a", "m", LLMStopReason::endTurn, {}}));
    EXPECT_EQ(std::hash<LLMStreamEvent>{}(LLMStreamEvent::textDelta("a")),
              std::hash<LLMStreamEvent>{}(LLMStreamEvent::textDelta("a")));
}

TEST(ProviderHealth, OneKeyFormsAndDescriptor) {
    EXPECT_EQ(parseEnum<ProviderKind>("openai_compatible"), ProviderKind::openAICompatible);
    EXPECT_FALSE(parseEnum<ProviderKind>("openAICompatible"));
    EXPECT_FALSE(parseEnum<ProviderKind>("OpenAI"));
    EXPECT_EQ(allCases<ProviderKind>(), (std::vector{ProviderKind::anthropic, ProviderKind::openAICompatible}));

    const std::pair<ProviderHealth, const char*> forms[] = {
        {ProviderHealth::ok("m", 0.25), R"({"ok":{"latency":0.25,"modelID":"m"}})"},
        {ProviderHealth::missingKey(), R"({"missingKey":{}})"},
        {ProviderHealth::unauthorized("bad key"), R"({"unauthorized":{"message":"bad key"}})"},
        {ProviderHealth::modelUnavailable("m", "no"), R"({"modelUnavailable":{"message":"no","modelID":"m"}})"},
        {ProviderHealth::unreachable("down"), R"({"unreachable":{"message":"down"}})"},
        {ProviderHealth::blockedByPrivacySettings(), R"({"blockedByPrivacySettings":{}})"},
    };
    for (const auto& [health, json] : forms) {
        EXPECT_EQ(encodeToString(health), json);
        EXPECT_EQ(decodeFromString<ProviderHealth>(json), health) << json;
    }
    EXPECT_EQ(decodeFromString<ProviderHealth>(R"({"unreachable":{"message":"down"},"note":1})"),
              ProviderHealth::unreachable("down"));
    auto decode = [](const char* j) { return decodeFromString<ProviderHealth>(j); };
    expectInvalidNumberOfKeys<ProviderHealth>(R"({"missingKey":{},"ok":{"modelID":"m","latency":1}})");
    expectInvalidNumberOfKeys<ProviderHealth>(R"({})");
    EXPECT_THROW(decode(R"({"ok":{"modelID":"m"}})"), CodingError);
    EXPECT_NE(ProviderHealth::ok("m", 0.25), ProviderHealth::ok("m", 0.5));

    ProviderDescriptor d{TypedID<ProviderConfiguration>("p"), ProviderKind::anthropic, "A", "https://a.example", false};
    EXPECT_EQ(roundTrip(d), d);
    ProviderDescriptor local = d;
    local.isLocal = true;
    EXPECT_NE(d, local);
    EXPECT_THROW(decodeFromString<ProviderDescriptor>(R"({"id":"p","kind":"anthropic","displayName":"A","baseURL":"x"})"),
                 CodingError);
}

TEST(LLMContentBlock, OneKeyFormsRoundTrip) {
    EXPECT_EQ(LLMBlockMessage::user("").content, std::vector{LLMContentBlock::text("")});
    const std::vector<LLMContentBlock> blocks = {
        LLMContentBlock::text("hi"),
        LLMContentBlock::toolUse("t1", "search_memory", JSONValue::object({{"q", "x"}, {"n", nullptr}})),
        LLMContentBlock::toolResult("t1", "found", true),
        LLMContentBlock::opaque(JSONValue::object({{"type", "thinking"}, {"nested", JSONValue::array({nullptr, 1.5})}})),
        LLMContentBlock::opaque(JSONValue()),
    };
    for (const auto& b : blocks) EXPECT_EQ(roundTrip(b), b) << encodeToString(b);
    EXPECT_EQ(encodeToString(blocks[2]), R"({"toolResult":{"content":"found","isError":true,"toolUseID":"t1"}})");
    EXPECT_EQ(encodeToString(blocks[4]), R"({"opaque":{"_0":null}})");
    LLMBlockMessage m{LLMRole::assistant, blocks};
    EXPECT_EQ(roundTrip(m), m);

    auto decode = [](const char* j) { return decodeFromString<LLMContentBlock>(j); };
    EXPECT_EQ(decode(R"({"text":{"_0":"a"},"type":"text"})"), LLMContentBlock::text("a"));
    expectInvalidNumberOfKeys<LLMContentBlock>(R"({"text":{"_0":"a"},"opaque":{"_0":1}})");
    expectInvalidNumberOfKeys<LLMContentBlock>(R"({})");
    EXPECT_THROW(decode(R"({"toolResult":{"content":"c","toolUseID":"t"}})"), CodingError);
    EXPECT_THROW(decodeFromString<LLMBlockMessage>(R"({"content":[]})"), CodingError);
    EXPECT_THROW(decodeFromString<LLMBlockMessage>(R"({"role":"system","content":[]})"), CodingError);

    EXPECT_NE(LLMContentBlock::toolUse("a", "n", JSONValue(1)), LLMContentBlock::toolUse("a", "n", JSONValue(2)));
}

TEST(LLMToolResponse, TextAndToolUses) {
    LLMToolResponse r{{LLMContentBlock::text("Hel"), LLMContentBlock::toolUse("1", "t", JSONValue::emptyObject()),
                       LLMContentBlock::opaque(JSONValue::object({{"type", "text"}, {"text", "ignored"}})),
                       LLMContentBlock::text("lo"), LLMContentBlock::toolUse("2", "t", JSONValue::emptyObject())},
                      "m",
                      LLMStopReason::toolUse,
                      std::nullopt};
    EXPECT_EQ(r.text(), "Hello");
    auto uses = r.toolUses();
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].id, "1");
    EXPECT_EQ(uses[1].id, "2");
    EXPECT_EQ(LLMToolResponse{}.text(), "");
    EXPECT_EQ(roundTrip(r), r);
    EXPECT_FALSE(decodeFromString<LLMToolResponse>(R"({"content":[],"modelID":"m","stopReason":"end_turn"})").usage);
}

TEST(LLMToolRequest, RequiredKeys) {
    LLMToolRequest r;
    r.modelID = "m";
    r.maxTokens = 5;
    r.tools = {LLMToolDefinition{"search_memory", "Search.", JSONValue::object({{"type", "object"}}), true}};
    EXPECT_EQ(encodeToJSON(r).find("system"), nullptr);
    EXPECT_EQ(encodeToJSON(r).find("effort"), nullptr);
    EXPECT_EQ(roundTrip(r), r);
    EXPECT_THROW(decodeFromString<LLMToolRequest>(
                     R"({"purpose":"agent_chat","modelID":"m","messages":[],"tools":[],"maxTokens":1})"),
                 CodingError);
    EXPECT_THROW(decodeFromString<LLMToolDefinition>(R"({"name":"n","description":"d","inputSchema":{}})"),
                 CodingError);
    EXPECT_NE(LLMToolStreamEvent::toolUseStarted("1", "a"), LLMToolStreamEvent::toolUseReady("1", "a", JSONValue()));
}

TEST(UUIDText, UpperCaseWrittenAnyCaseRead) {
    UUID id = UUID::make();
    EXPECT_EQ(id.uuidString().size(), 36u);
    EXPECT_EQ(UUID::parse(id.lowercasedString()), id);
    EXPECT_EQ(encodeToString(*UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")),
              R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")");
    EXPECT_EQ(decodeFromString<UUID>(R"("e621e1f8-C36C-495a-93fc-0c247a3e6e5f")"),
              *UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_THROW(decodeFromString<UUID>(R"("not-a-uuid")"), CodingError);
    EXPECT_NE(UUID::make(), UUID::make());
}

}  // namespace
}  // namespace daxel
