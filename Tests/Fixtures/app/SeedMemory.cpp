// Writes a data folder's memory database from a named preset, through the store's own inserts,
// with fixed identifiers and times.
//   corvan-daxel-seed-memory DATA-DIR PRESET
// Presets: "browse" (entities, memories and captures of every kind, for the browsing sections),
// "graph-1500" (1,500 entities and about 4,000 relations, for the Graph section), "voice" (1,200
// messages the user wrote and the style profiles of three audiences, for the Writing section),
// "about-you" (45 memories about the user from the last hours, for the About You section),
// "email" (the user's e-mail address in a capture and its memory, for Rader Ivadev's fill).

#include "Fixtures/app/MemorySeeds.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvan-daxel-seed-memory DATA-DIR PRESET\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        daxel::SQLiteMemoryStore store(daxel::StoreLocation::file(std::filesystem::path(argv[1]) / "daxel.sqlite"),
                                       false, std::make_shared<daxel::FixedWallClock>(daxel::seeds::seededNow()));
        if (!daxel::seeds::seedMemory(store, argv[2], daxel::SystemWallClock().now())) {
            std::fprintf(stderr, "corvan-daxel-seed-memory: no preset named %s\n", argv[2]);
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvan-daxel-seed-memory: %s\n", error.what());
        return 1;
    }
    return 0;
}
