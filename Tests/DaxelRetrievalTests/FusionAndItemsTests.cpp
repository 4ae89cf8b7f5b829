#include <gtest/gtest.h>

#include "DaxelRetrieval/Engine/RankFusion.hpp"
#include "DaxelRetrieval/Evidence/ExcerptSelector.hpp"
#include "DaxelRetrieval/Evidence/RetrievedItemBuilder.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

using namespace daxel::testing;
const Date kFusionNow(800000000);

RankFusion fusion(QueryIntent intent = QueryIntent::recall, double recencyBoost = 0.25) {
    RankFusion f;
    f.now = kFusionNow;
    f.intent = intent;
    f.recencyBoost = recencyBoost;
    return f;
}

Candidate candidateOf(const CandidateRow& row, std::map<RetrievalSignal, int64_t> ranks = {{RetrievalSignal::fullText, 1}}) {
    SearchTarget target = std::visit(
        [](const auto& r) -> SearchTarget {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, SourceRecord>) return SearchTarget::source(r.id);
            else if constexpr (std::is_same_v<T, Memory>) return SearchTarget::memory(r.id);
            else return SearchTarget::node(r.id);
        },
        row);
    Candidate c = CandidateHydrator::candidate(target, row, KnownRows{});
    c.ranks = std::move(ranks);
    return c;
}

AnalyzedQuery analysisOf(const char* question) {
    return QueryAnalyzer(std::make_shared<const GregorianCalendar>(TimeZone::utc()), 8).analyze(question, kFusionNow);
}

TEST(RankFusion, AdmissionRules) {
    using S = RetrievalSignal;
    const auto content = analysisOf("pricing plans");
    const auto doing = analysisOf("what was I doing");
    const auto meetingOnly = analysisOf("the meeting");
    const RetrievalTuning t;
    EXPECT_FALSE(admits({}, std::nullopt, content, t));
    EXPECT_TRUE(admits({{S::fullText, 3}}, std::nullopt, content, t));
    EXPECT_TRUE(admits({{S::graph, 9}}, std::nullopt, content, t));
    EXPECT_FALSE(admits({{S::vector, 1}}, 0.44f, content, t));
    EXPECT_TRUE(admits({{S::vector, 1}}, 0.45f, content, t));
    EXPECT_FALSE(admits({{S::vector, 1}}, std::nullopt, content, t));
    EXPECT_TRUE(admits({{S::vector, 1}, {S::recency, 2}}, 0.1f, doing, t));
    EXPECT_FALSE(admits({{S::recency, 1}}, std::nullopt, content, t));
    EXPECT_TRUE(admits({{S::recency, 1}}, std::nullopt, meetingOnly, t));
}

TEST(RankFusion, ScoreExamples) {
    const auto freshSource = sourceRecord("s", "text", kFusionNow);
    EXPECT_DOUBLE_EQ(fusion().score(candidateOf(freshSource)), 1.0 / 61 * 1.25);
    EXPECT_DOUBLE_EQ(fusion(QueryIntent::recall, 1.0).score(candidateOf(freshSource)), 2.0 / 61);
    // One half-life old: the recency term halves.
    const auto oldSource = sourceRecord("s", "text", kFusionNow.adding(-1209600));
    EXPECT_DOUBLE_EQ(fusion().score(candidateOf(oldSource)), 1.0 / 61 * (0.25 * 0.5 + 1));
    // Ranks below 1 count as 1; weights add per signal; a missing weight counts 1.0.
    RankFusion weights = fusion();
    weights.tuning.signalWeights.erase(RetrievalSignal::graph);
    const auto ranked = candidateOf(freshSource, {{RetrievalSignal::fullText, 0}, {RetrievalSignal::graph, 2},
                                                  {RetrievalSignal::vector, 1}});
    EXPECT_DOUBLE_EQ(weights.score(ranked), (1.0 / 61 + 1.0 / 62 + 0.8 / 61) * 1.25);
    // A timestamp after now counts as now.
    EXPECT_DOUBLE_EQ(fusion().score(candidateOf(sourceRecord("s", "t", kFusionNow.adding(500)))), 1.25 / 61);

    Memory inferred = memoryRecord("m", MemoryKind::fact, "x", kFusionNow, {}, {}, 0.5);
    inferred.layer = MemoryLayer::inferred;
    EXPECT_DOUBLE_EQ(fusion().confidenceFactor(candidateOf(inferred)), 0.8 * 0.9);
    inferred.isUserEdited = true;
    EXPECT_DOUBLE_EQ(fusion().confidenceFactor(candidateOf(inferred)), 0.9);
    Node topic = nodeRecord("n", NodeKind::topic, "Atlas", {}, 1.0);
    topic.updatedAt = kFusionNow;
    EXPECT_DOUBLE_EQ(fusion().score(candidateOf(topic)), 1.0 / 61 * 1.25 * 0.75);  // a node off the intent
    Node person = nodeRecord("p", NodeKind::person, "Dana", {}, 1.0);
    person.updatedAt = kFusionNow;
    EXPECT_DOUBLE_EQ(fusion(QueryIntent::personProfile).score(candidateOf(person)), 1.0 / 61 * 1.25 * 1.35);
    EXPECT_FALSE(fusion(QueryIntent::personProfile).matchesIntent(candidateOf(memoryRecord("m", MemoryKind::fact, "x", kFusionNow))));
    EXPECT_TRUE(fusion(QueryIntent::whatWasIDoing).matchesIntent(candidateOf(freshSource)));
    EXPECT_TRUE(fusion(QueryIntent::meetingSummary).matchesIntent(candidateOf(memoryRecord("m", MemoryKind::decision, "x", kFusionNow))));
    EXPECT_FALSE(fusion(QueryIntent::recall).matchesIntent(candidateOf(freshSource)));
}

TEST(RankFusion, EntityLinks) {
    const auto mentionsDana = sourceRecord("s1", "Lunch with Dana Whitfield-Ross tomorrow", kFusionNow);
    RankFusion none = fusion();
    none.entityNames = {"dana"};
    EXPECT_FALSE(none.isLinkedToEntity(candidateOf(mentionsDana)));  // no seeds, no links

    RankFusion linked = fusion();
    linked.seeds = {TypedID<Node>("n-dana")};
    linked.seedEvidence = {TypedID<SourceRecord>("s-evidence")};
    linked.entityNames = {"ross whitfield", "zed"};
    EXPECT_TRUE(linked.isLinkedToEntity(candidateOf(mentionsDana)));  // every token, in any order
    linked.entityNames = {"dana smith"};
    EXPECT_FALSE(linked.isLinkedToEntity(candidateOf(mentionsDana)));
    linked.entityNames = {"lunches"};
    EXPECT_TRUE(linked.isLinkedToEntity(candidateOf(mentionsDana)));  // through the singular
    EXPECT_TRUE(linked.isLinkedToEntity(candidateOf(sourceRecord("s-evidence", "unrelated", kFusionNow))));
    EXPECT_TRUE(linked.isLinkedToEntity(candidateOf(memoryRecord("m", MemoryKind::fact, "x", kFusionNow, {"n-dana"}))));
    EXPECT_TRUE(linked.isLinkedToEntity(candidateOf(nodeRecord("n-dana", NodeKind::person, "Dana"))));
    EXPECT_FALSE(linked.isLinkedToEntity(candidateOf(nodeRecord("n-other", NodeKind::person, "Dana"))));
    Node dana = nodeRecord("n-dana", NodeKind::person, "Dana", {}, 1.0);
    dana.updatedAt = kFusionNow;
    EXPECT_DOUBLE_EQ(linked.score(candidateOf(dana)), 1.25 / 61 * 0.75 * 1.25);
}

TEST(RankFusion, OrderingAndDuplicateCollapse) {
    std::vector<ScoredCandidate> scored{
        {candidateOf(memoryRecord("m-b", MemoryKind::fact, "Ship on  FRIDAY", kFusionNow)), 0.5},
        {candidateOf(memoryRecord("m-a", MemoryKind::fact, "ship on friday", kFusionNow)), 0.5},
        {candidateOf(sourceRecord("s-1", "one two three four five six seven eight nine ten eleven", kFusionNow)), 0.9},
        {candidateOf(sourceRecord("s-2", "one two three four five six seven eight nine ten eleven", kFusionNow)), 0.8},
        {candidateOf(sourceRecord("s-3", "", kFusionNow)), 0.7},
        {candidateOf(sourceRecord("s-4", "", kFusionNow)), 0.6},
        {candidateOf(sourceRecord("s-5", "hi there", kFusionNow)), 0.4},
        {candidateOf(sourceRecord("s-6", "Hi  there", kFusionNow)), 0.3},
        {candidateOf(nodeRecord("n-1", NodeKind::topic, "Same")), 0.2},
        {candidateOf(nodeRecord("n-2", NodeKind::topic, "Same")), 0.2},
    };
    sortByScore(scored);
    std::vector<std::string> order;
    for (const auto& s : scored) order.push_back(s.candidate.target.rawID());
    EXPECT_EQ(order, (std::vector<std::string>{"s-1", "s-2", "s-3", "s-4", "m-a", "m-b", "s-5", "s-6", "n-1", "n-2"}));

    const auto kept = collapseDuplicates(scored, 100, RetrievalTuning());
    order.clear();
    for (const auto& s : kept) order.push_back(s.candidate.target.rawID());
    // Identical long texts collapse; two empty texts do not (no shingles); two-word texts that are
    // equal after normalisation do; nodes always stay.
    EXPECT_EQ(order, (std::vector<std::string>{"s-1", "s-3", "s-4", "m-a", "s-5", "n-1", "n-2"}));
    EXPECT_EQ(collapseDuplicates(scored, 3, RetrievalTuning()).size(), 3u);
    EXPECT_EQ(collapseDuplicates(scored, 3, RetrievalTuning())[1].candidate.target.rawID(), "s-3");
    EXPECT_TRUE(collapseDuplicates({}, 3, RetrievalTuning()).empty());
}

TEST(RankFusion, NearDuplicateSourcesByShingleSimilarity) {
    std::string base;
    for (int i = 0; i < 40; ++i) base += "w" + std::to_string(i) + " ";
    const std::string oneWordMore = base + "extra";
    const std::string tenChanged = base.substr(0, base.size() / 2) + "a b c d e f g h i j";
    std::vector<ScoredCandidate> scored{{candidateOf(sourceRecord("s-1", base, kFusionNow)), 3},
                                        {candidateOf(sourceRecord("s-2", oneWordMore, kFusionNow)), 2},
                                        {candidateOf(sourceRecord("s-3", tenChanged, kFusionNow)), 1}};
    const auto kept = collapseDuplicates(scored, 10, RetrievalTuning());
    ASSERT_EQ(kept.size(), 2u);  // 38 of 39 shingles shared: a duplicate; half changed: not
    EXPECT_EQ(kept[1].candidate.target.rawID(), "s-3");
}

std::string letters(std::size_t n, char c = 'x') { return std::string(n, c); }

TEST(ExcerptSelector, ExcerptTable) {
    std::string filler;
    while (filler.size() < 990) filler += "lorem ipsum dolor ";
    filler.resize(990);
    const std::string lateMatch = filler + "zebra plan";  // 1000 characters, the match at 990
    std::string twoTerms, commaEnd;
    for (int i = 0; i < 30; ++i) twoTerms += "word ";
    twoTerms += "alpha alpha alpha ";
    for (int i = 0; i < 100; ++i) twoTerms += "word ";
    twoTerms += "alpha beta ";
    for (int i = 0; i < 30; ++i) twoTerms += "word ";

    struct Case {
        const char* name;
        std::string passage;
        std::vector<std::string> terms;
        int64_t limit;
        std::string expected;
    } cases[] = {
        {"fits whole, white space collapsed", "  a\n\n b\tc  ", {}, 280, "a b c"},
        {"no limit", "long  text here", {}, 0, "long text here"},
        {"only white space", " \n\t ", {}, 10, ""},
        {"no match: the start, cut back to a word", "alpha beta gamma delta", {"zzz"}, 13, "alpha beta…"},
        {"a word longer than the limit", letters(30), {}, 10, letters(10) + "…"},
        {"trailing comma trimmed", "alpha, beta gamma", {}, 8, "alpha…"},
        {"prefix match of a four-letter term", "intro intro intro intro Planning done", {"plan"}, 16, "…intro Planning…"},
        {"three-letter terms match whole words only", "intro intro intro intro cats", {"cat"}, 12, "intro intro…"},
        {"case and diacritics folded", "aaaa bbbb cccc dddd Café eeee", {"cafe"}, 10, "…Café eeee"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExcerptSelector::excerpt(c.passage, c.terms, c.limit), c.expected) << c.name;

    const std::string late = ExcerptSelector::excerpt(lateMatch, {"zebra"}, 280);
    EXPECT_TRUE(late.starts_with("\u2026"));
    EXPECT_FALSE(late.ends_with("\u2026"));
    EXPECT_TRUE(late.ends_with("zebra plan"));
    EXPECT_LE(Text::graphemeCount(late), 281u);

    // Two different terms beat one term three times.
    const std::string best = ExcerptSelector::excerpt(twoTerms, {"alpha", "beta"}, 40);
    EXPECT_NE(best.find("alpha beta"), std::string::npos) << best;
}

TEST(RetrievedItemBuilder, TitlesSnippetsAndLabels) {
    auto source = sourceRecord("s", "Body text", kFusionNow, "Mail", "com.apple.mail", "");
    EXPECT_EQ(RetrievedItemBuilder::title(candidateOf(source)), "Mail");
    source.windowTitle = "Weekly report";
    EXPECT_EQ(RetrievedItemBuilder::title(candidateOf(source)), "Weekly report");
    Candidate withSnippet = candidateOf(source);
    withSnippet.ftsSnippet = "«Body» text";
    EXPECT_EQ(RetrievedItemBuilder::snippet(withSnippet, {}, 280), "«Body» text");
    withSnippet.ftsSnippet = "";
    EXPECT_EQ(RetrievedItemBuilder::snippet(withSnippet, {}, 280), "Body text");

    const Memory decision = memoryRecord("m", MemoryKind::decision, "Go with vendor B", kFusionNow, {"a", "b", "c"});
    KnownRows known;
    for (const char* id : {"a", "b", "c"}) known.nodes.emplace(TypedID<Node>(id), nodeRecord(id, NodeKind::person, std::string("N") + id));
    const Candidate withSubjects = CandidateHydrator::candidate(SearchTarget::memory(decision.id), decision, known);
    EXPECT_EQ(RetrievedItemBuilder::title(withSubjects), "Decision \u00B7 Na, Nb");
    EXPECT_EQ(RetrievedItemBuilder::title(candidateOf(decision)), "Decision");
    EXPECT_EQ(RetrievedItemBuilder::snippet(withSubjects, {}, 3), "Go with vendor B");

    EXPECT_EQ(RetrievedItemBuilder::snippet(candidateOf(nodeRecord("n", NodeKind::person, "N", {"A", "B"})), {}, 280),
              "Person: N (also: A, B)");
    EXPECT_EQ(RetrievedItemBuilder::snippet(candidateOf(nodeRecord("n", NodeKind::topic, "N")), {}, 280), "Topic: N");
    EXPECT_EQ(RetrievedItemBuilder::title(candidateOf(nodeRecord("n", NodeKind::topic, "N"))), "N");
    EXPECT_EQ(RetrievedItemBuilder::kindLabel(NodeKind::styleProfile), "Style profile");
    EXPECT_EQ(RetrievedItemBuilder::kindLabel(NodeKind::organization), "Organization");
    EXPECT_EQ(RetrievedItemBuilder::kindLabel(MemoryKind::observation), "Observation");
}

}  // namespace
}  // namespace daxel
