#pragma once
// The toolkit's URL loading on libcurl: a whole-body fetch and a streamed transfer that hands
// the response head, each body chunk and the completion to callbacks, cancellable from any
// thread. Redirects are followed; the request time-out is an idle time-out (a transfer that
// receives nothing for that long fails with a time-out), and a request may also carry an overall
// deadline and a bound on its body (an answer that says or proves itself larger fails before it
// grows past the bound, with dataLengthExceedsMaximum); proxies come only from the session's
// proxy dictionary, never from the process environment. Transport failures are URLError values
// (DaxelCore/Support/URLError.hpp), a cancel has the code -999.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace teglo {

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

struct URLRequest {
    std::string url;
    std::string httpMethod = "GET";
    HTTPHeaderFields headers;
    double timeoutInterval = 60;
    /// The whole exchange, redirects included, must end within this many seconds; 0: no bound.
    double deadline = 0;
    /// The most body bytes accepted; -1: no bound.
    int64_t maximumBodyBytes = -1;

    /// Replaces any field of that name (letter case ignored).
    void setValue(std::string value, std::string_view field);
    std::optional<std::string> value(std::string_view field) const;
};

struct HTTPURLResponse {
    std::string url;  ///< the address that answered, after redirects
    int statusCode = 0;
    HTTPHeaderFields headers;

    /// The first field of that name, letter case ignored.
    std::optional<std::string> value(std::string_view field) const;
    /// "Content-Length" as a number, -1 when absent or unreadable.
    int64_t expectedContentLength() const;
};

// The keys of a proxy dictionary.
inline constexpr const char* kCFNetworkProxiesHTTPSEnable = "HTTPSEnable";
inline constexpr const char* kCFNetworkProxiesHTTPSProxy = "HTTPSProxy";
inline constexpr const char* kCFNetworkProxiesHTTPSPort = "HTTPSPort";
inline constexpr const char* kCFNetworkProxiesHTTPEnable = "HTTPEnable";
inline constexpr const char* kCFNetworkProxiesHTTPProxy = "HTTPProxy";
inline constexpr const char* kCFNetworkProxiesHTTPPort = "HTTPPort";

using ProxyValue = std::variant<bool, int64_t, std::string>;
using ProxyDictionary = std::map<std::string, ProxyValue>;

struct URLSessionConfiguration {
    /// Absent or empty: no proxy at all.
    std::optional<ProxyDictionary> connectionProxyDictionary;
    static URLSessionConfiguration defaultConfiguration() { return {}; }
};

/// The callbacks of one streamed transfer. They run on the transfer's own thread, one at a time:
/// didReceiveResponse once per final response (false cancels the transfer), didReceiveData per
/// body chunk, didComplete exactly once at the end with the response seen (if any) and the
/// failure (null on success). willFollowRedirect gets the Location of each redirect followed;
/// custom Authorization headers go to a redirect target only on the same host and port.
struct DataTaskDelegate {
    std::function<void(const std::string&)> willFollowRedirect;
    std::function<bool(const HTTPURLResponse&)> didReceiveResponse;
    std::function<void(std::string_view)> didReceiveData;
    std::function<void(const std::optional<HTTPURLResponse>&, std::exception_ptr)> didComplete;
};

class URLSessionDataTask {
public:
    virtual ~URLSessionDataTask() = default;
    /// Starts the transfer on a thread of its own.
    virtual void resume() = 0;
    /// Ends the transfer as soon as it can; it completes with a URLError of code -999.
    virtual void cancel() = 0;
};

class URLSession {
public:
    explicit URLSession(URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration());
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    const URLSessionConfiguration& configuration() const { return configuration_; }

    /// Fetches the whole body. A stop on `token` cancels the request (URLError -999).
    std::pair<std::string, HTTPURLResponse> data(const URLRequest& request, std::stop_token token = {}) const;
    /// Fetches the body piece by piece into `sink` on the calling thread and returns the final
    /// response. A sink that throws ends the transfer, and its error is rethrown; a stop on
    /// `token` cancels it (URLError -999).
    HTTPURLResponse stream(const URLRequest& request, const std::function<void(std::string_view)>& sink,
                           std::stop_token token = {}) const;
    /// A streamed transfer, started by resume().
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataTaskDelegate delegate) const;
    /// Waits until every transfer made by this session has completed.
    void finishTasksAndInvalidate();

    struct Tracker;  ///< counts the transfers still running

private:
    URLSessionConfiguration configuration_;
    std::shared_ptr<Tracker> tracker_;
};

}  // namespace teglo
