#include "DaxelCore/Models/Memory/RecallDegradation.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

namespace {
struct FromDaxelError {
    const DaxelError& error;

    RecallDegradation operator()(const DaxelError::ProviderNotConfigured&) const { return RecallDegradation::noProvider(); }
    RecallDegradation operator()(const DaxelError::Keychain&) const { return RecallDegradation::noProvider(); }
    RecallDegradation operator()(const DaxelError::CloudSendBlocked&) const {
        return RecallDegradation::cloudProcessingOff();
    }
    RecallDegradation operator()(const DaxelError::CloudSendDeclined&) const { return RecallDegradation::sendDeclined(); }
    RecallDegradation operator()(const DaxelError::ProviderRejected& e) const {
        return RecallDegradation::providerRejected(e.provider, e.status, e.message);
    }
    RecallDegradation operator()(const DaxelError::RateLimited& e) const {
        return RecallDegradation::rateLimited(e.provider);
    }
    RecallDegradation operator()(const DaxelError::ProviderUnavailable& e) const {
        return RecallDegradation::providerUnavailable(e.provider, e.reason);
    }
    RecallDegradation operator()(const DaxelError::ProviderUnreachable& e) const {
        return RecallDegradation::providerUnavailable(e.provider, e.reason);
    }
    RecallDegradation operator()(const DaxelError::InvalidModelOutput&) const {
        return RecallDegradation::unusableModelOutput();
    }
    /// Every other case carries the error's fixed message.
    template <class Case>
    RecallDegradation operator()(const Case&) const {
        return RecallDegradation::other(error.errorDescription());
    }
};
}  // namespace

RecallDegradation RecallDegradation::from(const std::exception& error) {
    if (auto* d = dynamic_cast<const DaxelError*>(&error)) return std::visit(FromDaxelError{*d}, d->value());
    return other(localizedDescription(error));
}

RecallDegradation RecallDegradation::from(const std::exception_ptr& error) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return from(e);
        } catch (...) {
        }
    }
    return other(localizedDescription(error));
}

}  // namespace daxel
