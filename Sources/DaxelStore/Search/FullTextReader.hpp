#pragma once
// What one reader connection keeps open of the Xapian index between its searches: the FTS5
// tokenizer made on it and the committed shards of each kind's folder. Opening a shard reads its
// tables' roots afresh and costs more than a rare word's whole search, so the shards stay open
// and are brought up to their latest commit at each search (`reopen`); a shard that was added,
// removed or replaced by fresh files (a purge's compaction) since is opened anew. Xapian's
// objects are not safe for concurrent use: it lives on the connection, which one caller holds
// at a time (Database::attachment). Only units that include Xapian's headers include this one.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>
#include <xapian.h>

#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Search/FullTextShards.hpp"
#include "DaxelStore/Search/FullTextTokenizer.hpp"

namespace daxel {

class FullTextReader final : public Database::Attachment {
public:
    /// The reader kept with `db`'s connection.
    static FullTextReader& of(Database& db) { return db.attachment<FullTextReader>(); }

    /// The tokenizer made on `db`'s connection (the one this reader is kept with).
    FullTextTokenizer& tokenizer(Database& db);

    /// The committed shards of `shardRows` rows in `folder` as their latest commits hold them,
    /// all as one database and each on its own, in shard order. Throws Xapian::Error; a shard
    /// that cannot be opened while no shard folder of the kind changed meanwhile is damaged, and
    /// the kind's shards are distrusted.
    struct Shards {
        Xapian::Database all;
        std::vector<Xapian::Database> each;
        FullTextShards::Committed committed;
    };
    const Shards& committed(const std::filesystem::path& folder, int64_t shardRows);
    /// Whether the list of changes the index has still to take holds one of `kind` (0 sources,
    /// 1 memories) after `lastChange`, the last change the shards of `folder` hold, in the
    /// read's snapshot whose newest listed change is `latest`; after `committed` of `folder`.
    /// Each change is listed under a number above every earlier one, so what was found of the
    /// changes listed up to a number stays true while the same shards are open and the list's
    /// numbering has not started again: only the changes listed since are read. Otherwise every
    /// change after `lastChange` is, which, with changes of the other kind listed in bulk after
    /// the last one of this kind, read the whole list at each search.
    bool listsChangeAfter(Database& db, const std::filesystem::path& folder, int kind, int64_t lastChange,
                          int64_t latest);
    /// The same, reading every change after `lastChange`.
    static bool listsChangeAfter(Database& db, int kind, int64_t lastChange);
    /// After `committed` of `folder`: a second handle on each of its shards, at the revision the
    /// first one reads, for a second thread to read the same shard beside the first (Xapian's
    /// handles are for one thread at a time). Kept beside the shards; none when one cannot be
    /// brought to that revision (a commit came between) or opened.
    std::vector<Xapian::Database> spares(const std::filesystem::path& folder);
    /// Closes what is kept of `folder`, for the next search to open it afresh (after an error).
    void forget(const std::filesystem::path& folder) noexcept { kinds_.erase(folder); }

    /// The shards now listed in `folder` failed a search as only damage makes them fail:
    /// no search of this process asks them until the folder lists other shards (set aside,
    /// replaced, made again) or `trustAgain`.
    static void distrust(const std::filesystem::path& folder);
    static void trustAgain(const std::filesystem::path& folder);
    static bool distrusted(const std::filesystem::path& folder);

private:
    struct Listed {
        int64_t index;
        std::filesystem::path path;
        dev_t device;
        ino_t inode;
        friend bool operator==(const Listed& a, const Listed& b) {
            return a.index == b.index && a.device == b.device && a.inode == b.inode;
        }
    };
    static std::vector<Listed> list(const std::filesystem::path& folder);
    /// `distrust` of the shards as `listing` (FullTextReader.cpp's identities) found them.
    static void distrust(const std::filesystem::path& folder, std::vector<std::tuple<dev_t, ino_t, time_t, long>> listing);

    struct Kind {
        std::vector<Listed> listed;
        Shards shards;
        std::vector<Xapian::Database> spare;
    };
    std::map<std::filesystem::path, Kind> kinds_;
    /// No change of a folder's kind is listed after `after` up to `through`, where the list's
    /// lowest number was `lowest` and the folder listed the shards `listed`. Kept beside the
    /// shards, which are closed after each search where they are not kept open.
    struct Checked {
        std::vector<Listed> listed;
        int64_t after = -1;
        int64_t through = -1;
        int64_t lowest = -1;
    };
    std::map<std::filesystem::path, Checked> checked_;
    std::unique_ptr<FullTextTokenizer> tokenizer_;
};

}  // namespace daxel
