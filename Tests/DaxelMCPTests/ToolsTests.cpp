#include <gtest/gtest.h>

#include "DaxelMCP/MCPDates.hpp"
#include "DaxelMCP/Tools/GetEntityTool.hpp"
#include "DaxelMCP/Tools/RecentActivityTool.hpp"
#include "DaxelMCP/Tools/SearchMemoryTool.hpp"
#include "MCPTestSupport.hpp"

namespace daxel::testing {
namespace {

using mcp::GetEntityTool;
using mcp::RecentActivityTool;
using mcp::SearchMemoryTool;

// MARK: - search_memory

TEST(SearchMemoryTool, ArgumentsBecomeOneRetrievalQuery) {
    ScriptedBackend scripted;
    SearchMemoryTool tool;
    scripted.retriever->answer.degradedSignals = {RetrievalSignal::vector, RetrievalSignal::fullText};
    auto empty = callTool(tool, R"({"query":"  atlas  "})", scripted.backend());
    const RetrievalQuery& plain = scripted.retriever->queries.back();
    EXPECT_EQ(plain.text, "atlas");
    EXPECT_EQ(plain.limit, 10);
    EXPECT_EQ(plain.graphDepth, 1);
    EXPECT_EQ(plain.graphNodeBudget, 50);
    EXPECT_EQ(plain.filters, SearchFilters::unfiltered());
    EXPECT_EQ(empty.compact(),
              R"({"degraded_signals":["full_text","vector"],"note":"No matching evidence in local memory. Do not infer )"
              R"(an answer; say nothing was found.","query":"atlas","result_count":0,"results":[]})");

    callTool(tool,
             R"({"query":"q","limit":50,"types":"memory","apps":["Com.X"],"hosts":["GitHub.com"],)"
             R"("node_kinds":["style_profile"],"since":"2026-10-12","until":"2026-10-12","extra":1})",
             scripted.backend());
    const RetrievalQuery& narrowed = scripted.retriever->queries.back();
    EXPECT_EQ(narrowed.limit, 50);
    EXPECT_EQ(narrowed.filters.targetKinds, std::set<SearchTargetKind>{SearchTargetKind::memory});
    EXPECT_EQ(narrowed.filters.appBundleIDs, std::set<std::string>{"Com.X"});
    EXPECT_EQ(narrowed.filters.urlHosts, std::set<std::string>{"github.com"});
    EXPECT_EQ(narrowed.filters.nodeKinds, std::set<NodeKind>{NodeKind::styleProfile});
    EXPECT_EQ(narrowed.filters.capturedWithin, DateInterval::between(*MCPDates::parse("2026-10-12"),
                                                                     *MCPDates::parse("2026-10-12")));

    callTool(tool, R"({"query":"q","types":[],"until":"2026-10-12"})", scripted.backend());
    const auto& open = scripted.retriever->queries.back().filters;
    EXPECT_EQ(open.targetKinds.size(), 3u);
    ASSERT_TRUE(open.capturedWithin.has_value());
    EXPECT_LT(open.capturedWithin->start, Date(-6e10));
}

TEST(SearchMemoryTool, RefusalsNameTheFirstBadArgument) {
    ScriptedBackend scripted;
    SearchMemoryTool tool;
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({})", "'query' is required."},
        {R"({"query":"q","limit":0})", "'limit' must be an integer between 1 and 50."},
        {R"({"query":"q","limit":51,"types":["x"]})", "'limit' must be an integer between 1 and 50."},
        {R"({"query":"q","types":["Memory"]})", "'Memory' is not a valid value for 'types'."},
        {R"({"query":"q","hosts":[1]})", "'hosts' must be an array of strings."},
        {R"({"query":"q","node_kinds":["styleProfile"]})", "'styleProfile' is not a valid value for 'node_kinds'."},
        {R"({"query":"q","since":"soon"})",
         "'since' must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z."},
        {R"({"query":"q","since":"2026-10-12T09:30:01Z","until":"2026-10-12T09:30:00Z"})",
         "'since' must be earlier than 'until'."},
        // Refused as dates, not as the order of since and until.
        {R"({"query":"q","since":"10000-01-01"})",
         "'since' must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z."},
        {R"({"query":"q","until":"-2026-10-12"})",
         "'until' must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolErrorOf([&] { callTool(tool, c.json, scripted.backend()); }), c.message) << c.json;
    EXPECT_TRUE(scripted.retriever->queries.empty());
    // A fraction too long for a floating-point conversion is still a date (once answered "stod").
    const std::string longFraction =
        R"({"query":"q","since":"2026-10-12T09:30:00.)" + std::string(330, '0') + R"(1Z"})";
    callTool(tool, longFraction.c_str(), scripted.backend());
    ASSERT_EQ(scripted.retriever->queries.size(), 1u);
}

TEST(SearchMemoryTool, HitsAreWrittenInTheRetrieversOrder) {
    ScriptedBackend scripted;
    for (const char* id : {"b", "a"}) {
        RetrievedItem item;
        item.target = SearchTarget::source(TypedID<SourceRecord>(id));
        scripted.retriever->answer.items.push_back(item);
    }
    auto result = callTool(SearchMemoryTool(), R"({"query":"q"})", scripted.backend());
    EXPECT_EQ(*result.find("result_count"), JSONValue(2));
    EXPECT_EQ(*(*result.find("results")->arrayValue())[0].find("id"), JSONValue("b"));
    EXPECT_EQ(result.find("note"), nullptr);
}

// MARK: - get_recent_activity

struct ActivityFixture : ::testing::Test {
    ScriptedBackend scripted;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(day(100));
    RecentActivityTool tool{clock};
    JSONValue call(const char* json) { return callTool(tool, json, scripted.backend()); }
    std::vector<std::string> ids(const JSONValue& result) {
        std::vector<std::string> out;
        for (const auto& item : *result.find("activity")->arrayValue()) out.push_back(*item.find("id")->stringValue());
        return out;
    }
};

TEST_F(ActivityFixture, DefaultsWindowsAndRefusals) {
    for (int i = 0; i < 25; ++i)
        scripted.reader->sourceRows.push_back(capture("s" + std::to_string(i), std::string(700, 'x'), day(100).adding(-i * 60.0)));
    auto all = call("{}");
    EXPECT_EQ(*all.find("count"), JSONValue(20));
    EXPECT_EQ(ids(all).front(), "s0");
    EXPECT_EQ((*all.find("activity")->arrayValue())[0].find("text")->stringValue()->size(), 600u + 3);  // "…" is 3 bytes
    const ActivityQuery& plain = scripted.reader->activityQueries.back();
    EXPECT_FALSE(plain.within || plain.appBundleIDs || plain.text || plain.before);

    call(R"({"hours":0.5,"apps":[],"query":"  "})");
    const ActivityQuery& halfHour = scripted.reader->activityQueries.back();
    EXPECT_EQ(halfHour.within, DateInterval::between(day(100).adding(-1800), day(100)));
    EXPECT_FALSE(halfHour.appBundleIDs || halfHour.text);

    call(R"({"since":"2100-01-01","hours":-1})");  // hours not read once since is given
    const auto& future = *scripted.reader->activityQueries.back().within;
    EXPECT_EQ(future.duration, 0.0);

    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"hours":0})", "'hours' must be greater than 0."},
        {R"({"hours":2161})", "'hours' must be between 0.0 and 2160.0."},
        {R"({"max_chars":99})", "'max_chars' must be an integer between 100 and 8000."},
        {R"({"limit":101})", "'limit' must be an integer between 1 and 100."},
        {R"({"before":"later"})", "'before' must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z."},
    };
    for (const auto& c : cases) EXPECT_EQ(toolErrorOf([&] { call(c.json); }), c.message) << c.json;

    scripted.reader->sourceRows.clear();
    EXPECT_EQ(call("{}").compact(), R"({"activity":[],"count":0,"note":"No captured activity matches. Capture may be )"
                                    R"(paused, or the app may not have been running."})");
}

TEST_F(ActivityFixture, PagingVisitsEveryCaptureOnceEvenWhenTimesAreShared) {
    // Seven captures; three share one sighting time that falls across the first page's end, and
    // two are seen within the same second a quarter of a second apart.
    const Date base = day(99);
    const double seen[] = {50.75, 50.5, 40, 30, 30, 30, 10};
    for (size_t i = 0; i < 7; ++i)
        scripted.reader->sourceRows.push_back(capture("c" + std::to_string(i), "text", base.adding(seen[i])));

    std::vector<std::string> visited;
    std::string before;
    for (int page = 0; page < 10; ++page) {
        std::string json = R"({"limit":4)" + (before.empty() ? std::string() : R"(,"before":")" + before + "\"") + "}";
        auto result = call(json.c_str());
        for (auto& id : ids(result)) visited.push_back(id);
        const JSONValue* next = result.find("next_before");
        if (!next) break;
        before = *next->stringValue();
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "c6"}));

    // A full page whose last capture has no tie gets next_before; a short page does not.
    auto five = call(R"({"limit":2})");
    EXPECT_EQ(*five.find("next_before"), JSONValue(MCPDates::formatPrecisely(base.adding(50.5))));
    EXPECT_EQ(five.find("next_before")->stringValue()->substr(19), ".500Z");
    EXPECT_EQ(call(R"({"limit":100})").find("next_before"), nullptr);
}

// MARK: - get_entity

struct EntityFixture : ::testing::Test {
    ScriptedBackend scripted;
    GetEntityTool tool;
    JSONValue call(const char* json) { return callTool(tool, json, scripted.backend()); }
    static std::vector<std::string> names(const JSONValue& result) {
        std::vector<std::string> out{*result.find("entity")->find("name")->stringValue()};
        if (auto* others = result.find("other_matches"))
            for (const auto& o : *others->arrayValue()) out.push_back(*o.find("id")->stringValue());
        return out;
    }
};

TEST_F(EntityFixture, ArgumentRefusalsAndMissingEntities) {
    scripted.reader->nodeRows = {entity("n1", "Ada")};
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({})", "Provide 'id' or 'name'."},
        {R"({"id":" ","name":""})", "Provide 'id' or 'name'."},
        {R"({"id":"n1","kind":"Person"})", "'Person' is not a valid entity kind."},
        {R"({"id":"zz"})", "No entity with id zz."},
        {R"({"name":"Grace"})", "No entity named 'Grace' in local memory."},
        {R"({"id":"n1","memory_limit":0})", "'memory_limit' must be an integer between 1 and 100."},
    };
    for (const auto& c : cases) EXPECT_EQ(toolErrorOf([&] { call(c.json); }), c.message) << c.json;
    // Limits of parts that are left out are not read.
    auto bare = call(R"({"id":"n1","kind":"project","include_relationships":false,"relationship_limit":0,)"
                     R"("include_memories":false,"memory_limit":0})");
    EXPECT_EQ(*bare.find("entity")->find("name"), JSONValue("Ada"));
    EXPECT_EQ(bare.objectValue()->size(), 1u);
}

TEST_F(EntityFixture, NamesResolveExactlyFirstThenByPrefixAndRank) {
    auto verified = entity("v", "Café Atlas", NodeKind::project, 0.5);
    verified.isUserVerified = true;
    auto strong = entity("s", "cafe  atlas", NodeKind::project, 0.9);
    auto prefixOnly = entity("p", "Cafe Atlas Extended", NodeKind::project, 1.0);
    scripted.reader->nodeRows = {strong, verified, prefixOnly};
    auto exact = call(R"({"name":"CAFE ATLAS"})");
    EXPECT_EQ(names(exact), (std::vector<std::string>{"Café Atlas", "s"}));
    auto byPrefix = call(R"({"name":"cafe at","include_relationships":false})");
    EXPECT_EQ(names(byPrefix), (std::vector<std::string>{"Café Atlas", "p", "s"}));  // verified first, then confidence
    EXPECT_EQ(scripted.reader->nodeQueries.back().limit, 6);

    scripted.reader->nodeRows.clear();
    for (int i = 0; i < 8; ++i) {
        auto n = entity("same" + std::to_string(i), "Sam", NodeKind::person, 0.5);
        n.updatedAt = day(i);
        scripted.reader->nodeRows.push_back(n);
    }
    EXPECT_EQ(names(call(R"({"name":"sam"})")),
              (std::vector<std::string>{"Sam", "same6", "same5", "same4", "same3", "same2"}));
    EXPECT_EQ(*call(R"({"name":"sam"})").find("entity")->find("id"), JSONValue("same7"));
    EXPECT_EQ(call(R"({"id":"same1","name":"sam"})").find("other_matches"), nullptr);
}

TEST_F(EntityFixture, RelationshipsMemoriesAndSources) {
    auto ada = entity("ada", "Ada");
    ada.provenance.evidence = {EvidenceRef{TypedID<SourceRecord>("src-old")}};
    scripted.reader->nodeRows = {ada, entity("bob", "Bob")};
    auto edge = [](const char* id, const char* from, const char* to, double confidence) {
        Edge e;
        e.id = TypedID<Edge>(id);
        e.kind = EdgeKind("works_on");
        e.from = TypedID<Node>(from);
        e.to = TypedID<Node>(to);
        e.confidence = Confidence(confidence);
        return e;
    };
    auto self = edge("e-self", "ada", "ada", 0.5);
    self.validFrom = day(3);
    scripted.reader->edgeRows = {edge("e-low", "bob", "ada", 0.2), edge("e-gone", "ada", "ghost", 0.87654), self};
    Memory active, retracted;
    active.id = TypedID<Memory>("m-active");
    active.subjects = {TypedID<Node>("ada")};
    active.updatedAt = day(5);
    active.provenance.evidence = {EvidenceRef{TypedID<SourceRecord>("src-new"), "quote"},
                                  EvidenceRef{TypedID<SourceRecord>("src-old")}};
    retracted = active;
    retracted.id = TypedID<Memory>("m-retracted");
    retracted.status = MemoryStatus::retracted;
    scripted.reader->memoryRows = {active, retracted};
    scripted.reader->sourceRows = {capture("src-old", "a", day(1)), capture("src-new", "b", day(2))};

    auto result = call(R"({"id":"ada","relationship_limit":2})");
    const auto& relationships = *result.find("relationships")->arrayValue();
    ASSERT_EQ(relationships.size(), 2u);
    EXPECT_EQ(relationships[0].compact(),
              R"({"confidence":0.8765,"direction":"outgoing","evidence":[],"id":"e-gone","kind":"WORKS_ON",)"
              R"("layer":"extracted","other":{"id":"ghost"},"valid_from":null,"valid_to":null})");
    EXPECT_EQ(*relationships[1].find("direction"), JSONValue("outgoing"));
    EXPECT_EQ(relationships[1].find("other")->compact(), R"({"id":"ada","kind":"person","name":"Ada"})");
    EXPECT_EQ(*relationships[1].find("valid_from"), JSONValue(MCPDates::format(day(3))));

    const auto& memories = *result.find("memories")->arrayValue();
    ASSERT_EQ(memories.size(), 1u);
    EXPECT_EQ(*memories[0].find("id"), JSONValue("m-active"));
    EXPECT_EQ(scripted.reader->memoryQueries.back().statuses, std::set<MemoryStatus>{MemoryStatus::active});
    EXPECT_EQ(scripted.reader->memoryQueries.back().limit, 20);
    // The entity's own source first, then the memories'; written newest capture first.
    EXPECT_EQ(scripted.reader->sourceLookups.back(),
              (std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("src-old"), TypedID<SourceRecord>("src-new")}));
    EXPECT_EQ(*(*result.find("sources")->arrayValue())[0].find("id"), JSONValue("src-new"));

    auto withInactive = call(R"({"id":"ada","include_inactive_memories":true,"include_relationships":false})");
    EXPECT_EQ(withInactive.find("memories")->arrayValue()->size(), 2u);
    EXPECT_EQ(withInactive.find("relationships"), nullptr);
}

TEST_F(EntityFixture, SourcesAreCappedAtFiftyAndSkippedWhenThereAreNone) {
    Node lonely = entity("lonely", "Lonely");
    scripted.reader->nodeRows = {lonely};
    auto none = call(R"({"id":"lonely"})");
    EXPECT_EQ(none.find("sources")->compact(), "[]");
    EXPECT_EQ(none.find("memories")->compact(), "[]");
    EXPECT_TRUE(scripted.reader->sourceLookups.empty());

    Node busy = entity("busy", "Busy");
    for (int i = 0; i < 60; ++i) busy.provenance.evidence.push_back(EvidenceRef{TypedID<SourceRecord>("s" + std::to_string(i))});
    scripted.reader->nodeRows = {busy};
    call(R"({"id":"busy"})");
    ASSERT_EQ(scripted.reader->sourceLookups.back().size(), 50u);
    EXPECT_EQ(scripted.reader->sourceLookups.back().back(), TypedID<SourceRecord>("s49"));
}

}  // namespace
}  // namespace daxel::testing
