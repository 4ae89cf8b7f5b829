#include "Support/LoopbackHTTPServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace daxel::testsupport {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "Status";
    }
}

bool hasHeader(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
}

std::string headBytes(int status, const std::string& reason, HeaderList headers) {
    if (!hasHeader(headers, "Connection")) headers.emplace_back("Connection", "close");
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + (reason.empty() ? reasonPhrase(status) : reason) + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    return out;
}

std::string chunkBytes(std::string_view data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return std::string(size) + std::string(data) + "\r\n";
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

/// A chunked reply whose chunks go out one by one, `chunkPause` apart, as a model streams.
void sendPaced(int fd, const ScriptedReply& reply) {
    HeaderList headers = reply.headers;
    headers.emplace_back("Transfer-Encoding", "chunked");
    bool open = sendAll(fd, headBytes(reply.status, reply.reason, std::move(headers)));
    bool first = true;
    for (const auto& chunk : reply.chunks) {
        if (!open) return;
        if (chunk.empty()) continue;
        if (!first) std::this_thread::sleep_for(reply.chunkPause);
        first = false;
        open = sendAll(fd, chunkBytes(chunk));
    }
    if (open) sendAll(fd, "0\r\n\r\n");
}

/// Reads one request from the connection; none when the client closes or sends nonsense.
class RequestReader {
public:
    explicit RequestReader(int fd) : fd_(fd) {}

    std::optional<RecordedRequest> read() {
        RecordedRequest request;
        size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return std::nullopt;
        const std::string head = buffer_.substr(0, headEnd);
        consumed_ = headEnd + 4;

        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t sp1 = requestLine.find(' ');
        const size_t sp2 = requestLine.rfind(' ');
        if (sp1 == std::string::npos || sp2 == sp1) return std::nullopt;
        request.method = requestLine.substr(0, sp1);
        request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        request.version = requestLine.substr(sp2 + 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string_view line = std::string_view(head).substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
        }

        if (auto expect = request.header("Expect"); expect && equalsIgnoringCase(*expect, "100-continue"))
            sendAll(fd_, "HTTP/1.1 100 Continue\r\n\r\n");

        const auto encoding = request.header("Transfer-Encoding");
        if (encoding && equalsIgnoringCase(*encoding, "chunked")) {
            if (!readChunkedBody(request.body)) return std::nullopt;
        } else if (auto length = request.header("Content-Length")) {
            const size_t n = std::stoul(*length);
            if (!need(n)) return std::nullopt;
            request.body = buffer_.substr(consumed_, n);
            consumed_ += n;
        }
        request.raw = buffer_.substr(0, consumed_);
        return request;
    }

private:
    bool fill() {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
            return true;
        }
    }
    bool need(size_t n) {
        while (buffer_.size() - consumed_ < n)
            if (!fill()) return false;
        return true;
    }
    std::optional<std::string> line() {
        size_t end;
        while ((end = buffer_.find("\r\n", consumed_)) == std::string::npos)
            if (!fill()) return std::nullopt;
        std::string l = buffer_.substr(consumed_, end - consumed_);
        consumed_ = end + 2;
        return l;
    }
    bool readChunkedBody(std::string& body) {
        for (;;) {
            auto sizeLine = line();
            if (!sizeLine) return false;
            const size_t size = std::stoul(*sizeLine, nullptr, 16);
            if (size == 0) {
                // Trailer fields, then the empty line.
                for (;;) {
                    auto trailer = line();
                    if (!trailer) return false;
                    if (trailer->empty()) return true;
                }
            }
            if (!need(size + 2)) return false;
            body += buffer_.substr(consumed_, size);
            consumed_ += size + 2;
        }
    }

    int fd_;
    std::string buffer_;
    size_t consumed_ = 0;
};

}  // namespace

// MARK: - RecordedRequest

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (equalsIgnoringCase(n, name)) return v;
    return std::nullopt;
}

std::size_t RecordedRequest::headerCount(std::string_view name) const {
    return static_cast<std::size_t>(
        std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return equalsIgnoringCase(h.first, name); }));
}

// MARK: - ScriptedReply

ScriptedReply ScriptedReply::text(int status, std::string body, HeaderList headers) {
    ScriptedReply r;
    r.status = status;
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

ScriptedReply ScriptedReply::json(int status, std::string body, HeaderList headers) {
    headers.emplace(headers.begin(), "Content-Type", "application/json");
    return text(status, std::move(body), std::move(headers));
}

ScriptedReply ScriptedReply::chunkedBody(int status, std::vector<std::string> chunks, HeaderList headers) {
    ScriptedReply r = text(status, {}, std::move(headers));
    r.chunks = std::move(chunks);
    r.framing = Framing::chunked;
    return r;
}

ScriptedReply ScriptedReply::rawBytes(std::string bytes) {
    ScriptedReply r;
    r.raw = std::move(bytes);
    return r;
}

ScriptedReply ScriptedReply::closeWithoutReply() {
    ScriptedReply r;
    r.hangUp = true;
    return r;
}

// MARK: - LiveReply

struct LiveReply::State {
    std::mutex mutex;
    std::condition_variable changed;
    int fd = -1;
    std::optional<RecordedRequest> request;
    bool chunked = false;
    bool ended = false;
    int writers = 0;  // writes in flight; the connection is closed only when none is

    /// Runs `io` on the connection without holding the lock; false when the reply has ended.
    template <class IO>
    bool withConnection(Milliseconds timeout, IO io) {
        int connection;
        {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, timeout, [&] { return request.has_value() || ended; }) || ended) return false;
            connection = fd;
            ++writers;
        }
        const bool ok = io(connection);
        {
            std::lock_guard lock(mutex);
            --writers;
        }
        changed.notify_all();
        return ok;
    }

    void end() {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
    }
};

RecordedRequest LiveReply::waitForRequest(Milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, timeout, [&] { return state_->request.has_value(); }))
        throw std::runtime_error("LiveReply: no request arrived in time");
    return *state_->request;
}

void LiveReply::writeHead(int status, HeaderList headers, bool chunked) {
    if (chunked) headers.emplace_back("Transfer-Encoding", "chunked");
    state_->withConnection(Milliseconds(5000), [&](int fd) {
        {
            std::lock_guard lock(state_->mutex);
            state_->chunked = chunked;
        }
        return sendAll(fd, headBytes(status, {}, std::move(headers)));
    });
}

bool LiveReply::write(std::string_view bytes) {
    return state_->withConnection(Milliseconds(5000), [&](int fd) {
        bool chunked;
        {
            std::lock_guard lock(state_->mutex);
            chunked = state_->chunked;
        }
        if (bytes.empty()) return true;  // an empty chunk would end the body
        return sendAll(fd, chunked ? chunkBytes(bytes) : std::string(bytes));
    });
}

bool LiveReply::writeRaw(std::string_view bytes) {
    return state_->withConnection(Milliseconds(5000), [&](int fd) { return sendAll(fd, bytes); });
}

void LiveReply::finish() {
    state_->withConnection(Milliseconds(5000), [&](int fd) {
        bool chunked;
        {
            std::lock_guard lock(state_->mutex);
            chunked = state_->chunked;
        }
        return !chunked || sendAll(fd, "0\r\n\r\n");
    });
    state_->end();
}

void LiveReply::hangUp() {
    state_->withConnection(Milliseconds(0), [](int fd) {
        ::shutdown(fd, SHUT_RDWR);
        return true;
    });
    state_->end();
}

bool LiveReply::waitForClientToLeave(Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    return state_->withConnection(timeout, [&](int fd) {
        // The client sends nothing after its request, so readability means it has closed.
        for (;;) {
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) return false;
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n <= 0) return true;
            // Unexpected bytes from the client: drop them and keep waiting.
            ::recv(fd, &byte, 1, MSG_DONTWAIT);
        }
    });
}

// MARK: - LoopbackHTTPServer

LoopbackHTTPServer::LoopbackHTTPServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("LoopbackHTTPServer: socket failed");
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        throw std::runtime_error(std::string("LoopbackHTTPServer: cannot listen: ") + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    fallback_ = [](const RecordedRequest&) {
        return ScriptedReply::text(500, "LoopbackHTTPServer: no reply was scripted for this request");
    };
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHTTPServer::~LoopbackHTTPServer() {
    std::vector<std::shared_ptr<LiveReply::State>> live;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : openConnections_) ::shutdown(fd, SHUT_RDWR);
        for (auto& weak : liveReplies_)
            if (auto state = weak.lock()) live.push_back(std::move(state));
    }
    changed_.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    for (auto& state : live) state->end();
    acceptThread_.join();
    // No new connection thread starts once the accept loop has ended.
    for (auto& t : connectionThreads_) t.join();
    ::close(listenFd_);
    ::close(wakeFd_);
}

std::string LoopbackHTTPServer::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

void LoopbackHTTPServer::enqueue(ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(reply));
}

std::shared_ptr<LiveReply> LoopbackHTTPServer::enqueueLive() {
    auto state = std::make_shared<LiveReply::State>();
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(state);
        liveReplies_.push_back(state);
    }
    return std::shared_ptr<LiveReply>(new LiveReply(state));
}

void LoopbackHTTPServer::setFallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

std::vector<RecordedRequest> LoopbackHTTPServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHTTPServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

RecordedRequest LoopbackHTTPServer::waitForRequest(std::size_t index, Milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return requests_.size() > index; }))
        throw std::runtime_error("LoopbackHTTPServer: request " + std::to_string(index) + " did not arrive in time");
    return requests_[index];
}

bool LoopbackHTTPServer::waitUntilIdle(Milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return activeConnections_ == 0; });
}

void LoopbackHTTPServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        openConnections_.push_back(fd);
        ++activeConnections_;
        connectionThreads_.emplace_back([this, fd] { serve(fd); });
    }
}

LoopbackHTTPServer::Queued LoopbackHTTPServer::nextReply(const RecordedRequest& request) {
    Handler fallback;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        if (!queue_.empty()) {
            Queued next = std::move(queue_.front());
            queue_.pop_front();
            return next;
        }
        fallback = fallback_;
    }
    return fallback(request);
}

void LoopbackHTTPServer::serve(int fd) {
    if (auto request = RequestReader(fd).read()) {
        Queued reply = nextReply(*request);
        if (auto* scripted = std::get_if<ScriptedReply>(&reply)) {
            if (scripted->raw) {
                sendAll(fd, *scripted->raw);
            } else if (!scripted->hangUp && scripted->framing == ScriptedReply::Framing::chunked &&
                       scripted->chunkPause.count() > 0) {
                sendPaced(fd, *scripted);
            } else if (!scripted->hangUp) {
                HeaderList headers = scripted->headers;
                std::string body;
                switch (scripted->framing) {
                    case ScriptedReply::Framing::contentLength:
                        if (!hasHeader(headers, "Content-Length"))
                            headers.emplace_back("Content-Length", std::to_string(scripted->body.size()));
                        body = scripted->body;
                        break;
                    case ScriptedReply::Framing::chunked:
                        headers.emplace_back("Transfer-Encoding", "chunked");
                        for (const auto& chunk : scripted->chunks)
                            if (!chunk.empty()) body += chunkBytes(chunk);
                        body += "0\r\n\r\n";
                        break;
                    case ScriptedReply::Framing::untilClose:
                        body = scripted->body;
                        break;
                }
                sendAll(fd, headBytes(scripted->status, scripted->reason, std::move(headers)) + body);
            }
        } else {
            auto& state = std::get<std::shared_ptr<LiveReply::State>>(reply);
            std::unique_lock lock(state->mutex);
            state->fd = fd;
            state->request = std::move(request);
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->ended && state->writers == 0; });
        }
    }
    ::shutdown(fd, SHUT_WR);
    {
        std::lock_guard lock(mutex_);
        openConnections_.remove(fd);
        --activeConnections_;
    }
    ::close(fd);
    changed_.notify_all();
}

}  // namespace daxel::testsupport
