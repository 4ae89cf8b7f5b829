#pragma once
// Keys, passwords and tokens never travel unencrypted off this machine: a request that carries
// one goes only to an https: address or to a loopback host (a local model server). The HTTP
// transport applies the check to every request's credential headers; code that puts a secret
// into a body (a sign-in password) applies it to its request too.

#include <string_view>

#include "DaxelAI/Transport/HTTPRequest.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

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
