#pragma once
// The synthetic evidence of the grounding benchmarks: English-like prose and the source records
// that hold it.

#include <cstdint>
#include <string>

#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCoreTests/SourceRecordFixtures.hpp"

namespace daxel::bench {

/// A deterministic text of about `characters` characters of English-like words; `accented`
/// mixes in words with diacritics and typographic punctuation.
inline std::string prose(std::size_t characters, uint32_t seed, bool accented) {
    static const char* plain[] = {"budget", "review", "the",     "project", "Atlas",   "meeting", "approved",
                                  "team",   "hiring", "plan",    "quarter", "with",    "design",  "launch",
                                  "notes",  "and",    "roadmap", "client",  "invoice", "5,000",   "2025"};
    static const char* marked[] = {"caf\u00E9", "r\u00E9sum\u00E9", "\u201Cdraft\u201D", "na\u00EFve", "\u2014",
                                   "M\u00FCller"};
    std::string out;
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < characters) {
        state = state * 1664525u + 1013904223u;
        const bool mark = accented && (state >> 28) == 0;
        out += mark ? marked[(state >> 8) % 6] : plain[(state >> 8) % 21];
        out += (state >> 20) % 9 == 0 ? ".\n" : " ";
    }
    return out;
}

inline SourceRecord source(const std::string& id, std::string text) {
    return testing::sourceRecord(id.c_str(), "Weekly notes", std::move(text));
}

}  // namespace daxel::bench
