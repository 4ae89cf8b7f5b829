#include <gtest/gtest.h>

#include "DaxelCore/Models/AgentChat/ToolCall.hpp"
#include "DaxelCoreTests/RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::checkRecordCoding;
using testing::expectDecodingFails;
using testing::roundTrip;

ToolCall runningCall(JSONValue input = JSONValue::object({{"query", "budget"}})) {
    return ToolCall{"toolu_1", "search_memory", std::move(input), ToolCallStatus::running, "Searching memory",
                    std::nullopt, Date(100), std::nullopt};
}

TEST(ToolCallStatus, RawValues) {
    EXPECT_EQ(encodeToString(ToolCallStatus::skippedBudget), R"("skipped_budget")");
    for (const char* bad : {R"("skippedBudget")", R"("Running")"})
        expectDecodingFails<ToolCallStatus>(bad, CodingError::Kind::dataCorrupted);
    EXPECT_EQ(parseEnum<ToolCallStatus>("cancelled"), ToolCallStatus::cancelled);
}

TEST(ToolCall, RunningCallLeavesOutItsOutcome) {
    ToolCall call = runningCall();
    EXPECT_EQ(encodeToString(call), R"({"displayTitle":"Searching memory","id":"toolu_1","input":{"query":"budget"},)"
                                    R"("name":"search_memory","startedAt":100,"status":"running"})");
    EXPECT_EQ(roundTrip(call), call);
    call.status = ToolCallStatus::succeeded;
    call.displayResult = "3 results";
    call.finishedAt = Date(101);
    EXPECT_EQ(roundTrip(call), call);
    for (const char* key : {"displayTitle", "startedAt", "id", "name", "input", "status"}) {
        JSONValue json = testing::withoutKey(encodeToJSON(call), key);
        expectDecodingFails<ToolCall>(json.compact(), CodingError::Kind::keyNotFound);
    }
    EXPECT_FALSE(decodeFromJSON<ToolCall>(testing::withKey(encodeToJSON(call), "finishedAt", JSONValue())).finishedAt);
}

TEST(ToolCall, InputIsKeptAsItsJSONValue) {
    for (const JSONValue& input : {JSONValue(), JSONValue::array({1, "a", nullptr}),
                                   JSONValue::object({{"a", JSONValue::object({{"b", JSONValue::array({true})}})}})})
        EXPECT_EQ(roundTrip(runningCall(input)), runningCall(input)) << input.compact();
    EXPECT_NE(runningCall(JSONValue::object({{"a", JSONValue::object({{"b", 1}})}})),
              runningCall(JSONValue::object({{"a", JSONValue::object({{"b", 2}})}})));
}

TEST(ToolResult, ListsAreAlwaysWrittenAndRequired) {
    ToolResult empty{"toolu_1", "Nothing found.", false, {}, {}};
    checkRecordCoding(empty,
                      R"({"citations":[],"content":"Nothing found.","includedSourceIDs":[],"isError":false,)"
                      R"("toolCallID":"toolu_1"})");
    ToolResult full{"toolu_1",
                    "Found",
                    true,
                    {Citation{TypedID<SourceRecord>("s1"), std::nullopt, "excerpt", Date(5), "Notes", std::nullopt,
                              "https://example.com/a"}},
                    {TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")}};
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(full.toolCallID, runningCall().id);
}

}  // namespace
}  // namespace daxel
