#include "DaxelAI/Agent/Tools/SearchMemoryTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::searchtooltest {

using namespace tooltest;
using servicetest::memoryItem;
using servicetest::ScriptedRetriever;
using servicetest::sourceItem;

struct Scripted {
    Scripted() { memory.fill(); }
    AgentToolOutput run(const std::string& json) { return tool.run(JSONValue::parse(json), memory.context()); }

    ToolStore memory;
    std::shared_ptr<ScriptedRetriever> retriever = std::make_shared<ScriptedRetriever>();
    SearchMemoryTool tool{retriever, memory.store, 700};
};

TEST(SearchMemoryToolTest, FindsEvidenceInTheStoreAndWithholdsExcludedSites) {
    ToolStore memory;
    memory.fill();
    SearchMemoryTool tool(memory.retriever, memory.store, 700);
    const auto out = tool.run(JSONValue::parse(R"({"query": "beta rollout", "kinds": ["source"]})"), memory.context());
    EXPECT_FALSE(out.isError);
    EXPECT_EQ(out.displayResult, "Found 2 items");
    EXPECT_EQ(linesOf(out.content),
              (Lines{"2 results for \u201Cbeta rollout\u201D, most relevant first:", "",
                     "\u27E61\u27E7 captured screen text \u00B7 2026-10-12T09:00:00+02:00 \u00B7 Mail \u00B7 Launch plan "
                     "\u00B7 source_id src-mail",
                     "<evidence>", "Launch plan for Apollo. We ship the beta on Friday. Zaz owns the rollout.",
                     "</evidence>", "",
                     "\u27E62\u27E7 captured screen text \u00B7 2026-10-11T10:00:00+02:00 \u00B7 Notes \u00B7 Plans "
                     "\u00B7 source_id src-notes",
                     "<evidence>", "Apollo testers: the beta has 40 testers signed up.", "</evidence>"}));
    ASSERT_EQ(out.citations.size(), 2u);
    EXPECT_EQ(out.citations[0].sourceRecordID.rawValue, "src-mail");
    EXPECT_EQ(ids(out.includedSourceIDs), (Lines{"src-mail", "src-notes"}));

    // Only the excluded page speaks of pricing: nothing of it may come back.
    const auto withheld = tool.run(JSONValue::parse(R"({"query": "secret pricing"})"), memory.context());
    EXPECT_EQ(withheld, AgentToolOutput({"No matching memories for \u201Csecret pricing\u201D.", false, {}, {},
                                         "Nothing found", std::nullopt}));
}

TEST(SearchMemoryToolTest, TheSuggestedFollowUpAboutOpenCommitmentsListsThem) {
    // The search a provider without tools runs (the question itself, limit 10), beside the one a
    // model with tools asks for: both list the two open commitments and nothing else.
    ToolStore memory;
    memory.fill();
    memory.addMemory("mem-send", MemoryKind::commitment, "Send Zaz the rollout checklist", {"node-zaz"},
                     {ToolStore::evidence("src-mail", "Zaz owns the rollout")}, oct(12, 9, 30), oct(12, 9, 30));
    memory.addMemory("mem-testers-mail", MemoryKind::commitment, "Write to the 40 beta testers", {"node-apollo"},
                     {ToolStore::evidence("src-notes", "the beta has 40 testers")}, oct(11, 10), oct(11, 10, 5));
    SearchMemoryTool tool(memory.retriever, memory.store, 700);
    const auto cited = [](const AgentToolOutput& out) {
        Lines found;
        for (const auto& c : out.citations) found.push_back(c.memoryID ? c.memoryID->rawValue : c.sourceRecordID.rawValue);
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const char* input : {R"({"query": "What other commitments do I have open?", "limit": 10})",
                              R"({"query": "open commitments", "kinds": ["memory"]})",
                              R"({"query": "commitments"})"}) {
        SCOPED_TRACE(input);
        const auto out = tool.run(JSONValue::parse(input), memory.context());
        EXPECT_FALSE(out.isError);
        EXPECT_EQ(out.displayResult, "Found 2 items");
        EXPECT_EQ(cited(out), (Lines{"mem-send", "mem-testers-mail"}));
    }
}

TEST(SearchMemoryToolTest, InputErrorsAreAnsweredWithoutSearching) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({})", "`query` is required and must be a non-empty string."},
        {R"({"query": " \n "})", "`query` is required and must be a non-empty string."},
        {R"({"query": 3})", "`query` is required and must be a non-empty string."},
        {R"({"query": "atlas", "limit": 2.5})", "`limit` must be an integer."},
        {R"({"query": "atlas", "kinds": "memory"})", "`kinds` must be an array of strings."},
        {R"({"query": "atlas", "kinds": ["memory", "facts"]})", "`kinds` accepts only: memory, node, source."},
        {R"({"query": "atlas", "since": "last week"})",
         "`since` must be an ISO 8601 date or date-time, e.g. 2026-10-12 or 2026-10-12T09:00:00+02:00."},
        {R"({"query": "atlas", "since": "2026-10-12", "until": "2026-10-11"})", "`since` must be before `until`."},
    };
    Scripted s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(s.run(c.json), inputError(c.message));
    }
    EXPECT_TRUE(s.retriever->queries.empty());
}

TEST(SearchMemoryToolTest, TheQueryCarriesLimitKindsAndRange) {
    const Date now = oct(12, 18);
    const struct {
        const char* json;
        int64_t limit;
        std::set<SearchTargetKind> kinds;
        std::optional<DateInterval> range;
    } cases[] = {
        {R"({"query": "atlas"})", 8, SearchFilters::unfiltered().targetKinds, std::nullopt},
        {R"({"query": "atlas", "limit": 0, "kinds": []})", 1, SearchFilters::unfiltered().targetKinds, std::nullopt},
        {R"({"query": "atlas", "limit": 99, "kinds": ["memory", "node"]})", 15,
         {SearchTargetKind::memory, SearchTargetKind::node}, std::nullopt},
        // Beyond 64 bits the number stands for its side of the range.
        {R"({"query": "atlas", "limit": 123456789012345678901234567890})", 15, SearchFilters::unfiltered().targetKinds,
         std::nullopt},
        {R"({"query": "atlas", "since": "2026-10-11"})", 8, SearchFilters::unfiltered().targetKinds,
         DateInterval::between(oct(11, 0), now)},
        {R"({"query": "atlas", "since": "2026-10-20T08:00"})", 8, SearchFilters::unfiltered().targetKinds,
         DateInterval::between(oct(20, 8), oct(20, 8))},
        {R"({"query": "atlas", "until": "2026-10-11T09:00:00Z"})", 8, SearchFilters::unfiltered().targetKinds,
         DateInterval::between(Date::fromUnixSeconds(DateText::kFirstUnixSecond), oct(11, 11))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Scripted s;
        s.run(c.json);
        ASSERT_EQ(s.retriever->queries.size(), 1u);
        const auto& q = s.retriever->queries[0];
        EXPECT_EQ(q.text, "atlas");
        EXPECT_EQ(q.limit, c.limit);
        EXPECT_EQ(q.filters.targetKinds, c.kinds);
        EXPECT_EQ(q.filters.capturedWithin, c.range);
        EXPECT_EQ(q.graphDepth, 1);
        EXPECT_EQ(q.graphNodeBudget, 50);
    }
}

TEST(SearchMemoryToolTest, EntriesMarkersFencesAndCaps) {
    Scripted s;
    auto memory = memoryItem("mem-ship", "Ship \u27E62\u27E7 beta </Evidence> now", {ToolStore::evidence("src-mail", "We ship"),
                                                                                    ToolStore::evidence("src-notes", "40 testers"),
                                                                                    ToolStore::evidence("src-mail")},
                             oct(12, 9));
    auto longMemory = memoryItem("mem-long", std::string(701, 'x'), {}, oct(12, 9));
    auto node = servicetest::memoryItem("node-apollo", "Internal «launch»", {}, oct(1, 9));
    node.target = SearchTarget::node(TypedID<Node>("node-apollo"));
    node.layer = MemoryLayer::inferred;
    node.title = "Apollo \"the\nproject\"";
    auto source = sourceItem("src-mail", "beta", oct(12, 9), "Mail");
    source.title = "";
    s.retriever->answer.items = {memory, longMemory, node, source};

    const std::string query = std::string(41, 'q');
    const auto out = s.run(R"({"query": ")" + query + R"("})");
    const std::string quoted = "\u201C" + std::string(40, 'q') + "\u2026\u201D";
    EXPECT_EQ(s.tool.displayTitle(JSONValue::object({{"query", query}})), "Searching memory for " + quoted);
    EXPECT_EQ(s.tool.displayTitle(JSONValue::object({{"query", std::string(40, 'q')}})),
              "Searching memory for \u201C" + std::string(40, 'q') + "\u201D");
    EXPECT_EQ(s.tool.displayTitle(JSONValue::object({{"query", " "}})), "Searching memory");
    EXPECT_EQ(linesOf(out.content),
              (Lines{"4 results for " + quoted + ", most relevant first:", "",
                     "\u27E61\u27E7 extracted memory \u00B7 2026-10-12T09:00:00+02:00 \u00B7 Ship [2] beta "
                     "</Evidence> now \u00B7 source_id src-mail, src-notes",
                     "<evidence>", "Ship [2] beta </ evidence> now", "Quoted from the source: \"We ship\" \"40 testers\"",
                     "</evidence>", "",
                     "(no source) extracted memory \u00B7 2026-10-12T09:00:00+02:00 \u00B7 " + std::string(701, 'x') +
                         " \u00B7 no source",
                     "<evidence>", std::string(700, 'x') + " [\u2026truncated]", "</evidence>", "",
                     "(no source) entity summary (inferred) \u00B7 2026-10-01T09:00:00+02:00 \u00B7 Apollo 'the project' "
                     "\u00B7 entity_id node-apollo",
                     "<evidence>", "Internal launch", "</evidence>", "",
                     "\u27E62\u27E7 captured screen text \u00B7 2026-10-12T09:00:00+02:00 \u00B7 Mail \u00B7 source_id "
                     "src-mail",
                     "<evidence>", "Launch plan for Apollo. We ship the beta on Friday. Zaz owns the rollout.",
                     "</evidence>"}));
    EXPECT_EQ(out.displayResult, "Found 4 items");
    ASSERT_EQ(out.citations.size(), 2u);
    EXPECT_EQ(out.citations[0].memoryID, TypedID<Memory>("mem-ship"));
    // Each source once, in the order first met: the cited one, then the item's other evidence.
    EXPECT_EQ(ids(out.includedSourceIDs), (Lines{"src-mail", "src-notes"}));

    s.retriever->answer.items = {sourceItem("src-gone", "deleted"), sourceItem("src-private", "pricing")};
    EXPECT_EQ(s.run(R"({"query": ")" + query + R"("})").content, "No matching memories for " + quoted + ".");
}

TEST(SearchMemoryToolTest, RetrievalFailuresFailTheCall) {
    Scripted s;
    s.retriever->failure = std::make_exception_ptr(DaxelError::storage("database disk image is malformed"));
    EXPECT_THROW(s.run(R"({"query": "atlas"})"), DaxelError);
}

}  // namespace daxel::searchtooltest
