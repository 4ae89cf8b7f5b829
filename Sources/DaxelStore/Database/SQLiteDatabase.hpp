#pragma once
// Our thin layer over the SQLite C API: one connection (`Database`), the values bound to and
// read from statements (`DatabaseValue`, `Row`), and the errors SQLite reports (`SQLiteError`).
// The SQLite headers stay in the .cpp files; this header only names the C handles.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace daxel {

/// An error reported by SQLite: its extended result code, its message and the statement.
class SQLiteError : public std::exception {
public:
    SQLiteError(int extendedCode, std::string message, std::string sql = {}, int systemErrno = 0);

    int extendedCode() const noexcept { return extendedCode_; }
    /// The operating system's error number behind an input or output error (ENOSPC for a full
    /// disk), 0 when SQLite reported none.
    int systemErrno() const noexcept { return systemErrno_; }
    /// The low 8 bits of the extended code (every constraint code is SQLITE_CONSTRAINT).
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }
    /// SQLite's error message; never empty.
    const std::string& message() const noexcept { return message_; }
    const std::string& sql() const noexcept { return sql_; }
    /// "SQLite error <code>: <message>" and the statement when there is one.
    const char* what() const noexcept override { return description_.c_str(); }

private:
    int extendedCode_;
    int systemErrno_;
    std::string message_;
    std::string sql_;
    std::string description_;
};

/// A column value that cannot become the requested type: NULL in a required column, a text
/// where a number is needed, a date text that does not read, a column that is not selected.
class RowDecodingError : public std::exception {
public:
    explicit RowDecodingError(std::string description) : description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

/// The bytes of a BLOB column.
using DatabaseBlob = std::vector<uint8_t>;

/// One value bound to a statement or read from a row. Dates bind as the database text
/// "yyyy-MM-dd HH:mm:ss.SSS" (UTC), identifiers as their text, enumerations as their stored
/// text, flags as 0 or 1, absent optionals as NULL.
class DatabaseValue {
public:
    using Storage = std::variant<std::monostate, int64_t, double, std::string, DatabaseBlob>;

    DatabaseValue() = default;
    DatabaseValue(std::nullptr_t) {}
    DatabaseValue(std::nullopt_t) {}
    DatabaseValue(bool b) : storage_(int64_t{b ? 1 : 0}) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    DatabaseValue(I i) : storage_(static_cast<int64_t>(i)) {}
    DatabaseValue(double d) : storage_(d) {}
    DatabaseValue(float f) : storage_(static_cast<double>(f)) {}
    DatabaseValue(std::string s) : storage_(std::move(s)) {}
    DatabaseValue(std::string_view s) : storage_(std::string(s)) {}
    DatabaseValue(const char* s) : storage_(std::string(s)) {}
    DatabaseValue(DatabaseBlob b) : storage_(std::move(b)) {}
    DatabaseValue(Date d);
    template <class R>
    DatabaseValue(const TypedID<R>& id) : storage_(id.rawValue) {}
    template <HasEnumTexts E>
    DatabaseValue(E e) : storage_(std::string(enumText(e))) {}
    template <class T>
    DatabaseValue(const std::optional<T>& o) {
        if (o) *this = DatabaseValue(*o);
    }

    const Storage& storage() const noexcept { return storage_; }
    bool isNull() const noexcept { return std::holds_alternative<std::monostate>(storage_); }
    friend bool operator==(const DatabaseValue&, const DatabaseValue&) = default;

private:
    Storage storage_;
};

using StatementArguments = std::vector<DatabaseValue>;

/// Reads a date column: the database text, the shorter SQLite date and date-time texts
/// ("yyyy-MM-dd", "yyyy-MM-dd HH:mm", with or without seconds and fraction, "T" or a space
/// between date and time), or a number of seconds since 1970-01-01 UTC.
std::optional<Date> parseDatabaseDate(std::string_view text);

/// The current row of a running statement. Valid only inside the callback that receives it.
/// Columns are found by name; the typed readers throw RowDecodingError when the value does not
/// fit (NULL in a required read included), never inventing one.
class Row {
public:
    int columnCount() const noexcept { return static_cast<int>(names_->size()); }
    const std::string& columnName(int index) const { return (*names_)[static_cast<size_t>(index)]; }
    /// The index of a selected column; throws when the statement does not select it.
    int index(std::string_view name) const;

    bool isNull(int index) const;
    bool isNull(std::string_view name) const { return isNull(index(name)); }

    int64_t int64(int index) const;
    int64_t int64(std::string_view name) const { return int64(index(name)); }
    std::optional<int64_t> optionalInt64(int index) const;
    std::optional<int64_t> optionalInt64(std::string_view name) const { return optionalInt64(index(name)); }

    double real(int index) const;
    double real(std::string_view name) const { return real(index(name)); }
    std::optional<double> optionalReal(int index) const;
    std::optional<double> optionalReal(std::string_view name) const { return optionalReal(index(name)); }

    bool boolean(int index) const { return int64(index) != 0; }
    bool boolean(std::string_view name) const { return boolean(index(name)); }

    /// The text as valid UTF-8: ill-formed bytes (an old row, a BLOB in a text column) read as
    /// U+FFFD.
    std::string text(int index) const;
    std::string text(std::string_view name) const { return text(index(name)); }
    /// The stored bytes without a copy, not checked as UTF-8; valid until the statement steps again.
    std::string_view textView(int index) const;
    std::string_view textView(std::string_view name) const { return textView(index(name)); }
    std::optional<std::string> optionalText(int index) const;
    std::optional<std::string> optionalText(std::string_view name) const { return optionalText(index(name)); }

    Date date(int index) const;
    Date date(std::string_view name) const { return date(index(name)); }
    std::optional<Date> optionalDate(int index) const;
    std::optional<Date> optionalDate(std::string_view name) const { return optionalDate(index(name)); }

    /// The bytes of a BLOB (or of a text) without a copy; empty for NULL.
    std::span<const uint8_t> blobView(int index) const;
    std::span<const uint8_t> blobView(std::string_view name) const { return blobView(index(name)); }

    DatabaseValue value(int index) const;

private:
    friend class Database;
    Row(sqlite3_stmt* statement, const std::vector<std::string>* names) : statement_(statement), names_(names) {}
    [[noreturn]] void fail(int index, std::string_view expected) const;

    sqlite3_stmt* statement_;
    const std::vector<std::string>* names_;
};

/// Settings applied to every connection a pool or queue opens.
struct DatabaseConfiguration {
    bool foreignKeysEnabled = true;
    bool readOnly = false;
    std::string label;
    /// How long a connection waits for a lock another connection holds, in milliseconds.
    int busyTimeoutMilliseconds = 5000;
    /// Statements run once on every new connection, in order (on a read-only connection before
    /// it refuses changes, so they may create TEMP objects).
    std::vector<std::string> setupStatements;
};

enum class CheckpointMode { passive, full, restart, truncate };

/// One SQLite connection. Not shared between threads at the same time: the pool and the queue
/// hand a connection to one caller at a time.
class Database {
public:
    enum class OpenMode { readWriteCreate, readOnly };

    /// Opens `path` (a file path, ":memory:" or a "file:" URI) and applies the configuration.
    Database(const std::string& path, OpenMode mode, const DatabaseConfiguration& configuration);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs one statement with its arguments, stepping it to the end.
    void execute(std::string_view sql, const StatementArguments& arguments = {});
    /// Runs several statements separated by ";" without arguments.
    void executeScript(std::string_view sql);
    /// Runs one statement and calls `onRow` for every row it returns.
    void forEachRow(std::string_view sql, const StatementArguments& arguments,
                    const std::function<void(const Row&)>& onRow);

    /// Every row decoded with `decode(const Row&)`.
    template <class Decode>
    auto fetchAll(std::string_view sql, const StatementArguments& arguments, Decode&& decode) {
        using T = std::decay_t<std::invoke_result_t<Decode&, const Row&>>;
        std::vector<T> out;
        forEachRow(sql, arguments, [&](const Row& row) { out.push_back(decode(row)); });
        return out;
    }
    /// The first row decoded, if any (the statement still runs to completion).
    template <class Decode>
    auto fetchOne(std::string_view sql, const StatementArguments& arguments, Decode&& decode) {
        using T = std::decay_t<std::invoke_result_t<Decode&, const Row&>>;
        std::optional<T> out;
        forEachRow(sql, arguments, [&](const Row& row) {
            if (!out) out.emplace(decode(row));
        });
        return out;
    }
    /// The first column of the first row as an integer; none without a row or for NULL.
    std::optional<int64_t> fetchInt64(std::string_view sql, const StatementArguments& arguments = {});
    /// The first column of the first row as a text; none without a row or for NULL.
    std::optional<std::string> fetchText(std::string_view sql, const StatementArguments& arguments = {});
    /// The first column of every row as text (NULL rows skipped).
    std::vector<std::string> fetchTexts(std::string_view sql, const StatementArguments& arguments = {});

    /// Rows changed by the last INSERT, UPDATE or DELETE.
    int64_t changes() const;
    int64_t lastInsertedRowID() const;
    bool isInTransaction() const;
    bool tableExists(std::string_view name);

    /// What a checkpoint found, as SQLite reports it: the frames the log held as it began, and how
    /// many of them are in the file after it.
    struct CheckpointFrames {
        int inLog = 0;
        int inFile = 0;
        bool whole() const noexcept { return inFile >= inLog; }
    };
    /// Checkpoints the log; true when every page it holds is in the file afterwards (a passive
    /// checkpoint leaves those that a reader still needs from the file).
    bool checkpoint(CheckpointMode mode) { return checkpointCounting(mode).whole(); }
    /// The same checkpoint with what it found.
    CheckpointFrames checkpointCounting(CheckpointMode mode);
    /// The same checkpoint without the busy wait: false, having copied what it could, when a
    /// reader or another connection kept it from finishing at once.
    bool checkpointWithoutWaiting(CheckpointMode mode) { return checkpointWaitingAtMost(mode, {}); }
    /// The same checkpoint waiting at most `longest` for the readers (and a writer of another
    /// connection) that keep it from finishing, looking again every tenth of a millisecond or so:
    /// false, having copied what it could, when one still does then. For a turn of the writer
    /// on a log copied beside it, where no frame comes meanwhile: the reads already under way
    /// end, and a read that begins on a log copied whole reads the file alone and keeps no
    /// checkpoint from restarting or truncating the log.
    bool checkpointWaitingAtMost(CheckpointMode mode, std::chrono::microseconds longest);
    /// SQLite's threshold of automatic checkpoints: the log's pages after a commit.
    static constexpr int automaticCheckpointPages = 1000;
    /// Whether a commit that leaves the write-ahead log at SQLite's threshold (1,000 pages) or
    /// longer checkpoints it there and then, on this connection (the default), or leaves it for
    /// an explicit checkpoint. Read at each commit, so a change inside a transaction governs
    /// its own commit. With checkpoints elsewhere, the commits' pages are counted either way.
    void setAutomaticCheckpoints(bool on);
    /// Has the automatic checkpoints of this connection's commits run elsewhere: a commit that
    /// leaves the log at the threshold or longer calls `request` (which starts a checkpoint on
    /// another connection and returns at once) instead of copying the log itself, so that no
    /// commit waits for the copy and its syncs. Set before `setAutomaticCheckpoints(true)`.
    void setCheckpointsElsewhere(std::function<void()> request);
    /// Whether this connection's commits now ask for checkpoints elsewhere: from any thread, so
    /// that a checkpoint asked for before they were turned off (a deletion that leaves its log
    /// to the purge) is not run after.
    bool checkpointsElsewhereOn() const noexcept { return checkpointsElsewhereOn_; }
    /// The pages the log held after this connection's last commit, with checkpoints elsewhere
    /// (from any thread).
    int logPagesAfterCommit() const noexcept { return logPagesAfterCommit_; }
    /// How many of this connection's commits have written the log, with checkpoints elsewhere
    /// (from any thread).
    uint64_t logCommits() const noexcept { return logCommits_; }

    /// The database file itself, beneath the page cache and the log, read and written through
    /// this connection's own handle of it (opening and closing another handle of the file would
    /// drop the locks the process holds on it). Its size in bytes; `bytes.size()` bytes at
    /// `offset` read into `bytes` (false, the rest zeroed, when the file ends first); written
    /// from `bytes`; synced to the disk. Only for bytes no page uses, and only inside a read
    /// that began on an empty log: SQLite keeps every connection's checkpoint, in any process,
    /// from writing the file while such a read lasts (it reads the file alone).
    int64_t fileSize();
    bool readFile(int64_t offset, std::span<uint8_t> bytes);
    void writeFile(int64_t offset, std::span<const uint8_t> bytes);
    void syncFile();
    /// Drops the pages this connection keeps in its cache, so that its next reads take them from
    /// the file and the log again (after `writeFile`, which the cache does not see).
    void forgetCachedPages();

    const std::string& label() const noexcept { return label_; }
    bool isReadOnly() const noexcept { return readOnly_; }
    sqlite3* handle() const noexcept { return db_; }

    /// Runs `body` in a transaction: "BEGIN IMMEDIATE" for writes, "BEGIN DEFERRED" for reads
    /// (a snapshot in WAL mode from the first read on); commits when it returns, rolls back when
    /// it throws and rethrows.
    enum class TransactionKind { deferred, immediate };
    void inTransaction(TransactionKind kind, const std::function<void()>& body);

    /// The number of prepared statements kept for reuse.
    static constexpr size_t statementCacheCapacity = 96;

    /// Something a caller keeps with this connection for its next use (objects opened for its
    /// reads), one of each type, made on first use and dropped before the connection closes.
    /// Only whoever holds the connection touches it.
    class Attachment {
    public:
        virtual ~Attachment() = default;
    };
    template <class T>
        requires std::is_base_of_v<Attachment, T> && std::is_default_constructible_v<T>
    T& attachment() {
        auto& slot = attachments_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }
    /// Drops everything kept with this connection.
    void dropAttachments() noexcept { attachments_.clear(); }

private:
    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        std::vector<std::string> names;
        bool inUse = false;
        uint64_t lastUse = 0;
    };
    class StatementLease;

    [[noreturn]] void fail(int code, std::string_view sql) const;
    /// Waits for a lock another connection holds up to the configured timeout, looking again
    /// often (SQLite's busy handler).
    void waitForLocksAsConfigured();
    template <class T>
    std::optional<T> fetchFirstColumn(std::string_view sql, const StatementArguments& arguments,
                                      std::optional<T> (Row::*read)(int) const);
    StatementLease prepare(std::string_view sql, const StatementArguments& arguments);

    sqlite3* db_ = nullptr;
    std::function<void()> checkpointElsewhere_;
    std::atomic<bool> checkpointsElsewhereOn_{false};
    std::atomic<int> logPagesAfterCommit_{0};
    std::atomic<uint64_t> logCommits_{0};
    std::string label_;
    bool readOnly_ = false;
    int busyTimeoutMilliseconds_ = 0;
    std::chrono::steady_clock::time_point busySince_;  // when the lock now waited for was first busy
    uint64_t useCounter_ = 0;
    std::unordered_map<std::string, std::unique_ptr<CachedStatement>> cache_;
    std::unordered_map<std::type_index, std::unique_ptr<Attachment>> attachments_;
};

}  // namespace daxel
