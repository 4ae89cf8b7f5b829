#pragma once
// The records of one HTTP exchange: the request as the caller builds it and the whole answer.
// Statuses are not judged here: a 4xx or 5xx answer is an ordinary response.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

/// Header fields by name. Requests keep the names as the caller wrote them; responses hold
/// them lower-cased, so callers look them up by lower-case name only ("retry-after").
using HTTPHeaders = std::map<std::string, std::string>;

struct HTTPRequest {
    std::string url;          ///< absolute address
    std::string method;       ///< as sent: "GET", "POST", "PATCH", ...
    HTTPHeaders headers;
    std::string body;         ///< bytes; empty means the request carries no body
    /// Idle time-out in seconds: the longest stretch in which no byte moves either way (60, the
    /// usual default, unless the caller says); 0 or less sets no limit.
    double timeout = 60;

    bool operator==(const HTTPRequest&) const = default;
};
DAXEL_HASHABLE(HTTPRequest, url, method, headers, body, timeout)

/// A header name in ASCII lower case (header names are ASCII tokens).
std::string lowercasedHeaderName(std::string_view name);

/// The headers with every name lower-cased. Of names that differ only in letter case one value
/// remains (the one whose name sorts last before lower-casing).
HTTPHeaders lowercasedHeaderNames(const HTTPHeaders& headers);

struct HTTPResponse {
    /// Lower-cases the header names.
    HTTPResponse(int64_t status, const HTTPHeaders& headers, std::string body)
        : status(status), headers(lowercasedHeaderNames(headers)), body(std::move(body)) {}

    int64_t status;
    HTTPHeaders headers;
    std::string body;

    /// True for a status in 200...299.
    bool isSuccess() const { return status >= 200 && status <= 299; }

    bool operator==(const HTTPResponse&) const = default;
};
DAXEL_HASHABLE(HTTPResponse, status, headers, body)

}  // namespace daxel
