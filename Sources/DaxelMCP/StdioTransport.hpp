#pragma once
// Newline-delimited JSON-RPC over the process's standard input and output: one message read,
// handled and answered at a time, each answer one unbuffered line; diagnostics to standard
// error only.

#include <cstddef>
#include <string>

namespace daxel {

class MCPServer;

namespace StdioTransport {

/// The longest line read, in bytes: the largest request any tool takes. A longer line is
/// answered with the parse error and not kept.
inline constexpr std::size_t longestLine = 16 * 1024 * 1024;

/// Serves until the input ends (or the output is closed by the client); ignores SIGPIPE for the
/// whole process.
void run(MCPServer& server, int inputFD = 0, int outputFD = 1, std::size_t longestLine = StdioTransport::longestLine);

/// Writes "daxel-mcp: " + text + "\n" to standard error in one write.
void logToStandardError(const std::string& text);

}  // namespace StdioTransport
}  // namespace daxel
