#pragma once
// The synthetic evidence of the retrieval benchmark, shared with the test that pins its ranked
// answers: text of made-up words spread over the 60 days before `kNow`, with "atlas",
// "pricing" and "review" in about one record in twenty, ten and eight, "Priya Raman" in one in
// a hundred, and one random unit vector of 512 floats per record. Beside it, the Zipf-worded
// evidence of a year of memory, in which the commonest words occur in nearly every record as
// real captures repeat application chrome and everyday words.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace daxel::bench {

struct RetrievalCorpus {
    static constexpr double kDay = 86400;
    static inline const Date kNow{800000000};  // the questions are asked an hour after the newest record
    static constexpr const char* kQuestions[] = {"atlas pricing review", "what did I do last Tuesday",
                                                 "What did Priya Raman say about the launch?"};

    std::mt19937_64 rng{7};
    std::vector<std::string> vocabulary = syllableWords();

    SourceRecord record(int64_t index, int64_t count) {
        std::uniform_int_distribution<size_t> word(0, vocabulary.size() - 1);
        std::uniform_real_distribution<double> chance(0, 1);
        std::string text;
        const int words = 40 + static_cast<int>(rng() % 80);
        for (int i = 0; i < words; ++i) text += vocabulary[word(rng)] + (i % 12 == 11 ? ". " : " ");
        if (chance(rng) < 0.05) text += "atlas ";
        if (chance(rng) < 0.10) text += "pricing ";
        if (chance(rng) < 0.12) text += "review ";
        if (chance(rng) < 0.01) text += "Priya Raman said the launch moves ";
        SourceRecord r;
        r.id = TypedID<SourceRecord>("src-" + std::to_string(index));
        r.capturedAt = kNow.adding(-kDay * 60 * static_cast<double>(count - index) / static_cast<double>(count) - 3600);
        r.lastSeenAt = r.capturedAt;
        r.seenCount = 1;
        const char* apps[][2] = {{"com.tinyspeck.slack", "Slack"}, {"com.apple.mail", "Mail"},
                                 {"com.microsoft.VSCode", "Visual Studio Code"}, {"com.apple.Notes", "Notes"}};
        const auto& app = apps[index % 4];
        r.app = AppIdentity{app[0], app[1], std::nullopt};
        r.windowTitle = "Window " + std::to_string(index % 500);
        r.text = std::move(text);
        r.contentHash = "hash-" + r.id.rawValue;
        return r;
    }

    static std::vector<float> randomUnitVector(std::mt19937_64& rng) {
        std::normal_distribution<float> dist;
        std::vector<float> v(512);
        for (auto& x : v) x = dist(rng);
        return *VectorMath::normalized(v);
    }

    /// Fills `store` with `count` records and, with `vectors`, one vector of `model` each, then
    /// commits the full-text index and empties the log.
    static void fill(SQLiteMemoryStore& store, int64_t count, const std::string& model, bool vectors = true) {
        RetrievalCorpus corpus;
        for (int64_t start = 0; start < count; start += 5000)
            store.write([&](Database& db) {
                for (int64_t i = start; i < std::min(count, start + 5000); ++i)
                    SourceRows::insert(corpus.record(i, count), db);
            });
        store.commitFullText();
        std::mt19937_64 rng(3);
        for (int64_t start = 0; vectors && start < count; start += 10000)
            store.writeResettingVectors([&](Database& db) {
                for (int64_t i = start; i < std::min(count, start + 10000); ++i)
                    db.execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, "
                               "content_hash, updated_at) VALUES ('source', ?, ?, 512, ?, 'h', ?)",
                               {"src-" + std::to_string(i), model,
                                DatabaseBlob(VectorMath::encode(randomUnitVector(rng))), kNow});
            });
        store.commitFullText();
        store.databaseWriter().checkpoint(CheckpointMode::truncate);
    }
};

/// Records of 60 words (or as many as asked) drawn with weights 1, 1/2, 1/3, ... over the made-up words (the first
/// in nearly every record, the thousandth in about one in 130), "Priya Raman said the launch
/// moves" in one in a hundred, spread over the 60 days before `RetrievalCorpus::kNow`; no vectors.
struct ZipfRetrievalCorpus {
    RetrievalCorpus times;
    std::mt19937_64 rng{13};
    std::vector<std::string> vocabulary = syllableWords();
    std::discrete_distribution<size_t> zipf = [this] {
        std::vector<double> weights;
        for (size_t i = 0; i < vocabulary.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
        return std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }();

    /// A three-word keyword question, two common words, a rare word, a name question and a
    /// time question.
    static std::vector<std::string> questions() {
        const auto words = syllableWords();
        return {words[3] + " " + words[60] + " " + words[400], words[0] + " " + words[1], words[3500],
                "What did Priya Raman say about the launch?", "what did I do last Tuesday"};
    }

    /// Words a record: from `shortest` to `longest`, evenly.
    int shortest = 60;
    int longest = 60;

    SourceRecord record(int64_t index, int64_t count) {
        SourceRecord r = times.record(index, count);  // its times, app and title
        r.text.clear();
        const int words = longest > shortest ? shortest + static_cast<int>(rng() % static_cast<uint64_t>(longest - shortest + 1))
                                             : shortest;
        for (int w = 0; w < words; ++w) r.text += vocabulary[zipf(rng)] + (w % 12 == 11 ? ". " : " ");
        if (rng() % 100 == 0) r.text += "Priya Raman said the launch moves ";
        return r;
    }

    static void fill(SQLiteMemoryStore& store, int64_t count, int shortest = 60, int longest = 60) {
        ZipfRetrievalCorpus corpus;
        corpus.shortest = shortest;
        corpus.longest = longest;
        corpus.fillWithRecords(store, count);
    }

    /// Fills `store` with `count` of this corpus's records, then commits the full-text index
    /// and empties the log.
    void fillWithRecords(SQLiteMemoryStore& store, int64_t count) {
        for (int64_t start = 0; start < count; start += 5000)
            store.write([&](Database& db) {
                for (int64_t i = start; i < std::min(count, start + 5000); ++i) SourceRows::insert(record(i, count), db);
            });
        store.commitFullText();
        store.databaseWriter().checkpoint(CheckpointMode::truncate);
    }
};

/// Records of 60 real words drawn with the same Zipf weights, over 10,000 English and 10,000
/// German words, so that the heads of keywords are shared as in a real language ("budge":
/// budget, budgie). The words come from Debian's word lists, read when the benchmark runs (none
/// is kept in the project): wamerican's /usr/share/dict/american-english (SCOWL, under its
/// permissive licence, /usr/share/doc/wamerican/copyright) and wngerman's /usr/share/dict/ngerman
/// (GPL-2+), each list's words of letters only, picked and ordered the same every run. No words
/// when the lists are not installed (scripts/install-deps --tests installs them).
struct RealWordsRetrievalCorpus {
    static constexpr size_t wordsEachList = 10000;

    static std::vector<std::string> vocabulary() {
        std::vector<std::string> out;
        std::mt19937_64 rng(17);
        for (const char* list : {"/usr/share/dict/american-english", "/usr/share/dict/ngerman"}) {
            std::ifstream in(list);
            std::vector<std::string> words;
            for (std::string word; std::getline(in, word);) {
                const bool letters = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (static_cast<unsigned char>(c) & 0x80);
                });
                if (letters) words.push_back(std::move(word));
            }
            std::shuffle(words.begin(), words.end(), rng);
            if (words.size() > wordsEachList) words.resize(wordsEachList);
            out.insert(out.end(), words.begin(), words.end());
        }
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }

    static void fill(SQLiteMemoryStore& store, int64_t count) {
        ZipfRetrievalCorpus corpus;
        corpus.vocabulary = vocabulary();
        std::vector<double> weights;
        for (size_t i = 0; i < corpus.vocabulary.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
        corpus.zipf = std::discrete_distribution<size_t>(weights.begin(), weights.end());
        corpus.fillWithRecords(store, count);
    }
};

}  // namespace daxel::bench
