#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DaxelPipeline/Graph/GraphMerger.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"

namespace daxel {
namespace {

using testing::evidence;
using IDs = std::vector<TypedID<Node>>;

ExtractedMemory extracted(const std::string& statement, MemoryKind kind = MemoryKind::fact,
                          std::vector<EvidenceRef> refs = {evidence("s2", "Jane Smith and Bob met again")},
                          double confidence = 0.5, std::optional<Date> occurredAt = std::nullopt,
                          MemoryLayer layer = MemoryLayer::extracted) {
    ExtractedMemory m;
    m.statement = statement;
    m.kind = kind;
    m.layer = layer;
    m.confidence = Confidence(confidence);
    m.occurredAt = occurredAt;
    m.evidence = std::move(refs);
    return m;
}

class MemoryMergeTest : public testing::StoreFixture {
protected:
    std::vector<SourceRecord> batch = {addSource("s1", "Jane Smith and Bob met about Atlas.", std::nullopt, 1000),
                                       addSource("s2", "Jane Smith and Bob met again.", std::nullopt, 2000)};
    Node project = addNode("p", "Atlas", NodeKind::project);
    Node person = addNode("jane", "Jane Smith");
    GraphMerger merger{counting, PipelineConfiguration::atLaunch(), Date(5000), "extractor/v1 model-x", SupersessionDetector{}};
    SourceDates dates = {{TypedID<SourceRecord>("s1"), Date(1000)}, {TypedID<SourceRecord>("s2"), Date(2000)}};
    MergeOutcome outcome;

    void mergeMemory(const ExtractedMemory& m, const IDs& subjects) { merger.mergeMemory(m, subjects, dates, outcome); }
    std::vector<Memory> allMemories() {
        MemoryQuery q;
        q.statuses = {MemoryStatus::active, MemoryStatus::superseded, MemoryStatus::retracted};
        q.limit = 1000;
        return sqlite->memories(q);
    }
    Memory stored(const char* id) { return *sqlite->memory(TypedID<Memory>(id)); }
    Node decision(const std::string& id) { return addNode(id, "Decision " + id, NodeKind::decision); }
};

TEST_F(MemoryMergeTest, RestatementCorroboratesTheStoredMemory) {
    addMemory("m", "Jos\u00E9\u2019s budget \u2014 approved", MemoryKind::fact, {project.id}, 0.5, MemoryStatus::active,
              100, {evidence("s1", "met about Atlas")});
    mergeMemory(extracted("JOSE'S  budget - approved"), {project.id, person.id});
    EXPECT_EQ(outcome.memoriesCorroborated, 1);
    EXPECT_EQ(outcome.memoriesInserted, 0);
    ASSERT_EQ(allMemories().size(), 1u);
    const Memory m = stored("m");
    EXPECT_EQ(m.statement, "Jos\u00E9\u2019s budget \u2014 approved");
    EXPECT_EQ(m.provenance.evidence.size(), 2u);
    EXPECT_EQ(m.updatedAt, Date(5000));
    EXPECT_EQ(m.confidence, Confidence(0.75));
    EXPECT_EQ(m.subjects, (IDs{project.id, person.id}));
}

TEST_F(MemoryMergeTest, CorroborationValues) {
    struct Case {
        double stored, incoming;
        const char* source;
        bool userEdited;
        double confidence;
    } cases[] = {
        {0.5, 0.5, "s2", false, 0.75}, {0.9, 0.1, "s2", false, 0.91}, {1.0, 0.5, "s2", false, 1.0},
        {0.5, 0.5, "s1", false, 0.5},  // the same record again raises nothing
        {0.5, 0.9, "s2", true, 0.5},
    };
    for (const auto& c : cases) {
        for (const auto& m : allMemories()) sqlite->deleteMemory(m.id);
        Memory m;
        m.id = TypedID<Memory>("m");
        m.statement = "Atlas ships in May";
        m.subjects = {project.id};
        m.confidence = Confidence(c.stored);
        m.isUserEdited = c.userEdited;
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "earlier", Date(100), {evidence("s1", "Atlas.")}};
        m.createdAt = Date(100);
        m.updatedAt = Date(100);
        sqlite->insertMemory(m);
        mergeMemory(extracted("Atlas ships in May", MemoryKind::fact, {evidence(c.source, "Jane Smith and Bob met")}, c.incoming,
                              Date(3000)),
                    {project.id, person.id});
        const Memory after = stored("m");
        EXPECT_DOUBLE_EQ(after.confidence.rawValue(), c.confidence) << c.stored << " with " << c.incoming;
        EXPECT_EQ(after.subjects, c.userEdited ? IDs{project.id} : (IDs{project.id, person.id}));
        EXPECT_EQ(after.occurredAt, c.userEdited ? std::nullopt : std::optional(Date(3000)));
        EXPECT_EQ(after.provenance.evidence.size(), 2u);
        EXPECT_EQ(after.updatedAt, Date(5000));
    }
}

TEST_F(MemoryMergeTest, ActiveRestatementBeatsALaterSupersededOne) {
    addMemory("successor", "Atlas ships in June", MemoryKind::fact, {project.id});
    addMemory("active", "Atlas ships in May", MemoryKind::fact, {project.id}, 0.5, MemoryStatus::active, 100);
    Memory old = addMemory("old", "atlas ships in may", MemoryKind::fact, {project.id}, 0.5, MemoryStatus::active, 900);
    sqlite->supersede(old.id, stored("successor"));
    mergeMemory(extracted("Atlas ships in May"), {project.id});
    EXPECT_EQ(stored("active").provenance.evidence.size(), 1u);
    EXPECT_EQ(stored("active").updatedAt, Date(5000));
    EXPECT_EQ(stored("old").status, MemoryStatus::superseded);
    EXPECT_TRUE(stored("old").provenance.evidence.empty());
}

TEST_F(MemoryMergeTest, NewMemoriesAndHowTheyAreLookedUp) {
    addMemory("fact", "Atlas ships in May", MemoryKind::fact, {project.id});
    const IDs four = {project.id, person.id, addNode("x", "Xavier").id, addNode("y", "Yolanda").id};
    mergeMemory(extracted("Atlas ships in May", MemoryKind::event, {evidence("s1", "Atlas.")}, 1.0), four);
    EXPECT_EQ(counting->count("memories"), 3);
    EXPECT_EQ(outcome.memoriesInserted, 1);
    ASSERT_EQ(outcome.createdMemories.size(), 1u);
    const Memory inserted = *sqlite->memory(*outcome.createdMemories.begin());
    EXPECT_EQ(inserted.subjects, four);
    EXPECT_EQ(inserted.kind, MemoryKind::event);
    EXPECT_EQ(inserted.confidence, Confidence(0.99));
    EXPECT_EQ(inserted.status, MemoryStatus::active);
    EXPECT_EQ(inserted.provenance.origin, ProvenanceOrigin::llmExtraction);
    EXPECT_EQ(inserted.provenance.producer, "extractor/v1 model-x");

    // Without subjects one lookup spans every subject: the fact about Atlas is restated.
    counting->reset();
    mergeMemory(extracted("ATLAS ships in May"), {});
    EXPECT_EQ(counting->count("memories"), 1);
    EXPECT_EQ(outcome.memoriesCorroborated, 1);

    mergeMemory(extracted("Bob infers a delay", MemoryKind::fact, {evidence("s1", "Atlas.")}, 0.5, std::nullopt,
                          MemoryLayer::inferred),
                {});
    bool sawInferred = false;
    for (const auto& m : allMemories())
        if (m.statement == "Bob infers a delay") sawInferred = m.provenance.origin == ProvenanceOrigin::llmInference;
    EXPECT_TRUE(sawInferred);
}

class SupersessionMergeTest : public MemoryMergeTest {
protected:
    Node d1 = decision("d1");
    Node d2 = decision("d2");

    /// A stored decision about the project and d1, occurred at `at` when given.
    void storeDecision(std::optional<double> at) {
        Memory m;
        m.id = TypedID<Memory>("old");
        m.kind = MemoryKind::decision;
        m.statement = "Team database is postgres";
        m.subjects = {project.id, d1.id};
        m.confidence = Confidence(0.7);
        if (at) m.occurredAt = Date(*at);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "earlier", Date(100), {evidence("s1", "Atlas.")}};
        m.createdAt = Date(100);
        sqlite->insertMemory(m);
    }
    ExtractedMemory switchDecision(std::optional<Date> at) {
        return extracted("Team database switched to mysql", MemoryKind::decision,
                         {evidence("s2", "Jane Smith and Bob met again")}, 0.6, at);
    }
    std::vector<Edge> linksFrom(const Node& node) {
        return sqlite->edges(node.id, EdgeDirection::outgoing, std::set<EdgeKind>{EdgeKind::supersededBy()});
    }
};

TEST_F(SupersessionMergeTest, NewerOrEquallyDatedDecisionSupersedesTheStoredOne) {
    for (double incomingAt : {4000.0, 3000.0}) {
        for (const auto& m : allMemories()) sqlite->deleteMemory(m.id);
        for (const auto& e : linksFrom(d1)) sqlite->deleteEdge(e.id);
        outcome = {};
        storeDecision(3000);
        mergeMemory(switchDecision(Date(incomingAt)), {project.id, d2.id});
        EXPECT_EQ(outcome.memoriesInserted, 1);
        EXPECT_EQ(outcome.memoriesSuperseded, 1);
        ASSERT_EQ(outcome.createdMemories.size(), 1u);
        const TypedID<Memory> incoming = *outcome.createdMemories.begin();
        EXPECT_EQ(stored("old").status, MemoryStatus::superseded);
        EXPECT_EQ(stored("old").supersededBy, incoming);
        EXPECT_EQ(sqlite->memory(incoming)->status, MemoryStatus::active);
        const auto links = linksFrom(d1);
        ASSERT_EQ(links.size(), 1u) << incomingAt;
        EXPECT_EQ(links[0].to, d2.id);
        EXPECT_EQ(links[0].confidence, Confidence(0.6));
    }
}

TEST_F(SupersessionMergeTest, OlderIncomingDecisionIsStoredAlreadySuperseded) {
    storeDecision(3000);
    mergeMemory(switchDecision(std::nullopt), {project.id, d2.id});  // dated by s2's capture, 2000
    EXPECT_EQ(outcome.memoriesInserted, 1);
    EXPECT_EQ(outcome.memoriesSuperseded, 0);
    const Memory incoming = *sqlite->memory(*outcome.createdMemories.begin());
    EXPECT_EQ(incoming.status, MemoryStatus::superseded);
    EXPECT_EQ(incoming.supersededBy, TypedID<Memory>("old"));
    EXPECT_EQ(stored("old").status, MemoryStatus::active);
    EXPECT_TRUE(linksFrom(d1).empty());
    const auto links = linksFrom(d2);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].to, d1.id);
    EXPECT_EQ(links[0].confidence, Confidence(0.7));  // the newer memory's
}

class DecisionLinkTest : public MemoryMergeTest {
protected:
    Memory withSubjects(const char* id, IDs subjects, double confidence, std::vector<EvidenceRef> refs) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.kind = MemoryKind::decision;
        m.subjects = std::move(subjects);
        m.confidence = Confidence(confidence);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "x", Date(100), std::move(refs)};
        return m;
    }
    std::set<std::pair<std::string, std::string>> links() {
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& node : sqlite->nodes(testing::nodePage(100)))
            for (const auto& e :
                 sqlite->edges(node.id, EdgeDirection::outgoing, std::set<EdgeKind>{EdgeKind::supersededBy()}))
                out.emplace(e.from.rawValue, e.to.rawValue);
        return out;
    }
};

TEST_F(DecisionLinkTest, LinksRunFromEachOlderDecisionToEachNewerOne) {
    for (const char* id : {"d1", "d2", "d3", "d4"}) decision(id);
    const TypedID<Node> D1("d1"), D2("d2"), D3("d3"), D4("d4"), gone("gone");
    using Links = std::set<std::pair<std::string, std::string>>;
    struct Case {
        const char* label;
        IDs older, newer;
        Links links;
    } cases[] = {
        {"one to one", {D1}, {D2}, {{"d1", "d2"}}},
        {"one shared decision", {D1}, {D1}, {}},
        {"shared decision skipped", {D1}, {D1, D2}, {{"d1", "d2"}}},
        {"none to a shared one", {D1, D2}, {D2, D3}, {{"d1", "d3"}, {"d2", "d3"}}},
        {"two by two", {D1, D2}, {D3, D4}, {{"d1", "d3"}, {"d1", "d4"}, {"d2", "d3"}, {"d2", "d4"}}},
        {"not decisions", {project.id}, {person.id}, {}},
        {"a vanished subject", {gone, D1}, {D2, gone}, {{"d1", "d2"}}},
    };
    for (const auto& c : cases) {
        for (const auto& [from, to] : links())
            for (const auto& e : sqlite->edges(TypedID<Node>(from), EdgeDirection::outgoing, {})) sqlite->deleteEdge(e.id);
        MergeOutcome local;
        merger.linkDecisionNodes(withSubjects("a", c.older, 0.5, {}), withSubjects("b", c.newer, 0.5, {}), local);
        EXPECT_EQ(links(), c.links) << c.label;
        EXPECT_EQ(local.createdEdges.size(), c.links.size()) << c.label;
        EXPECT_EQ(local.edgesUpserted, 0);
        EXPECT_TRUE(local.touchedNodes.empty());
    }
}

TEST_F(DecisionLinkTest, NewLinkCarriesTheNewerMemoryAndIsStrengthenedLater) {
    const Node D1 = decision("d1"), D2 = decision("d2");
    MergeOutcome first;
    merger.linkDecisionNodes(withSubjects("a", {D1.id}, 0.2, {}),
                             withSubjects("b", {D2.id}, 1.0, {evidence("s1", "met about Atlas")}), first);
    const auto stored = sqlite->edges(D1.id, EdgeDirection::outgoing, {});
    ASSERT_EQ(stored.size(), 1u);
    const Edge& link = stored[0];
    EXPECT_EQ(link.kind.rawValue(), "SUPERSEDED_BY");
    EXPECT_EQ(link.layer, MemoryLayer::inferred);
    EXPECT_EQ(link.confidence, Confidence(0.99));
    EXPECT_EQ(link.provenance.origin, ProvenanceOrigin::system);
    EXPECT_EQ(link.provenance.producer, "pipeline/v1");
    EXPECT_EQ(link.provenance.evidence, std::vector<EvidenceRef>{evidence("s1", "met about Atlas")});
    EXPECT_EQ(first.createdEdges,
              (std::map<TypedID<Edge>, std::set<TypedID<SourceRecord>>>{{link.id, {TypedID<SourceRecord>("s1")}}}));

    sqlite->wipeAll();
    batch = {addSource("s1", "Jane Smith and Bob met about Atlas.", std::nullopt, 1000),
             addSource("s2", "Jane Smith and Bob met again.", std::nullopt, 2000)};
    decision("d1");
    decision("d2");
    MergeOutcome ignored, second;
    merger.linkDecisionNodes(withSubjects("a", {D1.id}, 0.2, {}), withSubjects("b", {D2.id}, 0.5, {evidence("s1", "Atlas.")}),
                             ignored);
    merger.linkDecisionNodes(withSubjects("c", {D1.id}, 0.2, {}), withSubjects("d", {D2.id}, 0.5, {evidence("s2", "again")}),
                             second);
    const auto strengthened = sqlite->edges(D1.id, EdgeDirection::outgoing, {});
    ASSERT_EQ(strengthened.size(), 1u);
    EXPECT_EQ(strengthened[0].confidence, Confidence(0.75));
    EXPECT_EQ(strengthened[0].provenance.evidence.size(), 2u);
    EXPECT_TRUE(second.createdEdges.empty());
}

TEST_F(SupersessionMergeTest, MergingOneExtractionTwiceChangesNoRowOrConfidence) {
    storeDecision(std::nullopt);
    auto jane = [] {
        ExtractedEntity e;
        e.ref = "jane";
        e.kind = NodeKind::person;
        e.name = "Dr. Jane Smith";
        e.confidence = Confidence(0.6);
        e.evidence = {evidence("s2", "Jane Smith and Bob")};
        return e;
    }();
    ExtractedEntity bob = jane, choice = jane;
    bob.ref = "bob";
    bob.name = "Bob";
    choice.ref = "choice";
    choice.kind = NodeKind::decision;
    choice.name = "MySQL choice";
    ValidatedExtraction v;
    v.entities = {jane, bob, choice};
    v.relationships = {ExtractedRelationship{"jane", "bob", EdgeKind("KNOWS"), Confidence(0.6), jane.evidence},
                       ExtractedRelationship{"jane", "p", EdgeKind::worksOn(), Confidence(0.6), jane.evidence}};
    v.memories = {extracted("Jane Smith met Bob again", MemoryKind::event, jane.evidence, 0.6),
                  extracted("Team database switched to mysql", MemoryKind::decision, jane.evidence, 0.6, Date(4000))};
    v.memories[0].subjectRefs = {"jane", "bob"};
    v.memories[1].subjectRefs = {"p", "choice"};

    struct Snapshot {
        std::map<std::string, double> nodes, edges;
        std::map<std::string, std::pair<double, MemoryStatus>> memories;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [&] {
        Snapshot s;
        for (const auto& n : sqlite->nodes(testing::nodePage(100))) {
            s.nodes[n.id.rawValue] = n.confidence.rawValue();
            for (const auto& e : sqlite->edges(n.id, EdgeDirection::outgoing, {}))
                s.edges[e.id.rawValue] = e.confidence.rawValue();
        }
        for (const auto& m : allMemories()) s.memories[m.id.rawValue] = {m.confidence.rawValue(), m.status};
        return s;
    };
    const auto firstOutcome = merger.merge(v, batch, {project});
    EXPECT_EQ(firstOutcome.memoriesSuperseded, 1);
    const Snapshot afterFirst = snapshot();
    EXPECT_EQ(afterFirst.nodes.size(), 6u);  // project, person, d1, d2, and two new entities of three
    const auto secondOutcome = merger.merge(v, batch, {project});
    EXPECT_EQ(snapshot(), afterFirst);
    EXPECT_EQ(secondOutcome.nodesCreated, 0);
    EXPECT_EQ(secondOutcome.memoriesInserted, 0);
    EXPECT_EQ(secondOutcome.memoriesCorroborated, 2);
    EXPECT_TRUE(secondOutcome.createdEdges.empty());
}

}  // namespace
}  // namespace daxel
