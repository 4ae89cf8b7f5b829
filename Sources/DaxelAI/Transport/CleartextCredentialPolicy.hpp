#pragma once
// Keys, passwords and tokens never travel unencrypted off this machine: a request that carries
// one goes only to an https: address or to a loopback host (a local model server). The HTTP
// transport applies the check to every request's credential headers; code that puts a secret
// into a body (a sign-in password) applies it to its request too.

#include <string_view>

#include "DaxelAI/Transport/HTTPRequest.hpp"

namespace daxel {

/// True for "localhost", an IPv4 address in 127.0.0.0/8 and the IPv6 loopback address, with or
/// without brackets, in any letter case.
bool isLoopbackHost(std::string_view host);

/// True when the request carries a credential: a header named Authorization,
/// Proxy-Authorization, X-Api-Key, Api-Key or Cookie (letter case ignored) or a password in the
/// address.
bool carriesCredentialHeaders(const HTTPRequest& request);

/// Throws DaxelError::invalidInput when the address is plain http: (or anything but https:)
/// to a host that is not a loopback host and the request carries a credential, or when
/// `bodyCarriesSecret` is set. An address that cannot be read is left to the transport, which
/// fails on it.
void refuseCleartextCredentials(const HTTPRequest& request, bool bodyCarriesSecret = false);

}  // namespace daxel
