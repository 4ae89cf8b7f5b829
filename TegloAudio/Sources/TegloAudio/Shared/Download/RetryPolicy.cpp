#include "TegloAudio/Shared/Download/RetryPolicy.hpp"

#include <algorithm>
#include <set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

double RetryPolicy::afterFailure(const std::string& label, int attempt, int maxAttempts, double minBackoff, double hint,
                                 const std::exception_ptr& failure, const AppLogger& logger, double secondsLeft) {
    if (attempt >= maxAttempts || !isRetryable(failure)) std::rethrow_exception(failure);
    const double backoff = minBackoff * std::pow(2.0, attempt - 1);
    const double capped = std::min(hint, retryAfterCap);
    const double delay = std::max(backoff, capped);
    if (delay >= secondsLeft) {
        logger.warning("Download attempt " + std::to_string(attempt) + " for " + label + " failed: " +
                       downloadFailureReason(failure) + ". Not retrying: the download's time is up.");
        std::rethrow_exception(failure);
    }
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.1f", delay);
    logger.warning("Download attempt " + std::to_string(attempt) + " for " + label + " failed: " +
                   downloadFailureReason(failure) + ". Retrying in " + formatted + "s" +
                   (backoff < capped ? " (server Retry-After)" : "") + ".");
    return delay;
}

bool RetryPolicy::isRetryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const daxel::URLError& e) {
        switch (e.rawCode()) {
            case -1001: case -1003: case -1004: case -1005: case -1006: case -1008: case -1009: case -1200: return true;
            default: return false;
        }
    } catch (const DownloadError& e) {
        if (e.as<DownloadError::RateLimited>() || e.as<DownloadError::Stalled>() || e.as<DownloadError::InvalidArtifact>()) return true;
        if (const auto* failed = e.as<DownloadError::DownloadFailed>()) {
            if (!failed->underlying) return false;
            // A transport failure named for a person is as transient as it was unnamed.
            try {
                std::rethrow_exception(failed->underlying);
            } catch (const daxel::URLError&) {
                return isRetryable(failed->underlying);
            } catch (...) {
            }
            const PlatformError underlying = PlatformError::from(failed->underlying);
            return underlying.domain() == PlatformError::httpDomain && underlying.code() >= 500 && underlying.code() <= 599;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool RetryPolicy::isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const daxel::CancellationError&) {
        return true;
    } catch (...) {
    }
    const PlatformError first = PlatformError::from(error);
    std::set<const PlatformError*> visited{&first};
    const PlatformError* current = &first;
    while (true) {
        if (current->domain() == PlatformError::urlDomain && current->code() == -999) return true;
        if (current->domain() == PlatformError::cocoaDomain && current->code() == PlatformError::cocoaUserCancelled) return true;
        const PlatformError* next = current->userInfo().underlying.get();
        if (!next || !visited.insert(next).second) return false;
        current = next;
    }
}

}  // namespace teglo
