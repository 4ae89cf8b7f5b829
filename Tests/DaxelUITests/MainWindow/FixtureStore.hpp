#pragma once
// A memory store on a temporary file, filled by the store's own code with six conversations
// (the oldest titled "Generator repair"), three entities and two memories: what the palette,
// the main-window views and the demo search.

#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <memory>
#include <string>

namespace daxel::test {

struct FixtureStore {
    daxel::testing::TempFolder folder;
    std::shared_ptr<SQLiteMemoryStore> sqlite = std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder.path() / "memory.sqlite"), false, std::make_shared<FixedWallClock>(Date(700000000)));
    std::shared_ptr<SharedStoreInterfaces> store = std::make_shared<SharedStoreInterfaces>(sqlite);

    FixtureStore() {
        for (int i = 0; i < 6; ++i)
            sqlite->createConversation(Conversation::make(
                TypedID<Conversation>("c" + std::to_string(i)), i == 0 ? "Generator repair" : "Talk " + std::to_string(i),
                false, std::nullopt, ConversationOrigin::daxel(), std::nullopt, std::nullopt, false,
                Date(700000000 + i)));
        addNode("n1", NodeKind::organization, "General Motors");
        addNode("n2", NodeKind::person, "Genevieve Arnaud");
        addNode("n3", NodeKind::styleProfile, "Formal");
        addMemory("m1", MemoryKind::fact, "The generator needs a new belt");
        addMemory("m2", MemoryKind::decision, "Lunch is at noon");
    }
    void addNode(const char* id, NodeKind kind, const char* name) {
        Node n;
        n.id = TypedID<Node>(id);
        n.kind = kind;
        n.name = name;
        n.createdAt = n.updatedAt = Date(700000000);
        store->upsertNode(n);
    }
    void addMemory(const char* id, MemoryKind kind, const char* statement) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.kind = kind;
        m.statement = statement;
        m.createdAt = m.updatedAt = Date(700000000);
        store->insertMemory(m);
    }
};

}  // namespace daxel::test
