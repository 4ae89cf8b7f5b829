#pragma once
// Synthetic captured records the store benchmarks share: text of made-up words with a few of
// known frequency ("project" in about half of the records, "zyxquorum" in ten, "meeting" in a
// fifth and words starting with "pla" in a tenth), and the Zipf-worded store of 60 to 260
// words a capture that the capture, purge and rebuild benchmarks measure on.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel::bench {

struct CaptureCorpus {
    std::mt19937_64 rng{42};
    std::vector<std::string> vocabulary;
    CaptureCorpus() {
        vocabulary = syllableWords();
        for (size_t i = 0; i < vocabulary.size(); ++i) vocabulary[i] += std::to_string(i % 7);
    }
    std::string text(int64_t index) {
        std::uniform_int_distribution<size_t> word(0, vocabulary.size() - 1);
        std::uniform_real_distribution<double> chance(0, 1);
        std::string out;
        const int words = 40 + static_cast<int>(rng() % 80);
        for (int i = 0; i < words; ++i) out += vocabulary[word(rng)] + (i % 12 == 11 ? ". " : " ");
        if (chance(rng) < 0.5) out += "the project status ";
        if (chance(rng) < 0.2) out += "meeting notes ";
        if (chance(rng) < 0.1) out += (rng() % 2 ? "planning " : "platform ");
        if (index % 10007 == 3 || (index < 10000 && index % 1000 == 7)) out += "zyxquorum ";
        return out;
    }
    SourceRecord record(int64_t index) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>("src-" + std::to_string(index) + "-" + std::to_string(rng() % 1000000));
        r.kind = SourceKind::windowText;
        r.capturedAt = Date(700000000.0 + static_cast<double>(index));
        r.lastSeenAt = r.capturedAt;
        r.seenCount = 1;
        r.app = AppIdentity{index % 3 ? "com.example.mail" : "com.example.notes", index % 3 ? "Mail" : "Notes",
                            std::nullopt};
        r.windowTitle = "Window " + std::to_string(index % 500);
        r.url = "https://docs.example.com/page/" + std::to_string(index % 2000);
        r.text = text(index);
        r.contentHash = "hash-" + r.id.rawValue;
        return r;
    }
};

/// The name the Zipf store of `count` captures is kept under (see `builtDatabase`).
inline std::string zipfStoreKey(int64_t count) { return "zipf260-" + std::to_string(count); }

/// Builds at `path` a store of `count` Zipf-worded captures of 60 to 260 words (word i drawn
/// with weight 1 / (i + 1), the commonest in nearly every capture), with its index, checkpointed.
inline void buildZipfStore(const std::filesystem::path& path, int64_t count) {
    SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<SystemWallClock>());
    CaptureCorpus corpus;
    std::vector<double> weights;
    for (size_t i = 0; i < corpus.vocabulary.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<size_t> zipf(weights.begin(), weights.end());
    for (int64_t start = 0; start < count; start += 5000)
        store.write([&](Database& db) {
            for (int64_t i = start; i < std::min(count, start + 5000); ++i) {
                SourceRecord r = corpus.record(i);
                r.text.clear();
                const int words = 60 + static_cast<int>(corpus.rng() % 201);
                for (int w = 0; w < words; ++w) r.text += corpus.vocabulary[zipf(corpus.rng)] + " ";
                SourceRows::insert(r, db);
            }
        });
    store.commitFullText();
    store.databaseWriter().checkpoint(CheckpointMode::truncate);
}

}  // namespace daxel::bench
