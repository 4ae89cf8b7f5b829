#include "DaxelMCP/StdioTransport.hpp"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>
#include <string_view>
#include <utility>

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

/// Reads lines from a file descriptor, keeping at most one line of the longest length a
/// request may have (and one read's worth beyond it). A longer line is passed over as it comes,
/// without being kept, and reported as such.
class LineReader {
public:
    LineReader(int fd, std::size_t longestLine) : fd_(fd), longest_(longestLine) {}

    enum class Read { line, tooLong, end };

    /// The next line without its "\n" (nor a "\r" before it). A last line without a line feed
    /// still counts.
    Read next(std::string& line) {
        for (;;) {
            if (auto newline = buffer_.find('\n', scanned_); newline != std::string::npos) {
                if (skipping_ || exceeds(newline)) {
                    buffer_.erase(0, newline + 1);
                    scanned_ = 0;
                    skipping_ = false;
                    return Read::tooLong;
                }
                take(line, newline, newline + 1);
                return Read::line;
            }
            if (skipping_) {
                buffer_.clear();
            } else if (exceeds(buffer_.size())) {
                // Beyond the limit with no end in sight: what came so far is let go, and so is
                // the rest of the line as it arrives.
                skipping_ = true;
                std::string().swap(buffer_);
            }
            scanned_ = buffer_.size();
            char chunk[65536];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (skipping_) {
                    skipping_ = false;
                    return Read::tooLong;
                }
                if (buffer_.empty()) return Read::end;
                take(line, buffer_.size(), buffer_.size());
                return Read::line;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    /// Lets go of the room a long line left in the buffer.
    void shrink() { buffer_.shrink_to_fit(); }

private:
    /// Whether a line of `length` bytes before its line feed is longer than the limit (a
    /// carriage return before the line feed not counted).
    bool exceeds(std::size_t length) const {
        return length > longest_ + 1 || (length == longest_ + 1 && buffer_[longest_] != '\r');
    }

    /// Moves the first `length` bytes into `line` and drops them from the buffer up to `next`.
    void take(std::string& line, std::size_t length, std::size_t next) {
        std::string rest(buffer_, next);
        buffer_.resize(length);
        line.swap(buffer_);
        buffer_ = std::move(rest);
        scanned_ = 0;
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }

    int fd_;
    std::size_t longest_;
    std::string buffer_;
    size_t scanned_ = 0;
    bool skipping_ = false;
};

}  // namespace

/// A line or answer this long leaves the memory it took to the system once answered.
constexpr std::size_t largeLine = 1 << 20;

void run(MCPServer& server, int inputFD, int outputFD, std::size_t longestLine) {
    std::signal(SIGPIPE, SIG_IGN);
    LineReader reader(inputFD, longestLine);
    std::string line;
    for (LineReader::Read read; (read = reader.next(line)) != LineReader::Read::end;) {
        auto answer = read == LineReader::Read::line ? server.handle(std::string_view(line)) : std::optional(MCPServer::parseErrorAnswer());
        const bool large = line.capacity() >= largeLine || (answer && answer->capacity() >= largeLine);
        if (answer) {
            answer->push_back('\n');
            if (!writeAll(outputFD, *answer)) {
                logToStandardError("standard output is closed; stopping");
                return;
            }
        }
        if (large) {
            // What a large request took goes back to the system, not kept for the next.
            std::string().swap(line);
            answer.reset();
            reader.shrink();
#if defined(__GLIBC__)
            ::malloc_trim(0);
#endif
        }
    }
}

void logToStandardError(const std::string& text) { writeAll(2, "daxel-mcp: " + text + "\n"); }

}  // namespace daxel::StdioTransport
