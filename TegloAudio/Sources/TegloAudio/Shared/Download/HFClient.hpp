#pragma once
// What every request of the toolkit to the model hub shares: the one hub session, the offline
// switch, the bearer token from the environment, and the readers of a hub answer (next page,
// HTML where data was expected, the wait a rate-limited answer asks for).

#include <optional>
#include <string>
#include <string_view>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Net/HTTPSession.hpp"

namespace teglo {

class HFClient {
public:
    /// Made on first use with the registry's proxy settings, kept for the process.
    static URLSession& session();
    static bool offlineMode();
    static void setOfflineMode(bool offline);
    /// HF_TOKEN, then HUGGING_FACE_HUB_TOKEN, then HUGGINGFACEHUB_API_TOKEN; the first present
    /// wins even when empty. Read afresh on every use.
    static std::optional<std::string> huggingFaceToken();

    /// Adds "Authorization: Bearer <token>" when there is a token and the request goes to the
    /// base address's host over https (or over http to a loopback host). Anywhere else the token
    /// is withheld and one warning names the host.
    static void authorize(URLRequest& request);
    /// A redirect of an authorized request to another host: the transport drops the token there;
    /// this names the host in the same one warning.
    static void noteRedirect(const URLRequest& request, const std::string& location);

    static std::optional<std::string> nextPageURL(const HTTPURLResponse& response);
    static bool looksLikeHTML(std::string_view body);
    /// Throws DownloadError.htmlErrorResponse when the body starts like markup.
    static void validateJSONResponse(std::string_view body, const std::string& path);
    static std::optional<double> retryAfter(const HTTPURLResponse& response);
    /// The same, with "now" given (seconds since 1970) for the HTTP-date form.
    static std::optional<double> retryAfter(const HTTPURLResponse& response, double nowSince1970);

    static const AppLogger& logger();
};

}  // namespace teglo
