#include "DaxelMCP/StdioTransport.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "DaxelMCP/MCPServer.hpp"

namespace daxel::StdioTransport {

namespace {

/// Writes every byte; false when the other end is gone or the write fails otherwise.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

/// Reads lines of any length from a file descriptor, without buffering beyond what it needs.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    /// The next line without its "\n" (nor a "\r" before it); false at the end of input. A last
    /// line without a line feed still counts.
    bool next(std::string& line) {
        for (;;) {
            if (auto newline = buffer_.find('\n', scanned_); newline != std::string::npos) {
                line.assign(buffer_, 0, newline);
                buffer_.erase(0, newline + 1);
                scanned_ = 0;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            scanned_ = buffer_.size();
            char chunk[65536];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (buffer_.empty()) return false;
                line.swap(buffer_);
                buffer_.clear();
                scanned_ = 0;
                return true;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
    size_t scanned_ = 0;
};

}  // namespace

void run(MCPServer& server, int inputFD, int outputFD) {
    std::signal(SIGPIPE, SIG_IGN);
    LineReader reader(inputFD);
    std::string line;
    while (reader.next(line)) {
        auto answer = server.handle(std::string_view(line));
        if (!answer) continue;
        answer->push_back('\n');
        if (!writeAll(outputFD, *answer)) {
            logToStandardError("standard output is closed; stopping");
            return;
        }
    }
}

void logToStandardError(const std::string& text) { writeAll(2, "daxel-mcp: " + text + "\n"); }

}  // namespace daxel::StdioTransport
