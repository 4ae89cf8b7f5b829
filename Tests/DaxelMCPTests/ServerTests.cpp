#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include <unistd.h>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/PlatformWording.hpp"
#include "Support/MacWords.hpp"
#include "DaxelMCP/DaxelMCPModule.hpp"
#include "DaxelMCP/MCPServer.hpp"
#include "DaxelMCP/StdioTransport.hpp"
#include "MCPTestSupport.hpp"

namespace daxel::testing {
namespace {

struct ServerFixture : ::testing::Test {
    ScriptedBackend scripted;
    std::vector<std::string> logged;
    std::atomic<int> openings = 0;
    std::optional<DaxelError> openingFailure;
    std::shared_ptr<MCPBackendProvider> provider = std::make_shared<MCPBackendProvider>([this] {
        ++openings;
        if (openingFailure) throw *openingFailure;
        return scripted.backend();
    });
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(day(10));
    MCPServer server{MCPServer::Info{"corvanelle-daxel", "corvan-daxel Memory", "0.1.0"}, MCPServer::defaultTools(clock),
                     provider, [this](const std::string& line) { logged.push_back(line); }};

    std::string answer(std::string_view line) { return server.handle(line).value_or("<no answer>"); }
    JSONValue result(std::string_view line) {
        auto parsed = JSONValue::parse(answer(line));
        return *parsed.find("result");
    }
};

TEST_F(ServerFixture, RefusedLinesAreAnsweredWithTheirCodesAndIds) {
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"not json", R"({"error":{"code":-32700,"message":"Invalid JSON."},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"} {})",
         R"({"error":{"code":-32700,"message":"Invalid JSON."},"id":null,"jsonrpc":"2.0"})"},
        {"[]", R"({"error":{"code":-32600,"message":"Batch requests are not supported."},"id":null,"jsonrpc":"2.0"})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"error":{"code":-32600,"message":"Batch requests are not supported."},"id":null,"jsonrpc":"2.0"})"},
        {"5", R"({"error":{"code":-32600,"message":"A JSON-RPC message must be an object."},"id":null,"jsonrpc":"2.0"})"},
        {R"("hello")",
         R"({"error":{"code":-32600,"message":"A JSON-RPC message must be an object."},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"id must be a string or number."},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"id must be a string or number."},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})",
         R"({"error":{"code":-32600,"message":"id must be a string or number."},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"jsonrpc must be \"2.0\"."},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"jsonrpc must be \"2.0\"."},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":3})",
         R"({"error":{"code":-32600,"message":"method is required."},"id":3,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":3,"method":42})",
         R"({"error":{"code":-32600,"message":"method is required."},"id":3,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":42})",
         R"({"error":{"code":-32600,"message":"method is required."},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"ping","params":[]})",
         R"({"error":{"code":-32602,"message":"params must be an object."},"id":4,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":"x","method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":"x","jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":5,"method":"PING"})",
         R"({"error":{"code":-32601,"message":"Method not found: PING"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{}})",
         R"({"error":{"code":-32602,"message":"tools/call requires a tool name."},"id":6,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"nope"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"search_memory","arguments":[]}})",
         R"({"error":{"code":-32602,"message":"arguments must be an object."},"id":6,"jsonrpc":"2.0"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.answer) << c.line;
    EXPECT_EQ(openings, 0);  // no refused call opens the database
}

TEST_F(ServerFixture, SilentLinesAndIdsEchoedExactly) {
    for (const char* line : {"", "   \t ", R"({"jsonrpc":"2.0","id":2,"result":{}})", R"({"jsonrpc":"2.0","error":{}})",
                             R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})",
                             R"({"jsonrpc":"2.0","method":"resources/list"})"})
        EXPECT_FALSE(server.handle(std::string_view(line)).has_value()) << line;

    struct Case {
        const char* id;
    } ids[] = {{"0"}, {"7"}, {"1.5"}, {"-3"}, {"\"abc\""}, {"\"\""}, {"9007199254740993"},
               {"123456789012345678901234567890"}};
    for (const auto& c : ids)
        EXPECT_EQ(answer(std::string(R"(  {"jsonrpc":"2.0","id":)") + c.id + R"(,"method":"ping"}  )"),
                  std::string(R"({"id":)") + c.id + R"(,"jsonrpc":"2.0","result":{}})");
}

TEST_F(ServerFixture, HandshakeNegotiatesTheVersionAndLogsTheClient) {
    auto first = result(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
                        R"("clientInfo":{"name":"probe","version":"1"}}})");
    EXPECT_EQ(*first.find("protocolVersion"), JSONValue("2025-03-26"));
    EXPECT_EQ(first.find("capabilities")->compact(), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(first.find("serverInfo")->compact(),
              R"({"name":"corvanelle-daxel","title":"corvan-daxel Memory","version":"0.1.0"})");
    EXPECT_EQ(*first.find("instructions"), JSONValue(PlatformWording::forDisplay(DaxelMCPModule::instructions)));
    EXPECT_EQ(DaxelMCPModule::instructions.size(), 525u);
    EXPECT_EQ(server.negotiatedProtocolVersion(), "2025-03-26");
    for (const char* params : {R"({"protocolVersion":"2030-01-01"})", R"({"protocolVersion":20250618})", "{}"})
        EXPECT_EQ(*result(std::string(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":)") + params + "}")
                       .find("protocolVersion"),
                  JSONValue("2025-06-18"))
            << params;
    EXPECT_EQ(logged.front(), "initialize from probe, protocol 2025-03-26");
    EXPECT_EQ(logged.back(), "initialize from unknown client, protocol 2025-06-18");

    EXPECT_FALSE(server.clientInitialized());
    EXPECT_FALSE(server.handle(std::string_view(R"({"jsonrpc":"2.0","method":"notifications/initialized"})")));
    EXPECT_TRUE(server.clientInitialized());
    EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":9,"method":"notifications/initialized"})"),
              R"({"id":9,"jsonrpc":"2.0","result":null})");
}

TEST_F(ServerFixture, TheTextsAClientShowsItsUserNameNoMacWords) {
    // The client shows the instructions and every tool's title and descriptions to its user.
    const std::string texts[] = {
        result(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})").compact(),
        result(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})").compact(),
    };
    for (const auto& text : texts) EXPECT_EQ(test::macWordsIn(text), std::vector<std::string>{}) << text;
    EXPECT_NE(texts[1].find("captured on this computer"), std::string::npos);
}

TEST_F(ServerFixture, ToolsAreListedInOrderWithReadOnlyAnnotations) {
    auto tools = *result(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").find("tools")->arrayValue();
    ASSERT_EQ(tools.size(), 3u);
    std::vector<std::string> names;
    for (const auto& tool : tools) {
        names.push_back(*tool.find("name")->stringValue());
        EXPECT_EQ(tool.find("annotations")->compact(),
                  R"({"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":)" +
                      tool.find("title")->compact() + "}");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"search_memory", "get_recent_activity", "get_entity"}));
}

TEST_F(ServerFixture, ToolResultsCarryTheValueAndItsIndentedText) {
    scripted.reader->sourceRows = {capture("s1", "https://example.com/a", day(9))};
    auto call = result(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_recent_activity","arguments":null}})");
    EXPECT_EQ(*call.find("isError"), JSONValue(false));
    const JSONValue& value = *call.find("structuredContent");
    EXPECT_EQ(*value.find("count"), JSONValue(1));
    EXPECT_EQ(*(*call.find("content")->arrayValue())[0].find("text"), JSONValue(MCPWire::prettyText(value)));
    EXPECT_NE(answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_recent_activity"}})")
                  .find("https://example.com/a"),
              std::string::npos);  // slashes unescaped on the wire
}

TEST_F(ServerFixture, ToolErrorsAreResultsAndOnlyStoreFailuresAreLogged) {
    auto refused = result(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_memory","arguments":{"query":" "}}})");
    EXPECT_EQ(refused.compact(), R"({"content":[{"text":"'query' is required.","type":"text"}],"isError":true})");
    EXPECT_TRUE(logged.empty());

    scripted.reader->failure = DaxelError::storage("disk gone");
    auto failed = result(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_recent_activity"}})");
    EXPECT_EQ(failed.compact(),
              R"({"content":[{"text":"Local database error: disk gone","type":"text"}],"isError":true})");
    EXPECT_EQ(logged, std::vector<std::string>{"tool get_recent_activity failed: Local database error: disk gone"});
}

TEST_F(ServerFixture, AFailedOpeningIsRetriedAndASuccessfulOneKept) {
    openingFailure = DaxelError::storage("No corvan-daxel database at /x/daxel.sqlite. Open corvan-daxel once so it "
                                         "can create it, or pass --db.");
    const char* call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_recent_activity"}})";
    for (int i = 0; i < 2; ++i) {
        auto r = result(call);
        EXPECT_EQ(*r.find("isError"), JSONValue(true));
        EXPECT_EQ((*r.find("content")->arrayValue())[0].find("text")->stringValue()->rfind("Local database error: No "
                                                                                           "corvan-daxel database at /x/",
                                                                                           0),
                  0u);
    }
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(logged.size(), 2u);
    openingFailure.reset();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*result(call).find("isError"), JSONValue(false));
    EXPECT_EQ(openings, 3);
}

TEST(MCPBackendProvider, AnOpenedBackendIsReturnedWithoutOpening) {
    ScriptedBackend scripted;
    MCPBackendProvider provider(scripted.backend());
    EXPECT_EQ(provider.backend().reader, scripted.backend().reader);
    EXPECT_EQ(provider.backend().databasePath, "/tmp/scripted.sqlite");
}

TEST_F(ServerFixture, TheTransportAnswersALineLongerThanItsLimitWithTheParseErrorAndReadsOn) {
    // A limit of 48 bytes; the ping request is 41.
    constexpr std::size_t limit = 48;
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
    const std::string invalid = MCPServer::parseErrorAnswer();
    const std::string atLimit = ping + std::string(limit - ping.size(), ' ');
    const struct {
        std::string input;
        std::vector<std::string> answers;
    } cases[] = {
        {atLimit + "\n" + ping + "\n", {pong, pong}},
        {atLimit + "\r\n" + ping, {pong, pong}},
        {atLimit + " \n" + ping + "\n", {invalid, pong}},
        {atLimit + " \r\n" + ping + "\n", {invalid, pong}},
        {std::string(1000, '{') + "\n" + ping + "\n", {invalid, pong}},
        {ping + "\n" + std::string(1000, ' ') + ping, {pong, invalid}},
        {std::string(1000, '{') + "\n\n" + std::string(limit + 1, 'x') + "\n" + ping + "\n", {invalid, invalid, pong}},
    };
    for (const auto& c : cases) {
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::write(in[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        ::close(in[1]);
        StdioTransport::run(server, in[0], out[1], limit);
        ::close(in[0]);
        ::close(out[1]);
        std::string written;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        std::string expected;
        for (const std::string& answer : c.answers) expected += answer + "\n";
        EXPECT_EQ(written, expected) << c.input.substr(0, 80);
    }
}

TEST(MCPWire, UnwritableValuesBecomeTheFixedLines) {
    const JSONValue nan = JSONValue::object({{"x", std::numeric_limits<double>::quiet_NaN()}});
    const JSONValue badText = JSONValue::object({{"x", std::string("\xff")}});
    for (const auto& v : {nan, badText}) {
        EXPECT_EQ(MCPWire::encode(v), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Response encoding failed."}})");
        EXPECT_EQ(MCPWire::prettyText(v), "{}");
    }
    // An answer that cannot be written still names the request it answers.
    for (const JSONValue& id : {JSONValue(7), JSONValue("req-1")}) {
        JSONValue answer = JSONRPCResponse::success(id, badText);
        EXPECT_EQ(MCPWire::encode(answer), R"({"jsonrpc":"2.0","id":)" + id.compact() +
                                               R"(,"error":{"code":-32603,"message":"Response encoding failed."}})");
    }
    EXPECT_EQ(MCPWire::encode(JSONRPCResponse::success(JSONValue(std::string("\xff")), badText)),
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Response encoding failed."}})");
    EXPECT_EQ(MCPWire::prettyText(JSONValue::object({{"b", JSONValue::array({1})}, {"a", "x/y"}})),
              "{\n  \"a\" : \"x/y\",\n  \"b\" : [\n    1\n  ]\n}");
    EXPECT_EQ(MCPWire::encode(JSONValue::object({{"t", "line\nbreak"}})), R"({"t":"line\nbreak"})");
    EXPECT_EQ(makeJSONRPCErrorCode(-32601), JSONRPCErrorCode::methodNotFound);
    EXPECT_FALSE(makeJSONRPCErrorCode(-32000).has_value());
    EXPECT_EQ(JSONRPCError(JSONRPCErrorCode::internalError, "m", JSONValue(1)).json().compact(),
              R"({"code":-32603,"data":1,"message":"m"})");
}

}  // namespace
}  // namespace daxel::testing
