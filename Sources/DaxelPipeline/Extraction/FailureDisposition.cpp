#include "DaxelPipeline/Extraction/FailureDisposition.hpp"

#include <array>
#include <algorithm>
#include <cstdint>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

namespace {

/// The rejections that mean the provider cannot be used with these credentials or address.
constexpr std::array<int64_t, 3> pausingStatuses = {401, 403, 404};

FailureDisposition forDaxelError(const DaxelError& e) {
    using E = DaxelError;
    const std::string& message = e.errorDescription();
    if (e.is<E::ProviderNotConfigured>() || e.is<E::ProviderUnreachable>() || e.is<E::CloudSendBlocked>() ||
        e.is<E::Keychain>() || e.is<E::CloudSendDeclined>() || e.is<E::Cancelled>())
        return {FailureDisposition::Pause{message}};
    if (e.is<E::ProviderUnavailable>()) return {FailureDisposition::RetryLater{message, std::nullopt}};
    if (const auto* limited = e.as<E::RateLimited>()) return {FailureDisposition::RetryLater{message, limited->retryAfter}};
    if (const auto* rejected = e.as<E::ProviderRejected>())
        if (std::find(pausingStatuses.begin(), pausingStatuses.end(), rejected->status) != pausingStatuses.end())
            return {FailureDisposition::Pause{message}};
    return {FailureDisposition::Failed{message}};
}

}  // namespace

const std::string& FailureDisposition::message() const {
    return std::visit([](const auto& c) -> const std::string& { return c.message; }, value);
}

FailureDisposition FailureDisposition::classify(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return {Pause{cancelledMessage}};
    } catch (const DaxelError& e) {
        return forDaxelError(e);
    } catch (const std::exception& e) {
        return {Failed{e.what()}};
    } catch (...) {
    }
    return {Failed{"The operation couldn\u2019t be completed."}};
}

bool FailureDisposition::mayHaveReachedProvider(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const DaxelError& e) {
        using E = DaxelError;
        return !(e.is<E::ProviderNotConfigured>() || e.is<E::ProviderUnreachable>() || e.is<E::CloudSendBlocked>() ||
                 e.is<E::Keychain>() || e.is<E::CloudSendDeclined>());
    } catch (...) {
    }
    return true;
}

}  // namespace daxel
