#include "DaxelAI/Transport/CurlHTTPTransport.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "DaxelAI/Transport/CleartextCredentialPolicy.hpp"
#include "DaxelAI/Transport/LineSplitter.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

using SteadyClock = std::chrono::steady_clock;

void initializeCurlOnce() {
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialized != CURLE_OK) throw URLError(URLErrorCode::unknown, curl_easy_strerror(initialized));
}

std::string_view trimmingBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// What request lines and header fields may not hold: anything that would end the line early.
constexpr std::string_view methodCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
constexpr std::string_view forbiddenInName{":\r\n\0 \t", 6};
constexpr std::string_view forbiddenInValue{"\r\n\0", 3};

/// One transfer, run to its end on the calling thread. The head and each piece of the body are
/// handed on as they arrive.
class Exchange {
public:
    using HeadHandler = std::function<void(int64_t status, HTTPHeaders headers)>;
    using BodyHandler = std::function<void(std::string_view bytes)>;

    /// `request` must outlive the exchange.
    Exchange(const HTTPRequest& request, std::stop_token stop, HeadHandler onHead, BodyHandler onBody)
        : request_(request), stop_(std::move(stop)), onHead_(std::move(onHead)), onBody_(std::move(onBody)) {
        initializeCurlOnce();
        if (!easy_ || !multi_ || !url_) throw URLError(URLErrorCode::unknown, "could not start a transfer");
        configure();
    }

    ~Exchange() {
        wake_.reset();  // no wake-up may reach a handle being cleaned up
        if (added_) curl_multi_remove_handle(multi_.get(), easy_.get());
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    /// Throws URLError for every failure below HTTP, the handlers' own errors unchanged.
    void run() {
        lastActivity_ = SteadyClock::now();
        if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK) throw URLError(URLErrorCode::unknown, "could not start a transfer");
        added_ = true;
        // A stop wakes the wait below at once instead of at its next time-out.
        wake_.emplace(stop_, Wake{multi_.get()});

        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(multi_.get(), &running);
            if (performed != CURLM_OK) throw URLError(URLErrorCode::unknown, curl_multi_strerror(performed));
            if (abortedFor_ || !running) break;
            if ((abortedFor_ = abortReason())) break;
            const CURLMcode polled = curl_multi_poll(multi_.get(), nullptr, 0, pollMilliseconds(), nullptr);
            if (polled != CURLM_OK) throw URLError(URLErrorCode::unknown, curl_multi_strerror(polled));
        }

        if (handlerError_) std::rethrow_exception(handlerError_);
        if (abortedFor_) throw URLError(*abortedFor_, *abortedFor_ == URLErrorCode::timedOut ? "no data within the idle time-out" : "");
        CURLcode result = CURLE_OK;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued))
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        if (result != CURLE_OK) {
            long osErrno = 0;
            curl_easy_getinfo(easy_.get(), CURLINFO_OS_ERRNO, &osErrno);
            long connects = 0;
            curl_easy_getinfo(easy_.get(), CURLINFO_NUM_CONNECTS, &connects);
            std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
            throw URLError(urlErrorCode(static_cast<int>(result), osErrno, connects > 0), std::move(detail));
        }
        if (!headDelivered_) endOfHead();
    }

private:
    struct Wake {
        CURLM* multi;
        void operator()() const noexcept { curl_multi_wakeup(multi); }
    };

    template <class T>
    void set(CURLoption option, T value) {
        if (curl_easy_setopt(easy_.get(), option, value) != CURLE_OK)
            throw URLError(URLErrorCode::unknown, "the HTTP library refused an option");
    }

    void configure() {
        if (curl_url_set(url_.get(), CURLUPART_URL, request_.url.c_str(), 0) != CURLUE_OK)
            throw URLError(URLErrorCode::badURL, "not an absolute address");
        set(CURLOPT_CURLU, url_.get());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ACCEPT_ENCODING, "");  // every encoding the library can decode
        set(CURLOPT_ERRORBUFFER, errorBuffer_);

        const std::string& method = request_.method;
        if (method.empty() || method.find_first_not_of(methodCharacters) != std::string::npos)
            throw DaxelError::invalidInput("The request method is not a valid HTTP method.");
        if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (!request_.body.empty()) {
            set(CURLOPT_POSTFIELDS, request_.body.data());
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method != "GET") {
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        bool hasExpect = false;
        bool hasContentType = false;
        for (const auto& [name, value] : request_.headers) {
            if (name.empty() || name.find_first_of(forbiddenInName) != std::string::npos ||
                value.find_first_of(forbiddenInValue) != std::string::npos)
                throw DaxelError::invalidInput("A request header holds a character HTTP does not allow there.");
            const std::string lower = lowercasedHeaderName(name);
            hasExpect = hasExpect || lower == "expect";
            hasContentType = hasContentType || lower == "content-type";
            // "Name;" is the library's way of sending a field with an empty value.
            appendHeader(value.empty() ? name + ";" : name + ": " + value);
        }
        // Bodies go out at once, without waiting for a "100 Continue", and the library adds
        // no content type of its own.
        if (!hasExpect) appendHeader("Expect:");
        if (!hasContentType) appendHeader("Content-Type:");
        set(CURLOPT_HTTPHEADER, headerList_.get());

        set(CURLOPT_HEADERFUNCTION, &Exchange::headerCallback);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &Exchange::writeCallback);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_XFERINFOFUNCTION, &Exchange::progressCallback);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_NOPROGRESS, 0L);
    }

    void appendHeader(const std::string& line) {
        curl_slist* extended = curl_slist_append(headerList_.get(), line.c_str());
        if (!extended) throw URLError(URLErrorCode::unknown, "out of memory");
        headerList_.release();
        headerList_.reset(extended);
    }

    bool hasIdleLimit() const { return std::isfinite(request_.timeout) && request_.timeout > 0; }

    SteadyClock::time_point idleDeadline() const {
        return lastActivity_ + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(request_.timeout));
    }

    /// Why the transfer must stop now, if it must: a stop was requested, or nothing has moved
    /// for the idle time-out.
    std::optional<URLErrorCode> abortReason() const {
        if (stop_.stop_requested()) return URLErrorCode::cancelled;
        if (hasIdleLimit() && SteadyClock::now() >= idleDeadline()) return URLErrorCode::timedOut;
        return std::nullopt;
    }

    int pollMilliseconds() const {
        int wait = 1000;
        if (hasIdleLimit()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(idleDeadline() - SteadyClock::now()).count();
            wait = static_cast<int>(std::clamp<long long>(left, 1, wait));
        }
        return wait;
    }

    void noteActivity() { lastActivity_ = SteadyClock::now(); }

    static int progressCallback(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto* exchange = static_cast<Exchange*>(self);
        if (downloaded != exchange->downloaded_ || uploaded != exchange->uploaded_) {
            exchange->downloaded_ = downloaded;
            exchange->uploaded_ = uploaded;
            exchange->noteActivity();
        }
        if (auto reason = exchange->abortReason()) {
            exchange->abortedFor_ = reason;
            return 1;  // stops the transfer
        }
        return 0;  // go on, without the library's own progress meter
    }

    static size_t headerCallback(char* data, size_t size, size_t count, void* self) {
        auto* exchange = static_cast<Exchange*>(self);
        const size_t length = size * count;
        exchange->noteActivity();
        try {
            exchange->headerLine(std::string_view(data, length));
        } catch (...) {
            exchange->handlerError_ = std::current_exception();
            return 0;
        }
        return length;
    }

    static size_t writeCallback(char* data, size_t size, size_t count, void* self) {
        auto* exchange = static_cast<Exchange*>(self);
        const size_t length = size * count;
        exchange->noteActivity();
        try {
            if (!exchange->headDelivered_) exchange->endOfHead();
            exchange->onBody_(std::string_view(data, length));
        } catch (...) {
            exchange->handlerError_ = std::current_exception();
            return 0;
        }
        return length;
    }

    void headerLine(std::string_view line) {
        if (headDelivered_) return;  // trailer fields after a chunked body
        if (line.starts_with("HTTP/")) {  // a new head: an interim 1xx answer came before
            headers_.clear();
            lastHeader_.reset();
            return;
        }
        if (trimmingBlanks(line).empty()) {
            long status = 0;
            curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200 || status == 0) endOfHead();
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {  // a folded continuation line
            if (lastHeader_) {
                std::string& value = headers_[*lastHeader_];
                value += ' ';
                value += trimmingBlanks(line);
            }
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view name = trimmingBlanks(line.substr(0, colon));
        const std::string_view value = trimmingBlanks(line.substr(colon + 1));
        if (name.empty() || !Text::isValidUTF8(name) || !Text::isValidUTF8(value)) return;
        std::string key = lowercasedHeaderName(name);
        auto [it, inserted] = headers_.try_emplace(key, value);
        if (!inserted) {  // repeated fields join as one list
            it->second += ", ";
            it->second += value;
        }
        lastHeader_ = std::move(key);
    }

    void endOfHead() {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status <= 0) throw URLError(URLErrorCode::badServerResponse, "not an HTTP response");
        headDelivered_ = true;
        onHead_(status, std::move(headers_));
    }

    const HTTPRequest& request_;
    std::stop_token stop_;
    HeadHandler onHead_;
    BodyHandler onBody_;

    // Released in reverse order: the transfer leaves the multi handle (destructor) first.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList_{nullptr, &curl_slist_free_all};
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url_{curl_url(), &curl_url_cleanup};
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_{curl_multi_init(), &curl_multi_cleanup};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_{curl_easy_init(), &curl_easy_cleanup};
    bool added_ = false;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::optional<std::stop_callback<Wake>> wake_;

    SteadyClock::time_point lastActivity_;
    curl_off_t downloaded_ = 0;
    curl_off_t uploaded_ = 0;
    std::optional<URLErrorCode> abortedFor_;
    std::exception_ptr handlerError_;

    HTTPHeaders headers_;
    std::optional<std::string> lastHeader_;
    bool headDelivered_ = false;
};

/// Where a streamed exchange hands its head (or its failure before the head) to the caller.
class HeadSlot {
public:
    void deliver(int64_t status, HTTPHeaders headers) {
        {
            std::lock_guard lock(mutex_);
            if (ready_) return;
            status_ = status;
            headers_ = std::move(headers);
            ready_ = true;
        }
        arrived_.notify_all();
    }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (ready_) return;
            error_ = std::move(error);
            ready_ = true;
        }
        arrived_.notify_all();
    }

    /// False when `token` stopped first.
    bool wait(const std::stop_token& token) {
        std::unique_lock lock(mutex_);
        return arrived_.wait(lock, token, [&] { return ready_; });
    }

    // Read after wait() returned true.
    int64_t status() const { return status_; }
    HTTPHeaders takeHeaders() { return std::move(headers_); }
    const std::exception_ptr& error() const { return error_; }

private:
    std::mutex mutex_;
    std::condition_variable_any arrived_;
    bool ready_ = false;
    int64_t status_ = 0;
    HTTPHeaders headers_;
    std::exception_ptr error_;
};

/// The failure of a transfer that sent more than its limit.
URLError tooLarge(std::string_view what, size_t limit) {
    return URLError(URLErrorCode::dataLengthExceedsMaximum,
                    std::string(what) + " is larger than " + std::to_string(limit >> 20) + " MB");
}

}  // namespace

CurlHTTPTransport::CurlHTTPTransport() { initializeCurlOnce(); }

HTTPResponse CurlHTTPTransport::send(const HTTPRequest& request, std::stop_token token) {
    refuseCleartextCredentials(request);
    int64_t status = 0;
    HTTPHeaders headers;
    std::string body;
    Exchange exchange(
        request, std::move(token),
        [&](int64_t s, HTTPHeaders h) {
            status = s;
            headers = std::move(h);
        },
        [&](std::string_view bytes) {
            if (bytes.size() > maxBodyBytes - body.size()) throw tooLarge("the answer", maxBodyBytes);
            body.append(bytes);
        });
    exchange.run();
    return HTTPResponse(status, headers, std::move(body));
}

HTTPStreamResponse CurlHTTPTransport::stream(const HTTPRequest& request, std::stop_token token) {
    refuseCleartextCredentials(request);
    auto made = AsyncStream<std::string>::makeStream(BufferingPolicy::unbounded());
    auto head = std::make_shared<HeadSlot>();
    auto lines = made.continuation;

    auto producer = std::make_shared<Task<void>>([request, lines, head](std::stop_token stop) {
        try {
            LineSplitter splitter;
            size_t received = 0;
            Exchange exchange(
                request, std::move(stop), [&](int64_t status, HTTPHeaders headers) { head->deliver(status, std::move(headers)); },
                [&](std::string_view bytes) {
                    received += bytes.size();
                    if (received > maxStreamBytes) throw tooLarge("the streamed answer", maxStreamBytes);
                    for (auto& line : splitter.consume(bytes)) lines.yield(std::move(line));
                    if (splitter.pendingBytes() > maxLineBytes) throw tooLarge("a line of the answer", maxLineBytes);
                });
            exchange.run();
            for (auto& line : splitter.finish()) lines.yield(std::move(line));
            lines.finish();
        } catch (...) {
            head->fail(std::current_exception());  // nothing when the head has gone out
            lines.finish(std::current_exception());
        }
    });
    // However the stream ends, the producer goes with it: when the consumer leaves, dropping
    // the task stops the transfer and waits for it.
    lines.onTermination([producer](StreamTermination) mutable { producer.reset(); });

    if (!head->wait(token)) throw URLError(URLErrorCode::cancelled);
    if (head->error()) std::rethrow_exception(head->error());
    return HTTPStreamResponse(head->status(), head->takeHeaders(), std::move(made.stream));
}

}  // namespace daxel
