#include "DaxelCore/Support/DaxelError.hpp"

#include "DaxelCore/Support/CodingError.hpp"

namespace daxel {

namespace {
struct Describe {
    std::string operator()(const DaxelError::PermissionRequired&) const {
        return "corvan-daxel needs accessibility permission for this.";
    }
    std::string operator()(const DaxelError::NotFound& e) const { return "No " + e.kind + " with id " + e.id + "."; }
    std::string operator()(const DaxelError::Storage& e) const { return "Local database error: " + e.message; }
    std::string operator()(const DaxelError::MigrationFailed& e) const {
        return "Could not upgrade the local database: " + e.message;
    }
    std::string operator()(const DaxelError::ProviderNotConfigured& e) const { return e.message; }
    std::string operator()(const DaxelError::ProviderUnavailable& e) const {
        return e.provider + " is unavailable: " + e.reason;
    }
    std::string operator()(const DaxelError::ProviderUnreachable& e) const {
        return e.provider + " can't be reached: " + e.reason;
    }
    std::string operator()(const DaxelError::ProviderRejected& e) const {
        return e.provider + " rejected the request (" + std::to_string(e.status) + "): " + e.message;
    }
    std::string operator()(const DaxelError::RateLimited& e) const {
        return e.provider + " is rate limiting requests. Try again shortly.";
    }
    std::string operator()(const DaxelError::InvalidModelOutput& e) const {
        return "The model returned unusable output: " + e.message;
    }
    std::string operator()(const DaxelError::CloudSendDeclined&) const {
        return "Sending to the cloud provider was declined.";
    }
    std::string operator()(const DaxelError::CloudSendBlocked& e) const { return "Cloud processing is off: " + e.message; }
    std::string operator()(const DaxelError::CaptureExcluded&) const { return "This app or site is excluded from capture."; }
    std::string operator()(const DaxelError::SecureFieldRefused&) const { return "Secure fields are never read or written."; }
    std::string operator()(const DaxelError::InsertionFailed& e) const { return "Could not insert text: " + e.message; }
    std::string operator()(const DaxelError::Keychain& e) const { return "Keychain error " + std::to_string(e.status) + "."; }
    std::string operator()(const DaxelError::InvalidInput& e) const { return e.message; }
    std::string operator()(const DaxelError::Cancelled&) const { return "Cancelled."; }
};
}  // namespace

DaxelError::DaxelError(Case value) : value_(std::move(value)), description_(std::visit(Describe{}, value_)) {}

bool DaxelError::isTransient() const noexcept {
    return is<ProviderUnavailable>() || is<ProviderUnreachable>() || is<RateLimited>();
}

size_t hashValue(const DaxelError& e) {
    size_t h = e.value().index();
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, DaxelError::NotFound>) h = hashAll(h, c.kind, c.id);
            else if constexpr (std::is_same_v<C, DaxelError::ProviderUnavailable> ||
                               std::is_same_v<C, DaxelError::ProviderUnreachable>)
                h = hashAll(h, c.provider, c.reason);
            else if constexpr (std::is_same_v<C, DaxelError::ProviderRejected>)
                h = hashAll(h, c.provider, c.status, c.message);
            else if constexpr (std::is_same_v<C, DaxelError::RateLimited>) h = hashAll(h, c.provider, c.retryAfter);
            else if constexpr (std::is_same_v<C, DaxelError::CaptureExcluded>) h = hashAll(h, c.reason);
            else if constexpr (std::is_same_v<C, DaxelError::Keychain>) h = hashAll(h, c.status);
            else if constexpr (std::is_same_v<C, DaxelError::PermissionRequired>) h = hashAll(h, c.permission);
            else if constexpr (requires { c.message; }) h = hashAll(h, c.message);
        },
        e.value());
    return h;
}

std::string localizedDescription(const std::exception& error) {
    if (auto* d = dynamic_cast<const DaxelError*>(&error)) return d->errorDescription();
    if (auto* c = dynamic_cast<const CodingError*>(&error)) return c->localizedDescription();
    return error.what();
}

std::string localizedDescription(const std::exception_ptr& error) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return localizedDescription(e);
        } catch (...) {
        }
    }
    return "The operation couldn\u2019t be completed.";
}

}  // namespace daxel
