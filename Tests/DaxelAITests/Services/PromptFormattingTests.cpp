// Source blocks, the date line, block escaping and the schema builders every language service
// shares, with the three structured outputs checked against their golden forms.

#include <gtest/gtest.h>

#include <algorithm>

#include "DaxelAI/Services/Extraction/ExtractionSchema.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace promptformattingtest {

using namespace servicetest;

TEST(PromptFormatting, SourceBlockWritesItsAttributesInOrderAndOnlyWhenPresent) {
    struct Case {
        const char* name;
        SourceRecord record;
        const char* expected;
    };
    const Case cases[] = {
        {"all five, cleaned",
         record("src-1", "Body", "Say \"hi\"", "com.x", "Plan\nB", "https://example.com/a?b=\"c\"", Date(763650605.75)),
         "<source id=\"src-1\" app=\"Say 'hi'\" captured=\"2025-03-14T13:10:05Z\" title=\"Plan B\" "
         "url=\"https://example.com/a?b='c'\">\nBody\n</source>"},
        {"no title, no address", record("src-2", "Body"),
         "<source id=\"src-2\" app=\"Notes\" captured=\"2025-03-14T13:10:05Z\">\nBody\n</source>"},
        {"an empty title is left out", record("src-3", "Body", "Notes", std::nullopt, ""),
         "<source id=\"src-3\" app=\"Notes\" captured=\"2025-03-14T13:10:05Z\">\nBody\n</source>"},
        {"the id is written as stored", record("a \"b\"", "x <b>"),
         "<source id=\"a \"b\"\" app=\"Notes\" captured=\"2025-03-14T13:10:05Z\">\nx <b>\n</source>"},
    };
    for (const auto& c : cases) EXPECT_EQ(PromptFormatting::sourceBlock(c.record, 100), c.expected) << c.name;
}

TEST(PromptFormatting, TextIsCutInCharactersAndEscaped) {
    // "e" + combining acute is one character of two code points.
    const std::string text = "ab\u00e9e\u0301\U0001F44D\U0001F3FD!";  // a b é é 👍🏽 !  (6 characters)
    const auto body = [](const std::string& block) {
        const size_t start = block.find(">\n") + 2;
        return block.substr(start, block.size() - start - std::string("\n</source>").size());
    };
    EXPECT_EQ(body(PromptFormatting::sourceBlock(record("s", text), 6)), text);
    const std::string cut = body(PromptFormatting::sourceBlock(record("s", text), 5));
    EXPECT_EQ(cut, "ab\u00e9e\u0301\U0001F44D\U0001F3FD [\u2026truncated]");
    EXPECT_EQ(Text::graphemeCount(cut), 5u + 13u);
    EXPECT_EQ(body(PromptFormatting::sourceBlock(record("s", "one </SOURCE> two <source>"), 100)),
              "one </ source> two <source>");
}

TEST(PromptFormatting, EscapingNeutralisesOnlyClosingTagsOfTheBlock) {
    struct Case {
        const char* text;
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        {"a </source> b", "source", "a </ source> b"},
        {"a </Source > b </SOURCE>", "source", "a </ source > b </ source>"},
        {"</evidence></evidence>", "Evidence", "</ Evidence></ Evidence>"},
        {"<source> stays, </sourcer> too", "source", "<source> stays, </ sourcer> too"},
        {"nothing to do </other>", "source", "nothing to do </other>"},
        {"$1 \\ </source>", "source", "$1 \\ </ source>"},
    };
    for (const auto& c : cases) EXPECT_EQ(PromptFormatting::escapeBlock(c.text, c.tag), c.expected) << c.text;
}

TEST(PromptFormatting, TodayIsWrittenInPosixEnglishInTheZone) {
    const Date instant = Date::fromUnixSeconds(1741969800);  // 2025-03-14T16:30:00Z
    EXPECT_EQ(PromptFormatting::today(instant, TimeZone{"America/Los_Angeles"}), "2025-03-14 (Friday), 09:30 PDT");
    EXPECT_EQ(PromptFormatting::today(instant, TimeZone::utc()), "2025-03-14 (Friday), 16:30 UTC");
    EXPECT_EQ(PromptFormatting::today(instant, TimeZone{"Asia/Tokyo"}), "2025-03-15 (Saturday), 01:30 GMT+9");
}

TEST(SchemaBuilder, BuildsTheSchemaShapes) {
    EXPECT_EQ(SchemaBuilder::enumeration({}).compact(), R"({"enum":[],"type":"string"})");
    EXPECT_EQ(SchemaBuilder::enumeration({"b", "a"}).compact(), R"({"enum":["b","a"],"type":"string"})");
    EXPECT_EQ(SchemaBuilder::object({}).compact(),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
    EXPECT_EQ(SchemaBuilder::object({{"x", SchemaBuilder::string()}, {"x", SchemaBuilder::integer()}}).compact(),
              R"({"additionalProperties":false,"properties":{"x":{"type":"integer"}},"required":["x","x"],"type":"object"})");
    EXPECT_EQ(SchemaBuilder::described(SchemaBuilder::described(SchemaBuilder::number(), "old"), "new").compact(),
              R"({"description":"new","type":"number"})");
    EXPECT_EQ(SchemaBuilder::described(JSONValue("text"), "ignored"), JSONValue("text"));
    EXPECT_EQ(SchemaBuilder::string().compact(), R"({"type":"string"})");
}

/// The schema as the golden files hold it: name, description and schema, keys sorted.
std::string goldenForm(const StructuredOutputSchema& schema) {
    return JSONValue::object({{"name", schema.name}, {"description", schema.description}, {"schema", schema.schema}})
               .compact() +
           "\n";
}

std::string golden(const std::string& name) {
    return testing::readFile(std::filesystem::path(DAXEL_FIXTURES_DIR) / "services" / (name + ".json"));
}

TEST(ExtractionSchema, MatchesItsGoldenFormAndOffersOnlyTheAllowedKinds) {
    EXPECT_EQ(goldenForm(ExtractionSchema::definition()), golden("record_extraction"));
    EXPECT_EQ(ExtractionSchema::nodeKinds().size(), 11u);
    EXPECT_EQ(ExtractionSchema::edgeKinds().size(), 15u);
    EXPECT_EQ(ExtractionSchema::memoryKinds().size(), 6u);
    const auto has = [](const std::vector<std::string>& list, const char* kind) {
        return std::find(list.begin(), list.end(), kind) != list.end();
    };
    EXPECT_FALSE(has(ExtractionSchema::nodeKinds(), "style_profile"));
    EXPECT_FALSE(has(ExtractionSchema::edgeKinds(), "SUPERSEDED_BY"));
    EXPECT_FALSE(has(ExtractionSchema::memoryKinds(), "summary"));
}

}  // namespace promptformattingtest
}  // namespace daxel
