#include "DaxelStore/Search/FullTextShards.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <xapian.h>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

namespace fs = std::filesystem;

namespace {

const char* const kChangeKey = "daxel.last_change";
const char* const kFormatKey = "daxel.format";
const char* const kPurgeKey = "daxel.purge_owed";
const char* const kOldSuffix = ".old";
const char* const kNewSuffix = ".compacting";

bool isShardFolder(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    return entry.is_directory() && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

template <class F>
auto xapianErrors(const char* what, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Xapian::Error& e) {
        throw DaxelError::storage(std::string("The full-text index could not ") + what + ": " + e.get_description());
    }
}

}  // namespace

struct FullTextShards::Shard {
    fs::path folder;  // empty in memory
    Xapian::WritableDatabase db;
    bool inTransaction = false;
    bool filesPrivate = false;  // every file of the folder 0600 since it was opened
    // Xapian's in-memory backend has no transactions: its changes wait here until the commit.
    std::map<Xapian::docid, std::optional<Xapian::Document>> held;

    void begin() {
        if (inTransaction || folder.empty()) return;
        xapianErrors("begin a change", [&] { db.begin_transaction(true); });  // committed by commit_transaction
        inTransaction = true;
    }
    void replace(Xapian::docid id, const Xapian::Document& doc) {
        if (folder.empty()) held[id] = doc;
        else db.replace_document(id, doc);
    }
    void remove(Xapian::docid id) {
        if (folder.empty()) {
            held[id] = std::nullopt;
            return;
        }
        try {
            db.delete_document(id);
        } catch (const Xapian::DocNotFoundError&) {
        }
    }
    void commit() {
        for (auto& [id, doc] : held) {
            if (doc) {
                db.replace_document(id, *doc);
            } else {
                try {
                    db.delete_document(id);
                } catch (const Xapian::DocNotFoundError&) {
                }
            }
        }
        held.clear();
        if (inTransaction) db.commit_transaction();
        inTransaction = false;
        if (!filesPrivate) makePrivate();
    }
    /// Xapian makes its files as the process's mask allows; the store's files are the owner's
    /// alone. The tables exist from the first commit on.
    void makePrivate() {
        if (folder.empty()) return;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0600);
        ::chmod(folder.c_str(), 0700);
        filesPrivate = true;
    }
    void cancel() noexcept {
        held.clear();
        try {
            if (inTransaction) db.cancel_transaction();
        } catch (const Xapian::Error&) {
        }
        inTransaction = false;
    }
};

FullTextShards::FullTextShards(fs::path folder, int64_t shardRows)
    : folder_(std::move(folder)), shardRows_(shardRows < 1 ? 1 : shardRows) {
    openShards();
}

void FullTextShards::openShards() {
    if (folder_.empty()) return;
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0700);
    // A compaction a kill interrupted: a shard moved aside and not yet replaced goes back, and
    // what is left of the compaction goes.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().extension() == kOldSuffix || entry.path().extension() == kNewSuffix)
            leftovers.push_back(entry.path());
    for (const auto& path : leftovers) {
        fs::path whole = path;
        whole.replace_extension();
        if (path.extension() == kOldSuffix && !fs::exists(whole)) fs::rename(path, whole);
        else fs::remove_all(path);
    }
    for (const auto& [index, path] : shardFoldersIn(folder_)) {
        auto shard = std::make_unique<Shard>();
        shard->folder = path;
        try {
            shard->db = Xapian::WritableDatabase(path.string(), Xapian::DB_OPEN);
        } catch (const Xapian::DatabaseOpeningError&) {
            // A shard begun and never committed (a kill before its first commit), or one that
            // is no database any more: it goes, and the store, finding the index short of
            // what FTS5 counts, makes the index again from the rows.
            fs::remove_all(path);
            continue;
        } catch (const Xapian::DatabaseCorruptError&) {
            fs::remove_all(path);
            continue;
        } catch (const Xapian::Error& e) {
            throw DaxelError::storage(std::string("The full-text index could not be opened: ") + e.get_description());
        }
        if (!shard->db.get_metadata(kPurgeKey).empty()) owingPurge_.insert(index);
        shards_.emplace(index, std::move(shard));
    }
}

void FullTextShards::reopen() {
    discard();
    for (auto& [index, shard] : shards_) {
        try {
            shard->db.close();
        } catch (const Xapian::Error&) {
        }
    }
    shards_.clear();
    owingPurge_.clear();
    openShards();
}

FullTextShards::~FullTextShards() { discard(); }

fs::path FullTextShards::shardFolder(int64_t index) const {
    char name[24];
    std::snprintf(name, sizeof name, "%06lld", static_cast<long long>(index));
    return folder_ / name;
}

FullTextShards::Shard& FullTextShards::shardOf(int64_t seq) {
    const int64_t index = shardIndexOf(seq);
    auto& slot = shards_[index];
    if (!slot) {
        auto shard = std::make_unique<Shard>();
        if (folder_.empty()) {
            shard->db = xapianErrors("be made", [] { return Xapian::WritableDatabase(std::string(), Xapian::DB_BACKEND_INMEMORY); });
        } else {
            shard->folder = shardFolder(index);
            shard->db = xapianErrors("be made", [&] {
                return Xapian::WritableDatabase(shard->folder.string(), Xapian::DB_CREATE_OR_OPEN | Xapian::DB_BACKEND_GLASS);
            });
        }
        slot = std::move(shard);
    }
    Shard& shard = *slot;
    shard.begin();
    dirty_[index] = &shard;
    return shard;
}

int64_t FullTextShards::shardIndexOf(int64_t seq) const noexcept { return (seq - 1) / shardRows_; }

uint32_t FullTextShards::docidOf(int64_t seq) const noexcept {
    return static_cast<uint32_t>(seq - shardIndexOf(seq) * shardRows_);
}

const FullTextShards::Shard* FullTextShards::findShard(int64_t seq) const {
    if (seq < 1) return nullptr;
    auto it = shards_.find(shardIndexOf(seq));
    return it == shards_.end() ? nullptr : it->second.get();
}

void FullTextShards::replace(int64_t seq, const FullTextDocument& document) {
    if (seq < 1) return;
    Shard& shard = shardOf(seq);
    xapianErrors("take a row", [&] {
        Xapian::Document doc;
        for (const auto& [term, frequency] : document.terms) doc.add_term(term, frequency);
        // The empty term carries the rest of the row's length, so Xapian's length is exactly it.
        uint32_t weighted = 0;
        for (const auto& term : document.terms) weighted += term.second;
        if (document.length > weighted) doc.add_term(std::string(1, '\x01'), document.length - weighted);
        shard.replace(docidOf(seq), doc);
    });
}

void FullTextShards::remove(int64_t seq) {
    if (!findShard(seq)) return;  // never indexed
    Shard& shard = shardOf(seq);
    if (!shard.folder.empty()) xapianErrors("note a purge", [&] { shard.db.set_metadata(kPurgeKey, "1"); });
    xapianErrors("drop a row", [&] { shard.remove(docidOf(seq)); });
}

void FullTextShards::commit(int64_t change) {
    for (auto& [index, shard] : dirty_)
        xapianErrors("commit", [&, shard = shard, index = index] {
            shard->db.set_metadata(kChangeKey, std::to_string(change));
            shard->db.set_metadata(kFormatKey, format);
            shard->commit();
            if (!shard->folder.empty() && !shard->db.get_metadata(kPurgeKey).empty()) owingPurge_.insert(index);
        });
    dirty_.clear();
}

std::vector<int64_t> FullTextShards::shardsOwingPurge() const { return {owingPurge_.begin(), owingPurge_.end()}; }

void FullTextShards::compact(int64_t index) {
    const auto folder = compactionSource(index);
    if (folder) writeCompacted(*folder);
    replaceByCompacted(index);
}

std::optional<fs::path> FullTextShards::compactionSource(int64_t index) const {
    auto it = shards_.find(index);
    if (it == shards_.end() || it->second->folder.empty()) return std::nullopt;
    return it->second->folder;
}

void FullTextShards::writeCompacted(const fs::path& shardFolder) {
    const fs::path fresh = shardFolder.string() + kNewSuffix;
    xapianErrors("compact a shard", [&] {
        fs::remove_all(fresh);
        // The committed revision, read beside the writer, which commits nothing to the shard
        // until the copy has replaced it.
        Xapian::Database(shardFolder.string(), Xapian::DB_OPEN)
            .compact(fresh.string(), Xapian::DBCOMPACT_NO_RENUMBER | Xapian::DB_BACKEND_GLASS);
        // The copy owes no purge; the shard keeps its record until the copy replaces it.
        Xapian::WritableDatabase copy(fresh.string(), Xapian::DB_OPEN);
        copy.set_metadata(kPurgeKey, "");
        copy.commit();
    });
}

void FullTextShards::replaceByCompacted(int64_t index) {
    auto it = shards_.find(index);
    if (it == shards_.end() || it->second->folder.empty()) {
        owingPurge_.erase(index);
        return;
    }
    Shard& shard = *it->second;
    if (dirty_.count(index)) throw DaxelError::storage("The full-text index cannot compact a shard with changes waiting.");
    const fs::path fresh = shard.folder.string() + kNewSuffix;
    const fs::path old = shard.folder.string() + kOldSuffix;
    if (!fs::exists(fresh)) throw DaxelError::storage("The full-text index lost the compacted copy of a shard.");
    xapianErrors("replace a shard", [&] {
        shard.db.close();
        fs::rename(shard.folder, old);
        fs::rename(fresh, shard.folder);
        fs::remove_all(old);
        shard.db = Xapian::WritableDatabase(shard.folder.string(), Xapian::DB_OPEN);
        shard.makePrivate();
    });
    owingPurge_.erase(index);
}

void FullTextShards::discard() noexcept {
    for (auto& [index, shard] : dirty_) shard->cancel();
    dirty_.clear();
}

void FullTextShards::wipe() {
    discard();
    owingPurge_.clear();
    for (auto& [index, shard] : shards_) shard->db.close();
    shards_.clear();
    if (!folder_.empty())
        for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
}

std::vector<fs::path> FullTextShards::shardFolders() const {
    std::vector<fs::path> out;
    for (const auto& [index, shard] : shards_)
        if (!shard->folder.empty()) out.push_back(shard->folder);
    return out;
}

namespace {

/// The shard as a search sees it: its committed state on disk, or the live one in memory.
Xapian::Database committedView(const FullTextShards::Shard& shard) {
    if (shard.folder.empty()) return shard.db;
    return Xapian::Database(shard.folder.string());
}

}  // namespace

std::optional<int64_t> FullTextShards::committedChange(int64_t seq) const {
    const Shard* shard = findShard(seq);
    if (!shard) return std::nullopt;
    const std::string value = xapianErrors("be read", [&] { return committedView(*shard).get_metadata(kChangeKey); });
    if (value.empty()) return std::nullopt;
    return std::stoll(value);
}

std::map<std::string, uint32_t> FullTextShards::committedTerms(int64_t seq) const {
    std::map<std::string, uint32_t> out;
    const Shard* shard = findShard(seq);
    if (!shard) return out;
    xapianErrors("be read", [&] {
        Xapian::Database db = committedView(*shard);
        const Xapian::docid docid = docidOf(seq);
        try {
            Xapian::Document doc = db.get_document(docid);
            for (auto term = doc.termlist_begin(); term != doc.termlist_end(); ++term)
                if ((*term)[0] != '\x01') out.emplace(*term, term.get_wdf());
            out.emplace(std::string(), db.get_doclength(docid));
        } catch (const Xapian::DocNotFoundError&) {
        }
    });
    return out;
}

int64_t FullTextShards::committedRowCount() const {
    int64_t total = 0;
    for (const auto& [index, shard] : shards_)
        total += xapianErrors("be read", [&, s = shard.get()] { return static_cast<int64_t>(committedView(*s).get_doccount()); });
    return total;
}

std::string FullTextShards::formatOf(const Xapian::Database& shards) { return shards.get_metadata(kFormatKey); }

int64_t FullTextShards::lastChangeOf(const Xapian::Database& shard) {
    const std::string value = shard.get_metadata(kChangeKey);
    return value.empty() ? 0 : std::stoll(value);
}

int64_t FullTextShards::Committed::seqOf(uint32_t docid) const {
    const auto n = static_cast<int64_t>(shards.size());
    const int64_t d = static_cast<int64_t>(docid) - 1;
    return shards[static_cast<size_t>(d % n)] * shardRows + d / n + 1;
}

FullTextShards::Committed FullTextShards::openCommitted(Xapian::Database& into) const {
    if (!folder_.empty()) return openCommitted(folder_, shardRows_, into);
    Committed out;
    out.shardRows = shardRows_;
    for (const auto& [index, shard] : shards_) {
        out.lastChange = std::max(out.lastChange, lastChangeOf(shard->db));
        out.shards.push_back(index);
        into.add_database(shard->db);
    }
    return out;
}

std::vector<std::pair<int64_t, fs::path>> FullTextShards::shardFoldersIn(const fs::path& folder) {
    std::error_code missing;
    std::vector<std::pair<int64_t, fs::path>> folders;
    for (const auto& entry : fs::directory_iterator(folder, missing))
        if (isShardFolder(entry)) folders.emplace_back(std::stoll(entry.path().filename().string()), entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

FullTextShards::Committed FullTextShards::openCommitted(const fs::path& folder, int64_t shardRows,
                                                        Xapian::Database& into) {
    const auto folders = shardFoldersIn(folder);
    return xapianErrors("be opened for a search", [&] {
        Committed out;
        out.shardRows = shardRows;
        for (const auto& [index, path] : folders) {
            Xapian::Database shard(path.string());
            out.lastChange = std::max(out.lastChange, lastChangeOf(shard));
            out.shards.push_back(index);
            into.add_database(shard);
        }
        return out;
    });
}

}  // namespace daxel
