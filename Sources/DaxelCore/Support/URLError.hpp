#pragma once
// The failure of an HTTP exchange below the level of HTTP statuses: no connection, unknown
// host, time-out, lost connection, failed TLS, cancellation. Codes are the numeric URL-loading
// codes that the providers' error mapping and the speech toolkit's retry rules tell apart; the
// HTTP library's own failures are translated into them by urlErrorCode(), which every transport
// on that library shares.

#include <exception>
#include <string>

namespace daxel {

enum class URLErrorCode : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    httpTooManyRedirects = -1007,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    cannotDecodeContentData = -1016,
    internationalRoamingOff = -1018,
    dataNotAllowed = -1020,
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
};

class URLError : public std::exception {
public:
    /// `detail` is the HTTP library's own account of the failure, for logs; it may be empty.
    explicit URLError(URLErrorCode code, std::string detail = {});

    URLErrorCode code() const noexcept { return code_; }
    int rawCode() const noexcept { return static_cast<int>(code_); }
    const std::string& detail() const noexcept { return detail_; }
    /// "URL error " + the code, then ": " + the detail when there is one.
    const char* what() const noexcept override { return description_.c_str(); }

private:
    URLErrorCode code_;
    std::string detail_;
    std::string description_;
};

/// The HTTP library's failure (a libcurl result code) as a URL-loading code. `osErrno` is the
/// system error of the last connection attempt; `connected` tells whether a connection was made.
/// Only the codes the providers' error mapping and the retry rules tell apart matter to callers;
/// the rest are kept close to their meaning.
URLErrorCode urlErrorCode(int curlCode, long osErrno, bool connected);

}  // namespace daxel
