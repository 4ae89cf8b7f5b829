#include <gtest/gtest.h>

#include "DaxelAI/Agent/AgentFollowUps.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/GraphTestSupport.hpp"
#include "DaxelStoreTests/StoreTestSupport.hpp"

namespace daxel::followupstest {

struct Fixture {
    Fixture() : sqlite(testing::openFileStore(folder / "daxel.sqlite")), store(sqlite) {}

    void node(const char* id, NodeKind kind, const char* name) {
        Node n = testing::makeNode(id, name);
        n.kind = kind;
        store.upsertNode(n);
    }
    /// A memory about the subjects, and a citation of it.
    Citation memory(const char* id, MemoryKind kind, std::vector<const char*> subjects) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.kind = kind;
        m.statement = std::string("Statement ") + id;
        for (const char* s : subjects) m.subjects.push_back(TypedID<Node>(s));
        m.confidence = Confidence(0.8);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", Date(100), {}};
        m.createdAt = m.updatedAt = Date(100);
        store.insertMemory(m);
        Citation c;
        c.sourceRecordID = TypedID<SourceRecord>("s1");
        c.memoryID = m.id;
        c.appName = "Notes";
        return c;
    }
    std::vector<std::string> suggest(const std::vector<Citation>& citations) {
        return AgentFollowUps::suggest(citations, store, store);
    }

    testing::TempFolder folder;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    SharedStoreInterfaces store;
};

TEST(AgentFollowUpsTest, QuestionsFromCitedMemoriesAndTheirSubjects) {
    struct Case {
        const char* name;
        std::function<std::vector<Citation>(Fixture&)> setUp;
        std::vector<std::string> expected;
    } cases[] = {
        {"raw captures only",
         [](Fixture&) {
             Citation c;
             c.sourceRecordID = TypedID<SourceRecord>("s1");
             return std::vector<Citation>{c};
         },
         {}},
        {"a project three times, a person once",
         [](Fixture& f) {
             f.node("p", NodeKind::project, "Atlas");
             f.node("j", NodeKind::person, "Jorvi");
             return std::vector<Citation>{f.memory("m1", MemoryKind::fact, {"j", "p"}), f.memory("m2", MemoryKind::fact, {"p"}),
                                          f.memory("m3", MemoryKind::event, {"p"})};
         },
         {"What's the latest on Atlas?", "What else has Jorvi been working on?"}},
        {"the person ranked fourth gives no question",
         [](Fixture& f) {
             f.node("o1", NodeKind::organization, "Org1");
             f.node("o2", NodeKind::organization, "Org2");
             f.node("o3", NodeKind::organization, "Org3");
             f.node("j", NodeKind::person, "Jorvi");
             return std::vector<Citation>{f.memory("m1", MemoryKind::fact, {"o1", "o2", "o3", "j"}),
                                          f.memory("m2", MemoryKind::fact, {"o1", "o2", "o3"})};
         },
         {"What's the latest on Org1?", "What's the latest on Org2?"}},
        {"a decision node first: no entity question, but the decision question names it",
         [](Fixture& f) {
             f.node("d", NodeKind::decision, "Pricing change");
             f.node("t", NodeKind::topic, "Pricing");
             return std::vector<Citation>{f.memory("m1", MemoryKind::decision, {"d", "t"}),
                                          f.memory("m2", MemoryKind::fact, {"d"})};
         },
         {"What's the latest on Pricing?", "What else was decided about Pricing change?"}},
        {"a commitment wins over a decision",
         [](Fixture& f) {
             f.node("t", NodeKind::topic, "Pricing");
             return std::vector<Citation>{f.memory("m1", MemoryKind::decision, {"t"}),
                                          f.memory("m2", MemoryKind::commitment, {"t"})};
         },
         {"What's the latest on Pricing?", "What other commitments do I have open?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.suggest(c.setUp(f)), c.expected);
    }
}

}  // namespace daxel::followupstest
