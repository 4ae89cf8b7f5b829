#include <gtest/gtest.h>

#include "DaxelRetrieval/Engine/Candidate.hpp"
#include "DaxelRetrieval/Engine/RetrievalTuning.hpp"
#include "DaxelRetrieval/Engine/SearchFilterNarrowing.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

using namespace daxel::testing;
constexpr double kFilterDay = 86400;
const Date kFilterNow(800000000);

TEST(RetrievalTuning, DefaultsAndCopies) {
    EXPECT_EQ(RetrievalTuning(), RetrievalTuning::defaultTuning());
    RetrievalTuning copy = RetrievalTuning::defaultTuning();
    copy.vectorOnlySimilarity = 0.5f;
    EXPECT_EQ(RetrievalTuning::defaultTuning().vectorOnlySimilarity, 0.45f);
    EXPECT_NE(copy, RetrievalTuning::defaultTuning());
    EXPECT_EQ(copy.recencyHalfLife, 1209600.0);
    EXPECT_EQ(copy.defaultActivityWindow, 14400.0);
    EXPECT_EQ(RetrievalTuning().minimumVectorSimilarity, 0.25f);
    copy.signalWeights.erase(RetrievalSignal::graph);
    EXPECT_EQ(copy.weight(RetrievalSignal::graph), 1.0);
    EXPECT_EQ(copy.weight(RetrievalSignal::vector), 0.8);
}

TimeExpression expression(Date start, Date end, bool soft = false) {
    return TimeExpression{DateInterval::between(start, end), "x", {0, 1}, soft};
}

TEST(SearchFilterNarrowing, TheQuestionsTimeMergesIntoTheCallersWindow) {
    const SearchFilters open = SearchFilters::unfiltered();
    SearchFilters windowed = open;
    windowed.capturedWithin = DateInterval::between(kFilterNow.adding(-20 * kFilterDay), kFilterNow.adding(-10 * kFilterDay));
    const auto yesterday = expression(kFilterNow.adding(-kFilterDay), kFilterNow);
    const auto twoWeeks = expression(kFilterNow.adding(-14 * kFilterDay), kFilterNow);
    const auto touching = expression(kFilterNow.adding(-30 * kFilterDay), kFilterNow.adding(-20 * kFilterDay));

    EXPECT_EQ(narrowed(open, std::nullopt), open);
    EXPECT_EQ(narrowed(open, expression(kFilterNow.adding(-14 * kFilterDay), kFilterNow, true)), open);  // "recently" restricts nothing
    EXPECT_EQ(narrowed(open, yesterday).capturedWithin, yesterday.interval);
    EXPECT_EQ(narrowed(windowed, yesterday), windowed);  // no overlap: the caller's window stays
    EXPECT_EQ(narrowed(windowed, twoWeeks).capturedWithin,
              DateInterval::between(kFilterNow.adding(-14 * kFilterDay), kFilterNow.adding(-10 * kFilterDay)));
    EXPECT_EQ(narrowed(windowed, touching).capturedWithin, DateInterval::between(kFilterNow.adding(-20 * kFilterDay), kFilterNow.adding(-20 * kFilterDay)));
}

TEST(SearchFilterNarrowing, StoreSearchPlans) {
    SearchFilters apps = SearchFilters::unfiltered();
    apps.appBundleIDs = std::set<std::string>{"com.tinyspeck.slack"};
    apps.layers = std::set{MemoryLayer::extracted};
    const auto plan = storeSearchPlan(apps);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].targetKinds, (std::set{SearchTargetKind::source}));
    EXPECT_EQ(plan[0].appBundleIDs, apps.appBundleIDs);
    EXPECT_EQ(plan[1].targetKinds, (std::set{SearchTargetKind::memory, SearchTargetKind::node}));
    EXPECT_EQ(plan[1].appBundleIDs, std::nullopt);
    EXPECT_EQ(plan[1].layers, apps.layers);

    SearchFilters memoriesInWindow;
    memoriesInWindow.targetKinds = {SearchTargetKind::memory};
    memoriesInWindow.capturedWithin = DateInterval::between(kFilterNow.adding(-kFilterDay), kFilterNow);
    const auto memoriesPlan = storeSearchPlan(memoriesInWindow);
    ASSERT_EQ(memoriesPlan.size(), 1u);
    EXPECT_EQ(memoriesPlan[0].capturedWithin, std::nullopt);

    EXPECT_EQ(storeSearchPlan(SearchFilters::unfiltered()), std::vector{SearchFilters::unfiltered()});
    SearchFilters nothing;
    nothing.urlHosts = std::set<std::string>{};
    EXPECT_TRUE(hasEvidenceScopedConstraints(nothing));
    EXPECT_TRUE(storeSearchPlan(nothing).empty());
    EXPECT_FALSE(hasEvidenceScopedConstraints(SearchFilters::unfiltered()));
}

Candidate sourceCandidate(SourceRecord r) {
    return CandidateHydrator::candidate(SearchTarget::source(r.id), r, KnownRows{});
}

Candidate memoryCandidate(Memory m, std::vector<SourceRecord> evidence, std::vector<Node> subjects) {
    KnownRows known;
    for (auto& s : evidence) known.sources.emplace(s.id, s);
    for (auto& n : subjects) known.nodes.emplace(n.id, n);
    return CandidateHydrator::candidate(SearchTarget::memory(m.id), m, known);
}

TEST(MetadataFilter, EveryRestrictionInOrder) {
    const auto oldSeenToday = [] {
        auto r = sourceRecord("s-old", "text", kFilterNow.adding(-30 * kFilterDay), "Slack", "com.tinyspeck.slack", std::nullopt,
                              "https://Docs.Example.com/a");
        r.lastSeenAt = kFilterNow.adding(-3600);
        return r;
    }();
    const auto noBundle = sourceRecord("s-nb", "text", kFilterNow, "Mystery", std::nullopt);
    const DateInterval today = DateInterval::between(kFilterNow.adding(-kFilterDay / 2), kFilterNow);

    Memory superseded = memoryRecord("m-sup", MemoryKind::fact, "x", kFilterNow);
    superseded.status = MemoryStatus::superseded;
    Memory outside = memoryRecord("m-out", MemoryKind::fact, "x", kFilterNow, {}, {"s-old"});
    outside.occurredAt = kFilterNow.adding(-40 * kFilterDay);
    const Memory viaEvidence = memoryRecord("m-ev", MemoryKind::fact, "x", kFilterNow.adding(-50 * kFilterDay), {"n-p"}, {"s-old"});
    const Node person = nodeRecord("n-p", NodeKind::person, "Dana");

    struct Case {
        const char* name;
        Candidate candidate;
        SearchFilters filters;
        bool accepted;
    };
    auto with = [](auto change) {
        SearchFilters f = SearchFilters::unfiltered();
        change(f);
        return f;
    };
    const Case cases[] = {
        {"kind not asked for", sourceCandidate(noBundle), with([](auto& f) { f.targetKinds = {SearchTargetKind::memory}; }), false},
        {"layer", sourceCandidate(noBundle), with([](auto& f) { f.layers = std::set{MemoryLayer::extracted}; }), false},
        {"superseded memory", memoryCandidate(superseded, {}, {}), SearchFilters::unfiltered(), false},
        {"superseded memory allowed", memoryCandidate(superseded, {}, {}), with([](auto& f) { f.includeInactiveMemories = true; }), true},
        {"memory without subjects under node kinds", memoryCandidate(viaEvidence, {}, {}),
         with([](auto& f) { f.nodeKinds = std::set{NodeKind::person}; }), false},
        {"memory about a person", memoryCandidate(viaEvidence, {oldSeenToday}, {person}),
         with([](auto& f) { f.nodeKinds = std::set{NodeKind::person}; }), true},
        {"source under node kinds", sourceCandidate(noBundle), with([](auto& f) { f.nodeKinds = std::set{NodeKind::project}; }), true},
        {"source first captured before, seen inside", sourceCandidate(oldSeenToday),
         with([&](auto& f) { f.capturedWithin = today; }), true},
        {"last seen exactly at the window's start", sourceCandidate(oldSeenToday),
         with([&](auto& f) { f.capturedWithin = DateInterval::between(kFilterNow.adding(-3600), kFilterNow); }), true},
        {"occurred outside although evidence inside", memoryCandidate(outside, {oldSeenToday}, {}),
         with([&](auto& f) { f.capturedWithin = today; }), false},
        {"memory dated by its evidence", memoryCandidate(viaEvidence, {oldSeenToday}, {person}),
         with([&](auto& f) { f.capturedWithin = today; }), true},
        {"memory without evidence dated by creation", memoryCandidate(viaEvidence, {}, {}),
         with([&](auto& f) { f.capturedWithin = today; }), false},
        {"empty application set", sourceCandidate(oldSeenToday), with([](auto& f) { f.appBundleIDs = std::set<std::string>{}; }), false},
        {"application matches", sourceCandidate(oldSeenToday),
         with([](auto& f) { f.appBundleIDs = std::set<std::string>{"com.tinyspeck.slack"}; }), true},
        {"no bundle never matches", sourceCandidate(noBundle),
         with([](auto& f) { f.appBundleIDs = std::set<std::string>{""}; }), false},
        {"memory without evidence under applications", memoryCandidate(superseded, {}, {}),
         with([](auto& f) { f.includeInactiveMemories = true; f.appBundleIDs = std::set<std::string>{"x"}; }), false},
        {"host in capitals", sourceCandidate(oldSeenToday),
         with([](auto& f) { f.urlHosts = std::set<std::string>{"DOCS.EXAMPLE.COM"}; }), true},
        {"subdomain of an allowed host", sourceCandidate(oldSeenToday),
         with([](auto& f) { f.urlHosts = std::set<std::string>{"example.com"}; }), true},
        {"host ending with the same letters", sourceCandidate(oldSeenToday),
         with([](auto& f) { f.urlHosts = std::set<std::string>{"ample.com"}; }), false},
        {"source without address", sourceCandidate(noBundle),
         with([](auto& f) { f.urlHosts = std::set<std::string>{"example.com"}; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(MetadataFilter(c.filters).accepts(c.candidate), c.accepted) << c.name;
}

TEST(CandidateHydrator, LoadsOnlyWhatIsMissingInTwoPasses) {
    auto store = std::make_shared<FakeRetrievalStore>();
    store->sourceRows = {sourceRecord("s1", "one", kFilterNow), sourceRecord("s2", "two", kFilterNow)};
    store->nodeRows = {nodeRecord("n1", NodeKind::person, "Ann", {}, 0.8, {"s2"})};
    Memory m = memoryRecord("m1", MemoryKind::fact, "Ann likes tea", kFilterNow, {"n1", "n-gone"}, {"s1", "s1", "s-gone"});
    m.provenance.evidence[0].excerpt = "likes tea";
    m.status = MemoryStatus::retracted;
    store->memoryRows = {m};
    const CandidateHydrator hydrator(store);

    const auto none = hydrator.hydrate({}, KnownRows{}, {});
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(store->calls().empty());

    const auto out = hydrator.hydrate({SearchTarget::memory(m.id), SearchTarget::memory(m.id),
                                       SearchTarget::source(TypedID<SourceRecord>("s-missing"))},
                                      KnownRows{}, {});
    ASSERT_EQ(out.rows.size(), 1u);  // a retracted memory is hydrated; a missing source gives no row
    EXPECT_EQ(store->count("memoriesByID"), 1);
    EXPECT_EQ(store->count("sources"), 2);  // the missing target, then the evidence
    EXPECT_EQ(store->count("nodesByID"), 1);
    const Candidate c = CandidateHydrator::candidate(SearchTarget::memory(m.id), out.rows.at(SearchTarget::memory(m.id)),
                                                     out.rowsKnown);
    ASSERT_EQ(c.evidenceSources.size(), 1u);  // s1 once; the deleted source is skipped
    EXPECT_EQ(c.evidenceSources[0].id.rawValue, "s1");
    ASSERT_EQ(c.subjects.size(), 1u);
    EXPECT_EQ(c.fullText(), "Ann likes tea\nAnn\nlikes tea");
    EXPECT_EQ(c.timestamp(), kFilterNow);

    // Rows in hand are not asked for again, but their missing evidence still is.
    auto calm = std::make_shared<FakeRetrievalStore>();
    calm->sourceRows = store->sourceRows;
    KnownRows known;
    known.nodes.emplace(TypedID<Node>("n1"), store->nodeRows[0]);
    const auto second = CandidateHydrator(calm).hydrate({SearchTarget::node(TypedID<Node>("n1"))}, known, {});
    EXPECT_EQ(second.rows.size(), 1u);
    EXPECT_EQ(calm->calls(), std::vector<std::string>{"sources"});
    EXPECT_TRUE(second.rowsKnown.sources.contains(TypedID<SourceRecord>("s2")));
}

TEST(CandidateHydrator, TheFirstFailingLoadInOrderDecides) {
    auto store = std::make_shared<FakeRetrievalStore>();
    store->memoryRows = {memoryRecord("m1", MemoryKind::fact, "x", kFilterNow, {"n1"})};
    store->before = [](const std::string& op) {
        if (op == "memoriesByID") throw DaxelError::storage("memories broke");
        if (op == "nodesByID") throw DaxelError::storage("nodes broke");
    };
    const CandidateHydrator hydrator(store);
    try {
        hydrator.hydrate({SearchTarget::node(TypedID<Node>("n1")), SearchTarget::memory(TypedID<Memory>("m1"))},
                         KnownRows{}, {});
        FAIL() << "expected a failure";
    } catch (const DaxelError& e) {
        EXPECT_EQ(e, DaxelError::storage("memories broke"));
    }
    // A failure of the subject load in the second pass fails the whole hydration.
    store->before = [](const std::string& op) {
        if (op == "nodesByID") throw DaxelError::storage("nodes broke");
    };
    EXPECT_THROW(hydrator.hydrate({SearchTarget::memory(TypedID<Memory>("m1"))}, KnownRows{}, {}), DaxelError);
}

TEST(Candidate, DerivedDatesAndTexts) {
    auto seenAgain = sourceRecord("s", "body", kFilterNow.adding(-100 * kFilterDay));
    seenAgain.lastSeenAt = kFilterNow;
    const Candidate source = sourceCandidate(seenAgain);
    EXPECT_EQ(source.timestamp(), kFilterNow.adding(-100 * kFilterDay));
    EXPECT_EQ(source.recencyTimestamp(), kFilterNow);
    EXPECT_EQ(source.fullText(), "body");
    EXPECT_EQ(source.layer(), MemoryLayer::evidence);
    seenAgain.windowTitle = "Title";
    EXPECT_EQ(sourceCandidate(seenAgain).fullText(), "Title\nbody");

    const Node ann = nodeRecord("n", NodeKind::person, "Ann");
    const Candidate node = CandidateHydrator::candidate(SearchTarget::node(ann.id), ann, KnownRows{});
    EXPECT_EQ(node.fullText(), "Ann\n");
    Node withMore = ann;
    withMore.aliases = {"Annie"};
    withMore.summary = "A designer";
    EXPECT_EQ(CandidateHydrator::candidate(SearchTarget::node(ann.id), withMore, KnownRows{}).fullText(),
              "Ann\nAnnie\nA designer");
}

}  // namespace
}  // namespace daxel
