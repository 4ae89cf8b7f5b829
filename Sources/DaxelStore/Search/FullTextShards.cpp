#include "DaxelStore/Search/FullTextShards.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>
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
const char* const kSetAsideSuffix = ".damaged";
const char* const kMergingSuffix = ".merging";
/// Recorded when a shard is made: its rows hold a mark of each word too long to index (see
/// FullTextIndex::longWordMark). A shard made before the marks is made again.
const char* const kLongWordsKey = "daxel.long_words_marked";
const char* const kLongWordsMarked = "1";

/// Whether a Xapian error is the disk's or the user's quota being full.
bool forWantOfSpace(const Xapian::Error& e) {
    const std::string why = e.get_error_string() ? e.get_error_string() : "";
    return why == std::strerror(ENOSPC) || why == std::strerror(EDQUOT);
}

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

/// The Xapian document of a row. The term '\x01' carries the rest of the row's length, so
/// Xapian's length is exactly it.
Xapian::Document xapianDocument(const FullTextDocument& document) {
    Xapian::Document doc;
    uint32_t weighted = 0;
    for (const auto& [term, frequency] : document.terms) {
        doc.add_term(term, frequency);
        weighted += frequency;
    }
    if (document.length > weighted) doc.add_term(std::string(1, '\x01'), document.length - weighted);
    return doc;
}

/// Makes a shard's files the owner's alone.
void makeFilesPrivate(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0600);
    ::chmod(folder.c_str(), 0700);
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
        db.begin_transaction(true);  // committed by commit_transaction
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
    void makePrivate();
    void cancel() noexcept {
        held.clear();
        try {
            if (inTransaction) db.cancel_transaction();
        } catch (const Xapian::Error&) {
        }
        inTransaction = false;
    }
};

void FullTextShards::Shard::makePrivate() {
    if (folder.empty()) return;
    makeFilesPrivate(folder);
    filesPrivate = true;
}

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
        if (entry.path().extension() == kOldSuffix || entry.path().extension() == kNewSuffix ||
            entry.path().extension() == kSetAsideSuffix)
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
        std::string why;
        bool owes = false;
        try {
            shard->db = Xapian::WritableDatabase(path.string(), Xapian::DB_OPEN);
            owes = !shard->db.get_metadata(kPurgeKey).empty();
            why = looksSound(path, shard->db);
            if (why.empty() && shard->db.get_metadata(kLongWordsKey) != kLongWordsMarked)
                why = shard->db.get_metadata(kChangeKey).empty()
                          ? "it was begun and never committed"
                          : std::string(earlierVersion) + ", which did not mark words too long to index";
        } catch (const Xapian::DatabaseLockError& e) {
            throw DaxelError::storage("a part of it is in use by another program (" + e.get_description() + ")");
        } catch (const Xapian::DatabaseOpeningError& e) {
            // A shard begun and never committed (a kill before its first commit), or one that
            // is no database any more.
            why = "it is not a database (" + e.get_description() + ")";
        } catch (const Xapian::Error& e) {
            why = e.get_description();
        }
        if (!why.empty()) {
            // It goes, and the index, short of what FTS5 counts, is made again from the rows.
            try {
                shard->db.close();
            } catch (const Xapian::Error&) {
            }
            shards_.emplace(index, std::move(shard));
            setAside(index, why);
            continue;
        }
        if (owes) owingPurge_.insert(index);
        shards_.emplace(index, std::move(shard));
    }
}

void FullTextShards::setAside(int64_t index, const std::string& why) {
    auto it = shards_.find(index);
    if (it == shards_.end()) return;
    std::unique_ptr<Shard> shard = std::move(it->second);
    shards_.erase(it);
    dirty_.erase(index);
    owingPurge_.erase(index);
    shard->cancel();
    try {
        shard->db.close();
    } catch (const Xapian::Error&) {
    }
    if (shard->folder.empty()) return;
    // Moved out of the shards' names first, so that no search lists it while it is removed.
    const fs::path aside = shard->folder.string() + kSetAsideSuffix;
    std::error_code gone;
    fs::remove_all(aside);
    fs::rename(shard->folder, aside, gone);
    if (gone && gone != std::errc::no_such_file_or_directory) throw fs::filesystem_error("set aside", shard->folder, gone);
    fs::remove_all(aside);
    setAside_.push_back(SetAside{shard->folder, why});
}

std::string FullTextShards::looksSound(const fs::path& shardFolder, const Xapian::Database& shard) {
    const Xapian::doccount rows = shard.get_doccount();
    for (const char* table : {"postlist.glass", "termlist.glass", "docdata.glass", "position.glass"}) {
        std::error_code missing;
        const uintmax_t size = fs::file_size(shardFolder / table, missing);
        if (missing) {
            if (rows > 0 && (std::strcmp(table, "postlist.glass") == 0 || std::strcmp(table, "termlist.glass") == 0))
                return std::string("its table ") + table + " is missing";
            continue;
        }
        if (size == 0 && rows > 0 &&
            (std::strcmp(table, "postlist.glass") == 0 || std::strcmp(table, "termlist.glass") == 0))
            return std::string("its table ") + table + " is empty";
    }
    if (rows == 0) return {};
    // The first and last rows and the first term, each read from its table's blocks.
    (void)shard.get_total_length();
    const Xapian::docid first = *shard.postlist_begin(std::string());
    // The last row: the last number the shard gave out may be a row's removed since, so the
    // rows are walked from a little before it, further back until one is found.
    Xapian::docid last = first;
    for (Xapian::docid span = 16;; span *= 2) {
        const Xapian::docid from = shard.get_lastdocid() > first + span ? shard.get_lastdocid() - span : first;
        auto row = shard.postlist_begin(std::string());
        row.skip_to(from);
        for (; row != shard.postlist_end(std::string()); ++row) last = *row;
        if (last != first || from == first) break;
    }
    for (const Xapian::docid doc : {first, last}) {
        (void)shard.get_doclength(doc);
        for (auto term = shard.termlist_begin(doc); term != shard.termlist_end(doc); ++term) (void)term.get_wdf();
    }
    auto term = shard.allterms_begin();
    if (term == shard.allterms_end()) return "it holds rows but no words";
    if (shard.postlist_begin(*term) == shard.postlist_end(*term)) return "a word of it is in no row";
    return {};
}

std::string FullTextShards::checkFully(const fs::path& shardFolder) {
    // Every block of the posting and term tables is read, and what they say of each other
    // compared: each row's length with its words, the rows and their lengths with the shard's
    // totals, each word's rows with its count.
    const auto walk = [](const Xapian::Database& shard) -> std::string {
        Xapian::doccount rows = 0;
        Xapian::totallength total = 0;
        for (auto row = shard.postlist_begin(std::string()); row != shard.postlist_end(std::string()); ++row) {
            Xapian::termcount length = 0;
            for (auto term = shard.termlist_begin(*row); term != shard.termlist_end(*row); ++term) length += term.get_wdf();
            if (length != row.get_doclength()) return "the length of its row " + std::to_string(*row) + " disagrees with its words";
            ++rows;
            total += length;
        }
        if (rows != shard.get_doccount() || total != shard.get_total_length())
            return "its rows disagree with its totals";
        for (auto term = shard.allterms_begin(); term != shard.allterms_end(); ++term) {
            Xapian::doccount holding = 0;
            for (auto row = shard.postlist_begin(*term); row != shard.postlist_end(*term); ++row) ++holding;
            if (holding != term.get_termfreq()) return "the rows of a word disagree with its count";
        }
        return {};
    };
    // The folder's identity: a purge may put a fresh copy in its place while it is read.
    const auto identity = [&] {
        struct stat status {};
        return ::stat(shardFolder.c_str(), &status) == 0 ? std::make_pair(status.st_dev, status.st_ino)
                                                         : std::make_pair(dev_t{}, ino_t{});
    };
    const auto folder = identity();
    try {
        if (!fs::exists(shardFolder)) return {};
        Xapian::Database shard(shardFolder.string());
        const Xapian::rev before = shard.get_revision();
        std::string why;
        try {
            why = walk(shard);
        } catch (const Xapian::DatabaseModifiedError&) {
            return {};
        } catch (const Xapian::Error& e) {
            why = e.get_description();
        }
        // A commit while it was read can make a sound shard look damaged: it is looked at again.
        if (!why.empty() &&
            (identity() != folder || Xapian::Database(shardFolder.string()).get_revision() != before))
            return {};
        return why;
    } catch (const Xapian::DatabaseModifiedError&) {
        return {};
    } catch (const Xapian::Error& e) {
        return identity() == folder && folder.second != ino_t{} ? e.get_description() : std::string();
    }
}

template <class F>
auto FullTextShards::onShard(std::optional<int64_t> index, const char* what, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Xapian::Error& e) {
        failedShard_ = index;
        failedForSpace_ = forWantOfSpace(e);
        throw DaxelError::storage(std::string("The full-text index could not ") + what + ": " + e.get_description());
    } catch (const fs::filesystem_error& e) {
        failedShard_ = index;
        failedForSpace_ = e.code() == std::errc::no_space_on_device;
        throw DaxelError::storage(std::string("The full-text index could not ") + what + ": " + e.what());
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

fs::path FullTextShards::shardFolder(int64_t index) const { return shardFolderIn(folder_, index); }

fs::path FullTextShards::shardFolderIn(const fs::path& folder, int64_t index) {
    char name[24];
    std::snprintf(name, sizeof name, "%06lld", static_cast<long long>(index));
    return folder / name;
}

namespace {

const char* const kPartMark = ".part-";
const char* const kWritingSuffix = ".writing";

/// The number `text` spells in decimal digits alone, absent otherwise.
std::optional<int64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::stoll(std::string(text));
}

}  // namespace

fs::path FullTextShards::partFolderIn(const fs::path& folder, int64_t shard, int64_t after, int64_t through) {
    return shardFolderIn(folder, shard).string() + kPartMark + std::to_string(after) + "-" + std::to_string(through);
}

std::vector<FullTextShards::FinishedPart> FullTextShards::finishedPartsIn(const fs::path& folder) {
    std::vector<FinishedPart> parts;
    std::set<int64_t> merged;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
        if (!entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        if (isShardFolder(entry)) {
            merged.insert(std::stoll(name));
            continue;
        }
        // "<shard>.part-<after>-<through>"
        const size_t mark = name.find(kPartMark);
        if (mark == std::string::npos) continue;
        const std::string_view rows = std::string_view(name).substr(mark + std::strlen(kPartMark));
        const size_t dash = rows.find('-');
        if (dash == std::string_view::npos) continue;
        const auto shard = decimal(std::string_view(name).substr(0, mark));
        const auto after = decimal(rows.substr(0, dash));
        const auto through = decimal(rows.substr(dash + 1));
        if (!shard || !after || !through || *through <= *after) continue;
        parts.push_back({*shard, *after, *through, entry.path()});
    }
    std::sort(parts.begin(), parts.end(),
              [](const FinishedPart& a, const FinishedPart& b) { return std::tie(a.shard, a.after) < std::tie(b.shard, b.after); });
    std::vector<FinishedPart> out;
    for (auto& part : parts) {
        if (merged.count(part.shard)) continue;
        if (!out.empty() && out.back().shard == part.shard && part.after < out.back().through) continue;
        out.push_back(std::move(part));
    }
    return out;
}

FullTextShards::Part::Part(const fs::path& kindFolder, int64_t shardRows, int64_t after, int64_t change)
    : kindFolder_(kindFolder), shardRows_(shardRows < 1 ? 1 : shardRows), shard_(after / shardRows_), after_(after) {
    folder_ = shardFolderIn(kindFolder_, shard_).string() + kPartMark + std::to_string(after_) + kWritingSuffix;
    xapianErrors("be made", [&] {
        fs::remove_all(folder_);
        db_ = std::make_unique<Xapian::WritableDatabase>(
            folder_.string(), Xapian::DB_CREATE | Xapian::DB_BACKEND_GLASS | Xapian::DB_NO_SYNC);
        db_->set_metadata(kLongWordsKey, kLongWordsMarked);
        db_->set_metadata(kFormatKey, format);
        db_->set_metadata(kChangeKey, std::to_string(change));
    });
}

FullTextShards::Part::~Part() = default;

void FullTextShards::Part::add(int64_t seq, const FullTextDocument& document) {
    xapianErrors("take a row", [&] {
        db_->replace_document(static_cast<Xapian::docid>(seq - shard_ * shardRows_), xapianDocument(document));
    });
    ++rows_;
}

void FullTextShards::Part::finish(int64_t through) {
    xapianErrors("commit", [&] {
        db_->commit();
        db_->close();
    });
    const fs::path finished = partFolderIn(kindFolder_, shard_, after_, through);
    fs::remove_all(finished);
    fs::rename(folder_, finished);
    folder_ = finished;
}

void FullTextShards::mergeParts(const std::vector<fs::path>& parts, const fs::path& shardFolder) {
    // Merged under another name and renamed once whole: a shard folder a rebuild leaves is
    // always a finished one, which a rebuild interrupted by a kill keeps.
    const fs::path merging = shardFolder.string() + kMergingSuffix;
    xapianErrors("merge a shard", [&] {
        fs::remove_all(merging);
        Xapian::Database all;
        for (const auto& part : parts) all.add_database(Xapian::Database(part.string()));
        all.compact(merging.string(), Xapian::DBCOMPACT_NO_RENUMBER | Xapian::DB_BACKEND_GLASS);
        all.close();
        makeFilesPrivate(merging);
    });
    fs::rename(merging, shardFolder);
    for (const auto& part : parts) fs::remove_all(part);
}

void FullTextShards::removeUnfinished(const fs::path& folder) {
    // A finished part is kept while it opens and records the change it was made from.
    std::set<fs::path> kept;
    for (const FinishedPart& part : finishedPartsIn(folder)) {
        try {
            if (lastChangeOf(Xapian::Database(part.folder.string())) > 0) kept.insert(part.folder);
        } catch (const Xapian::Error&) {
        }
    }
    std::error_code missing;
    std::vector<fs::path> unfinished;
    for (const auto& entry : fs::directory_iterator(folder, missing))
        if (!isShardFolder(entry) && !kept.count(entry.path())) unfinished.push_back(entry.path());
    for (const auto& path : unfinished) fs::remove_all(path);
}

FullTextShards::Shard& FullTextShards::shardOf(int64_t seq) {
    const int64_t index = shardIndexOf(seq);
    auto& slot = shards_[index];
    const bool made = !slot;
    if (!slot) {
        auto shard = std::make_unique<Shard>();
        if (folder_.empty()) {
            shard->db = xapianErrors("be made", [] { return Xapian::WritableDatabase(std::string(), Xapian::DB_BACKEND_INMEMORY); });
        } else {
            shard->folder = shardFolder(index);
            shard->db = onShard(index, "be made", [&] {
                return Xapian::WritableDatabase(shard->folder.string(), Xapian::DB_CREATE_OR_OPEN | Xapian::DB_BACKEND_GLASS);
            });
        }
        slot = std::move(shard);
    }
    Shard& shard = *slot;
    onShard(index, "begin a change", [&] {
        shard.begin();
        if (made && !shard.folder.empty()) shard.db.set_metadata(kLongWordsKey, kLongWordsMarked);
    });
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
    onShard(shardIndexOf(seq), "take a row", [&] { shard.replace(docidOf(seq), xapianDocument(document)); });
}

void FullTextShards::remove(int64_t seq) {
    if (!findShard(seq)) return;  // never indexed
    Shard& shard = shardOf(seq);
    onShard(shardIndexOf(seq), "drop a row", [&] {
        if (!shard.folder.empty()) shard.db.set_metadata(kPurgeKey, "1");
        shard.remove(docidOf(seq));
    });
}

void FullTextShards::commit(int64_t change) {
    for (auto& [index, shard] : dirty_)
        onShard(index, "commit", [&, shard = shard, index = index] {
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
    if (folder) removeReplaced(*folder);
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
    onShard(index, "replace a shard", [&] {
        shard.db.close();
        // What an earlier replacement could not delete.
        fs::remove_all(old);
        fs::rename(shard.folder, old);
        fs::rename(fresh, shard.folder);
        shard.db = Xapian::WritableDatabase(shard.folder.string(), Xapian::DB_OPEN);
        shard.makePrivate();
    });
    owingPurge_.erase(index);
}

void FullTextShards::removeReplaced(const fs::path& shardFolder) { fs::remove_all(shardFolder.string() + kOldSuffix); }

void FullTextShards::discard() noexcept {
    for (auto& [index, shard] : dirty_) shard->cancel();
    dirty_.clear();
}

void FullTextShards::wipe() {
    discard();
    owingPurge_.clear();
    for (auto& [index, shard] : shards_) {
        try {
            shard->db.close();
        } catch (const Xapian::Error&) {
        }
    }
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
                // Neither the rest of the length nor a mark of a word too long to index
                // (FullTextIndex::longWordMark); prefix terms are the row's as words are.
                if ((*term)[0] != '\x01' && (*term)[0] != '\x03') out.emplace(*term, term.get_wdf());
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

std::optional<int64_t> FullTextShards::oldestCommittedChange() const {
    std::optional<int64_t> oldest;
    for (const auto& [index, shard] : shards_) {
        const int64_t change = xapianErrors("be read", [&, s = shard.get()] { return lastChangeOf(committedView(*s)); });
        oldest = oldest ? std::min(*oldest, change) : change;
    }
    return oldest;
}

std::map<int64_t, int64_t> FullTextShards::committedChanges() const {
    std::map<int64_t, int64_t> out;
    for (const auto& [index, shard] : shards_)
        out[index] = xapianErrors("be read", [&, s = shard.get()] { return lastChangeOf(committedView(*s)); });
    return out;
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
