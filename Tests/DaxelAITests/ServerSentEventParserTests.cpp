#include "DaxelAI/Transport/ServerSentEventParser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace daxel {
namespace {

using Events = std::vector<ServerSentEvent>;

Events parse(const std::vector<std::string>& lines) {
    ServerSentEventParser parser;
    Events events;
    for (const auto& line : lines)
        if (auto event = parser.consume(line)) events.push_back(*event);
    return events;
}

ServerSentEvent named(std::string event, std::string data) { return {std::move(event), std::move(data)}; }
ServerSentEvent unnamed(std::string data) { return {std::nullopt, std::move(data)}; }

TEST(ServerSentEventParser, TurnsLinesIntoEvents) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Events expected;
    };
    const std::vector<Case> cases = {
        {"a name applies to the next data line only", {"event: update", "data: {}", "data: {}"}, {named("update", "{}"), unnamed("{}")}},
        {"no space after the colon", {"data:[DONE]"}, {unnamed("[DONE]")}},
        {"one space after the colon is dropped", {"data: [DONE]"}, {unnamed("[DONE]")}},
        {"only one space is dropped", {"data:  x"}, {unnamed(" x")}},
        {"a field name without a colon", {"data"}, {unnamed("")}},
        {"a comment keeps the pending name", {"event: ping", ": keep-alive", "data: 1"}, {named("ping", "1")}},
        {"an empty line clears the name", {"event: ping", "", "data: 1"}, {unnamed("1")}},
        {"a trailing carriage return is dropped", {"data: x\r"}, {unnamed("x")}},
        {"a line that is only a carriage return clears the name", {"event: a", "\r", "data: x"}, {unnamed("x")}},
        {"id and retry change nothing", {"event: e", "id: 7", "retry: 100", "data: d"}, {named("e", "d")}},
        {"an empty event name is a name", {"event:", "data: d"}, {named("", "d")}},
        {"field names are exact", {"Data: x", "data : y", "DATA: z"}, {}},
        {"the value keeps later colons", {"data: {\"a\":\"b:c\"}"}, {unnamed("{\"a\":\"b:c\"}")}},
        {"U+2028 inside the data stays", {"data: \"a\xE2\x80\xA8" "b\""}, {unnamed("\"a\xE2\x80\xA8" "b\"")}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.lines), c.expected) << c.name;
}

TEST(ServerSentEventParser, KeepsThePendingNameUntilUsed) {
    ServerSentEventParser parser;
    EXPECT_EQ(parser.consume("event: message_start"), std::nullopt);
    EXPECT_EQ(parser.pendingEvent(), std::optional<std::string>("message_start"));
    EXPECT_EQ(parser.consume("retry: 5"), std::nullopt);
    EXPECT_EQ(parser.pendingEvent(), std::optional<std::string>("message_start"));
    EXPECT_EQ(parser.consume("data: {}"), named("message_start", "{}"));
    EXPECT_EQ(parser.pendingEvent(), std::nullopt);
}

}  // namespace
}  // namespace daxel
