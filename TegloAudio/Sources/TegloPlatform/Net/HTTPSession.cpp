#include "TegloPlatform/Net/HTTPSession.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLError.hpp"

namespace teglo {

namespace {

bool sameField(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> fieldValue(const HTTPHeaderFields& fields, std::string_view name) {
    for (const auto& [field, value] : fields)
        if (sameField(field, name)) return value;
    return std::nullopt;
}

void initializeCurlOnce() {
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialized != CURLE_OK) throw daxel::URLError(daxel::URLErrorCode::unknown, curl_easy_strerror(initialized));
}

/// The proxy for `url` from the dictionary, as libcurl's option text; empty for none.
std::string proxyFor(const std::string& url, const std::optional<ProxyDictionary>& proxies) {
    if (!proxies) return {};
    const bool https = daxel::Text::lowercased(url.substr(0, 6)) == "https:";
    const auto enabled = proxies->find(https ? kCFNetworkProxiesHTTPSEnable : kCFNetworkProxiesHTTPEnable);
    const auto host = proxies->find(https ? kCFNetworkProxiesHTTPSProxy : kCFNetworkProxiesHTTPProxy);
    const auto port = proxies->find(https ? kCFNetworkProxiesHTTPSPort : kCFNetworkProxiesHTTPPort);
    if (enabled == proxies->end() || !std::holds_alternative<bool>(enabled->second) || !std::get<bool>(enabled->second)) return {};
    if (host == proxies->end() || !std::holds_alternative<std::string>(host->second)) return {};
    std::string text("http://");
    text.append(std::get<std::string>(host->second));
    if (port != proxies->end() && std::holds_alternative<int64_t>(port->second)) {
        text.push_back(':');
        text.append(std::to_string(std::get<int64_t>(port->second)));
    }
    return text;
}

/// One transfer, run to its end on the calling thread.
class Transfer {
public:
    Transfer(const URLRequest& request, const URLSessionConfiguration& configuration, DataTaskDelegate& delegate)
        : delegate_(delegate) {
        initializeCurlOnce();
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!easy_ || !multi_) throw daxel::URLError(daxel::URLErrorCode::unknown, "could not start a transfer");
        curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.httpMethod == "GET" ? nullptr : request.httpMethod.c_str());
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 16L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 1L);
        // Larger pieces mean fewer callbacks and writes for model files of gigabytes.
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 512L * 1024L);
        proxy_ = proxyFor(request.url, configuration.connectionProxyDictionary);
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.c_str());  // empty: never the environment's proxies
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
        // The time-out is an idle time-out: less than one byte a second for that long fails.
        const long idle = std::max(1L, static_cast<long>(request.timeoutInterval));
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, idle);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, idle);
        if (request.deadline > 0)
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(request.deadline * 1000)));
        maximumBodyBytes_ = request.maximumBodyBytes;
        for (const auto& [field, value] : request.headers) {
            const std::string line = value.empty() ? field + ";" : field + ": " + value;
            headerList_ = curl_slist_append(headerList_, line.c_str());
        }
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_multi_add_handle(multi_, easy_);
    }

    ~Transfer() {
        if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
        curl_slist_free_all(headerList_);
    }

    void cancel() {
        cancelled_.store(true);
        std::lock_guard lock(wakeMutex_);
        if (multi_) curl_multi_wakeup(multi_);
    }

    void run() {
        std::exception_ptr failure;
        try {
            CURLcode result = CURLE_OK;
            int running = 1;
            while (running) {
                if (cancelled_.load()) throw daxel::URLError(daxel::URLErrorCode::cancelled, "cancelled");
                if (curl_multi_perform(multi_, &running) != CURLM_OK) throw daxel::URLError(daxel::URLErrorCode::unknown, "transfer failed");
                if (!running) break;
                curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
                if (message->msg == CURLMSG_DONE) result = message->data.result;
            if (tooLarge_)
                throw daxel::URLError(daxel::URLErrorCode::dataLengthExceedsMaximum,
                                      "the answer is larger than " + std::to_string(maximumBodyBytes_) + " bytes");
            if (cancelled_.load() || (result == CURLE_WRITE_ERROR && refused_))
                throw daxel::URLError(daxel::URLErrorCode::cancelled, "cancelled");
            if (result != CURLE_OK) {
                long osErrno = 0, connects = 0;
                curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
                curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects);
                throw daxel::URLError(daxel::urlErrorCode(static_cast<int>(result), osErrno, connects > 0 || response_.statusCode > 0),
                                      curl_easy_strerror(result));
            }
            if (!delivered_ && response_.statusCode > 0) deliverResponse();
        } catch (...) {
            failure = std::current_exception();
        }
        std::optional<HTTPURLResponse> seen;
        if (response_.statusCode > 0) seen = response_;
        if (delegate_.didComplete) delegate_.didComplete(seen, failure);
    }

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        std::string_view line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.rfind("HTTP/", 0) == 0) {
            transfer->response_ = HTTPURLResponse{};
            const auto space = line.find(' ');
            if (space != std::string_view::npos) transfer->response_.statusCode = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        } else if (line.empty()) {
            const int status = transfer->response_.statusCode;
            const bool interim = status >= 100 && status < 200;
            const bool followed = status >= 300 && status < 400 && status != 304 && transfer->response_.value("Location");
            if (followed && transfer->delegate_.willFollowRedirect) transfer->delegate_.willFollowRedirect(*transfer->response_.value("Location"));
            if (!interim && !followed && !transfer->delivered_ && !transfer->deliverResponse()) return 0;
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer->response_.headers.emplace_back(std::string(line.substr(0, colon)),
                                                     std::string(daxel::Text::trimmingSpacesAndTabs(line.substr(colon + 1))));
        }
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        if (transfer->cancelled_.load() || transfer->refused_) return 0;
        if (!transfer->delivered_ && !transfer->deliverResponse()) return 0;
        const int64_t bound = transfer->maximumBodyBytes_;
        if (bound >= 0 && static_cast<uint64_t>(size * count) > static_cast<uint64_t>(bound - transfer->received_)) {
            transfer->tooLarge_ = true;
            return 0;
        }
        transfer->received_ += static_cast<int64_t>(size * count);
        if (transfer->delegate_.didReceiveData) transfer->delegate_.didReceiveData(std::string_view(data, size * count));
        return transfer->cancelled_.load() ? 0 : size * count;
    }

    bool deliverResponse() {
        delivered_ = true;
        // An answer that announces more than the bound is refused before any of its body.
        if (const int64_t announced = response_.expectedContentLength();
            maximumBodyBytes_ >= 0 && announced > maximumBodyBytes_ && (response_.statusCode < 300 || response_.statusCode > 399)) {
            tooLarge_ = true;
            return false;
        }
        char* effective = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective) response_.url = effective;
        if (delegate_.didReceiveResponse && !delegate_.didReceiveResponse(response_)) {
            refused_ = true;
            return false;
        }
        return true;
    }

    DataTaskDelegate& delegate_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string proxy_;
    HTTPURLResponse response_;
    bool delivered_ = false;
    bool refused_ = false;
    bool tooLarge_ = false;
    int64_t maximumBodyBytes_ = -1;
    int64_t received_ = 0;
    std::atomic<bool> cancelled_{false};
    std::mutex wakeMutex_;
};

}  // namespace

void URLRequest::setValue(std::string value, std::string_view field) {
    std::erase_if(headers, [&](const auto& entry) { return sameField(entry.first, field); });
    headers.emplace_back(std::string(field), std::move(value));
}

std::optional<std::string> URLRequest::value(std::string_view field) const { return fieldValue(headers, field); }

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const { return fieldValue(headers, field); }

int64_t HTTPURLResponse::expectedContentLength() const {
    const auto length = value("Content-Length");
    if (!length || length->empty()) return -1;
    int64_t n = 0;
    for (char c : *length) {
        if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

struct URLSession::Tracker {
    std::mutex mutex;
    std::condition_variable changed;
    size_t running = 0;
};

namespace {

class CurlDataTask final : public URLSessionDataTask, public std::enable_shared_from_this<CurlDataTask> {
public:
    CurlDataTask(URLRequest request, URLSessionConfiguration configuration, DataTaskDelegate delegate,
                 std::shared_ptr<URLSession::Tracker> tracker)
        : request_(std::move(request)), configuration_(std::move(configuration)), delegate_(std::move(delegate)), tracker_(std::move(tracker)) {}

    void resume() override {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
        {
            std::lock_guard count(tracker_->mutex);
            ++tracker_->running;
        }
        std::thread([self = shared_from_this()] { self->run(); }).detach();
    }

    void cancel() override {
        std::lock_guard lock(mutex_);
        cancelRequested_ = true;
        if (transfer_) transfer_->cancel();
    }

private:
    void run() {
        std::exception_ptr setupFailure;
        {
            std::lock_guard lock(mutex_);
            try {
                transfer_ = std::make_unique<Transfer>(request_, configuration_, delegate_);
                if (cancelRequested_) transfer_->cancel();
            } catch (...) {
                setupFailure = std::current_exception();
            }
        }
        if (setupFailure) {
            if (delegate_.didComplete) delegate_.didComplete(std::nullopt, setupFailure);
        } else {
            transfer_->run();
        }
        {
            std::lock_guard lock(mutex_);
            transfer_.reset();
        }
        delegate_ = {};
        std::lock_guard count(tracker_->mutex);
        --tracker_->running;
        tracker_->changed.notify_all();
    }

    URLRequest request_;
    URLSessionConfiguration configuration_;
    DataTaskDelegate delegate_;
    std::shared_ptr<URLSession::Tracker> tracker_;
    std::mutex mutex_;
    std::unique_ptr<Transfer> transfer_;
    bool started_ = false;
    bool cancelRequested_ = false;
};

}  // namespace

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), tracker_(std::make_shared<Tracker>()) {}

URLSession::~URLSession() { finishTasksAndInvalidate(); }

void URLSession::finishTasksAndInvalidate() {
    std::unique_lock lock(tracker_->mutex);
    tracker_->changed.wait(lock, [&] { return tracker_->running == 0; });
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, DataTaskDelegate delegate) const {
    return std::make_shared<CurlDataTask>(std::move(request), configuration_, std::move(delegate), tracker_);
}

std::pair<std::string, HTTPURLResponse> URLSession::data(const URLRequest& request, std::stop_token token) const {
    std::string body;
    HTTPURLResponse response = stream(request, [&](std::string_view chunk) { body.append(chunk); }, token);
    return {std::move(body), std::move(response)};
}

HTTPURLResponse URLSession::stream(const URLRequest& request, const std::function<void(std::string_view)>& sink,
                                   std::stop_token token) const {
    std::optional<HTTPURLResponse> response;
    std::exception_ptr failure;
    std::exception_ptr sinkFailure;
    std::unique_ptr<Transfer> transfer;
    DataTaskDelegate delegate;
    delegate.didReceiveData = [&](std::string_view chunk) {
        if (sinkFailure) return;
        try {
            sink(chunk);
        } catch (...) {
            // Never through the HTTP library's frames: the transfer ends and the error is rethrown.
            sinkFailure = std::current_exception();
            transfer->cancel();
        }
    };
    delegate.didComplete = [&](const std::optional<HTTPURLResponse>& seen, std::exception_ptr error) {
        response = seen;
        failure = error;
    };
    transfer = std::make_unique<Transfer>(request, configuration_, delegate);
    std::stop_callback onStop(token, [&] { transfer->cancel(); });
    transfer->run();
    if (sinkFailure) std::rethrow_exception(sinkFailure);
    if (failure) std::rethrow_exception(failure);
    if (!response) throw daxel::URLError(daxel::URLErrorCode::badServerResponse, "no response");
    return std::move(*response);
}

}  // namespace teglo
