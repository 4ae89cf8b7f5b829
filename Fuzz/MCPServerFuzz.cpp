// The memory server: any line, answered over a small real database (the fixture captures, a
// graph and one row holding bytes that are not UTF-8), gives nothing or one line of valid JSON
// in UTF-8, and a request with a usable id is answered under that id.

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelMCP/DatabaseBackend.hpp"
#include "DaxelMCP/MCPServer.hpp"
#include "DaxelStore/Database/DatabaseOpener.hpp"
#include "Fixtures/mcp/FixtureDatabase.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

namespace {
std::filesystem::path makeDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "daxel-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    DAXEL_FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
    static const std::filesystem::path folder(name.data());
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    const auto file = folder / "daxel.sqlite";
    testing::buildFixtureDatabase(file);
    DatabasePool pool(file.string(), DatabaseOpener::configuration(false));
    pool.write([](Database& db) {
        db.execute("UPDATE source_records SET text = X'7A6562726120FFFE', window_title = CAST(X'41FF' AS TEXT) "
                   "WHERE id = 'cap-old'");
    });
    return file;
}

MCPServer& server() {
    static MCPServer instance(
        MCPServer::Info{"corvanelle-daxel", "corvan-daxel Memory", "0.1.0"},
        MCPServer::defaultTools(std::make_shared<FixedWallClock>(*MCPDates::parse("2026-10-13T00:00:00Z"))),
        std::make_shared<MCPBackendProvider>(databaseOpener(makeDatabase())), [](const std::string&) {});
    return instance;
}

// The id the answer must carry: a request's finite number or text id.
std::optional<JSONValue> requestID(std::string_view line) {
    try {
        const JSONValue request = JSONValue::parse(Text::trimmingWhiteSpace(line));
        const JSONValue* id = request.find("id");
        const JSONValue* version = request.find("jsonrpc");
        const JSONValue* method = request.find("method");
        if (!id || !version || *version != JSONValue("2.0") || !method || !method->isString()) return std::nullopt;
        if (id->isString() || (id->isNumber() && std::isfinite(*id->doubleValue()))) return *id;
    } catch (const CodingError&) {
    }
    return std::nullopt;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line = fuzz::text(data, size);
    const auto answer = server().handle(line);
    if (!answer) return 0;
    DAXEL_FUZZ_CHECK(Text::isValidUTF8(*answer));
    DAXEL_FUZZ_CHECK(answer->find('\n') == std::string::npos);
    const JSONValue parsed = JSONValue::parse(*answer);
    DAXEL_FUZZ_CHECK(parsed.find("jsonrpc") && *parsed.find("jsonrpc") == JSONValue("2.0"));
    if (auto id = requestID(line)) DAXEL_FUZZ_CHECK(parsed.find("id") && *parsed.find("id") == *id);
    return 0;
}
