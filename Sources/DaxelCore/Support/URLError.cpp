#include "DaxelCore/Support/URLError.hpp"

#include <curl/curl.h>

#include <cerrno>

namespace daxel {

URLError::URLError(URLErrorCode code, std::string detail)
    : code_(code), detail_(std::move(detail)), description_("URL error " + std::to_string(static_cast<int>(code))) {
    if (!detail_.empty()) description_ += ": " + detail_;
}

URLErrorCode urlErrorCode(int curlCode, long osErrno, bool connected) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OPERATION_TIMEDOUT: return URLErrorCode::timedOut;
        case CURLE_COULDNT_RESOLVE_HOST: return URLErrorCode::cannotFindHost;
        case CURLE_COULDNT_RESOLVE_PROXY: return URLErrorCode::dnsLookupFailed;
        case CURLE_COULDNT_CONNECT:
            // No route out at all reads as being offline; a refusal by the host does not.
            if (osErrno == ENETUNREACH || osErrno == ENETDOWN) return URLErrorCode::notConnectedToInternet;
            return URLErrorCode::cannotConnectToHost;
        case CURLE_INTERFACE_FAILED: return URLErrorCode::cannotConnectToHost;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3: return URLErrorCode::networkConnectionLost;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED: return URLErrorCode::secureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return URLErrorCode::serverCertificateUntrusted;
        case CURLE_URL_MALFORMAT: return URLErrorCode::badURL;
        // Once connected, an unsupported protocol is an answer in no HTTP version it knows.
        case CURLE_UNSUPPORTED_PROTOCOL: return connected ? URLErrorCode::badServerResponse : URLErrorCode::unsupportedURL;
        case CURLE_WEIRD_SERVER_REPLY: return URLErrorCode::badServerResponse;
        case CURLE_BAD_CONTENT_ENCODING: return URLErrorCode::cannotDecodeContentData;
        case CURLE_TOO_MANY_REDIRECTS: return URLErrorCode::httpTooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED: return URLErrorCode::dataLengthExceedsMaximum;
        case CURLE_ABORTED_BY_CALLBACK: return URLErrorCode::cancelled;
        default: return URLErrorCode::unknown;
    }
}

}  // namespace daxel
