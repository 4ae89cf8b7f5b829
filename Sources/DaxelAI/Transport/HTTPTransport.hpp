#pragma once
// The one HTTP interface of the provider, account and connection-test code: a whole exchange
// (send) or a streamed one whose body arrives as text lines (stream), which is what
// server-sent events need. Failures below HTTP arrive as URLError; an HTTP error status is an
// ordinary answer whose reading belongs to the caller.

#include <cstdint>
#include <stop_token>
#include <string>

#include "DaxelAI/Transport/HTTPRequest.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// A streamed answer: status and headers as soon as they have arrived, then the body's lines.
struct HTTPStreamResponse {
    /// Lower-cases the header names, as HTTPResponse does.
    HTTPStreamResponse(int64_t status, const HTTPHeaders& headers, AsyncStream<std::string> lines)
        : status(status), headers(lowercasedHeaderNames(headers)), lines(std::move(lines)) {}

    int64_t status;
    HTTPHeaders headers;
    /// The body's non-empty lines without their terminators (see LineSplitter); ends at the end
    /// of the body or with the URLError that interrupted reading. Dropping it, or stopping a
    /// next(), cancels the transfer.
    AsyncStream<std::string> lines;

    /// Reads every remaining line and returns them each followed by one line feed: the body
    /// with blank lines removed and line breaks made line feeds. Used on an answer that is not
    /// a success, to have a body to take the error message from. Throws the error that ends
    /// the lines, or CancellationError when `token` stops first.
    std::string collectBody(std::stop_token token = {});
};

class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;

    /// Returns once the whole body has arrived, whatever the status. A stop on `token` cancels
    /// the transfer (URLError cancelled).
    virtual HTTPResponse send(const HTTPRequest& request, std::stop_token token = {}) = 0;
    /// Returns once the response head has arrived; the body is then read on a producer task of
    /// its own while the caller takes lines. A stop on `token` before the head has arrived
    /// cancels the transfer (URLError cancelled); afterwards the lines alone control it.
    virtual HTTPStreamResponse stream(const HTTPRequest& request, std::stop_token token = {}) = 0;
};

}  // namespace daxel
