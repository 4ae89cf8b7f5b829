#include "DaxelStore/Search/FullTextReader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <tuple>

namespace daxel {

namespace fs = std::filesystem;

namespace {

/// The listings of the shards searches of this process no longer ask, by folder.
struct Distrusted {
    std::mutex mutex;
    std::map<fs::path, std::vector<std::tuple<dev_t, ino_t, time_t, long>>> listings;
};
Distrusted& distrustedShards() {
    static Distrusted registry;
    return registry;
}

/// The shard folders as they are now: a folder made again may have the number of a removed one,
/// but not also its change time, which every commit moves on.
std::vector<std::tuple<dev_t, ino_t, time_t, long>> identities(const fs::path& folder) {
    std::vector<std::tuple<dev_t, ino_t, time_t, long>> out;
    for (auto& [index, path] : FullTextShards::shardFoldersIn(folder)) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0)
            out.emplace_back(status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    }
    return out;
}

}  // namespace

void FullTextReader::distrust(const fs::path& folder) { distrust(folder, identities(folder)); }

void FullTextReader::distrust(const fs::path& folder, std::vector<std::tuple<dev_t, ino_t, time_t, long>> listing) {
    auto& registry = distrustedShards();
    std::lock_guard lock(registry.mutex);
    registry.listings[folder] = std::move(listing);
}

void FullTextReader::trustAgain(const fs::path& folder) {
    auto& registry = distrustedShards();
    std::lock_guard lock(registry.mutex);
    registry.listings.erase(folder);
}

bool FullTextReader::distrusted(const fs::path& folder) {
    auto& registry = distrustedShards();
    {
        std::lock_guard lock(registry.mutex);
        if (registry.listings.empty() || !registry.listings.count(folder)) return false;
    }
    auto listing = identities(folder);
    std::lock_guard lock(registry.mutex);
    auto it = registry.listings.find(folder);
    if (it == registry.listings.end()) return false;
    if (it->second == listing) return true;
    registry.listings.erase(it);  // other shards now: asked again
    return false;
}

FullTextTokenizer& FullTextReader::tokenizer(Database& db) {
    if (!tokenizer_ || tokenizer_->connection() != db.handle()) tokenizer_ = std::make_unique<FullTextTokenizer>(db.handle());
    return *tokenizer_;
}

std::vector<FullTextReader::Listed> FullTextReader::list(const fs::path& folder) {
    std::vector<Listed> out;
    for (auto& [index, path] : FullTextShards::shardFoldersIn(folder)) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) continue;  // removed since it was listed
        out.push_back(Listed{index, std::move(path), status.st_dev, status.st_ino});
    }
    return out;
}

const FullTextReader::Shards& FullTextReader::committed(const fs::path& folder, int64_t shardRows) {
    // A compaction swaps a shard's folder for a fresh one: a shard opened on the old files must
    // not be brought up to the new ones' commit, so the folders are listed again afterwards and
    // the shards opened anew when one changed meanwhile.
    for (int attempt = 0;; ++attempt) {
        const auto identitiesBefore = identities(folder);
        auto listed = list(folder);
        auto found = kinds_.find(folder);
        if (found == kinds_.end() || found->second.listed != listed || found->second.shards.committed.shardRows != shardRows) {
            Kind fresh;
            fresh.shards.committed.shardRows = shardRows;
            for (const Listed& shard : listed) {
                // A shard kept from the last search whose folder is still the same stays open.
                std::optional<Xapian::Database> kept;
                if (found != kinds_.end()) {
                    const auto& before = found->second.listed;
                    if (auto at = std::find(before.begin(), before.end(), shard); at != before.end())
                        kept = found->second.shards.each[static_cast<size_t>(at - before.begin())];
                }
                Xapian::Database db;
                try {
                    db = kept ? *kept : Xapian::Database(shard.path.string());
                } catch (const Xapian::Error&) {
                    // A shard that cannot be opened while no folder of the kind changed is damaged,
                    // not being replaced: no search asks the kind's shards again until they change.
                    if (identities(folder) == identitiesBefore) distrust(folder, identitiesBefore);
                    throw;
                }
                fresh.shards.all.add_database(db);
                fresh.shards.each.push_back(std::move(db));
                fresh.shards.committed.shards.push_back(shard.index);
            }
            fresh.listed = std::move(listed);
            found = kinds_.insert_or_assign(folder, std::move(fresh)).first;
        }
        Kind& kind = found->second;
        kind.shards.all.reopen();  // every shard, kept or new, at its latest commit
        if (list(folder) != kind.listed) {
            kinds_.erase(found);
            if (attempt < 2) continue;
            throw Xapian::DatabaseModifiedError("The full-text index changed while it was opened.");
        }
        kind.shards.committed.lastChange = 0;
        for (const Xapian::Database& shard : kind.shards.each)
            kind.shards.committed.lastChange = std::max(kind.shards.committed.lastChange, FullTextShards::lastChangeOf(shard));
        return kind.shards;
    }
}

std::vector<Xapian::Database> FullTextReader::spares(const fs::path& folder) {
    const auto found = kinds_.find(folder);
    if (found == kinds_.end()) return {};
    Kind& kind = found->second;
    try {
        if (kind.spare.size() != kind.listed.size()) {
            kind.spare.clear();
            for (const Listed& shard : kind.listed) kind.spare.emplace_back(shard.path.string());
        }
        for (size_t i = 0; i < kind.spare.size(); ++i) {
            kind.spare[i].reopen();
            if (kind.spare[i].get_revision() != kind.shards.each[i].get_revision()) return {};
        }
    } catch (const Xapian::Error&) {
        kind.spare.clear();
        return {};
    }
    return kind.spare;
}

bool FullTextReader::listsChangeAfter(Database& db, int kind, int64_t lastChange) {
    return db.fetchInt64("SELECT EXISTS (SELECT 1 FROM full_text_pending WHERE kind = ? AND change > ?)", {kind, lastChange})
               .value_or(1) != 0;
}

bool FullTextReader::listsChangeAfter(Database& db, const fs::path& folder, int kind, int64_t lastChange,
                                      int64_t latest) {
    const auto open = kinds_.find(folder);
    if (open == kinds_.end()) return listsChangeAfter(db, kind, lastChange);
    Checked& checked = checked_[folder];
    // The numbering starts again only when the list is emptied, and the list's lowest number
    // then falls: below the number the next change would have had.
    const int64_t lowest =
        db.fetchInt64("SELECT COALESCE(MIN(change), ?) FROM full_text_pending", {latest + 1}).value_or(latest + 1);
    int64_t from = lastChange;
    if (checked.through >= 0 && checked.listed == open->second.listed && lastChange >= checked.after &&
        latest >= checked.through && lowest >= checked.lowest)
        from = std::max(lastChange, checked.through);
    const bool listed = from < latest && listsChangeAfter(db, kind, from);
    checked = listed ? Checked{} : Checked{open->second.listed, lastChange, latest, lowest};
    return listed;
}

}  // namespace daxel
