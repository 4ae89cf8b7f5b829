#pragma once
// The populated memory databases of the pipeline's benchmarks: 20,000 seed memories about
// stored nodes, and a fresh copy of a template database opened for one iteration.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace daxel::bench {

/// 20,000 memories, one in five a decision, each about two of `nodes`.
inline void seedMemories(SQLiteMemoryStore& store, const std::vector<TypedID<Node>>& nodes,
                         const std::vector<std::string>& words) {
    for (int start = 0; start < 20000; start += 5000)
        store.write([&](Database& db) {
            for (int i = start; i < start + 5000; ++i) {
                Memory m;
                m.id = TypedID<Memory>("memory-" + std::to_string(i));
                m.kind = i % 5 == 0 ? MemoryKind::decision : MemoryKind::fact;
                m.statement = "Seed statement " + std::to_string(i) + " about " + words[i % 4000];
                m.subjects = {nodes[static_cast<std::size_t>(i) % nodes.size()],
                              nodes[static_cast<std::size_t>(i * 13) % nodes.size()]};
                m.confidence = Confidence(0.6);
                m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", Date(100), {}};
                m.createdAt = Date(100 + i);
                m.updatedAt = m.createdAt;
                MemoryRows::insert(m, db);
            }
        });
}

/// A fresh copy of `database` in `folder`, opened.
inline std::shared_ptr<SharedStoreInterfaces> freshCopy(const std::filesystem::path& database,
                                                        const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    copyStoreFile(database, folder / "daxel.sqlite");
    return std::make_shared<SharedStoreInterfaces>(std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<FixedWallClock>(Date(5000))));
}

}  // namespace daxel::bench
