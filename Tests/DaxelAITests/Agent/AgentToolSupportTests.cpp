#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::toolsupporttest {

using servicetest::record;

AgentToolInput input(std::string_view json) { return AgentToolInput{JSONValue::parse(json)}; }

/// The sentence the call throws, or "-" when it does not throw.
std::string thrown(const std::function<void()>& body) {
    try {
        body();
    } catch (const AgentToolInputError& e) {
        return e.message;
    }
    return "-";
}

TEST(AgentToolInputTest, IntegersClampButDefaultsStandAsGiven) {
    struct Case {
        const char* json;
        int64_t expected;  // -999: throws
    } cases[] = {
        {R"({"n": 100})", 30},  {R"({"n": -5})", 1},      {R"({"n": 7.0})", 7},     {R"({"n": 7.5})", -999},
        {R"({"n": "7"})", -999}, {R"({"n": true})", -999}, {R"({"n": [7]})", -999}, {R"({})", 99},
        {R"({"n": null})", 99}, {R"([7])", 99},
        // Beyond 64 bits: clamped to its side, never a crash.
        {R"({"n": 123456789012345678901234567890})", 30}, {R"({"n": -1e300})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto in = input(c.json);
        if (c.expected == -999) {
            EXPECT_EQ(thrown([&] { in.integer("n", {1, 30}, 99); }), "`n` must be an integer.");
        } else {
            EXPECT_EQ(in.integer("n", {1, 30}, 99), c.expected);
        }
    }
}

TEST(AgentToolInputTest, StringListsOnlyOfAllowedWords) {
    const std::set<std::string> allowed{"source", "memory", "node"};
    EXPECT_EQ(input(R"({"k": ["node"]})").strings("k", allowed), std::vector<std::string>{"node"});
    EXPECT_EQ(input(R"({"k": ["node", "node"]})").strings("k", allowed), (std::vector<std::string>{"node", "node"}));
    EXPECT_EQ(input(R"({"k": []})").strings("k", allowed), std::nullopt);
    EXPECT_EQ(input(R"({"k": null})").strings("k", allowed), std::nullopt);
    EXPECT_EQ(input(R"({})").strings("k", allowed), std::nullopt);
    for (const char* json : {R"({"k": ["node", 3]})", R"({"k": ["nodes"]})", R"({"k": [" node"]})"})
        EXPECT_EQ(thrown([&] { input(json).strings("k", allowed); }), "`k` accepts only: memory, node, source.") << json;
    EXPECT_EQ(thrown([&] { input(R"({"k": "node"})").strings("k", allowed); }), "`k` must be an array of strings.");
    EXPECT_EQ(thrown([&] { input(R"({"k": ["a"]})").strings("k", {}); }), "`k` accepts only: .");
}

TEST(AgentToolInputTest, IntegerListsTruncateAndSkip) {
    EXPECT_EQ(input(R"({"e": [1, "2", 3.7, -2.9, null]})").integers("e"), (std::vector<int64_t>{1, 3, -2}));
    EXPECT_EQ(input(R"({})").integers("e"), std::vector<int64_t>{});
    EXPECT_EQ(input(R"({"e": null})").integers("e"), std::vector<int64_t>{});
    EXPECT_EQ(input(R"({"e": [1e300, 99999999999999999999999, 4]})").integers("e"), std::vector<int64_t>{4});
    EXPECT_EQ(thrown([&] { input(R"({"e": "1"})").integers("e"); }), "`e` must be an array of integers.");
}

TEST(AgentToolInputTest, StringsAreTrimmedAndBlankIsAbsent) {
    EXPECT_EQ(input(R"({"q": "  Atlas \n"})").string("q"), "Atlas");
    for (const char* json : {R"({"q": "   "})", R"({"q": 3})", R"({"q": null})", R"({})", R"("q")"}) {
        EXPECT_EQ(input(json).string("q"), std::nullopt) << json;
        EXPECT_EQ(thrown([&] { input(json).requiredString("q"); }), "`q` is required and must be a non-empty string.")
            << json;
    }
}

TEST(AgentToolInputTest, DatesInTheFormsTheModelMaySend) {
    const GregorianCalendar berlin(TimeZone{"Europe/Berlin"});
    const auto at = [](const char* iso) { return *DateText::parseISO8601(iso); };
    struct Case {
        const char* text;
        std::optional<Date> expected;  // none: throws
    } cases[] = {
        {"2026-10-12", at("2026-10-11T22:00:00Z")},
        {"2026-10-12T09:00:00Z", at("2026-10-12T09:00:00Z")},
        {"2026-10-12T09:00:00.250+02:00", at("2026-10-12T07:00:00Z").adding(0.25)},
        {"2026-10-12 09:00", at("2026-10-12T07:00:00Z")},
        {"2026-10-12T09:00", at("2026-10-12T07:00:00Z")},
        {"2026-10-12T09:00:00", at("2026-10-12T07:00:00Z")},
        {"yesterday", std::nullopt},
        {"12/10/2026", std::nullopt},
        {"2026-02-30", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto in = AgentToolInput{JSONValue::object({{"d", c.text}})};
        if (c.expected) {
            EXPECT_EQ(in.date("d", berlin), c.expected);
        } else {
            EXPECT_EQ(thrown([&] { in.date("d", berlin); }),
                      "`d` must be an ISO 8601 date or date-time, e.g. 2026-10-12 or 2026-10-12T09:00:00+02:00.");
        }
    }
    EXPECT_EQ(input(R"({"d": "  "})").date("d", berlin), std::nullopt);
    EXPECT_EQ(input(R"({"d": 20261012})").date("d", berlin), std::nullopt);
}

TEST(AgentToolInputTest, DateRanges) {
    AgentToolContext context;
    context.calendar = std::make_shared<GregorianCalendar>(TimeZone::utc());
    context.now = *DateText::parseISO8601("2026-10-12T12:00:00Z");
    const auto range = [&](JSONValue json) { return AgentToolInput{std::move(json)}.dateRange("since", "until", context); };
    EXPECT_EQ(range(JSONValue::emptyObject()), std::nullopt);
    auto sinceOnly = range(JSONValue::object({{"since", "2026-10-10"}}));
    ASSERT_TRUE(sinceOnly);
    EXPECT_EQ(sinceOnly->start, *DateText::parseISO8601("2026-10-10T00:00:00Z"));
    EXPECT_EQ(sinceOnly->end(), context.now);
    auto future = range(JSONValue::object({{"since", "2026-10-20"}}));
    ASSERT_TRUE(future);
    EXPECT_EQ(future->duration, 0);
    EXPECT_EQ(future->start, *DateText::parseISO8601("2026-10-20T00:00:00Z"));
    auto same = range(JSONValue::object({{"since", "2026-10-10"}, {"until", "2026-10-10"}}));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->duration, 0);
    auto untilOnly = range(JSONValue::object({{"until", "2026-10-10"}}));
    ASSERT_TRUE(untilOnly);
    EXPECT_EQ(untilOnly->end(), *DateText::parseISO8601("2026-10-10T00:00:00Z"));
    EXPECT_EQ(thrown([&] { range(JSONValue::object({{"since", "2026-10-11"}, {"until", "2026-10-10"}})); }),
              "`since` must be before `until`.");
}

TEST(AgentDatesTest, ShortTimesOfTodayAndOtherDays) {
    const GregorianCalendar utc(TimeZone::utc());
    const Date now = Date::systemNow();
    const Date earlierToday = utc.startOfDay(now).adding(9 * 3600 + 5 * 60);
    EXPECT_EQ(AgentDates::shortText(earlierToday, utc), "9:05");
    EXPECT_EQ(AgentDates::shortText(*DateText::parseISO8601("2020-10-12T09:05:00Z"), utc), "Oct 12, 9:05");
}

TEST(AgentToolOutputBuilderTest, CitesWithPlaceholdersAndKeepsSourcesOnce) {
    AgentToolOutputBuilder builder;
    Citation a{TypedID<SourceRecord>("s1"), std::nullopt, "x", Date(), "Notes", std::nullopt, std::nullopt};
    EXPECT_EQ(builder.cite(a), "\u27E61\u27E7");
    EXPECT_EQ(builder.cite(a), "\u27E62\u27E7");
    EXPECT_EQ(builder.citations.size(), 2u);
    EXPECT_EQ(builder.includedSourceIDs, std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("s1")});
}

TEST(AgentToolOutputBuilderTest, RedactsThenCutsAtSixThousandCharacters) {
    const auto contentOf = [](std::vector<std::string> lines) {
        AgentToolOutputBuilder b;
        b.lines = std::move(lines);
        return b.output("Found").content;
    };
    // Two lines of 2999 characters and the line feed: exactly 6000, not cut; one more is cut.
    const std::string half(2999, 'e');
    EXPECT_EQ(contentOf({half, half + "\u00E9"}), half + "\n" + half + "\u00E9");
    const std::string cut = contentOf({half, half + "ab"});
    EXPECT_EQ(cut, half + "\n" + half + "a\n[\u2026more results were cut to fit; narrow the request to see them]");
    // A credential is redacted before the length is measured.
    const std::string key = "sk-ant-api03-" + std::string(40, 'A');
    const std::string redacted = contentOf({"key " + key});
    EXPECT_EQ(redacted.find(key), std::string::npos);
    EXPECT_NE(redacted.find("[REDACTED:"), std::string::npos);
    AgentToolOutputBuilder b;
    b.lines = {"x"};
    DraftProposal draft{"Hi", "Reply", std::nullopt, {}};
    const auto out = b.output("Done", draft);
    EXPECT_FALSE(out.isError);
    EXPECT_EQ(out.displayResult, "Done");
    EXPECT_EQ(out.draft, draft);
}

TEST(AgentCitationPlaceholderTest, ResolvesInRangeAndDropsTheRest) {
    const std::vector<int64_t> numbers{7, 9};
    EXPECT_EQ(AgentCitationPlaceholder::resolve("see \u27E62\u27E7 and \u27E61\u27E7", numbers), "see [9] and [7]");
    EXPECT_EQ(AgentCitationPlaceholder::resolve("a\u27E60\u27E7b\u27E63\u27E7c", numbers), "abc");
    EXPECT_EQ(AgentCitationPlaceholder::resolve("\u27E6123456789012345678901234\u27E7!", numbers), "!");
    EXPECT_EQ(AgentCitationPlaceholder::resolve("plain [1] text", numbers), "plain [1] text");
}

TEST(AgentEvidenceTest, WithholdsExcludedAppsAndHosts) {
    servicetest::StoreSources sources({
        record("s1", "notes text"),
        record("s2", "chat text", "Chat", "com.example.chat"),
        record("s3", "page", "Browser", "com.example.browser", std::nullopt, "https://private.example.org/page"),
        record("s4", "other page", "Browser", "com.example.browser", std::nullopt, "https://public.example.com/x"),
    });
    CaptureSettings settings = AppSettings::defaults().capture;
    settings.excludedBundleIDs.insert("com.example.chat");
    settings.excludedHosts.insert("private.example.org");
    const auto ids = std::vector<TypedID<SourceRecord>>{servicetest::sid("s1"), servicetest::sid("s2"),
                                                        servicetest::sid("s3"), servicetest::sid("s4"),
                                                        servicetest::sid("s1"), servicetest::sid("missing")};
    const auto permitted = AgentEvidence::permittedSources(ids, sources, settings);
    EXPECT_EQ(permitted.size(), 2u);
    EXPECT_TRUE(permitted.contains(servicetest::sid("s1")));
    EXPECT_TRUE(permitted.contains(servicetest::sid("s4")));
    const int reads = sources.reads;
    EXPECT_TRUE(AgentEvidence::permittedSources({}, sources, settings).empty());
    EXPECT_EQ(sources.reads, reads);
    servicetest::FailingSources failing;
    EXPECT_THROW(AgentEvidence::permittedSources(ids, failing, settings), DaxelError);
}

TEST(AgentToolSchemaTest, ObjectSchemaShapes) {
    const auto schema = AgentToolSchema::object({{"b", AgentToolSchema::string("B")}, {"a", AgentToolSchema::string("A")}},
                                                {{"a", AgentToolSchema::integer("A2")}});
    EXPECT_EQ(schema.find("required")->compact(), R"(["b","a"])");
    EXPECT_EQ(*schema.find("properties")->find("a"), AgentToolSchema::integer("A2"));
    EXPECT_EQ(*schema.find("additionalProperties"), JSONValue(false));
    EXPECT_EQ(AgentToolSchema::object({}, {}).compact(),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
}

/// The eight definitions as key-sorted pretty JSON, as the golden file holds them.
std::string definitionsJSON() {
    JSONValue::Array all;
    for (const auto& d : AgentToolDefinitions::all()) all.push_back(encodeToJSON(d));
    return JSONValue(std::move(all)).serialized({true, true, false}) + "\n";
}

TEST(AgentToolDefinitionsTest, MatchTheGoldenFile) {
    const auto path = std::filesystem::path(DAXEL_FIXTURES_DIR) / "agent" / "tool-definitions.json";
    if (std::getenv("DAXEL_WRITE_GOLDEN")) testing::writeFile(path, definitionsJSON());
    EXPECT_EQ(definitionsJSON(), testing::readFile(path));
    const auto all = AgentToolDefinitions::all();
    ASSERT_EQ(all.size(), 8u);
    for (const auto& d : all) {
        EXPECT_TRUE(d.strict) << d.name;
        EXPECT_EQ(*d.inputSchema.find("additionalProperties"), JSONValue(false)) << d.name;
    }
    EXPECT_EQ(AgentToolDefinitions::proposeDraft().inputSchema.find("required")->compact(), R"(["purpose","text"])");
}

}  // namespace daxel::toolsupporttest
