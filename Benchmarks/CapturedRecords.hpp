#pragma once
// A memory database of many captured records, for the benchmarks that start over a full
// memory: synthetic text of 40 to 119 made-up words per record, spread over the last 60 days,
// "atlas" in about one record in twenty and "pricing" in one in ten, every other record from
// Mail, the rest from Firefox.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel::bench {

/// Inserts records "src-0" to "src-<count - 1>", captured up to `now`, in transactions of 5,000.
inline void insertCapturedRecords(SQLiteMemoryStore& store, int64_t count, Date now, std::mt19937_64& rng,
                                  const std::vector<std::string>& words) {
    for (int64_t start = 0; start < count; start += 5000)
        store.write([&](Database& db) {
            for (int64_t i = start; i < std::min(count, start + 5000); ++i) {
                std::string text;
                for (int w = 0, n = 40 + static_cast<int>(rng() % 80); w < n; ++w) text += words[rng() % words.size()] + " ";
                if (rng() % 20 == 0) text += "atlas ";
                if (rng() % 10 == 0) text += "pricing ";
                SourceRecord r;
                r.id = TypedID<SourceRecord>("src-" + std::to_string(i));
                r.capturedAt = now.adding(-86400.0 * 60 * static_cast<double>(count - i) / static_cast<double>(count));
                r.lastSeenAt = r.capturedAt;
                r.seenCount = 1;
                r.app = AppIdentity{i % 2 ? "com.apple.mail" : "org.mozilla.firefox", i % 2 ? "Mail" : "Firefox",
                                    std::nullopt};
                r.text = std::move(text);
                r.contentHash = "hash-" + r.id.rawValue;
                SourceRows::insert(r, db);
            }
        });
}

}  // namespace daxel::bench
