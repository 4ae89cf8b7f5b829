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

#include "DaxelAI/Transport/HTTPTransport.hpp"

namespace daxel {

class CurlHTTPTransport final : public HTTPTransport {
public:
    CurlHTTPTransport();

    HTTPResponse send(const HTTPRequest& request, std::stop_token token = {}) override;
    HTTPStreamResponse stream(const HTTPRequest& request, std::stop_token token = {}) override;
};

}  // namespace daxel
