#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelPipeline/Graph/EntityResolver.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"

namespace daxel {
namespace {

using pipeline::EntityResolver;

ExtractedEntity entity(const std::string& name, NodeKind kind = NodeKind::person, std::vector<std::string> aliases = {},
                       std::optional<std::string> existing = std::nullopt) {
    ExtractedEntity e;
    e.ref = "e";
    e.kind = kind;
    e.name = name;
    e.aliases = std::move(aliases);
    if (existing) e.existingNodeID = TypedID<Node>(*existing);
    e.confidence = Confidence(0.8);
    return e;
}

class EntityResolverTest : public testing::StoreFixture {
protected:
    EntityResolver resolver{counting};

    std::optional<std::string> survivorOf(const ExtractedEntity& e, const EntityResolver::ContextNodes& context = {}) {
        auto r = resolver.resolve(e, context);
        return r.survivor ? std::optional(r.survivor->id.rawValue) : std::nullopt;
    }
    static std::vector<std::string> ids(const std::vector<Node>& nodes) {
        std::vector<std::string> out;
        for (const auto& n : nodes) out.push_back(n.id.rawValue);
        return out;
    }
};

TEST_F(EntityResolverTest, ProposedContextNodeCostsNoStoreCall) {
    const Node acme = addNode("acme", "Acme Corporation", NodeKind::organization);
    const auto r = resolver.resolve(entity("Acme", NodeKind::organization, {}, "acme"), {{acme.id, acme}});
    EXPECT_EQ(r, (EntityResolver::Resolution{acme, {}}));
    EXPECT_EQ(counting->total(), 0);
}

TEST_F(EntityResolverTest, ProposedNodeIsCheckedAndOtherwiseTheNamesAreSearched) {
    addNode("acme", "Acme Corporation", NodeKind::organization);
    addNode("bob", "Bob Jones");
    addNode("alice", "Alice", NodeKind::person);
    struct Case {
        const char* label;
        ExtractedEntity entity;
        std::optional<std::string> survivor;
        int64_t nodeCalls, findCalls;
    } cases[] = {
        {"stored proposal accepted", entity("Acme", NodeKind::organization, {}, "acme"), "acme", 1, 0},
        {"another kind", entity("Acme", NodeKind::project, {}, "acme"), std::nullopt, 1, 1},
        {"no shared word", entity("Alice", NodeKind::person, {}, "bob"), "alice", 1, 1},
        {"unknown identifier", entity("Alice", NodeKind::person, {}, "nobody"), "alice", 1, 1},
        // The written name and its normalised form are both looked up, for the name and alias.
        {"two spellings each", entity("Dr. Alice", NodeKind::person, {"Ms Alice"}), "alice", 0, 4},
    };
    for (const auto& c : cases) {
        counting->reset();
        EXPECT_EQ(survivorOf(c.entity), c.survivor) << c.label;
        EXPECT_EQ(counting->count("node"), c.nodeCalls) << c.label;
        EXPECT_EQ(counting->count("findNodes"), c.findCalls) << c.label;
    }
}

TEST_F(EntityResolverTest, HonorificSpellingFindsTheStoredName) {
    addNode("jane", "Jane Smith");
    const auto r = resolver.resolve(entity("Dr. Jane Smith"), {});
    ASSERT_TRUE(r.survivor);
    EXPECT_EQ(r.survivor->id.rawValue, "jane");
    EXPECT_TRUE(r.duplicates.empty());
}

TEST_F(EntityResolverTest, RanksVerifiedThenConfidenceThenAge) {
    struct Case {
        const char* label;
        bool verifiedA, verifiedB;
        double confidenceA, confidenceB;
        double createdA, createdB;
        const char* survivor;
    } cases[] = {
        {"verified first", false, true, 0.9, 0.5, 100, 200, "b"},
        {"higher confidence", false, false, 0.5, 0.9, 100, 200, "b"},
        {"older on a tie", false, false, 0.5, 0.5, 300, 200, "b"},
    };
    for (const auto& c : cases) {
        sqlite->wipeAll();
        addNode("a", "Jane", NodeKind::person, {}, c.confidenceA, c.verifiedA, c.createdA);
        addNode("b", "Jane", NodeKind::person, {}, c.confidenceB, c.verifiedB, c.createdB);
        EXPECT_EQ(survivorOf(entity("Jane")), c.survivor) << c.label;
    }
}

TEST_F(EntityResolverTest, ConflictingFullNamesKeepPersonsApart) {
    addNode("jane", "Jane", NodeKind::person, {"Jane Doe"});
    addNode("plain", "Jim");
    addNode("org", "Jane", NodeKind::organization, {"Jane Doe"});
    EXPECT_EQ(survivorOf(entity("Jane Smith", NodeKind::person, {"Jane"})), std::nullopt);
    EXPECT_EQ(survivorOf(entity("Jim Smith", NodeKind::person, {"Jim"})), "plain");  // score 2 through the alias
    EXPECT_EQ(survivorOf(entity("Jane Smith", NodeKind::organization, {"Jane"})), "org");
}

TEST_F(EntityResolverTest, DuplicatesOnlyForFullNamesAndNeverVerified) {
    addNode("verified", "Jane Smith", NodeKind::person, {}, 0.5, true);
    addNode("lower", "jane smith", NodeKind::person, {}, 0.9);
    addNode("initial", "J. Smith", NodeKind::person, {"Jane Smith"}, 0.9);
    addNode("verified-too", "Jane  Smith", NodeKind::person, {}, 0.4, true);
    const auto r = resolver.resolve(entity("Jane Smith"), {});
    ASSERT_TRUE(r.survivor);
    EXPECT_EQ(r.survivor->id.rawValue, "verified");
    EXPECT_EQ(ids(r.duplicates), (std::vector<std::string>{"lower", "initial"}));

    sqlite->wipeAll();
    addNode("j1", "Jane", NodeKind::person, {}, 0.9);
    addNode("j2", "jane");
    addNode("j3", "JANE");
    const auto single = resolver.resolve(entity("Jane"), {});
    EXPECT_EQ(single.survivor->id.rawValue, "j1");
    EXPECT_TRUE(single.duplicates.empty());
}

TEST_F(EntityResolverTest, NothingFoundMeansANewEntity) {
    addNode("bob", "Bob");
    EXPECT_EQ(resolver.resolve(entity("Carol"), {}), EntityResolver::Resolution{});
    EXPECT_THROW(EntityResolver{failing("findNodes", 1)}.resolve(entity("Bob"), {}), DaxelError);
}

}  // namespace
}  // namespace daxel
