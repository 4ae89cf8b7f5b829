#include "DaxelStore/Export/DataExport.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace daxel::DataExport {

namespace fs = std::filesystem;

namespace {

/// The buffer of a table file is written out whenever it grows past this size.
constexpr size_t flushThreshold = 1 << 20;

/// How JSON column texts are stored (compact, keys sorted, "/" escaped).
constexpr JSONWriteOptions storedJSON{false, true, true};
/// How a table file's lines are written (compact, keys sorted, "/" as it is).
constexpr JSONWriteOptions lineJSON{false, true, false};

[[noreturn]] void failFile(const char* action, const fs::path& file, int error) {
    throw fs::filesystem_error(action, file, std::error_code(error, std::generic_category()));
}

/// A table file, created for this export only: never an existing file, never through a link.
class ExportFile {
public:
    ExportFile(const fs::path& folder, const std::string& name) : path_(folder / name) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 || ::fchmod(fd_, 0600) != 0) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            throw DaxelError::storage("Could not create export file " + name + ".");
        }
    }
    ~ExportFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void appendLine(const std::string& line) {
        buffer_ += line;
        buffer_ += '\n';
        if (buffer_.size() > flushThreshold) flush();
    }
    void finish() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) failFile("Could not write the export file", path_, errno);
    }

private:
    void flush() {
        for (size_t done = 0; done < buffer_.size();) {
            ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                failFile("Could not write the export file", path_, errno);
            }
            done += static_cast<size_t>(n);
        }
        buffer_.clear();
    }

    fs::path path_;
    int fd_ = -1;
    std::string buffer_;
};

/// A JSON column's text inline when it is an object or array that reads back to the very same
/// text; anything else (a scalar such as "\"abc\"" or "true", or text that is not JSON) as a
/// string, so that the import restores the text unchanged.
JSONValue jsonColumnValue(std::string_view text) {
    try {
        JSONValue value = JSONValue::parse(text);
        if ((value.isObject() || value.isArray()) && value.serialized(storedJSON) == text) return value;
    } catch (const CodingError&) {
    }
    return JSONValue(text);
}

JSONValue vectorValue(const Row& row, int index, int dimensionsIndex) {
    std::vector<float> floats;
    const int64_t dimensions = dimensionsIndex < 0 ? 0 : row.optionalInt64(dimensionsIndex).value_or(0);
    JSONValue::Array out;
    if (!VectorMath::appendDecoded(row.blobView(index), dimensions, floats)) return JSONValue(std::move(out));
    out.reserve(floats.size());
    for (float f : floats) out.emplace_back(f);
    return JSONValue(std::move(out));
}

JSONValue exportedValue(const Row& row, int index, bool jsonColumn) {
    DatabaseValue value = row.value(index);
    return std::visit(
        [&](auto& v) -> JSONValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) return JSONValue();
            else if constexpr (std::is_same_v<V, int64_t>) return JSONValue(v);
            else if constexpr (std::is_same_v<V, double>) return JSONValue(v);
            else if constexpr (std::is_same_v<V, std::string>) return jsonColumn ? jsonColumnValue(v) : JSONValue(std::move(v));
            else return JSONValue(base64Encode(v));
        },
        const_cast<DatabaseValue::Storage&>(value.storage()));
}

int64_t writeTable(std::string_view table, const fs::path& folder, Database& db) {
    ExportFile file(folder, fileName(table));
    const std::vector<std::string> columns = exportedColumns(table, db);
    bool hasSeq = db.fetchInt64("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'seq'", {table}).value_or(0) > 0;
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : ", ") + c;
    std::vector<bool> isJSON;
    int vectorIndex = -1, dimensionsIndex = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        isJSON.push_back(isJSONColumn(columns[i]));
        if (table == "embeddings" && columns[i] == "vector") vectorIndex = static_cast<int>(i);
        if (table == "embeddings" && columns[i] == "dimensions") dimensionsIndex = static_cast<int>(i);
    }
    int64_t rows = 0;
    db.forEachRow("SELECT " + list + " FROM " + std::string(table) + " ORDER BY " + (hasSeq ? "seq" : "rowid"), {},
                  [&](const Row& row) {
                      JSONValue::Object object;
                      for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                          object.emplace(columns[static_cast<size_t>(i)],
                                         i == vectorIndex ? vectorValue(row, i, dimensionsIndex)
                                                          : exportedValue(row, i, isJSON[static_cast<size_t>(i)]));
                      }
                      file.appendLine(JSONValue(std::move(object)).serialized(lineJSON));
                      ++rows;
                  });
    file.finish();
    return rows;
}

/// Percent-encodes what a URL path may not hold as it is.
std::string percentEncodedPath(const std::string& path) {
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) != 0 && c < 0x80) out += static_cast<char>(c);
        else if (allowed.find(static_cast<char>(c)) != std::string_view::npos) out += static_cast<char>(c);
        else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

const std::set<std::string, std::less<>>& internalColumns() {
    static const std::set<std::string, std::less<>> columns{"seq"};
    return columns;
}

bool isJSONColumn(std::string_view column) {
    return column == "included_source_ids" || (column.size() > 5 && column.ends_with("_json"));
}

std::vector<std::string> exportedColumns(std::string_view table, Database& db) {
    std::vector<std::string> out;
    for (auto& name : db.fetchTexts("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}))
        if (!internalColumns().contains(name)) out.push_back(std::move(name));
    return out;
}

std::string fileName(std::string_view table) { return std::string(table) + ".jsonl"; }

fs::path createExportFolder(const fs::path& target) {
    if (target.filename().empty()) failFile("Could not create the export folder", target, EINVAL);
    if (target.has_parent_path()) FileProtection::createDirectoryIfMissing(target.parent_path());
    std::error_code ignored;
    // An empty folder of that name (one the user just made for it) is used as it is.
    if (fs::is_directory(fs::symlink_status(target, ignored)) && fs::is_empty(target, ignored) && !ignored) {
        FileProtection::setPermissions(target, 0700);
        return fs::absolute(target);
    }
    // Otherwise the folder is made here, or beside it with a number when that name holds something:
    // an export never mixes with files already there.
    for (int n = 1; n <= 1000; ++n) {
        fs::path folder = n == 1 ? target : target.parent_path() / (target.filename().string() + " " + std::to_string(n));
        if (::mkdir(folder.c_str(), 0700) == 0) {
            FileProtection::setPermissions(folder, 0700);
            return fs::absolute(folder);
        }
        if (errno != EEXIST) failFile("Could not create the export folder", folder, errno);
        if (n == 1 && !fs::is_directory(fs::symlink_status(target, ignored)))
            failFile("Could not create the export folder", target, ENOTDIR);
    }
    failFile("Could not create the export folder", target, EEXIST);
}

std::map<std::string, int64_t> write(const fs::path& folder, Database& db) {
    std::map<std::string, int64_t> counts;
    for (std::string_view table : StoreSchema::dataTables) counts[fileName(table)] = writeTable(table, folder, db);
    return counts;
}

void writeManifest(const ExportManifest& manifest, const fs::path& folder) {
    const std::string text = encodeToJSON(manifest, CodingOptions{DateCodingStrategy::iso8601})
                                 .serialized(JSONWriteOptions{true, true, false});
    const fs::path file = folder / "manifest.json";
    FileProtection::writeAtomically(file, text);
    FileProtection::setPermissions(file, 0600);
}

std::string folderURL(const fs::path& folder) {
    std::string path = fs::absolute(folder).lexically_normal().string();
    if (path.empty() || path.back() != '/') path += '/';
    return "file://" + percentEncodedPath(path);
}

}  // namespace daxel::DataExport
