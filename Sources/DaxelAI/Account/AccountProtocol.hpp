#pragma once
// The wire rules of the maker's account service: endpoint addresses, the status check, the token
// pair and the access token's expiry, and the checks of what the user types. Everything here is
// a pure function of its inputs; AccountClient does the talking.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelAI/Transport/HTTPRequest.hpp"
#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::AccountProtocol {

/// The secret-store account of the refresh token.
inline constexpr std::string_view refreshAccount = "corvanelle.daxel.refresh-token";
/// Where the browser sign-in returns to: the application's own address scheme.
inline constexpr std::string_view returnURL = "corvan-daxel://auth";
/// The client name sent when a browser sign-in starts.
inline constexpr std::string_view clientName = "corvan-daxel";

/// The token pair of a sign-in or refresh answer.
struct Tokens {
    std::string accessToken;
    std::string refreshToken;
    bool operator==(const Tokens&) const = default;
};

/// `path` (beginning with "/") resolved against the base address as a relative reference: the
/// base's scheme, user, host and port with this path, the base's own path, query and fragment
/// dropped. None when the base has no scheme or host, or no address can be formed.
std::optional<std::string> endpointURL(std::string_view baseURL, std::string_view path);

/// `text` as one path segment: every byte but ASCII letters, digits, "-", "_" and "~" written as
/// %XX, so a server-supplied identifier can neither add segments nor a query.
std::string percentEncodedSegment(std::string_view text);

/// The body as JSON, or none when it is not JSON.
std::optional<JSONValue> jsonBody(std::string_view body);

/// The status check: none for 200...299, else the failure the status stands for, with the
/// message at "error" → "message" where the table uses one. `signingIn` is set only for the
/// e-mail-and-password sign-in (403 then means the address is not confirmed).
std::optional<AccountError> failure(const HTTPResponse& response, bool signingIn = false);

/// Both tokens, when the body is a JSON object whose "accessToken" and "refreshToken" are strings.
std::optional<Tokens> tokenPair(const JSONValue& body);
/// The token pair of a sign-in or refresh answer; throws
/// AccountError::server("The sign-in answer wasn't what we expected.") without one.
Tokens tokens(const HTTPResponse& response);

/// The "exp" claim of a JSON Web Token (seconds since 1970, fractions kept), read without any
/// check of its signature; none when the token is not three pieces, its middle piece is not
/// Base64url JSON, or "exp" is not a number.
std::optional<Date> expiry(std::string_view accessToken);

/// Exactly one "@" with something before it and a "." after it, no space, fewer than 255
/// characters.
bool looksLikeEmail(std::string_view text);
/// Trimmed of white space and line breaks, lower-cased.
std::string normalizedEmail(std::string_view email);

/// The e-mail and password as they are sent: the normalised e-mail and the password unchanged.
/// Throws AccountError::weakInput for an e-mail that fails the rule or a password shorter than
/// 8 characters.
struct Credentials {
    std::string email;
    std::string password;
};
Credentials validated(std::string_view email, std::string_view password);

}  // namespace daxel::AccountProtocol
