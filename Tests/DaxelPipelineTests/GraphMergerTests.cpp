#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelPipeline/Graph/GraphMerger.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"

namespace daxel {
namespace {

using testing::evidence;

ExtractedEntity entity(const std::string& ref, const std::string& name, NodeKind kind = NodeKind::person,
                       double confidence = 0.5, std::vector<EvidenceRef> refs = {}, std::vector<std::string> aliases = {},
                       std::map<std::string, std::string> attributes = {}) {
    ExtractedEntity e;
    e.ref = ref;
    e.kind = kind;
    e.name = name;
    e.aliases = std::move(aliases);
    e.attributes = std::move(attributes);
    e.confidence = Confidence(confidence);
    e.evidence = refs.empty() ? std::vector<EvidenceRef>{evidence("s1", "Jane Smith and Bob")} : std::move(refs);
    return e;
}

ExtractedRelationship relationship(const std::string& from, const std::string& to, double confidence = 0.5,
                                   std::vector<EvidenceRef> refs = {evidence("s1", "Jane Smith and Bob")}) {
    return ExtractedRelationship{from, to, EdgeKind::worksOn(), Confidence(confidence), std::move(refs)};
}

class GraphMergerTest : public testing::StoreFixture {
protected:
    std::vector<SourceRecord> batch = {addSource("s1", "Jane Smith and Bob met about Atlas.", std::nullopt, 1000),
                                       addSource("s2", "Jane Smith and Bob met again.", std::nullopt, 2000)};
    GraphMerger merger{counting, PipelineConfiguration::atLaunch(), Date(5000), "extractor/v1 model-x", SupersessionDetector{}};

    MergeOutcome merge(const ValidatedExtraction& v, const std::vector<Node>& context = {}) {
        return merger.merge(v, batch, context);
    }
    ValidatedExtraction entities(std::vector<ExtractedEntity> list) {
        ValidatedExtraction v;
        v.entities = std::move(list);
        return v;
    }
    std::vector<Node> allNodes() { return sqlite->nodes(testing::nodePage(1000)); }
    Node onlyNode(const MergeOutcome& outcome) {
        EXPECT_EQ(outcome.touchedNodes.size(), 1u);
        return *sqlite->node(*outcome.touchedNodes.begin());
    }
};

TEST_F(GraphMergerTest, EmptyExtractionTouchesNothing) {
    EXPECT_EQ(merge({}), MergeOutcome{});
    EXPECT_EQ(counting->total(), 0);
}

TEST_F(GraphMergerTest, NewNodeFromAnEntity) {
    const auto outcome = merge(entities({entity("jane", "Jane Smith", NodeKind::person, 1.0, {},
                                                {" Janie ", "jane smith", "Dr Jane Smith", "", "Janie"},
                                                {{"role", "lead"}, {"team", ""}})}));
    EXPECT_EQ(outcome.nodesCreated, 1);
    EXPECT_EQ(outcome.createdNodes, outcome.touchedNodes);
    const Node node = onlyNode(outcome);
    EXPECT_EQ(node.name, "Jane Smith");
    EXPECT_EQ(node.aliases, std::vector<std::string>{"Janie"});
    EXPECT_EQ(node.attributes, (std::map<std::string, std::string>{{"role", "lead"}, {"team", ""}}));
    EXPECT_EQ(node.confidence, Confidence(0.99));
    EXPECT_EQ(node.layer, MemoryLayer::extracted);
    EXPECT_EQ(node.provenance, (Provenance{ProvenanceOrigin::llmExtraction, "extractor/v1 model-x", Date(5000),
                                           {evidence("s1", "Jane Smith and Bob")}}));
    EXPECT_EQ(node.createdAt, Date(5000));
    EXPECT_FALSE(node.isUserVerified);
}

TEST_F(GraphMergerTest, RepeatedKeyUpdatesTheNodeOfTheFirstEntity) {
    const auto outcome = merge(entities({
        entity("a", "Dr. Jane Smith"),
        entity("b", "Jane Smith", NodeKind::person, 0.5, {evidence("s2", "Jane Smith and Bob met")}, {"JS"}),
        entity("c", "Jane Smith", NodeKind::project),
    }));
    EXPECT_EQ(outcome.nodesCreated, 2);
    EXPECT_EQ(outcome.nodesUpdated, 0);
    ASSERT_EQ(allNodes().size(), 2u);
    const auto person = sqlite->findNodes("Dr. Jane Smith", NodeKind::person);
    ASSERT_EQ(person.size(), 1u);
    EXPECT_EQ(person[0].aliases, std::vector<std::string>{"JS"});
    EXPECT_EQ(person[0].provenance.evidence.size(), 2u);
    EXPECT_EQ(person[0].confidence, Confidence(0.75));  // the second cites another record
}

TEST_F(GraphMergerTest, DuplicatesAreFoldedIntoTheSurvivor) {
    addNode("verified", "Jane Smith", NodeKind::person, {}, 0.5, true);
    addNode("dup1", "jane smith", NodeKind::person, {}, 0.9);
    addNode("dup2", "J. Smith", NodeKind::person, {"Jane Smith"}, 0.8);
    const auto outcome = merge(entities({entity("jane", "Jane Smith")}));
    EXPECT_EQ(outcome.nodesMerged, 2);
    EXPECT_EQ(outcome.nodesUpdated, 1);
    EXPECT_EQ(outcome.nodesCreated, 0);
    EXPECT_EQ(outcome.touchedNodes, std::set<TypedID<Node>>{TypedID<Node>("verified")});
    EXPECT_EQ(allNodes().size(), 1u);
    EXPECT_EQ(counting->count("mergeNode"), 2);
}

TEST_F(GraphMergerTest, ExistingNodeConfidenceRisesOnlyWithANewSource) {
    struct Case {
        double stored, incoming;
        const char* source;
        double merged;
    } cases[] = {
        {0.5, 0.5, "s2", 0.75}, {1.0, 0.5, "s2", 1.0}, {0.9, 0.1, "s2", 0.91}, {0.5, 0.9, "s1", 0.5},
    };
    for (const auto& c : cases) {
        sqlite->wipeAll();
        batch = {addSource("s1", "Jane Smith and Bob met about Atlas.", std::nullopt, 1000),
                 addSource("s2", "Jane Smith and Bob met again.", std::nullopt, 2000)};
        Node stored = addNode("jane", "Jane Smith", NodeKind::person, {}, c.stored);
        stored.provenance.evidence = {evidence("s1", "Jane Smith and Bob")};
        sqlite->upsertNode(stored);
        merge(entities({entity("e", "Jane Smith", NodeKind::person, c.incoming, {evidence(c.source, "Jane Smith and Bob")})}));
        EXPECT_DOUBLE_EQ(sqlite->node(TypedID<Node>("jane"))->confidence.rawValue(), c.merged)
            << c.stored << " with " << c.incoming << " from " << c.source;
    }
}

TEST_F(GraphMergerTest, UpdateMergesAliasesAndAttributesButSparesVerifiedNodes) {
    std::vector<std::string> many;
    for (int i = 0; i < 26; ++i) many.push_back("Alias " + std::to_string(i));
    Node plain = addNode("plain", "Jos\u00E9 Smith", NodeKind::person, {"Old"});
    plain.attributes = {{"role", "lead"}};
    sqlite->upsertNode(plain);
    addNode("verified", "Bob", NodeKind::person, {"Bobby"}, 0.5, true);

    std::vector<std::string> aliases = {"JOSE SMITH", "Dr. Jos\u00E9 Smith", "the Jose Smith", "old"};
    aliases.insert(aliases.end(), many.begin(), many.end());
    merge(entities({entity("j", "Jose Smith", NodeKind::person, 0.5, {evidence("s2", "Jane Smith and Bob")}, aliases,
                           {{"role", "intern"}, {"team", ""}, {"site", "Oslo"}}),
                    entity("b", "Bob", NodeKind::person, 0.9, {evidence("s2", "Jane Smith and Bob")}, {"Robert"},
                           {{"site", "Oslo"}})}));
    const Node merged = *sqlite->node(TypedID<Node>("plain"));
    std::vector<std::string> expected = {"Old"};
    expected.insert(expected.end(), many.begin(), many.begin() + 24);  // 25 at most
    EXPECT_EQ(merged.aliases, expected);
    EXPECT_EQ(merged.attributes, (std::map<std::string, std::string>{{"role", "lead"}, {"site", "Oslo"}}));
    EXPECT_EQ(merged.updatedAt, Date(5000));

    const Node verified = *sqlite->node(TypedID<Node>("verified"));
    EXPECT_EQ(verified.aliases, std::vector<std::string>{"Bobby"});
    EXPECT_TRUE(verified.attributes.empty());
    EXPECT_EQ(verified.confidence, Confidence(0.5));
    EXPECT_EQ(verified.provenance.evidence, std::vector<EvidenceRef>{evidence("s2", "Jane Smith and Bob")});
    EXPECT_EQ(verified.updatedAt, Date(5000));
}

TEST_F(GraphMergerTest, RelationshipsBetweenResolvedNodes) {
    const Node atlas = addNode("atlas", "Atlas", NodeKind::project);
    ValidatedExtraction v = entities({entity("jane", "Jane Smith"), entity("js", "Jane Smith"), entity("bob", "Bob")});
    v.relationships = {relationship("jane", "atlas", 0.6),  // a context node by its identifier
                       relationship("jane", "js"),          // both ends are one node
                       relationship("jane", "nobody"),      // an unknown end
                       relationship("bob", "jane", 1.0),
                       relationship("bob", "jane", 0.5, {evidence("s2", "Jane Smith and Bob")})};  // met again
    const auto outcome = merge(v, {atlas});
    EXPECT_EQ(outcome.edgesUpserted, 3);
    EXPECT_EQ(outcome.createdEdges.size(), 2u);
    for (const auto& [id, sources] : outcome.createdEdges)
        EXPECT_EQ(sources, std::set<TypedID<SourceRecord>>{TypedID<SourceRecord>("s1")});
    EXPECT_TRUE(outcome.touchedNodes.contains(atlas.id));
    const auto janeID = sqlite->findNodes("jane smith", NodeKind::person)[0].id;
    const auto bobEdges = sqlite->edges(sqlite->findNodes("bob", NodeKind::person)[0].id, EdgeDirection::outgoing, {});
    ASSERT_EQ(bobEdges.size(), 1u);
    EXPECT_EQ(bobEdges[0].to, janeID);
    EXPECT_EQ(bobEdges[0].confidence, Confidence(0.99));
    EXPECT_EQ(bobEdges[0].provenance.evidence.size(), 2u);
    EXPECT_TRUE(outcome.createdEdges.contains(bobEdges[0].id));
    const auto janeEdges = sqlite->edges(janeID, EdgeDirection::outgoing, {});
    ASSERT_EQ(janeEdges.size(), 1u);
    EXPECT_EQ(janeEdges[0].to, atlas.id);
    EXPECT_EQ(janeEdges[0].confidence, Confidence(0.6));
}

TEST_F(GraphMergerTest, StoredEdgeIsUpdatedAndNotCreated) {
    addNode("jane", "Jane Smith");
    addNode("bob", "Bob");
    Edge stored;
    stored.id = TypedID<Edge>("edge");
    stored.kind = EdgeKind::worksOn();
    stored.from = TypedID<Node>("jane");
    stored.to = TypedID<Node>("bob");
    stored.confidence = Confidence(0.5);
    stored.provenance = Provenance{ProvenanceOrigin::llmExtraction, "earlier", Date(100), {evidence("s1", "Jane Smith")}};
    stored.createdAt = Date(100);
    sqlite->upsertEdge(stored);
    ValidatedExtraction v = entities({entity("j", "Jane Smith"), entity("b", "Bob")});
    v.relationships = {relationship("j", "b", 0.5, {evidence("s2", "Jane Smith and Bob")})};
    const auto outcome = merge(v);
    EXPECT_EQ(outcome.edgesUpserted, 1);
    EXPECT_TRUE(outcome.createdEdges.empty());
    const auto edges = sqlite->edges(TypedID<Node>("jane"), EdgeDirection::outgoing, {});
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].id.rawValue, "edge");
    EXPECT_EQ(edges[0].confidence, Confidence(0.75));
    EXPECT_EQ(edges[0].updatedAt, Date(5000));
    EXPECT_EQ(edges[0].provenance.producer, "earlier");
}

TEST_F(GraphMergerTest, MemoryWithUnresolvedSubjectsIsStillMerged) {
    ValidatedExtraction v;
    ExtractedMemory m;
    m.statement = "Atlas launches soon";
    m.kind = MemoryKind::fact;
    m.subjectRefs = {"nobody", "ghost"};
    m.confidence = Confidence(0.6);
    m.evidence = {evidence("s1", "met about Atlas")};
    v.memories = {m};
    const auto outcome = merge(v);
    EXPECT_EQ(outcome.memoriesInserted, 1);
    ASSERT_EQ(outcome.createdMemories.size(), 1u);
    EXPECT_TRUE(sqlite->memory(*outcome.createdMemories.begin())->subjects.empty());
    EXPECT_TRUE(outcome.touchedNodes.empty());
}

TEST_F(GraphMergerTest, FailureAtTheThirdEntityKeepsTheFirstTwo) {
    merger.store = failing("upsertNode", 3);
    EXPECT_THROW(merge(entities({entity("a", "Ann"), entity("b", "Bob"), entity("c", "Cid")})), DaxelError);
    EXPECT_EQ(allNodes().size(), 2u);
    EXPECT_EQ(sqlite->findNodes("cid", std::nullopt).size(), 0u);
}

TEST_F(GraphMergerTest, DatesOfAMemory) {
    Memory m;
    m.createdAt = Date(42);
    m.provenance.evidence = {evidence("gone", "x")};
    EXPECT_EQ(merger.effectiveDate(m, {{TypedID<SourceRecord>("s1"), Date(1000)}}), Date(5000));
    EXPECT_EQ(merger.recordedDate(m), Date(42));
    m.provenance.evidence.push_back(evidence("s2", "y"));
    m.provenance.evidence.push_back(evidence("s1", "z"));
    EXPECT_EQ(merger.effectiveDate(m, {{TypedID<SourceRecord>("s1"), Date(1000)}}), Date(1000));
    EXPECT_EQ(merger.recordedDate(m), Date(2000));
    m.occurredAt = Date(7);
    EXPECT_EQ(merger.effectiveDate(m, {}), Date(7));
    EXPECT_EQ(merger.recordedDate(m), Date(7));
}

}  // namespace
}  // namespace daxel
