#include "DaxelStore/Database/SQLiteDatabase.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Search/RankBound.hpp"

namespace daxel {

// MARK: - Errors

namespace {
std::string describeSQLiteError(int code, const std::string& message, const std::string& sql) {
    std::string out = "SQLite error " + std::to_string(code) + ": " + message;
    if (!sql.empty()) out += " - while executing `" + sql + "`";
    return out;
}
}  // namespace

SQLiteError::SQLiteError(int extendedCode, std::string message, std::string sql, int systemErrno)
    : extendedCode_(extendedCode), systemErrno_(systemErrno), message_(Text::repairingUTF8(message)), sql_(Text::repairingUTF8(sql)) {
    if (message_.empty()) message_ = sqlite3_errstr(extendedCode_);
    description_ = describeSQLiteError(extendedCode_, message_, sql_);
}

// MARK: - Values

DatabaseValue::DatabaseValue(Date d) {
    // Every write that does not name its field checks here; the record writers name theirs first.
    if (!DateText::isWithinCalendar(d))
        throw DaxelError::invalidInput("A date outside the years 1 to 9999 cannot be stored.");
    storage_ = DateText::database(d);
}

std::optional<Date> parseDatabaseDate(std::string_view text) {
    if (text.size() == 23 && text[10] == ' ') {
        if (auto d = DateText::parseDatabase(text)) return d;  // the form the store writes
    }
    return DateText::parseSQLite(text);
}

// MARK: - Rows

int Row::index(std::string_view name) const {
    for (size_t i = 0; i < names_->size(); ++i)
        if ((*names_)[i] == name) return static_cast<int>(i);
    throw RowDecodingError("No column named \"" + std::string(name) + "\" in the row.");
}

void Row::fail(int index, std::string_view expected) const {
    std::string found;
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_NULL: found = "NULL"; break;
        case SQLITE_INTEGER: found = "an integer"; break;
        case SQLITE_FLOAT: found = "a real number"; break;
        case SQLITE_TEXT: found = "the text '" + Text::repairingUTF8(textView(index)) + "'"; break;
        default: found = "a blob"; break;
    }
    throw RowDecodingError("Could not read " + std::string(expected) + " from column \"" + columnName(index) +
                           "\": found " + found + ".");
}

bool Row::isNull(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

int64_t Row::int64(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER: return sqlite3_column_int64(statement_, index);
        case SQLITE_FLOAT: {
            double d = sqlite3_column_double(statement_, index);
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
            break;
        }
        case SQLITE_TEXT: {
            std::string_view t = textView(index);
            int64_t v = 0;
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
            break;
        }
        default: break;
    }
    fail(index, "an integer");
}

std::optional<int64_t> Row::optionalInt64(int index) const {
    if (isNull(index)) return std::nullopt;
    return int64(index);
}

double Row::real(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return sqlite3_column_double(statement_, index);
        case SQLITE_TEXT: {
            std::string t(textView(index));
            char* end = nullptr;
            double d = std::strtod(t.c_str(), &end);
            if (!t.empty() && end == t.c_str() + t.size()) return d;
            break;
        }
        default: break;
    }
    fail(index, "a real number");
}

std::optional<double> Row::optionalReal(int index) const {
    if (isNull(index)) return std::nullopt;
    return real(index);
}

std::string_view Row::textView(int index) const {
    if (sqlite3_column_type(statement_, index) == SQLITE_NULL) fail(index, "a text");
    const unsigned char* p = sqlite3_column_text(statement_, index);
    int n = sqlite3_column_bytes(statement_, index);
    if (!p) return {};
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

std::string Row::text(int index) const { return Text::repairingUTF8(textView(index)); }

std::optional<std::string> Row::optionalText(int index) const {
    if (isNull(index)) return std::nullopt;
    return text(index);
}

Date Row::date(int index) const {
    // A stored date outside the calendar (a huge number, a year 0000) is as unreadable as a
    // malformed text: the row fails to decode instead of carrying it on.
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            if (Date d = Date::fromUnixSeconds(sqlite3_column_double(statement_, index)); DateText::isWithinCalendar(d))
                return d;
            break;
        case SQLITE_TEXT:
            if (auto d = parseDatabaseDate(textView(index)); d && DateText::isWithinCalendar(*d)) return *d;
            break;
        default: break;
    }
    fail(index, "a date");
}

std::optional<Date> Row::optionalDate(int index) const {
    if (isNull(index)) return std::nullopt;
    return date(index);
}

std::span<const uint8_t> Row::blobView(int index) const {
    const void* p = sqlite3_column_blob(statement_, index);
    int n = sqlite3_column_bytes(statement_, index);
    if (!p || n <= 0) return {};
    return std::span<const uint8_t>(static_cast<const uint8_t*>(p), static_cast<size_t>(n));
}

DatabaseValue Row::value(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER: return DatabaseValue(static_cast<int64_t>(sqlite3_column_int64(statement_, index)));
        case SQLITE_FLOAT: return DatabaseValue(sqlite3_column_double(statement_, index));
        case SQLITE_TEXT: return DatabaseValue(std::string(textView(index)));
        case SQLITE_BLOB: {
            auto b = blobView(index);
            return DatabaseValue(DatabaseBlob(b.begin(), b.end()));
        }
        default: return DatabaseValue();
    }
}

// MARK: - Connection

/// A prepared statement borrowed from the cache (or owned, when the cached one is busy) for
/// one execution; resets and clears it when it goes.
class Database::StatementLease {
public:
    StatementLease(CachedStatement* cached, std::unique_ptr<CachedStatement> owned)
        : cached_(cached), owned_(std::move(owned)) {}
    StatementLease(StatementLease&& o) noexcept : cached_(o.cached_), owned_(std::move(o.owned_)) { o.cached_ = nullptr; }
    StatementLease& operator=(StatementLease&&) = delete;
    ~StatementLease() {
        CachedStatement* s = get();
        if (!s) return;
        sqlite3_reset(s->statement);
        sqlite3_clear_bindings(s->statement);
        if (owned_) sqlite3_finalize(owned_->statement);
        else cached_->inUse = false;
    }
    CachedStatement* get() const { return owned_ ? owned_.get() : cached_; }

private:
    CachedStatement* cached_;
    std::unique_ptr<CachedStatement> owned_;
};

namespace {

/// SQLite's memory statistics make every allocation it makes take one lock of the process, on
/// which concurrent readers then queue (a full-text search allocates for every row it scores).
/// Nothing here reads those statistics, so they are switched off before the first connection.
void configureSQLiteOnce() {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;  // SQLITE_MISUSE when the library was started elsewhere first: harmless
}

}  // namespace

Database::Database(const std::string& path, OpenMode mode, const DatabaseConfiguration& configuration)
    : label_(configuration.label), readOnly_(mode == OpenMode::readOnly) {
    configureSQLiteOnce();
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    flags |= readOnly_ ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SQLiteError(code, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    RankBound::install(db_);  // the ranked searches' score ceiling; without FTS5 there is nothing to rank
    try {
        busyTimeoutMilliseconds_ = configuration.busyTimeoutMilliseconds;
        waitForLocksAsConfigured();
        execute(configuration.foreignKeysEnabled ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
        // Before query_only, which refuses even the connection's own TEMP objects.
        for (const auto& statement : configuration.setupStatements) executeScript(statement);
        if (configuration.readOnly) execute("PRAGMA query_only = ON");
    } catch (...) {
        for (auto& [sql, cached] : cache_) sqlite3_finalize(cached->statement);
        cache_.clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() {
    attachments_.clear();  // they may hold objects made on the connection
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached->statement);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

void Database::fail(int code, std::string_view sql) const {
    (void)code;
    throw SQLiteError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), std::string(sql), sqlite3_system_errno(db_));
}

Database::StatementLease Database::prepare(std::string_view sql, const StatementArguments& arguments) {
    auto makeStatement = [&](unsigned prepareFlags) {
        auto s = std::make_unique<CachedStatement>();
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), prepareFlags, &s->statement, &tail);
        if (rc != SQLITE_OK) fail(rc, sql);
        if (!s->statement) throw SQLiteError(SQLITE_MISUSE, "Empty statement.", std::string(sql));
        int n = sqlite3_column_count(s->statement);
        s->names.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s->names.emplace_back(sqlite3_column_name(s->statement, i));
        return s;
    };

    CachedStatement* target = nullptr;
    std::unique_ptr<CachedStatement> owned;
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end() && !it->second->inUse) {
        target = it->second.get();
    } else if (it != cache_.end()) {
        owned = makeStatement(0);  // the cached one is running (a nested use of the same text)
    } else {
        if (cache_.size() >= statementCacheCapacity) {
            auto oldest = cache_.end();
            for (auto c = cache_.begin(); c != cache_.end(); ++c)
                if (!c->second->inUse && (oldest == cache_.end() || c->second->lastUse < oldest->second->lastUse))
                    oldest = c;
            if (oldest != cache_.end()) {
                sqlite3_finalize(oldest->second->statement);
                cache_.erase(oldest);
            }
        }
        auto made = makeStatement(SQLITE_PREPARE_PERSISTENT);
        target = made.get();
        cache_.emplace(std::string(sql), std::move(made));
    }
    if (target) {
        target->inUse = true;
        target->lastUse = ++useCounter_;
    }
    StatementLease lease(target, std::move(owned));
    sqlite3_stmt* stmt = lease.get()->statement;

    int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(arguments.size()))
        throw SQLiteError(SQLITE_MISUSE,
                          "Wrong number of statement arguments: expected " + std::to_string(expected) + ", got " +
                              std::to_string(arguments.size()) + ".",
                          std::string(sql));
    for (int i = 0; i < expected; ++i) {
        const auto& v = arguments[static_cast<size_t>(i)].storage();
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(v)) rc = sqlite3_bind_null(stmt, i + 1);
        else if (auto* n = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(stmt, i + 1, *n);
        else if (auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, i + 1, *d);
        else if (auto* t = std::get_if<std::string>(&v)) {
            // Text enters the store as valid UTF-8: ill-formed bytes become U+FFFD.
            if (Text::isValidUTF8(*t)) {
                rc = sqlite3_bind_text64(stmt, i + 1, t->data(), t->size(), SQLITE_STATIC, SQLITE_UTF8);
            } else {
                std::string repaired = Text::repairingUTF8(*t);
                rc = sqlite3_bind_text64(stmt, i + 1, repaired.data(), repaired.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
        else if (auto* b = std::get_if<DatabaseBlob>(&v))
            rc = sqlite3_bind_blob64(stmt, i + 1, b->empty() ? "" : static_cast<const void*>(b->data()), b->size(),
                                     SQLITE_STATIC);
        if (rc != SQLITE_OK) fail(rc, sql);
    }
    return lease;
}

void Database::forEachRow(std::string_view sql, const StatementArguments& arguments,
                          const std::function<void(const Row&)>& onRow) {
    StatementLease lease = prepare(sql, arguments);
    CachedStatement* s = lease.get();
    Row row(s->statement, &s->names);
    while (true) {
        int rc = sqlite3_step(s->statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(rc, sql);
        if (onRow) onRow(row);
    }
}

void Database::execute(std::string_view sql, const StatementArguments& arguments) {
    forEachRow(sql, arguments, nullptr);
}

void Database::executeScript(std::string_view sql) {
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string m = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw SQLiteError(sqlite3_extended_errcode(db_), m, text);
    }
}

template <class T>
std::optional<T> Database::fetchFirstColumn(std::string_view sql, const StatementArguments& arguments,
                                            std::optional<T> (Row::*read)(int) const) {
    std::optional<T> out;
    bool seen = false;
    forEachRow(sql, arguments, [&](const Row& row) {
        if (seen) return;
        seen = true;
        out = (row.*read)(0);
    });
    return out;
}

std::optional<int64_t> Database::fetchInt64(std::string_view sql, const StatementArguments& arguments) {
    return fetchFirstColumn<int64_t>(sql, arguments, &Row::optionalInt64);
}

std::optional<std::string> Database::fetchText(std::string_view sql, const StatementArguments& arguments) {
    return fetchFirstColumn<std::string>(sql, arguments, &Row::optionalText);
}

std::vector<std::string> Database::fetchTexts(std::string_view sql, const StatementArguments& arguments) {
    std::vector<std::string> out;
    forEachRow(sql, arguments, [&](const Row& row) {
        if (auto t = row.optionalText(0)) out.push_back(std::move(*t));
    });
    return out;
}

int64_t Database::changes() const { return sqlite3_changes64(db_); }
int64_t Database::lastInsertedRowID() const { return sqlite3_last_insert_rowid(db_); }
bool Database::isInTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Database::tableExists(std::string_view name) {
    return fetchInt64("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)",
                      {std::string(name)})
               .value_or(0) != 0;
}

namespace {

int sqliteCheckpointMode(CheckpointMode mode) {
    switch (mode) {
        case CheckpointMode::passive: return SQLITE_CHECKPOINT_PASSIVE;
        case CheckpointMode::full: return SQLITE_CHECKPOINT_FULL;
        case CheckpointMode::restart: return SQLITE_CHECKPOINT_RESTART;
        case CheckpointMode::truncate: return SQLITE_CHECKPOINT_TRUNCATE;
    }
    return SQLITE_CHECKPOINT_PASSIVE;
}

}  // namespace

Database::CheckpointFrames Database::checkpointCounting(CheckpointMode mode) {
    CheckpointFrames frames;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, sqliteCheckpointMode(mode), &frames.inLog, &frames.inFile);
    if (rc != SQLITE_OK) fail(rc, "checkpoint");
    // Without a log SQLite reports -1 for both.
    frames.inLog = std::max(frames.inLog, 0);
    frames.inFile = std::max(frames.inFile, 0);
    return frames;
}

void Database::waitForLocksAsConfigured() {
    if (busyTimeoutMilliseconds_ <= 0) {
        sqlite3_busy_timeout(db_, 0);
        return;
    }
    // SQLite's own busy timeout looks again after sleeps that grow to a tenth of a second: a
    // writer of another process that takes the lock turn after turn, with short gaps between
    // them, would keep this one out for the whole timeout. Looking every millisecond or so
    // finds a gap within a few of its turns.
    sqlite3_busy_handler(
        db_,
        [](void* self, int attempt) -> int {
            auto& db = *static_cast<Database*>(self);
            const auto now = std::chrono::steady_clock::now();
            if (attempt == 0) db.busySince_ = now;
            if (now - db.busySince_ >= std::chrono::milliseconds(db.busyTimeoutMilliseconds_)) return 0;
            std::this_thread::sleep_for(attempt < 10 ? std::chrono::microseconds(100) : std::chrono::microseconds(1000));
            return 1;
        },
        this);
}

bool Database::checkpointWaitingAtMost(CheckpointMode mode, std::chrono::microseconds longest) {
    // SQLite's own busy timeout sleeps a millisecond at first and longer after, for a wait that
    // holds the writer: a handler of its own looks again far sooner, until the deadline.
    auto until = std::chrono::steady_clock::now() + longest;
    if (longest > std::chrono::microseconds::zero())
        sqlite3_busy_handler(
            db_,
            [](void* deadline, int) -> int {
                using Instant = std::chrono::steady_clock::time_point;
                if (std::chrono::steady_clock::now() >= *static_cast<const Instant*>(deadline)) return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                return 1;
            },
            &until);
    else
        sqlite3_busy_timeout(db_, 0);
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, sqliteCheckpointMode(mode), nullptr, nullptr);
    waitForLocksAsConfigured();
    if ((rc & 0xff) == SQLITE_BUSY) return false;
    if (rc != SQLITE_OK) fail(rc, "checkpoint");
    return true;
}

namespace {

sqlite3_file* mainFile(sqlite3* db) {
    sqlite3_file* file = nullptr;
    const int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc != SQLITE_OK) throw SQLiteError(rc, "The database file cannot be reached.");
    if (!file || !file->pMethods) throw SQLiteError(SQLITE_MISUSE, "The database has no file.");
    return file;
}

}  // namespace

int64_t Database::fileSize() {
    sqlite3_file* file = mainFile(db_);
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        throw SQLiteError(rc, "The database file's size cannot be read.");
    return size;
}

bool Database::readFile(int64_t offset, std::span<uint8_t> bytes) {
    sqlite3_file* file = mainFile(db_);
    const int rc = file->pMethods->xRead(file, bytes.data(), static_cast<int>(bytes.size()), offset);
    if (rc == SQLITE_IOERR_SHORT_READ) return false;
    if (rc != SQLITE_OK) throw SQLiteError(rc, "The database file cannot be read.");
    return true;
}

void Database::writeFile(int64_t offset, std::span<const uint8_t> bytes) {
    sqlite3_file* file = mainFile(db_);
    if (const int rc = file->pMethods->xWrite(file, bytes.data(), static_cast<int>(bytes.size()), offset);
        rc != SQLITE_OK)
        throw SQLiteError(rc, "The database file cannot be written.");
}

void Database::syncFile() {
    sqlite3_file* file = mainFile(db_);
    if (const int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); rc != SQLITE_OK)
        throw SQLiteError(rc, "The database file cannot be synced.");
}

void Database::forgetCachedPages() { sqlite3_db_release_memory(db_); }

void Database::setAutomaticCheckpoints(bool on) {
    checkpointsElsewhereOn_ = on && checkpointElsewhere_;
    if (checkpointElsewhere_) {
        // In place of SQLite's own hook, which checkpoints on this connection: the commits'
        // pages are counted also while they ask for no checkpoint.
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int pages) {
                auto& db = *static_cast<Database*>(self);
                db.logPagesAfterCommit_ = pages;
                ++db.logCommits_;
                if (db.checkpointsElsewhereOn_ && pages >= automaticCheckpointPages) db.checkpointElsewhere_();
                return SQLITE_OK;
            },
            this);
        return;
    }
    int rc = sqlite3_wal_autocheckpoint(db_, on ? automaticCheckpointPages : 0);
    if (rc != SQLITE_OK) fail(rc, "wal_autocheckpoint");
}

void Database::setCheckpointsElsewhere(std::function<void()> request) { checkpointElsewhere_ = std::move(request); }

void Database::inTransaction(TransactionKind kind, const std::function<void()>& body) {
    execute(kind == TransactionKind::immediate ? "BEGIN IMMEDIATE TRANSACTION" : "BEGIN DEFERRED TRANSACTION");
    try {
        body();
    } catch (...) {
        if (isInTransaction()) sqlite3_exec(db_, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
        throw;
    }
    try {
        execute("COMMIT TRANSACTION");
    } catch (...) {
        if (isInTransaction()) sqlite3_exec(db_, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace daxel
