#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelRetrieval/Engine/EntityResolver.hpp"
#include "DaxelRetrieval/Engine/FullTextSearcher.hpp"
#include "DaxelRetrieval/Engine/GraphExpander.hpp"
#include "DaxelRetrieval/Engine/StructuredSearcher.hpp"
#include "DaxelRetrieval/Engine/VectorSearcher.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

using namespace daxel::testing;
const Date kSignalNow(800000000);

SearchTarget src(const char* id) { return SearchTarget::source(TypedID<SourceRecord>(id)); }
SearchTarget mem(const char* id) { return SearchTarget::memory(TypedID<Memory>(id)); }
SearchTarget nod(const char* id) { return SearchTarget::node(TypedID<Node>(id)); }

/// A search index whose hits are set per text and, optionally, per target kinds of the query.
class ScriptedIndex final : public RetrievalIndexReads {
public:
    std::map<std::string, std::vector<TextSearchHit>> hitsFor;
    std::map<std::string, std::vector<VectorHit>> vectorHitsFor;  ///< keyed by the kinds, "source" or "memory,node"
    std::function<void(const TextSearchQuery&, std::stop_token)> onSearch;
    std::vector<TextSearchQuery> textQueries;
    std::vector<VectorQuery> vectorQueries;
    std::mutex mutex;

    std::vector<TextSearchHit> searchText(const TextSearchQuery& q, std::stop_token token) override {
        {
            std::lock_guard lock(mutex);
            textQueries.push_back(q);
        }
        if (onSearch) onSearch(q, token);
        std::vector<TextSearchHit> out;
        for (const auto& hit : hitsFor[q.text])
            if (q.filters.targetKinds.contains(hit.target.kind())) out.push_back(hit);
        return out;
    }
    /// With `together`, the texts are searched in one call, each query as `searchText` answers
    /// it but without snippets, which `textSnippets` gives afterwards: a hit's row is its place
    /// in its text's script.
    bool together = false;
    std::vector<std::vector<TextSearchQuery>> batches;
    std::vector<std::vector<TextSnippetRequest>> snippetsAsked;
    std::optional<std::vector<TextSearchHits>> searchTexts(const std::vector<TextSearchQuery>& queries,
                                                           std::stop_token token) override {
        if (!together) return std::nullopt;
        batches.push_back(queries);
        std::vector<TextSearchHits> out;
        for (const auto& q : queries) {
            TextSearchHits& found = out.emplace_back();
            found.hits = searchText(q, token);
            found.allTermsHits = static_cast<int64_t>(found.hits.size());
            for (auto& h : found.hits) {
                const auto& script = hitsFor[q.text];
                found.rows.push_back(std::find(script.begin(), script.end(), h) - script.begin());
                h.snippet.clear();
            }
        }
        return out;
    }
    std::vector<std::string> textSnippets(const std::vector<TextSnippetRequest>& requests, std::stop_token) override {
        snippetsAsked.push_back(requests);
        std::vector<std::string> out;
        for (const auto& r : requests) out.push_back(hitsFor[r.text].at(static_cast<size_t>(r.row)).snippet);
        return out;
    }
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& q, std::stop_token) override {
        std::lock_guard lock(mutex);
        vectorQueries.push_back(q);
        std::string key;
        for (auto kind : q.filters.targetKinds) key += (key.empty() ? "" : ",") + std::string(enumText(kind));
        return vectorHitsFor[key];
    }
};

TextSearchHit hit(SearchTarget t, double score, std::string snippet = "") {
    return TextSearchHit{std::move(t), score, std::move(snippet), kSignalNow};
}

std::vector<std::string> ids(const std::vector<SearchTarget>& targets) {
    std::vector<std::string> out;
    for (const auto& t : targets) out.push_back(t.rawID());
    return out;
}

TEST(FullTextSearcher, MergesTermAndCombinedSearches) {
    auto index = std::make_shared<ScriptedIndex>();
    // Keywords: budget (strong), review (strong), call (weak).
    const FullTextQueryPlan plan({{"budget", 1.0, {"budgets"}}, {"review", 1.0, {}}, {"call", 0.5, {}}}, 10);
    index->hitsFor["budget review"] = {hit(src("s-both"), 9, "«budget» «review»"), hit(src("s-combo-only"), 8, "c")};
    index->hitsFor["budget"] = {hit(src("s-a"), 5, "a"), hit(src("s-b"), 4), hit(src("s-c"), 3), hit(src("s-d"), 2),
                                hit(src("s-e"), 1), hit(src("s-both"), 1, "term snippet")};
    index->hitsFor["budgets"] = {hit(src("s-variant"), 5, "v")};
    index->hitsFor["review"] = {hit(src("s-both"), 5), hit(src("s-rare"), 4, "r")};
    index->hitsFor["call"] = {hit(mem("m-call"), 5)};
    const FullTextSearcher searcher{index, 40};
    const auto out = searcher.search(plan, SearchFilters::unfiltered(), {});

    // budget's searches found 7 targets (variant included), review's 2, call's 1.
    const double budget = std::log(40.0 / 7 + 1), review = std::log(40.0 / 2 + 1), call = 0.5 * std::log(40.0 / 1 + 1);
    EXPECT_GT(review, budget);
    EXPECT_GT(budget, call);
    EXPECT_EQ(ids(out.ordered), (std::vector<std::string>{"s-both", "s-rare", "s-a", "s-variant", "s-b", "s-c", "s-d",
                                                          "s-e", "m-call", "s-combo-only"}));
    EXPECT_EQ(out.matchedKeywords.at(src("s-both")), (std::set<int64_t>{0, 1}));
    EXPECT_EQ(out.matchedKeywords.at(src("s-variant")), (std::set<int64_t>{0}));
    EXPECT_FALSE(out.matchedKeywords.contains(src("s-combo-only")));
    EXPECT_EQ(out.snippets.at(src("s-both")), "«budget» «review»");  // the combined search's snippet wins
    EXPECT_EQ(out.snippets.at(src("s-b")), "");
}

TEST(FullTextSearcher, AStoreThatSearchesTextsTogetherGetsThemInOneCallAndTheSameMerge) {
    // The plan's texts in plan order (the combined one first), each under the filters' two sets;
    // the merge is the one of texts searched at once.
    const FullTextQueryPlan plan({{"budget", 1.0, {"budgets"}}, {"review", 1.0, {}}, {"call", 0.5, {}}}, 10);
    SearchFilters scoped = SearchFilters::unfiltered();
    scoped.appBundleIDs = std::set<std::string>{"com.example"};
    for (const SearchFilters& filters : {SearchFilters::unfiltered(), scoped}) {
        FullTextCandidates out[2];
        std::shared_ptr<ScriptedIndex> indexes[2];
        for (int together = 0; together < 2; ++together) {
            auto index = indexes[together] = std::make_shared<ScriptedIndex>();
            index->together = together == 1;
            index->hitsFor["budget review"] = {hit(src("s-both"), 9, "«budget» «review»"), hit(mem("m-combo"), 8, "c")};
            index->hitsFor["budget"] = {hit(src("s-a"), 5, "a"), hit(mem("m-b"), 4, "b"), hit(src("s-both"), 1, "t")};
            index->hitsFor["budgets"] = {hit(src("s-variant"), 5, "v"), hit(src("s-a"), 2, "a")};
            index->hitsFor["review"] = {hit(src("s-both"), 5, "r"), hit(nod("n-rare"), 4, "n")};
            index->hitsFor["call"] = {hit(mem("m-call"), 5, "k")};
            out[together] = FullTextSearcher{index, 40}.search(plan, filters, {});
        }
        SCOPED_TRACE(filters.appBundleIDs ? "two filter sets" : "one filter set");
        EXPECT_EQ(ids(out[1].ordered), ids(out[0].ordered));
        EXPECT_EQ(out[1].matchedKeywords, out[0].matchedKeywords);
        // Searched together, the snippets are read afterwards, each from the target's first hit
        // in plan order, in one call for the targets asked about.
        EXPECT_TRUE(out[1].snippets.empty());
        EXPECT_EQ(FullTextSearcher::readSnippets(*indexes[1], out[1], out[1].ordered, {}), out[0].snippets);
        EXPECT_EQ(FullTextSearcher::readSnippets(*indexes[1], out[1], {src("s-both"), src("s-a")}, {}),
                  (std::unordered_map<SearchTarget, std::string>{{src("s-both"), "«budget» «review»"}, {src("s-a"), "a"}}));
        ASSERT_EQ(indexes[1]->snippetsAsked.size(), 2u);
        EXPECT_EQ(indexes[1]->snippetsAsked[1].size(), 2u);
        ASSERT_EQ(indexes[1]->batches.size(), 1u);
        std::vector<std::pair<std::string, int64_t>> asked;
        for (const auto& q : indexes[1]->batches[0]) asked.emplace_back(q.text, q.limit);
        const std::vector<std::string> texts = {"budget review", "budget", "review", "call", "budgets"};
        std::vector<std::pair<std::string, int64_t>> wanted;
        for (const auto& t : texts) {
            wanted.emplace_back(t, 40);
            if (filters.appBundleIDs) wanted.emplace_back(t, 80);
        }
        EXPECT_EQ(asked, wanted);
    }
}

TEST(FullTextSearcher, ATextThePlanHoldsTwiceIsSearchedOnceForBothKeywords) {
    auto index = std::make_shared<ScriptedIndex>();
    // "notes" has the variant "note", which is also the second keyword's own term.
    const FullTextQueryPlan plan({{"notes", 1.0, {"note"}}, {"note", 1.0, {}}}, 10);
    index->hitsFor["note"] = {hit(src("s-note"), 5, "n")};
    index->hitsFor["notes"] = {hit(src("s-notes"), 4)};
    const auto out = FullTextSearcher{index, 40}.search(plan, SearchFilters::unfiltered(), {});

    std::multiset<std::string> asked;
    for (const auto& q : index->textQueries) asked.insert(q.text);
    EXPECT_EQ(asked, (std::multiset<std::string>{"notes note", "notes", "note"}));
    EXPECT_EQ(out.matchedKeywords.at(src("s-note")), (std::set<int64_t>{0, 1}));
    EXPECT_EQ(out.matchedKeywords.at(src("s-notes")), (std::set<int64_t>{0}));
    EXPECT_EQ(ids(out.ordered), (std::vector<std::string>{"s-note", "s-notes"}));
}

TEST(FullTextSearcher, EmptyPlansFiltersAndFailures) {
    auto index = std::make_shared<ScriptedIndex>();
    const FullTextSearcher searcher{index, 40};
    EXPECT_TRUE(searcher.search(FullTextQueryPlan({}, 10), SearchFilters::unfiltered(), {}).ordered.empty());
    SearchFilters none;
    EXPECT_TRUE(searcher.search(FullTextQueryPlan({{"alpha", 1.0, {}}}, 10), none, {}).ordered.empty());
    EXPECT_TRUE(index->textQueries.empty());

    index->onSearch = [](const TextSearchQuery& q, std::stop_token) {
        if (q.text == "beta") throw DaxelError::storage("index broke");
    };
    EXPECT_THROW(searcher.search(FullTextQueryPlan({{"alpha", 1.0, {}}, {"beta", 1.0, {}}}, 10),
                                 SearchFilters::unfiltered(), {}),
                 DaxelError);
}

TEST(FullTextSearcher, TheFailureThatStopsTheOtherSearchesIsTheOneThrown) {
    // Two strong keywords give the combined text "alpha beta" beside the term texts "alpha" and
    // "beta", two weak ones only the term texts; all run at once. The one that fails throws at
    // once, the others only once they are stopped.
    const struct {
        double weight;
        const char* failing;
    } cases[] = {{1.0, "alpha beta"}, {1.0, "beta"}, {0.5, "alpha"}, {0.5, "beta"}};
    for (const auto& c : cases) {
        const std::string failing = c.failing;
        SCOPED_TRACE(failing);
        auto index = std::make_shared<ScriptedIndex>();
        index->onSearch = [failing](const TextSearchQuery& q, std::stop_token token) {
            if (q.text == failing) throw DaxelError::storage("search of " + failing + " broke");
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, token, std::chrono::seconds(20), [] { return false; });
            throw CancellationError();
        };
        try {
            FullTextSearcher{index, 40}.search(
                FullTextQueryPlan({{"alpha", c.weight, {}}, {"beta", c.weight, {}}}, 10),
                SearchFilters::unfiltered(), {});
            ADD_FAILURE() << "no error";
        } catch (const DaxelError& e) {
            EXPECT_NE(std::string(e.what()).find("search of " + failing + " broke"), std::string::npos) << e.what();
        } catch (const CancellationError&) {
            ADD_FAILURE() << "a stopped search's cancellation replaced the failure";
        }
    }
}

TEST(FullTextSearcher, EvidenceScopedFiltersSearchTwiceAndMergeByScore) {
    auto index = std::make_shared<ScriptedIndex>();
    index->hitsFor["alpha"] = {hit(src("s-low"), 1), hit(mem("m-high"), 7), hit(nod("n-mid"), 3)};
    SearchFilters filters = SearchFilters::unfiltered();
    filters.appBundleIDs = std::set<std::string>{"com.example"};
    const auto out = FullTextSearcher{index, 40}.search(FullTextQueryPlan({{"alpha", 1.0, {}}}, 10), filters, {});
    ASSERT_EQ(index->textQueries.size(), 2u);
    EXPECT_EQ(index->textQueries[0].limit, 40);
    EXPECT_EQ(index->textQueries[1].limit, 80);
    EXPECT_EQ(index->textQueries[1].filters.appBundleIDs, std::nullopt);
    // Equal scores (one keyword each), so the merged positions decide.
    EXPECT_EQ(ids(out.ordered), (std::vector<std::string>{"m-high", "n-mid", "s-low"}));
}

TEST(FullTextSearcher, TiesBreakOnTheIdentifierText) {
    auto index = std::make_shared<ScriptedIndex>();
    index->hitsFor["alpha"] = {hit(src("s-z"), 1)};
    index->hitsFor["beta"] = {hit(mem("m-a"), 1)};
    const auto out = FullTextSearcher{index, 40}.search(FullTextQueryPlan({{"alpha", 1.0, {}}, {"beta", 1.0, {}}}, 0),
                                                        SearchFilters::unfiltered(), {});
    // Only the combined text was searched, and it found nothing.
    EXPECT_TRUE(out.ordered.empty());
    const auto both = FullTextSearcher{index, 40}.search(FullTextQueryPlan({{"alpha", 1.0, {}}, {"beta", 1.0, {}}}, 10),
                                                         SearchFilters::unfiltered(), {});
    EXPECT_EQ(ids(both.ordered), (std::vector<std::string>{"m-a", "s-z"}));
}

TEST(VectorSearcher, UsableVectorsOnly) {
    auto index = std::make_shared<ScriptedIndex>();
    auto embedder = std::make_shared<FakeEmbedder>();
    index->vectorHitsFor["source,memory,node"] = {{src("s-b"), 0.5f}, {src("s-a"), 0.5f}, {mem("m"), 0.9f}};
    const VectorSearcher searcher{index, embedder, 40, 0.25f};

    SearchFilters none;
    EXPECT_EQ(searcher.search("q", none, {})->ordered.size(), 0u);
    EXPECT_EQ(embedder->calls, 0);

    EXPECT_EQ(searcher.search("q", SearchFilters::unfiltered(), {}), std::nullopt);  // all zeros
    embedder->vectorFor["q"] = {1, 0, 0, 0};
    EXPECT_EQ(searcher.search("q", SearchFilters::unfiltered(), {}), std::nullopt);  // wrong length
    embedder->reportedDimensions = 0;
    const auto found = searcher.search("q", SearchFilters::unfiltered(), {});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(ids(found->ordered), (std::vector<std::string>{"m", "s-a", "s-b"}));
    EXPECT_EQ(found->similarity.at(mem("m")), 0.9f);
    EXPECT_EQ(index->vectorQueries.back().modelID, "fake-model");
    EXPECT_EQ(index->vectorQueries.back().minimumSimilarity, 0.25f);

    // Evidence-scoped filters: two store calls with the same limit, merged; a repeat keeps its
    // higher similarity.
    index->vectorHitsFor["source"] = {{src("s-a"), 0.7f}};
    index->vectorHitsFor["memory,node"] = {{mem("m"), 0.8f}, {src("s-a"), 0.3f}};
    SearchFilters scoped = SearchFilters::unfiltered();
    scoped.capturedWithin = DateInterval::between(kSignalNow.adding(-60), kSignalNow);
    index->vectorQueries.clear();
    const auto merged = searcher.search("q", scoped, {});
    ASSERT_EQ(index->vectorQueries.size(), 2u);
    EXPECT_EQ(index->vectorQueries[0].limit, 40);
    EXPECT_EQ(index->vectorQueries[1].limit, 40);
    EXPECT_EQ(ids(merged->ordered), (std::vector<std::string>{"m", "s-a"}));
    EXPECT_EQ(merged->similarity.at(src("s-a")), 0.7f);

    embedder->before = [] { throw DaxelError::providerNotConfigured("Semantic search is turned off in Settings › Models."); };
    EXPECT_THROW(searcher.search("q", SearchFilters::unfiltered(), {}), DaxelError);
}

AnalyzedQuery signalAnalysisOf(const char* question, Date now = kSignalNow) {
    return QueryAnalyzer(std::make_shared<const GregorianCalendar>(TimeZone::utc()), 8).analyze(question, now);
}

TEST(StructuredSearcher, LooksUpByIntentAndTime) {
    auto store = std::make_shared<FakeRetrievalStore>();
    auto seen = sourceRecord("s-recent", "x", kSignalNow.adding(-20000));
    seen.lastSeenAt = kSignalNow.adding(-100);
    store->sourceRows = {sourceRecord("s-old", "x", kSignalNow.adding(-20000)), seen,
                         sourceRecord("s-tie", "x", kSignalNow.adding(-500))};
    Memory event = memoryRecord("m-event", MemoryKind::event, "Shipped", kSignalNow.adding(-9000));
    Memory tie = memoryRecord("m-tie", MemoryKind::observation, "Saw", kSignalNow.adding(-9999));
    tie.occurredAt = kSignalNow.adding(-500);
    store->memoryRows = {event, tie, memoryRecord("m-fact", MemoryKind::fact, "x", kSignalNow)};
    const StructuredSearcher searcher{store, store, 40, 14400};
    SearchFilters all = SearchFilters::unfiltered();

    EXPECT_EQ(searcher.search(signalAnalysisOf("who is Dana"), all, kSignalNow, {}), std::nullopt);
    EXPECT_EQ(searcher.search(signalAnalysisOf("pricing plans"), all, kSignalNow, {}), std::nullopt);
    EXPECT_TRUE(store->calls().empty());

    const auto doing = searcher.search(signalAnalysisOf("what was I doing"), all, kSignalNow, {});
    ASSERT_TRUE(doing.has_value());
    EXPECT_EQ(ids(doing->ordered), (std::vector<std::string>{"s-recent", "m-tie", "s-tie", "m-event"}));
    EXPECT_EQ(store->activityQueries().back().within, DateInterval::between(kSignalNow.adding(-14400), kSignalNow));
    EXPECT_EQ(store->memoryQueries().back().limit, 40);
    EXPECT_EQ(store->memoryQueries().back().statuses, std::set{MemoryStatus::active});
    EXPECT_EQ(doing->sources.size(), 2u);

    SearchFilters windowed = all;
    windowed.capturedWithin = DateInterval::between(kSignalNow.adding(-600), kSignalNow);
    windowed.includeInactiveMemories = true;
    windowed.appBundleIDs = std::set<std::string>{};
    const auto recallInWindow = searcher.search(signalAnalysisOf("pricing plans"), windowed, kSignalNow, {});
    ASSERT_TRUE(recallInWindow.has_value());
    EXPECT_TRUE(recallInWindow->ordered.empty());  // the empty application set lists nothing
    const auto decisions = searcher.search(signalAnalysisOf("what did we decide"), windowed, kSignalNow, {});
    EXPECT_EQ(store->memoryQueries().back().limit, 120);
    EXPECT_EQ(store->memoryQueries().back().statuses.size(), 3u);
    EXPECT_EQ(store->memoryQueries().back().kinds, std::set{MemoryKind::decision});

    SearchFilters memoriesOnly;
    memoriesOnly.targetKinds = {SearchTargetKind::node};
    memoriesOnly.capturedWithin = windowed.capturedWithin;
    const auto nothing = searcher.search(signalAnalysisOf("pricing plans"), memoriesOnly, kSignalNow, {});
    ASSERT_TRUE(nothing.has_value());  // applies, but the filters exclude sources
    EXPECT_TRUE(nothing->ordered.empty());

    store->before = [](const std::string& op) {
        if (op == "memories") throw DaxelError::storage("broke");
    };
    EXPECT_THROW(searcher.search(signalAnalysisOf("what was I doing"), all, kSignalNow, {}), DaxelError);
}

TEST(EntityResolver, ExactNamesThenPrefixesWithinTheLookupBudget) {
    auto store = std::make_shared<FakeRetrievalStore>();
    store->nodeRows = {nodeRecord("n-atlas-migration", NodeKind::project, "Atlas Migration"),
                       nodeRecord("n-orbit-labs", NodeKind::organization, "Orbit Labs"),
                       nodeRecord("n-orbital", NodeKind::topic, "Orbital"),
                       nodeRecord("n-group", NodeKind::organization, "OG", {"Orbit Group"}),
                       nodeRecord("n-style", NodeKind::styleProfile, "Zephyr"),
                       nodeRecord("n-acme", NodeKind::organization, "Acme Corp", {"Acme"})};
    auto resolve = [&](std::vector<std::string> phrases, int64_t maxLookups = 24) {
        AnalyzedQuery a;
        a.entityPhrases = std::move(phrases);
        return EntityResolver{store, maxLookups}.resolve(a, {});
    };
    auto names = [](const std::vector<ResolvedEntity>& es) {
        std::vector<std::string> out;
        for (const auto& e : es) out.push_back(e.node.id.rawValue + "@" + e.phrase);
        return out;
    };

    EXPECT_TRUE(resolve({}).empty());
    EXPECT_TRUE(resolve({"atlas"}, 0).empty());
    EXPECT_TRUE(store->calls().empty());

    EXPECT_EQ(names(resolve({"atlas migration", "atlas"})), (std::vector<std::string>{"n-atlas-migration@atlas migration"}));
    EXPECT_EQ(store->calls(), std::vector<std::string>{"findNodes"});  // "atlas" is covered

    const auto before = store->calls().size();
    resolve({"atlas launch plan", "atlas launch", "atlas"});
    EXPECT_EQ(store->calls().size() - before, 4u);  // three exact lookups, then one prefix for "atlas"

    EXPECT_EQ(names(resolve({"zephyr", "zephyr"})), std::vector<std::string>{});  // style profile only, but covered
    EXPECT_EQ(names(resolve({"acme corp", "acme"})), (std::vector<std::string>{"n-acme@acme corp"}));
    EXPECT_EQ(names(resolve({"orbit"})), (std::vector<std::string>{"n-group@orbit", "n-orbit-labs@orbit"}));
    EXPECT_EQ(names(resolve({"ab cd", "ab"})), std::vector<std::string>{});  // no prefix lookups: space, short word

    store->before = nullptr;
    const auto start = store->calls().size();
    resolve({"nothing here", "nobody there"}, 1);
    EXPECT_EQ(store->calls().size() - start, 1u);

    std::stop_source stop;
    stop.request_stop();
    AnalyzedQuery a;
    a.entityPhrases = {"orbit"};
    EXPECT_THROW((EntityResolver{store, 24}.resolve(a, stop.get_token())), CancellationError);
}

TEST(EntityResolver, UnmatchedNames) {
    AnalyzedQuery a;
    EXPECT_TRUE(unmatchedNames(a, {}, {}).empty());
    a.requiredNames = {"Zephyr", "Project Atlas", "Dana", "!!"};
    const std::vector<ResolvedEntity> entities{{nodeRecord("n", NodeKind::person, "Dana Smith"), "dana"},
                                               {nodeRecord("p", NodeKind::project, "Atlases"), "atlases"}};
    const auto zephyrText = sourceRecord("s", "notes on ZEPHYR and the atlas projects", kSignalNow);
    const Candidate withZephyr = CandidateHydrator::candidate(SearchTarget::source(zephyrText.id), zephyrText, KnownRows{});
    // Dana is covered by an entity; Zephyr and Project Atlas by a candidate's words ("project"
    // through its plural); a name without tokens is always returned.
    EXPECT_EQ(unmatchedNames(a, entities, {withZephyr}), (std::vector<std::string>{"!!"}));
    EXPECT_EQ(unmatchedNames(a, entities, {}), (std::vector<std::string>{"Zephyr", "Project Atlas", "!!"}));

    // A name is found in any candidate, not only the first; its words must all be in one.
    const auto candidateOf = [](const std::string& id, const std::string& text) {
        const auto record = sourceRecord(id, text, kSignalNow);
        return CandidateHydrator::candidate(SearchTarget::source(record.id), record, KnownRows{});
    };
    const Candidate project = candidateOf("s1", "a project plan");
    const Candidate atlas = candidateOf("s2", "the atlas of roads");
    EXPECT_EQ(unmatchedNames(a, entities, {project, atlas}), (std::vector<std::string>{"Zephyr", "Project Atlas", "!!"}));
    EXPECT_EQ(unmatchedNames(a, entities, {project, atlas, withZephyr}), (std::vector<std::string>{"!!"}));
}

GraphExpander expander(std::shared_ptr<FakeRetrievalStore> store, QueryIntent intent = QueryIntent::recall,
                       int64_t depth = 3) {
    return GraphExpander{store, store, depth, 50, 12, 15, 8, false, intent};
}

Edge edge(const char* id, const char* from, const char* to, double confidence = 0.5) {
    Edge e;
    e.id = TypedID<Edge>(id);
    e.kind = EdgeKind::relatedTo();
    e.from = TypedID<Node>(from);
    e.to = TypedID<Node>(to);
    e.confidence = Confidence(confidence);
    return e;
}

TEST(GraphExpander, RanksByDistanceSeedOrderAndIntent) {
    auto store = std::make_shared<FakeRetrievalStore>();
    store->nodeRows = {nodeRecord("seed-a", NodeKind::person, "A", {}, 0.2, {"s1", "s1", "s2"}),
                       nodeRecord("seed-b", NodeKind::person, "B", {}, 0.9, {"s2", "s3"}),
                       nodeRecord("near-x", NodeKind::topic, "X", {}, 0.5),
                       nodeRecord("near-y", NodeKind::topic, "Y", {}, 0.9),
                       nodeRecord("near-z", NodeKind::topic, "Z", {}, 0.5),
                       nodeRecord("style", NodeKind::styleProfile, "Style", {}, 1.0)};
    store->edgeRows = {edge("e1", "seed-a", "near-x"), edge("e2", "seed-a", "near-y"), edge("e3", "near-z", "seed-b"),
                       edge("e4", "seed-b", "style")};
    Memory fact = memoryRecord("m-fact", MemoryKind::fact, "A fact", kSignalNow, {"seed-a", "near-x"}, {}, 0.99);
    Memory decision = memoryRecord("m-decision", MemoryKind::decision, "A decision", kSignalNow.adding(-10), {"seed-a"}, {}, 0.1);
    Memory nearOld = memoryRecord("m-near-old", MemoryKind::fact, "Old", kSignalNow.adding(-100), {"near-x"}, {}, 0.5);
    Memory nearNew = memoryRecord("m-near-new", MemoryKind::fact, "New", kSignalNow.adding(-50), {"near-x"}, {}, 0.5);
    store->memoryRows = {fact, decision, nearOld, nearNew};

    const auto seeds = std::vector<TypedID<Node>>{TypedID<Node>("seed-a"), TypedID<Node>("seed-b"), TypedID<Node>("gone")};
    const auto recall = expander(store).expand(seeds, {});
    EXPECT_EQ(ids(recall.ordered),
              (std::vector<std::string>{"m-fact", "m-decision", "seed-a", "seed-b", "s1", "s2", "s3", "m-near-new",
                                        "m-near-old", "near-y", "near-x", "near-z"}));
    EXPECT_TRUE(recall.seeds.contains(TypedID<Node>("gone")));
    EXPECT_FALSE(recall.depthByNode.contains(TypedID<Node>("gone")));
    EXPECT_TRUE(recall.nodes.contains(TypedID<Node>("style")));
    EXPECT_EQ(recall.depthByNode.at(TypedID<Node>("style")), 1);
    EXPECT_EQ(store->count("memories"), 5);  // no lookup for the style profile

    const auto decisions = expander(store, QueryIntent::decisionLookup).expand(seeds, {});
    EXPECT_EQ(ids(decisions.ordered)[0], "m-decision");  // decisions first whatever the confidence
    const auto person = expander(store, QueryIntent::personProfile).expand(seeds, {});
    const auto personOrder = ids(person.ordered);
    EXPECT_EQ((std::vector<std::string>(personOrder.begin(), personOrder.begin() + 4)),
              (std::vector<std::string>{"seed-a", "seed-b", "m-fact", "m-decision"}));

    const auto flat = expander(store, QueryIntent::recall, 0).expand(seeds, {});
    EXPECT_FALSE(flat.truncated);
    EXPECT_EQ(flat.depthByNode.size(), 2u);
    EXPECT_EQ(store->count("neighborhood"), 3);

    GraphExpander few = expander(store);
    few.maxNodesForMemoryLookup = 1;
    few.evidencePerSeed = 0;
    const auto limited = few.expand(seeds, {});
    EXPECT_EQ(ids(limited.ordered),
              (std::vector<std::string>{"m-fact", "m-decision", "seed-a", "seed-b", "near-y", "near-x", "near-z"}));

    few.nodeBudget = 1;
    EXPECT_TRUE(few.expand(seeds, {}).truncated);
    EXPECT_TRUE(expander(store).expand({}, {}).ordered.empty());

    store->before = [](const std::string& op) {
        if (op == "memories") throw DaxelError::storage("broke");
    };
    EXPECT_THROW(expander(store).expand(seeds, {}), DaxelError);
}

}  // namespace
}  // namespace daxel
