#include <gtest/gtest.h>

#include "DaxelMCP/MCPArguments.hpp"
#include "DaxelMCP/MCPDates.hpp"
#include "DaxelMCP/MCPEncoding.hpp"
#include "MCPTestSupport.hpp"

namespace daxel::testing {
namespace {

MCPArguments args(const char* json) { return MCPArguments(*JSONValue::parse(json).objectValue()); }

TEST(MCPArguments, ReadersAcceptAndRefuseWithTheirMessages) {
    EXPECT_EQ(args(R"({"query":"  two words \n"})").string("query"), "two words");
    EXPECT_FALSE(args(R"({"query":"   "})").string("query").has_value());
    EXPECT_FALSE(args(R"({"query":null})").string("query").has_value());

    struct Case {
        const char* json;
        std::function<void(const MCPArguments&)> read;
        const char* message;
    } refused[] = {
        {R"({"query":" "})", [](const MCPArguments& a) { a.requiredString("query"); }, "'query' is required."},
        {R"({})", [](const MCPArguments& a) { a.requiredString("query"); }, "'query' is required."},
        {R"({"query":3})", [](const MCPArguments& a) { a.string("query"); }, "'query' must be a string."},
        {R"({"limit":5.5})", [](const MCPArguments& a) { a.integer("limit", 10, 1, 50); }, "'limit' must be an integer between 1 and 50."},
        {R"({"limit":0})", [](const MCPArguments& a) { a.integer("limit", 10, 1, 50); }, "'limit' must be an integer between 1 and 50."},
        {R"({"limit":51})", [](const MCPArguments& a) { a.integer("limit", 10, 1, 50); }, "'limit' must be an integer between 1 and 50."},
        {R"({"limit":1e300})", [](const MCPArguments& a) { a.integer("limit", 10, 1, 50); }, "'limit' must be an integer between 1 and 50."},
        {R"({"limit":"5"})", [](const MCPArguments& a) { a.integer("limit", 10, 1, 50); }, "'limit' must be an integer."},
        {R"({"hours":2160.5})", [](const MCPArguments& a) { a.number("hours", 0, 2160); }, "'hours' must be between 0.0 and 2160.0."},
        {R"({"hours":-1})", [](const MCPArguments& a) { a.number("hours", 0, 2160); }, "'hours' must be between 0.0 and 2160.0."},
        {R"({"hours":"1"})", [](const MCPArguments& a) { a.number("hours", 0, 2160); }, "'hours' must be a number."},
        {R"({"flag":1})", [](const MCPArguments& a) { a.boolean("flag", false); }, "'flag' must be true or false."},
        {R"({"flag":"true"})", [](const MCPArguments& a) { a.boolean("flag", false); }, "'flag' must be true or false."},
        {R"({"apps":["a",1]})", [](const MCPArguments& a) { a.strings("apps"); }, "'apps' must be an array of strings."},
        {R"({"apps":{}})", [](const MCPArguments& a) { a.strings("apps"); }, "'apps' must be an array of strings."},
        {R"({"types":["memory","Memory"]})", [](const MCPArguments& a) { a.enumValues<SearchTargetKind>("types"); },
         "'Memory' is not a valid value for 'types'."},
        {R"({"since":"yesterday"})", [](const MCPArguments& a) { a.date("since"); },
         "'since' must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z."},
        {R"({"since":"2026-13-01"})", [](const MCPArguments& a) { a.date("since"); },
         "'since' must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z."},
        {R"({"since":7})", [](const MCPArguments& a) { a.date("since"); }, "'since' must be a string."},
    };
    for (const auto& c : refused) EXPECT_EQ(toolErrorOf([&] { c.read(args(c.json)); }), c.message) << c.json;

    EXPECT_EQ(args(R"({})").integer("limit", 10, 1, 50), 10);
    EXPECT_EQ(args(R"({"limit":null})").integer("limit", 10, 1, 50), 10);
    EXPECT_EQ(args(R"({"limit":5.0})").integer("limit", 10, 1, 50), 5);
    EXPECT_EQ(args(R"({"hours":0})").number("hours", 0, 2160), 0.0);
    EXPECT_EQ(args(R"({"hours":2160})").number("hours", 0, 2160), 2160.0);
    EXPECT_EQ(args(R"({"apps":" a "})").strings("apps"), std::vector<std::string>{" a "});
    EXPECT_EQ(args(R"({"apps":[]})").strings("apps"), std::vector<std::string>{});
    EXPECT_EQ(args(R"({"types":"memory"})").enumValues<SearchTargetKind>("types"),
              std::set<SearchTargetKind>{SearchTargetKind::memory});
    EXPECT_FALSE(args(R"({"since":"  "})").date("since").has_value());
    EXPECT_FALSE(args(R"({"unused":{"deep":[1]}})").string("query").has_value());  // unknown keys never looked at
}

TEST(MCPArguments, WhatAToolTakesIsBounded) {
    const auto text = MCPArguments::fromText;
    // A question of at most so many characters (not bytes), trimmed.
    std::string longest;
    for (size_t i = 0; i < MCPArguments::longestQuestion; ++i) longest += "\u00e9";
    EXPECT_EQ(text(R"({"query":"  )" + longest + R"( "})").string("query", MCPArguments::longestQuestion)->size(),
              2 * MCPArguments::longestQuestion);
    EXPECT_EQ(toolErrorOf([&] {
                  text(R"({"query":")" + longest + R"(e"})").requiredString("query", MCPArguments::longestQuestion);
              }),
              "'query' must be at most 4000 characters.");
    // A list of at most so many values, refused before it is all read.
    std::string list = R"({"apps":[)";
    for (size_t i = 0; i <= MCPArguments::mostListValues; ++i) list += i == 0 ? R"("a")" : R"(,"a")";
    EXPECT_EQ(toolErrorOf([&] { text(list + "]}").strings("apps"); }), "'apps' may hold at most 1000 values.");
    EXPECT_EQ(text(R"({"apps":[)" + std::string(R"("a",)") + R"("b"]})").strings("apps"),
              (std::vector<std::string>{"a", "b"}));
    // At most so many members; a repeated one counts once and reads as its last value.
    std::string members = "{";
    for (size_t i = 0; i <= MCPArguments::mostMembers; ++i) members += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
    EXPECT_EQ(toolErrorOf([&] { text(members + "}"); }), "The arguments hold more than 256 members.");
    EXPECT_EQ(text(R"({"query":"a","query":"b"})").string("query"), "b");
    EXPECT_EQ(toolErrorOf([] { MCPArguments::fromText("[1]"); }), "arguments must be an object.");
}

TEST(MCPDates, ReadsTheThreeFormsAndWritesWholeSecondsInUTC) {
    const Date morning = *DateText::parseISO8601("2026-10-12T09:30:00Z");
    EXPECT_EQ(MCPDates::parse("2026-10-12T09:30:00Z"), morning);
    EXPECT_EQ(MCPDates::parse("2026-10-12T09:30:00.250Z"), morning.adding(0.25));
    EXPECT_EQ(MCPDates::parse("2026-10-12T11:30:00+0200"), morning);
    EXPECT_EQ(MCPDates::parse("2026-10-12T11:30:00+02:00"), morning);
    EXPECT_EQ(MCPDates::parse("2026-10-12"), *DateText::parseISO8601("2026-10-12T00:00:00Z"));
    EXPECT_EQ(MCPDates::parse("+2026-+10-12"), MCPDates::parse("2026-10-12"));
    EXPECT_EQ(MCPDates::parse("2026-04-31"), MCPDates::parse("2026-05-01"));  // rolls over
    for (const char* bad : {"yesterday", "2026-13-01", "2026-10-00", "2026-10", "2026-10-12-01", "2026-1x-12",
                            "2026-10-12T09:30Z", "2026-10-12T09:30:00",
                            // empty pieces and years outside 1 to 9999
                            "-2026-10-12", "2026--10--12", "2026-10-12-", "--", "0-01-01", "10000-01-01",
                            "99999999999999999999999-01-01", "2026-10-12T09:30:00.Z", "2026-10-12T09:30:00.1xZ"})
        EXPECT_FALSE(MCPDates::parse(bad).has_value()) << bad;
    EXPECT_EQ(MCPDates::parse("9999-12-31"), DateText::parseISO8601("9999-12-31T00:00:00Z"));
    EXPECT_EQ(MCPDates::parse("1-01-01"), DateText::parseISO8601("0001-01-01T00:00:00Z"));
    // A fraction of any length, rounded to the millisecond.
    const struct {
        std::string text;
        double seconds;
    } fractions[] = {
        {"2026-10-12T09:30:00." + std::string(330, '0') + "1Z", 0},
        {"2026-10-12T09:30:00.1Z", 0.1},
        {"2026-10-12T09:30:00.2504Z", 0.25},
        {"2026-10-12T09:30:00.2505Z", 0.251},
        {"2026-10-12T09:30:00.9999" + std::string(400, '9') + "Z", 1},
        {"2026-10-12T09:30:00.123456789+0000", 0.123},
    };
    for (const auto& f : fractions) EXPECT_EQ(MCPDates::parse(f.text), morning.adding(f.seconds)) << f.text.substr(0, 40);
    EXPECT_EQ(MCPDates::format(morning.adding(0.9)), "2026-10-12T09:30:00Z");
    EXPECT_EQ(MCPDates::formatPrecisely(morning.adding(0.25)), "2026-10-12T09:30:00.250Z");
    EXPECT_EQ(MCPDates::formatPrecisely(morning), "2026-10-12T09:30:00Z");
}

TEST(MCPEncoding, SourcesAreCutAtWholeCharactersAndKeepEveryKey) {
    SourceRecord r = capture("s1", std::string(500, 'a'), day(1));
    r.app.bundleID.reset();
    auto whole = MCPEncoding::source(r, 500);
    EXPECT_EQ(*whole.find("text_truncated"), JSONValue(false));
    EXPECT_EQ(whole.find("text")->stringValue()->size(), 500u);
    auto cut = MCPEncoding::source(r, 499);
    EXPECT_EQ(*cut.find("text"), JSONValue(std::string(499, 'a') + "\u2026"));
    EXPECT_EQ(*cut.find("text_truncated"), JSONValue(true));
    EXPECT_EQ(whole.objectValue()->size(), 12u);
    for (const char* key : {"window_title", "url", "document_path"}) EXPECT_TRUE(whole.find(key)->isNull()) << key;
    EXPECT_EQ(whole.find("app")->compact(), R"({"bundle_id":null,"name":"Notes"})");
    EXPECT_EQ(*whole.find("captured_at"), JSONValue(MCPDates::format(day(1))));

    // A thumbs-up with a skin tone and an e with two combining accents are one character each.
    r.text = "\U0001F44D\U0001F3FD" "e\u0301\u0302" "z";
    EXPECT_EQ(*MCPEncoding::source(r, 2).find("text"), JSONValue("\U0001F44D\U0001F3FD" "e\u0301\u0302" "\u2026"));
    EXPECT_EQ(*MCPEncoding::source(r, 3).find("text_truncated"), JSONValue(false));
}

TEST(MCPEncoding, RecordsUseNullForMissingValuesAndRoundToFourDecimals) {
    Node n = entity("n1", "Ada", NodeKind::styleProfile, 0.33333);
    n.provenance.evidence = {EvidenceRef{TypedID<SourceRecord>("s1")}};
    auto node = MCPEncoding::node(n);
    EXPECT_EQ(node.objectValue()->size(), 12u);
    EXPECT_TRUE(node.find("summary")->isNull());
    EXPECT_EQ(node.find("attributes")->compact(), "{}");
    EXPECT_EQ(node.find("aliases")->compact(), "[]");
    EXPECT_EQ(node.find("confidence")->compact(), "0.3333");
    EXPECT_EQ(*node.find("kind"), JSONValue("style_profile"));
    EXPECT_EQ(node.find("provenance")->find("evidence")->compact(), R"([{"excerpt":null,"source_id":"s1"}])");

    Memory m;
    m.id = TypedID<Memory>("m1");
    m.confidence = Confidence(0.87655);
    auto memory = MCPEncoding::memory(m);
    EXPECT_EQ(memory.objectValue()->size(), 11u);
    EXPECT_TRUE(memory.find("superseded_by")->isNull());
    EXPECT_TRUE(memory.find("occurred_at")->isNull());
    EXPECT_EQ(memory.find("evidence")->compact(), "[]");
    EXPECT_EQ(memory.find("confidence")->compact(), "0.8766");

    RetrievedItem item;
    item.target = SearchTarget::memory(TypedID<Memory>("m1"));
    item.score = 0.00004;
    item.ranks = {{RetrievalSignal::fullText, 3}};
    auto hit = MCPEncoding::retrievedItem(item);
    EXPECT_EQ(hit.objectValue()->size(), 11u);
    EXPECT_EQ(hit.find("score")->compact(), "0");
    EXPECT_EQ(hit.find("ranks")->compact(), R"({"full_text":3})");
    EXPECT_EQ(*hit.find("type"), JSONValue("memory"));
    EXPECT_EQ(MCPEncoding::rounded(0.87654), 0.8765);
    EXPECT_EQ(MCPEncoding::rounded(1), 1.0);
}

}  // namespace
}  // namespace daxel::testing
