#pragma once
// The application's HTTP transport, on libcurl. Every request gets a transfer of its own:
// nothing is stored on disk, no cookie engine runs, nothing is cached, redirects are returned
// to the caller and never followed (so credential headers never reach another host), and a
// request that carries a key, password or token is refused unless it goes over https: or to a
// loopback host (CleartextCredentialPolicy).
//
// The request's `timeout` is an idle time-out: the transfer fails with URLError timedOut once no
// byte has moved either way for that long, also in the middle of a long stream; there is no
// limit on the whole duration. Failures of the library become URLError codes (see the table in
// the source). The transport holds no mutable state and serves any number of threads at once.
//
// What a peer sends is bounded: a whole answer's body, a streamed answer's body and each of its
// lines have a size limit far above any honest reply (a model asked for tens of thousands of
// tokens streams a few MB); beyond it the transfer stops with URLError dataLengthExceedsMaximum.

#include "DaxelAI/Transport/HTTPTransport.hpp"

namespace daxel {

class CurlHTTPTransport final : public HTTPTransport {
public:
    /// The most a whole answer's body may hold.
    static constexpr size_t maxBodyBytes = 16u << 20;
    /// The most a streamed answer's body may hold, and one of its lines.
    static constexpr size_t maxStreamBytes = 64u << 20;
    static constexpr size_t maxLineBytes = 4u << 20;

    CurlHTTPTransport();

    HTTPResponse send(const HTTPRequest& request, std::stop_token token = {}) override;
    HTTPStreamResponse stream(const HTTPRequest& request, std::stop_token token = {}) override;
};

}  // namespace daxel
