#include "TegloAudio/Shared/Download/DownloadTypes.hpp"

#include <cmath>

#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string describe(const DownloadError::Case& value) {
    return std::visit(Overloaded{
        [](const DownloadError::RateLimited& c) { return "Hugging Face rate limit encountered: " + c.message; },
        [](const DownloadError::DownloadFailed& c) {
            return "Failed to download " + c.path + ": " + localizedDescription(c.underlying);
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

}  // namespace

DownloadError::DownloadError(Case value) : value_(std::move(value)), description_(describe(value_)) {}

const DownloadConfig DownloadConfig::default_{1800, 1048576, 120, 4};

}  // namespace teglo
