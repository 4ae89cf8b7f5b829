#include <gtest/gtest.h>

#include "DaxelStore/Records/MemoryRows.hpp"
#include "DerivedRecordFixture.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::idsOf;
using testing::ref;

class MemoryStoreTest : public testing::DerivedRecordTest {
protected:
    void SetUp() override {
        DerivedRecordTest::SetUp();
        addSource("s1", "first capture");
        addSource("s2", "second capture");
        for (const char* id : {"A", "B", "C"}) writeNode(node(id));
    }
    Memory insert(const Memory& m) { return store->insertMemory(m); }
    void addEmbedding(const std::string& memoryID) {
        exec("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, updated_at) "
             "VALUES ('memory', '" + memoryID + "', 'model', 0, x'', 'h', '2024-01-01 00:00:00.000')");
    }
    int64_t embeddingsOf(const std::string& memoryID) {
        return count("SELECT COUNT(*) FROM embeddings WHERE target_id = '" + memoryID + "'");
    }
    std::vector<MemoryRevision> revisionsOf(const std::string& id) { return store->revisions(TypedID<Memory>(id)); }
    Memory stored(const std::string& id) {
        auto m = store->memory(TypedID<Memory>(id));
        EXPECT_TRUE(m) << id;
        return m.value_or(Memory{});
    }
    /// Memory `id` superseded by `next` (or active without one).
    void chain(const std::vector<std::string>& ids) {
        for (size_t i = ids.size(); i-- > 0;) {
            Memory m = memory(ids[i], {ref("s1")});
            if (i + 1 < ids.size()) {
                m.status = MemoryStatus::superseded;
                m.supersededBy = TypedID<Memory>(ids[i + 1]);
            }
            insert(m);
        }
    }
};

TEST_F(MemoryStoreTest, SubjectsAndEvidenceKeepOnlyWhatExistsOnce) {
    struct Case {
        std::vector<std::string> subjects;
        std::vector<std::string> rows;  // node:position
        std::vector<std::string> readBack;
    } cases[] = {
        {{"A", "B", "A"}, {"A:0", "B:1"}, {"A", "B"}},
        {{"A", "X", "B"}, {"A:0", "B:2"}, {"A", "B"}},
        {{}, {}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        Memory m = memory("m" + std::to_string(n++), {ref("s1", "q"), ref("s1", "q"), ref("gone"), ref("s2")});
        for (const auto& s : c.subjects) m.subjects.emplace_back(s);
        Memory back = insert(m);
        std::vector<std::string> readBack;
        for (const auto& s : back.subjects) readBack.push_back(s.rawValue);
        EXPECT_EQ(readBack, c.readBack);
        EXPECT_EQ(column("SELECT node_id || ':' || position FROM memory_subjects WHERE memory_id = '" + m.id.rawValue +
                         "' ORDER BY position"),
                  c.rows);
        EXPECT_EQ(back.provenance.evidence, (std::vector<EvidenceRef>{ref("s1", "q"), ref("s2")}));
        EXPECT_EQ(store->memory(m.id), back);
    }
}

TEST_F(MemoryStoreTest, RowsReadByTheirRules) {
    insert(memory("x"));
    insert(memory("hi"));
    insert(memory("lo"));
    insert(memory("inf"));
    exec("UPDATE memories SET confidence = 1.7 WHERE id = 'hi'");
    exec("UPDATE memories SET confidence = -0.3 WHERE id = 'lo'");
    exec("UPDATE memories SET confidence = 9e999 WHERE id = 'inf'");
    auto read = store->memories({TypedID<Memory>("x"), TypedID<Memory>("y"), TypedID<Memory>("x")});
    EXPECT_EQ(idsOf(read), std::vector<std::string>{"x"});
    EXPECT_EQ(stored("hi").confidence.rawValue(), 1.0);
    EXPECT_EQ(stored("lo").confidence.rawValue(), 0.0);
    EXPECT_EQ(stored("inf").confidence.rawValue(), 0.0);
    EXPECT_TRUE(stored("x").subjects.empty());
    EXPECT_TRUE(stored("x").provenance.evidence.empty());

    EXPECT_EQ(MemoryRows::columns("m"),
              "m.id, m.layer, m.kind, m.statement, m.confidence, m.status, m.superseded_by, m.occurred_at, "
              "m.is_user_edited, m.provenance_json, m.created_at, m.updated_at");

    exec("UPDATE memories SET kind = 'rumour' WHERE id = 'x'");
    EXPECT_EQ(captureDaxelError([&] { store->memory(TypedID<Memory>("x")); }),
              DaxelError::storage("Unknown MemoryKind value 'rumour' in the database."));
}

TEST_F(MemoryStoreTest, InsertValidatesAndReturnsWhatWasStored) {
    Memory m = memory("m1", {ref("s1")}, "  \n Ada joined the team.\t ");
    m.subjects = {TypedID<Node>("A"), TypedID<Node>("missing")};
    Memory back = insert(m);
    EXPECT_EQ(back.statement, "Ada joined the team.");
    EXPECT_EQ(back.subjects, std::vector<TypedID<Node>>{TypedID<Node>("A")});
    EXPECT_TRUE(revisionsOf("m1").empty()) << "an insert records no revision";

    Memory successorMissing = memory("m2");
    successorMissing.supersededBy = TypedID<Memory>("nobody");
    Memory self = memory("m3");
    self.supersededBy = self.id;
    struct Case {
        Memory memory;
        DaxelError error;
    } cases[] = {
        {memory("m4", {}, " \n\t "), DaxelError::invalidInput("A memory needs a statement.")},
        {self, DaxelError::invalidInput("A memory cannot supersede itself.")},
        {memory("m1"), DaxelError::invalidInput("Memory m1 already exists; use updateMemory.")},
        {successorMissing, DaxelError::notFound("memory", "nobody")},
    };
    for (const auto& c : cases) EXPECT_EQ(captureDaxelError([&] { insert(c.memory); }), c.error) << c.memory.id;
    EXPECT_EQ(count("SELECT COUNT(*) FROM memories"), 1);
}

TEST_F(MemoryStoreTest, UpdatesRecordARevisionOnlyForSubstantiveChanges) {
    struct Case {
        const char* what;
        void (*change)(Memory&);
        bool revision;
        bool keepsEmbedding;
    } cases[] = {
        {"occurrence", [](Memory& m) { m.occurredAt = Date(5); }, false, true},
        {"provenance", [](Memory& m) { m.provenance.producer = "other"; }, false, true},
        {"timestamps", [](Memory& m) { m.updatedAt = Date(900); m.createdAt = Date(90); }, false, true},
        {"confidence", [](Memory& m) { m.confidence = Confidence(0.6); }, true, true},
        {"kind", [](Memory& m) { m.kind = MemoryKind::decision; }, true, true},
        {"subjects", [](Memory& m) { m.subjects = {TypedID<Node>("B"), TypedID<Node>("A")}; }, true, true},
        {"layer", [](Memory& m) { m.layer = MemoryLayer::inferred; }, true, true},
        {"user edit", [](Memory& m) { m.isUserEdited = true; }, true, true},
        {"status", [](Memory& m) { m.status = MemoryStatus::retracted; }, true, true},
        {"statement", [](Memory& m) { m.statement = "Changed."; }, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "m" + std::to_string(n++);
        Memory before = memory(id, {ref("s1")});
        before.subjects = {TypedID<Node>("A"), TypedID<Node>("B")};
        insert(before);
        addEmbedding(id);
        Memory after = before;
        c.change(after);
        after.provenance.evidence = {ref("s2")};
        after.updatedAt = std::max(after.updatedAt, Date(300));
        Memory back = store->updateMemory(after);
        EXPECT_EQ(back.provenance.evidence, std::vector<EvidenceRef>{ref("s2")}) << c.what;
        auto revisions = revisionsOf(id);
        ASSERT_EQ(revisions.size(), c.revision ? 1u : 0u) << c.what;
        if (c.revision) {
            EXPECT_EQ(revisions[0].statement, before.statement);
            EXPECT_EQ(revisions[0].confidence, Confidence(0.5)) << c.what;
            EXPECT_EQ(revisions[0].kind, MemoryKind::fact);
            EXPECT_EQ(revisions[0].subjects, before.subjects);
            EXPECT_EQ(revisions[0].revisedAt, Date(1000));
            EXPECT_TRUE(revisions[0].provenance.evidence.empty());
            EXPECT_EQ(revisions[0].provenance.origin, ProvenanceOrigin::llmExtraction);
        }
        EXPECT_EQ(embeddingsOf(id), c.keepsEmbedding ? 1 : 0) << c.what;
        EXPECT_EQ(column("SELECT DISTINCT created_at FROM evidence_refs WHERE owner_id = '" + id + "'"),
                  std::vector<std::string>{column("SELECT updated_at FROM memories WHERE id = '" + id + "'")[0]})
            << "evidence is stamped with the memory's update time";
    }
}

TEST_F(MemoryStoreTest, UpdateRefusesMissingMemoriesAndSuccessorLoops) {
    chain({"a", "b", "c"});
    EXPECT_EQ(captureDaxelError([&] { store->updateMemory(memory("zz")); }), DaxelError::notFound("memory", "zz"));
    Memory c = stored("c");
    c.supersededBy = TypedID<Memory>("c");
    EXPECT_EQ(captureDaxelError([&] { store->updateMemory(c); }),
              DaxelError::invalidInput("A memory cannot supersede itself."));
    c.supersededBy = TypedID<Memory>("a");
    EXPECT_EQ(captureDaxelError([&] { store->updateMemory(c); }),
              DaxelError::invalidInput("Memory c would supersede itself through a."));
    EXPECT_EQ(stored("c").supersededBy, std::nullopt);
    EXPECT_TRUE(revisionsOf("c").empty()) << "a refused update leaves no revision";
}

TEST_F(MemoryStoreTest, ListsFilterAndPage) {
    Memory first = memory("first", {ref("s1")});
    first.subjects = {TypedID<Node>("A")};
    first.updatedAt = Date(200);
    Memory second = memory("second", {ref("s2")});
    second.kind = MemoryKind::decision;
    second.status = MemoryStatus::retracted;
    second.updatedAt = Date(200);
    Memory third = memory("third");
    third.layer = MemoryLayer::inferred;
    third.updatedAt = Date(300);
    for (const auto& m : {first, second, third}) insert(m);

    auto list = [&](const std::function<void(MemoryQuery&)>& set) {
        MemoryQuery q;
        q.limit = 10;
        set(q);
        return idsOf(store->memories(q));
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(list([](MemoryQuery&) {}), (V{"third", "second", "first"})) << "newest first, then reverse insertion";
    EXPECT_EQ(list([](MemoryQuery& q) { q.limit = 0; }), V{});
    EXPECT_EQ(list([](MemoryQuery& q) { q.offset = -5; q.limit = 1; }), V{"third"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.offset = 1; q.limit = 1; }), V{"second"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.kinds = std::set<MemoryKind>{}; }), V{});
    EXPECT_EQ(list([](MemoryQuery& q) { q.layers = std::set<MemoryLayer>{}; }), V{});
    EXPECT_EQ(list([](MemoryQuery& q) { q.kinds = std::set<MemoryKind>{MemoryKind::decision, MemoryKind::event}; }),
              V{"second"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.layers = std::set<MemoryLayer>{MemoryLayer::inferred}; }), V{"third"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.statuses = {MemoryStatus::active}; }), (V{"third", "first"}));
    EXPECT_EQ(list([](MemoryQuery& q) { q.subject = TypedID<Node>("A"); }), V{"first"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.citingSource = TypedID<SourceRecord>("s2"); }), V{"second"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.updatedWithin = DateInterval{Date(250), 50}; }), V{"third"});
    EXPECT_EQ(list([](MemoryQuery& q) { q.updatedWithin = DateInterval{Date(100), 100}; }), (V{"second", "first"}));
}

TEST_F(MemoryStoreTest, SupersedeInsertsOrUpdatesTheReplacementAndRefusesCycles) {
    insert(memory("old", {ref("s1")}));
    Memory replacement = memory("new", {ref("s2")}, "  The newer statement. ");
    clock->set(Date(2000));
    Memory back = store->supersede(TypedID<Memory>("old"), replacement);
    EXPECT_EQ(back.statement, "The newer statement.");
    Memory old = stored("old");
    EXPECT_EQ(old.status, MemoryStatus::superseded);
    EXPECT_EQ(old.supersededBy, TypedID<Memory>("new"));
    EXPECT_EQ(old.updatedAt, Date(2000));
    auto revisions = revisionsOf("old");
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].status, MemoryStatus::active);
    EXPECT_EQ(revisions[0].supersededBy, std::nullopt);

    // Closing the loop is refused and changes nothing.
    EXPECT_EQ(captureDaxelError([&] { store->supersede(TypedID<Memory>("new"), stored("old")); }),
              DaxelError::invalidInput("Superseding new with old would create a cycle."));
    EXPECT_EQ(stored("new").status, MemoryStatus::active);
    EXPECT_EQ(revisionsOf("old").size(), 1u);
    Memory pointsBack = memory("third");
    pointsBack.supersededBy = TypedID<Memory>("old");
    EXPECT_EQ(captureDaxelError([&] { store->supersede(TypedID<Memory>("new"), pointsBack); }),
              DaxelError::invalidInput("Superseding new with third would create a cycle."));
    EXPECT_EQ(captureDaxelError([&] { store->supersede(TypedID<Memory>("new"), stored("new")); }),
              DaxelError::invalidInput("A memory cannot supersede itself."));
    EXPECT_EQ(captureDaxelError([&] { store->supersede(TypedID<Memory>("none"), memory("x")); }),
              DaxelError::notFound("memory", "none"));
    EXPECT_EQ(store->memory(TypedID<Memory>("x")), std::nullopt);

    // An existing replacement is updated (with its own revision when that is substantive), and a
    // retracted memory is re-pointed like any other.
    Memory retracted = memory("retracted");
    retracted.status = MemoryStatus::retracted;
    retracted.updatedAt = Date(5000);
    insert(retracted);
    addEmbedding("new");
    Memory changed = stored("new");
    changed.statement = "Rewritten.";
    store->supersede(TypedID<Memory>("retracted"), changed);
    EXPECT_EQ(stored("retracted").status, MemoryStatus::superseded);
    EXPECT_EQ(stored("retracted").updatedAt, Date(5000)) << "a later update time stays";
    EXPECT_EQ(revisionsOf("new").size(), 1u);
    EXPECT_EQ(embeddingsOf("new"), 0);
}

TEST_F(MemoryStoreTest, DeletingRepairsTheChain) {
    chain({"a", "b", "c"});
    store->deleteMemory(TypedID<Memory>("b"));
    EXPECT_EQ(stored("a").supersededBy, TypedID<Memory>("c"));
    EXPECT_EQ(stored("a").status, MemoryStatus::superseded);
    EXPECT_EQ(idsOf(store->supersessionChain(TypedID<Memory>("a"))), (std::vector<std::string>{"a", "c"}));

    addEmbedding("c");
    store->deleteMemory(TypedID<Memory>("c"));
    Memory a = stored("a");
    EXPECT_EQ(a.status, MemoryStatus::active);
    EXPECT_EQ(a.supersededBy, std::nullopt);
    EXPECT_EQ(a.updatedAt, Date(1000));
    auto revisions = revisionsOf("a");
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].status, MemoryStatus::superseded);
    EXPECT_EQ(embeddingsOf("c"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM evidence_refs WHERE owner_id = 'c'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM memories_fts WHERE memories_fts MATCH 'Statement'"), 1);

    EXPECT_EQ(captureDaxelError([&] { store->deleteMemory(TypedID<Memory>("c")); }),
              DaxelError::notFound("memory", "c"));
}

TEST_F(MemoryStoreTest, DeletingOneMemberOfALoopLeavesNoMemorySupersedingItself) {
    chain({"a", "b"});
    exec("UPDATE memories SET status = 'superseded', superseded_by = 'a' WHERE id = 'b'");  // written behind the store's back
    store->deleteMemory(TypedID<Memory>("b"));
    Memory a = stored("a");
    EXPECT_EQ(a.supersededBy, std::nullopt);
    EXPECT_EQ(a.status, MemoryStatus::active);
}

TEST_F(MemoryStoreTest, SupersessionChainsStopAtTheEndOrAtALoop) {
    chain({"a", "b", "c"});
    EXPECT_EQ(idsOf(store->supersessionChain(TypedID<Memory>("a"))), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(store->supersessionChain(TypedID<Memory>("none")).empty());
    exec("UPDATE memories SET superseded_by = 'a' WHERE id = 'c'");  // a loop written behind the store's back
    EXPECT_EQ(idsOf(store->supersessionChain(TypedID<Memory>("b"))), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(MemoryStoreTest, ResetKeepsTheUsersWorkAndQueuesEveryRecord) {
    Memory edited = memory("edited");
    edited.isUserEdited = true;
    Memory retracted = memory("retracted");
    retracted.status = MemoryStatus::retracted;
    Memory created = memory("created");
    created.provenance.origin = ProvenanceOrigin::userCreated;
    created.subjects = {TypedID<Node>("A"), TypedID<Node>("B")};
    Memory successor = memory("successor");
    Memory predecessor = memory("predecessor");
    predecessor.isUserEdited = true;
    predecessor.status = MemoryStatus::superseded;
    predecessor.supersededBy = successor.id;
    for (const auto& m : {edited, retracted, created, successor, predecessor, memory("derived")}) insert(m);

    Node verified = node("V");
    verified.isUserVerified = true;
    writeNode(verified);
    writeNode(node("U", {}, ProvenanceOrigin::userEdit));
    writeEdge(edge("e-user", "V", "U", {}, ProvenanceOrigin::userCreated));
    writeEdge(edge("e-node-gone", "A", "V", {}, ProvenanceOrigin::userEdit));
    writeEdge(edge("e-derived", "V", "U"));
    store->setExtractionState(ExtractionState::done, {TypedID<SourceRecord>("s1")}, "v1", Date(10));

    store->resetDerivedKnowledge();
    using V = std::vector<std::string>;
    EXPECT_EQ(column("SELECT id FROM memories ORDER BY id"), (V{"created", "edited", "predecessor", "retracted"}));
    EXPECT_EQ(column("SELECT id FROM nodes ORDER BY id"), (V{"U", "V"}));
    EXPECT_EQ(column("SELECT id FROM edges ORDER BY id"), V{"e-user"}) << "kept edges go with their removed nodes";
    EXPECT_EQ(column("SELECT node_id FROM memory_subjects"), V{});
    EXPECT_EQ(column("SELECT node_id FROM nodes_fts ORDER BY node_id"), (V{"U", "V"}));
    Memory orphan = stored("predecessor");
    EXPECT_EQ(orphan.status, MemoryStatus::active);
    EXPECT_EQ(orphan.supersededBy, std::nullopt);
    ASSERT_EQ(revisionsOf("predecessor").size(), 1u);
    EXPECT_EQ(revisionsOf("predecessor")[0].status, MemoryStatus::superseded);
    EXPECT_EQ(column("SELECT DISTINCT extraction_state || extraction_attempts || COALESCE(extractor_version, '-') || "
                     "COALESCE(extracted_at, '-') FROM source_records"),
              V{"pending0--"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM source_records"), 2);
}

TEST_F(MemoryStoreTest, WritesOnAReadOnlyStoreAreRefused) {
    insert(memory("m1"));
    auto readOnly = readOnlyStore();
    const DaxelError refused = DaxelError::storage("The database is open read-only.");
    Memory m = stored("m1");
    std::vector<std::function<void()>> writes = {
        [&] { readOnly->insertMemory(memory("m2")); },
        [&] { readOnly->updateMemory(m); },
        [&] { readOnly->supersede(m.id, memory("m2")); },
        [&] { readOnly->deleteMemory(m.id); },
        [&] { readOnly->resetDerivedKnowledge(); },
    };
    for (const auto& w : writes) EXPECT_EQ(captureDaxelError(w), refused);
    EXPECT_EQ(readOnly->memory(m.id), m);
    EXPECT_EQ(count("SELECT COUNT(*) FROM memories"), 1);
}

}  // namespace
}  // namespace daxel
