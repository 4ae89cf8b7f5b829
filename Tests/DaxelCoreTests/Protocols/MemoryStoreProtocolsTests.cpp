#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCoreTests/Protocols/StubMemoryStore.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {
namespace {

using testing::AssembledStore;

Node sampleNode() {
    return Node{.id = TypedID<Node>("node-1"),
                .kind = NodeKind::project,
                .name = "Harbour",
                .aliases = {"HBR"},
                .summary = std::string("old summary"),
                .attributes = {{"owner", "Ada"}},
                .layer = MemoryLayer::extracted,
                .confidence = Confidence(0.8),
                .provenance = {ProvenanceOrigin::llmExtraction, "extractor", Date(10), {}},
                .isUserVerified = true,
                .createdAt = Date(10),
                .updatedAt = Date(20)};
}

TEST(MemoryStoreProtocols, DefaultNodeSummaryChangesOnlyTheSummary) {
    AssembledStore store;
    const Node node = sampleNode();
    store.stored[node.id] = node;
    GraphStore& graph = store;

    const std::vector<EvidenceRef> evidence = {{TypedID<SourceRecord>("src-1"), std::string("quote"), 0, 5}};
    const Node updated = graph.setNodeSummary("new summary", evidence, node.id);

    Node expected = node;
    expected.summary = "new summary";
    EXPECT_EQ(updated, expected);
    EXPECT_EQ(store.stored.at(node.id), expected);
    EXPECT_EQ(store.upserts, 1);
    // The evidence is kept nowhere: the provenance is the node's own.
    EXPECT_TRUE(updated.provenance.evidence.empty());
}

TEST(MemoryStoreProtocols, DefaultNodeSummaryOfAnUnknownNodeIsNotFoundAndChangesNothing) {
    AssembledStore store;
    const Node node = sampleNode();
    store.stored[node.id] = node;

    try {
        store.setNodeSummary("text", {}, TypedID<Node>("missing-7"));
        FAIL() << "no error";
    } catch (const DaxelError& error) {
        EXPECT_EQ(error, DaxelError::notFound("node", "missing-7"));
    }
    EXPECT_EQ(store.upserts, 0);
    EXPECT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(store.stored.at(node.id), node);
}

TEST(MemoryStoreProtocols, AMemoryStoreServesWhereverOneOfItsPartsIsExpected) {
    auto store = std::make_shared<AssembledStore>();
    std::shared_ptr<MemoryStore> memoryStore = store;

    std::shared_ptr<SourceRecordStore> sources = memoryStore;
    std::shared_ptr<GraphStore> graph = memoryStore;
    std::shared_ptr<StyleProfileStore> styles = memoryStore;
    std::shared_ptr<ExtractionRunLog> runs = memoryStore;
    std::shared_ptr<DataLifecycle> lifecycle = memoryStore;
    std::shared_ptr<MemoryRecordStore> memories = memoryStore;
    std::shared_ptr<SearchIndexStore> index = memoryStore;
    std::shared_ptr<TransmissionLog> ledger = memoryStore;

    EXPECT_FALSE(sources->source(TypedID<SourceRecord>("x")));
    EXPECT_EQ(styles->styleProfileAudiences(), std::vector<std::string>{"default"});
    EXPECT_TRUE(runs->extractionRuns(5).empty());
    EXPECT_EQ(lifecycle->statistics().sourceCount, 7);
    // Every part is the one object, reached through its one base.
    graph->upsertNode(sampleNode());
    EXPECT_EQ(store->upserts, 1);
    EXPECT_EQ(dynamic_cast<MemoryStore*>(graph.get()), memoryStore.get());
    EXPECT_EQ(dynamic_cast<MemoryStore*>(index.get()), memoryStore.get());
    EXPECT_EQ(dynamic_cast<MemoryStore*>(ledger.get()), memoryStore.get());
    EXPECT_EQ(dynamic_cast<MemoryStore*>(memories.get()), memoryStore.get());
}

}  // namespace
}  // namespace daxel
