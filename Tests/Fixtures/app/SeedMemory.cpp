// Writes a data folder's memory database from a named preset, through the store's own inserts,
// with fixed identifiers and times.
//   corvan-daxel-seed-memory DATA-DIR PRESET [LEFT-TO-EMBED]
// Presets: "browse" (entities, memories and captures of every kind, for the browsing sections),
// "graph-1500" (1,500 entities and about 4,000 relations, for the Graph section), "voice" (1,200
// messages the user wrote and the style profiles of three audiences, for the Writing section),
// "about-you" (45 memories about the user from the last hours, for the About You section),
// "email" (the user's e-mail address in a capture and its memory, for Rader Ivadev's fill),
// "contact" (the user's e-mail address, phone number and street address in a capture and a
// memory of each, for filling a form's entries each with its own),
// "sources-100k" (a year of 100,000 captures, for measuring a large memory).
// Given LEFT-TO-EMBED, the application's on-device embedder then embeds the targets in the
// order its backfill takes them until that many are left: 0 is a finished backfill.

#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

/// Embeds pending targets a thousand at a time until at most `left` are pending.
void embedAllBut(daxel::SQLiteMemoryStore& store, std::size_t left, daxel::Date now) {
    using daxel::SearchTargetKind;
    daxel::NLEmbeddingProvider embedder("en", 1000, 8);
    const std::set<SearchTargetKind> kinds{SearchTargetKind::source, SearchTargetKind::memory, SearchTargetKind::node};
    for (;;) {
        auto items = store.itemsNeedingEmbedding(embedder.modelID(), kinds, static_cast<int64_t>(1000 + left));
        if (items.size() <= left) return;
        items.resize(std::min<std::size_t>(1000, items.size() - left));
        std::vector<std::string> texts;
        for (const auto& item : items) texts.push_back(item.text);
        const auto vectors = embedder.embed(texts, {});
        std::vector<daxel::EmbeddingRecord> records;
        for (std::size_t i = 0; i < items.size(); ++i)
            records.push_back({items[i].target, embedder.modelID(), vectors[i], items[i].contentHash, now});
        store.upsertEmbeddings(records);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: corvan-daxel-seed-memory DATA-DIR PRESET [LEFT-TO-EMBED]\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        daxel::SQLiteMemoryStore store(daxel::StoreLocation::file(std::filesystem::path(argv[1]) / "daxel.sqlite"),
                                       false, std::make_shared<daxel::FixedWallClock>(daxel::seeds::seededNow()));
        const daxel::Date now = daxel::SystemWallClock().now();
        if (!daxel::seeds::seedMemory(store, argv[2], now)) {
            std::fprintf(stderr, "corvan-daxel-seed-memory: no preset named %s\n", argv[2]);
            return 2;
        }
        if (argc == 4) embedAllBut(store, std::stoul(argv[3]), now);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvan-daxel-seed-memory: %s\n", error.what());
        return 1;
    }
    return 0;
}
