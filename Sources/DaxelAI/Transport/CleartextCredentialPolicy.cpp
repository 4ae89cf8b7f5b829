#include "DaxelAI/Transport/CleartextCredentialPolicy.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

struct URLParts {
    std::string scheme;
    std::string host;
    bool hasPassword = false;
};

/// The address read by the parser that the transport connects with, so the check and the
/// connection cannot disagree about the host. An address without a scheme reads as http:.
std::optional<URLParts> urlParts(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    const unsigned flags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) return std::nullopt;
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
        std::string value(text);
        curl_free(text);
        return value;
    };
    auto scheme = part(CURLUPART_SCHEME);
    auto host = part(CURLUPART_HOST);
    if (!scheme || !host) return std::nullopt;
    return URLParts{Text::lowercased(*scheme), Text::lowercased(*host), part(CURLUPART_PASSWORD).has_value()};
}

}  // namespace

bool carriesCredentialHeaders(const HTTPRequest& request) {
    static constexpr std::array<std::string_view, 5> credentialHeaders = {
        "authorization", "proxy-authorization", "x-api-key", "api-key", "cookie"};
    for (const auto& [name, value] : request.headers) {
        const std::string lower = lowercasedHeaderName(name);
        for (auto credential : credentialHeaders)
            if (lower == credential) return true;
    }
    return false;
}

void refuseCleartextCredentials(const HTTPRequest& request, bool bodyCarriesSecret) {
    const auto parts = urlParts(request.url);
    if (!parts || parts->scheme == "https" || isLoopbackHost(parts->host)) return;
    if (bodyCarriesSecret || parts->hasPassword || carriesCredentialHeaders(request))
        throw DaxelError::invalidInput("A key, password or token is never sent to " + parts->host +
                                       " without encryption: use an https address.");
}

}  // namespace daxel
