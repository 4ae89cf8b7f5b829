// Writes the memory server's fixture database to the path given: build-mcp-fixture PATH.

#include <cstdio>
#include <exception>

#include "Fixtures/mcp/FixtureDatabase.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: build-mcp-fixture PATH\n");
        return 64;
    }
    try {
        daxel::testing::buildFixtureDatabase(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "build-mcp-fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
