#include "TegloAudio/Shared/Download/DownloadTypes.hpp"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string describe(const DownloadError::Case& value) {
    return std::visit(Overloaded{
        [](const DownloadError::RateLimited& c) { return "Hugging Face rate limit encountered: " + c.message; },
        [](const DownloadError::DownloadFailed& c) {
            return "Failed to download " + c.path + ": " + downloadFailureReason(c.underlying);
        },
        [](const DownloadError::ModelNotFound& c) { return "Model file not found: " + c.path; },
        [](const DownloadError::HTMLErrorResponse& c) {
            return "HuggingFace returned HTML instead of JSON for " + c.path + " (rate limit or server issue): " + c.snippet;
        },
        [](const DownloadError::InvalidArtifact& c) {
            return "Downloaded artifact for " + c.path + " is invalid (" + c.reason + "); refusing to cache it.";
        },
        [](const DownloadError::Stalled& c) {
            const double whole = std::trunc(c.window);
            const std::string seconds = std::isfinite(whole) ? std::to_string(static_cast<long long>(whole)) : "0";
            return "Download of " + c.path + " stalled (no meaningful progress for " + seconds + "s); cancelled for retry.";
        },
        [](const DownloadError::NetworkDisabled& c) { return "TegloAudio offline mode: " + c.operation + " blocked"; },
        [](const DownloadError::ModelMissing& c) {
            std::string joined;
            for (size_t i = 0; i < c.missing.size(); ++i) joined += (i ? ", " : "") + c.missing[i];
            return "TegloAudio offline mode: required models missing for " + c.repo + ": " + joined;
        },
        [](const DownloadError::InvalidResponse&) { return std::string("Received an invalid response from Hugging Face."); },
    }, value);
}

/// The host of the model hub, as the person set it or the public one.
std::string hubHost() {
    const auto parts = daxel::URLComponents::parse(ModelRegistry::baseURL());
    if (parts && parts->host() && !parts->host()->empty()) return *parts->host();
    return "the model hub";
}

std::string transportReason(daxel::URLErrorCode code) {
    using C = daxel::URLErrorCode;
    if (code == C::cancelled) return "cancelled";
    if (!ModelRegistry::hubConfigured()) return std::string(ModelRegistry::noHubReason);
    const std::string host = hubHost();
    switch (code) {
        case C::cannotConnectToHost: return "no network connection to " + host + " (it refused the connection)";
        case C::cannotFindHost:
        case C::dnsLookupFailed: return "no network connection to " + host + " (its name could not be looked up)";
        case C::notConnectedToInternet: return "no network connection to " + host + " (this computer is offline)";
        case C::internationalRoamingOff:
        case C::dataNotAllowed: return "no network connection to " + host;
        case C::timedOut: return "the connection to " + host + " timed out";
        case C::networkConnectionLost: return "the connection to " + host + " was lost";
        case C::secureConnectionFailed: return "the secure connection to " + host + " failed";
        case C::serverCertificateUntrusted: return "the certificate of " + host + " is not trusted";
        case C::badServerResponse: return host + " sent an answer that is not valid HTTP";
        case C::httpTooManyRedirects: return host + " redirected the download too many times";
        case C::cannotDecodeContentData: return host + " sent a body that could not be decoded";
        case C::dataLengthExceedsMaximum: return "the file is larger than expected";
        case C::badURL:
        case C::unsupportedURL: return "the address is not valid";
        case C::cancelled: return "cancelled";
        case C::unknown: break;
    }
    return "the transfer from " + host + " failed";
}

std::string httpReason(int64_t status) {
    if (status == 404) return "the file is not in the repository";
    if (status == 401 || status == 403)
        return "access denied (the repository is private or gated; set HF_TOKEN to a token that may read it)";
    if (status == 429) return "too many requests to " + hubHost() + " for now";
    if (status >= 500 && status <= 599) return hubHost() + " failed to serve the file (HTTP " + std::to_string(status) + ")";
    return hubHost() + " answered HTTP " + std::to_string(status);
}

std::string fileReason(const std::error_code& code) {
    if (code == std::errc::no_space_on_device) return "disk full";
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) return "permission denied";
    if (code == std::errc::read_only_file_system) return "the disk is read-only";
    if (code == std::errc::filename_too_long) return "the file name is too long";
    return code.message();
}

}  // namespace

std::string downloadFailureReason(const std::exception_ptr& error) {
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const daxel::URLError& e) {
        return transportReason(e.code());
    } catch (const PlatformError& e) {
        if (e.domain() == PlatformError::httpDomain) return httpReason(e.code());
        if (e.domain() == PlatformError::posixDomain) return fileReason(std::error_code(static_cast<int>(e.code()), std::generic_category()));
        return e.localizedDescription();
    } catch (const std::filesystem::filesystem_error& e) {
        return fileReason(e.code()) + " (" + e.path1().string() + ")";
    } catch (const std::system_error& e) {
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
            return fileReason(e.code());
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

std::string hubFileName(const std::string& url) {
    const auto parts = daxel::URLComponents::parse(url);
    std::string path = parts ? parts->path() : url;
    if (const auto baseParts = daxel::URLComponents::parse(ModelRegistry::baseURL())) {
        // A hub mounted below a path ("https://host/mirror") names files from there.
        const std::string mount = baseParts->path();
        if (!mount.empty() && mount != "/" && path.starts_with(mount)) path = path.substr(mount.size());
    }
    if (path.starts_with("/")) path.erase(0, 1);
    if (const auto resolve = path.find("/resolve/"); resolve != std::string::npos) {
        const auto revisionEnd = path.find('/', resolve + 9);
        if (revisionEnd != std::string::npos) return path.substr(0, resolve) + "/" + path.substr(revisionEnd + 1);
    }
    return path;
}

void rethrowDownloadFailure(const std::exception_ptr& error, const std::string& what) {
    const AppLogger& logger = FileDownloader::logger();
    try {
        std::rethrow_exception(error);
    } catch (const daxel::URLError& e) {
        // A stop is no failure: it ends as the cancellation it is, which says so in words.
        if (e.code() == daxel::URLErrorCode::cancelled) throw daxel::CancellationError();
        logger.error(what + ": transfer failed: " + transportReason(e.code()) +
                     (e.detail().empty() ? std::string() : " [" + e.detail() + "]"));
        throw DownloadError::downloadFailed(what, error);
    } catch (const ModelRegistry::Error& e) {
        // With no hub there is nothing to download from: said as the download's failure.
        if (ModelRegistry::hubConfigured()) throw;
        logger.error(what + ": " + e.what());
        throw DownloadError::downloadFailed(what, error);
    } catch (const std::filesystem::filesystem_error& e) {
        logger.error(what + ": " + e.what());
        throw DownloadError::downloadFailed(what, error);
    } catch (const std::system_error& e) {
        if (e.code().category() != std::generic_category() && e.code().category() != std::system_category()) throw;
        logger.error(what + ": " + e.what());
        throw DownloadError::downloadFailed(what, error);
    }
}

DownloadError::DownloadError(Case value) : value_(std::move(value)), description_(describe(value_)) {}

const DownloadConfig DownloadConfig::default_{1800, 1048576, 120, 4};

}  // namespace teglo
