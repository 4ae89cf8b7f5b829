#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for tests of everything that speaks HTTP (the transport,
// the providers, the account client). It listens on a free port from construction to
// destruction, serves one request per connection, records each request exactly as it arrived
// and answers with the replies the test has scripted, in order.
//
//   LoopbackHTTPServer server;
//   server.enqueue(ScriptedReply::json(200, R"({"ok":true})"));
//   ... send a request to server.url("/v1/messages") ...
//   RecordedRequest r = server.waitForRequest(0);
//   EXPECT_EQ(r.header("x-api-key"), "sk-test");
//
// Streamed answers with pauses are written by the test itself through a LiveReply:
//
//   auto live = server.enqueueLive();
//   ... start the client on another thread ...
//   live->waitForRequest();
//   live->writeHead(200, {{"Content-Type", "text/event-stream"}});   // chunked by default
//   live->write("data: one\n\n");
//   ... the test checks what the client has seen, lets time pass, ...
//   live->write("data: two\n\n");
//   live->finish();                       // or live->hangUp() to cut the connection
//   EXPECT_TRUE(live->waitForClientToLeave());   // after the client cancelled
//
// When no reply is queued the fallback handler answers (by default a 500 whose body says that
// nothing was scripted). Every call is thread-safe. Replies carry "Connection: close" unless the
// script names a Connection header; the connection is closed after each reply.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace daxel::testsupport {

/// Header fields in the order they are written, names as written.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target;   ///< path and query as sent
    std::string version;  ///< "HTTP/1.1"
    HeaderList headers;   ///< as sent, in order
    std::string body;     ///< the body, with chunked framing removed
    std::string raw;      ///< every byte received for this request: head and body as framed

    /// The first field of that name, letter case ignored.
    std::optional<std::string> header(std::string_view name) const;
    /// How many fields carry that name, letter case ignored.
    std::size_t headerCount(std::string_view name) const;
};

/// A reply written in one go.
struct ScriptedReply {
    enum class Framing {
        contentLength,  ///< "Content-Length" is added unless the headers have one
        chunked,        ///< "Transfer-Encoding: chunked"; each entry of `chunks` is one chunk
        untilClose,     ///< no length: the body ends when the connection closes
    };

    int status = 200;
    std::string reason;  ///< empty: the usual phrase for the status
    HeaderList headers;
    std::string body;                 ///< for contentLength and untilClose
    std::vector<std::string> chunks;  ///< for chunked
    /// For chunked: how long to wait before each chunk after the first (a model's pace).
    std::chrono::milliseconds chunkPause{0};
    Framing framing = Framing::contentLength;
    std::optional<std::string> raw;   ///< when set, exactly these bytes are written and nothing else
    bool hangUp = false;              ///< close the connection without writing anything

    static ScriptedReply text(int status, std::string body, HeaderList headers = {});
    /// Adds "Content-Type: application/json".
    static ScriptedReply json(int status, std::string body, HeaderList headers = {});
    static ScriptedReply chunkedBody(int status, std::vector<std::string> chunks, HeaderList headers = {});
    static ScriptedReply rawBytes(std::string bytes);
    static ScriptedReply closeWithoutReply();
};

/// A reply the test writes piece by piece. Calls after the reply has ended do nothing.
class LiveReply {
public:
    using Milliseconds = std::chrono::milliseconds;

    /// Waits until a request has been given this reply and returns it; throws std::runtime_error
    /// when none comes in time.
    RecordedRequest waitForRequest(Milliseconds timeout = Milliseconds(5000));
    /// Writes the status line and header fields. With `chunked`, "Transfer-Encoding: chunked" is
    /// added and each write() is one chunk; without it, the body runs until finish().
    void writeHead(int status, HeaderList headers = {}, bool chunked = true);
    /// Writes one piece of the body (waits for the request first). False once the client is
    /// gone or the reply has ended.
    bool write(std::string_view bytes);
    /// Writes bytes as they are, outside any framing (for malformed answers).
    bool writeRaw(std::string_view bytes);
    /// Ends the body (the last chunk when chunked) and closes the connection.
    void finish();
    /// Closes the connection at once, wherever the reply stands.
    void hangUp();
    /// True when the client closes its side of the connection within `timeout`.
    bool waitForClientToLeave(Milliseconds timeout = Milliseconds(5000));

private:
    friend class LoopbackHTTPServer;
    struct State;
    explicit LiveReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class LoopbackHTTPServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;
    using Milliseconds = std::chrono::milliseconds;

    /// Starts listening on 127.0.0.1 at a free port; throws std::runtime_error when it cannot.
    LoopbackHTTPServer();
    /// Closes every connection (live replies included) and stops.
    ~LoopbackHTTPServer();
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:" + port + `pathAndQuery`.
    std::string url(std::string_view pathAndQuery = "/") const;

    /// Queues a reply for the next request that finds no earlier reply queued.
    void enqueue(ScriptedReply reply);
    /// Queues a reply that the test writes through the returned handle.
    std::shared_ptr<LiveReply> enqueueLive();
    /// Answers every request that finds the queue empty.
    void setFallback(Handler handler);

    /// The requests received so far, in order of arrival.
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    /// Waits until request number `index` (from 0) has arrived and returns it; throws
    /// std::runtime_error when it does not come in time.
    RecordedRequest waitForRequest(std::size_t index, Milliseconds timeout = Milliseconds(5000)) const;
    /// Waits until every connection so far has been answered and closed.
    bool waitUntilIdle(Milliseconds timeout = Milliseconds(5000)) const;

private:
    using Queued = std::variant<ScriptedReply, std::shared_ptr<LiveReply::State>>;

    void acceptLoop();
    void serve(int fd);
    Queued nextReply(const RecordedRequest& request);

    int listenFd_ = -1;
    int wakeFd_ = -1;  // an eventfd that ends the accept loop
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::deque<Queued> queue_;
    std::vector<std::weak_ptr<LiveReply::State>> liveReplies_;  // ended when the server stops
    Handler fallback_;
    std::vector<RecordedRequest> requests_;
    std::list<int> openConnections_;
    std::size_t activeConnections_ = 0;
    std::list<std::thread> connectionThreads_;
    std::thread acceptThread_;
};

}  // namespace daxel::testsupport
