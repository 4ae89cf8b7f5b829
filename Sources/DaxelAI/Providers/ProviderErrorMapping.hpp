#pragma once
// The one place where the failures of a provider exchange become DaxelError values: a network
// failure, a cancellation, or an HTTP answer that is not a success. The mapping decides both
// the sentence the user reads and whether the error is temporary (and so retried). Every text
// a server supplies passes through the credential redactor.

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelAI/Transport/HTTPRequest.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::ProviderErrorMapping {

/// HTTP statuses treated as temporary (429 has a case of its own; every other status that is
/// not a success is a rejection).
inline constexpr std::array<int64_t, 8> transientStatuses = {408, 409, 425, 500, 502, 503, 504, 529};

/// True for the URL-loading codes that mean the machine is offline.
bool isOffline(URLErrorCode code);

/// For a failure thrown by the transport or by any step of an exchange. A DaxelError comes
/// back unchanged; a cancellation (URLError cancelled or CancellationError) becomes
/// `cancelled`; an offline URLError `providerUnreachable`, any other `providerUnavailable`;
/// any other error `providerUnavailable` with its own redacted description.
DaxelError error(std::string_view provider, std::exception_ptr transportError);

/// For an HTTP answer the provider does not accept. `headers` are lower-cased; `body` is the
/// whole body (for a streamed answer, its collected lines).
DaxelError error(std::string_view provider, int64_t status, const HTTPHeaders& headers, std::string_view body);

/// The server's error text, redacted: "type: message" from a JSON error body, or the first
/// 300 bytes of any other body, trimmed. None for an empty body.
std::optional<std::string> apiMessage(std::string_view body);

/// The text with credentials replaced; none when the redactor cannot vouch for it, so an
/// unchecked server text is never shown.
std::optional<std::string> redacted(std::string_view text);

/// The server's requested wait in seconds: "retry-after" as a number (zero and negative values
/// included; an HTTP date does not read), else "retry-after-ms" divided by 1000.
std::optional<double> retryAfter(const HTTPHeaders& headers);

/// The reason text of a URL-loading failure.
std::string describe(const URLError& error);

}  // namespace daxel::ProviderErrorMapping
