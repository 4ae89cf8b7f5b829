#pragma once
// The main error type of the application's modules: each case has a fixed user-facing
// description and a transient flag.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/Runtime/DropReason.hpp"
#include "DaxelCore/Models/Runtime/Permission.hpp"

namespace daxel {

class DaxelError : public std::exception {
public:
    struct PermissionRequired {
        static constexpr std::string_view caseName = "permissionRequired";
        Permission permission = Permission::accessibility;
        bool operator==(const PermissionRequired&) const = default;
    };
    struct NotFound {
        static constexpr std::string_view caseName = "notFound";
        std::string kind;
        std::string id;
        bool operator==(const NotFound&) const = default;
    };
    struct Storage {
        static constexpr std::string_view caseName = "storage";
        std::string message;
        bool operator==(const Storage&) const = default;
    };
    struct MigrationFailed {
        static constexpr std::string_view caseName = "migrationFailed";
        std::string message;
        bool operator==(const MigrationFailed&) const = default;
    };
    struct ProviderNotConfigured {
        static constexpr std::string_view caseName = "providerNotConfigured";
        std::string message;
        bool operator==(const ProviderNotConfigured&) const = default;
    };
    struct ProviderUnavailable {
        static constexpr std::string_view caseName = "providerUnavailable";
        std::string provider;
        std::string reason;
        bool operator==(const ProviderUnavailable&) const = default;
    };
    struct ProviderUnreachable {
        static constexpr std::string_view caseName = "providerUnreachable";
        std::string provider;
        std::string reason;
        bool operator==(const ProviderUnreachable&) const = default;
    };
    struct ProviderRejected {
        static constexpr std::string_view caseName = "providerRejected";
        std::string provider;
        int64_t status = 0;
        std::string message;
        bool operator==(const ProviderRejected&) const = default;
    };
    struct RateLimited {
        static constexpr std::string_view caseName = "rateLimited";
        std::string provider;
        std::optional<double> retryAfter;
        bool operator==(const RateLimited&) const = default;
    };
    struct InvalidModelOutput {
        static constexpr std::string_view caseName = "invalidModelOutput";
        std::string message;
        bool operator==(const InvalidModelOutput&) const = default;
    };
    struct CloudSendDeclined {
        static constexpr std::string_view caseName = "cloudSendDeclined";
        bool operator==(const CloudSendDeclined&) const = default;
    };
    struct CloudSendBlocked {
        static constexpr std::string_view caseName = "cloudSendBlocked";
        std::string message;
        bool operator==(const CloudSendBlocked&) const = default;
    };
    struct CaptureExcluded {
        static constexpr std::string_view caseName = "captureExcluded";
        DropReason reason;
        bool operator==(const CaptureExcluded&) const = default;
    };
    struct SecureFieldRefused {
        static constexpr std::string_view caseName = "secureFieldRefused";
        bool operator==(const SecureFieldRefused&) const = default;
    };
    struct InsertionFailed {
        static constexpr std::string_view caseName = "insertionFailed";
        std::string message;
        bool operator==(const InsertionFailed&) const = default;
    };
    struct Keychain {
        static constexpr std::string_view caseName = "keychain";
        int32_t status = 0;
        bool operator==(const Keychain&) const = default;
    };
    struct InvalidInput {
        static constexpr std::string_view caseName = "invalidInput";
        std::string message;
        bool operator==(const InvalidInput&) const = default;
    };
    struct Cancelled {
        static constexpr std::string_view caseName = "cancelled";
        bool operator==(const Cancelled&) const = default;
    };

    using Case = std::variant<PermissionRequired, NotFound, Storage, MigrationFailed, ProviderNotConfigured,
                              ProviderUnavailable, ProviderUnreachable, ProviderRejected, RateLimited,
                              InvalidModelOutput, CloudSendDeclined, CloudSendBlocked, CaptureExcluded,
                              SecureFieldRefused, InsertionFailed, Keychain, InvalidInput, Cancelled>;

    explicit DaxelError(Case value);

    static DaxelError permissionRequired(Permission p = Permission::accessibility) { return DaxelError(PermissionRequired{p}); }
    static DaxelError notFound(std::string kind, std::string id) { return DaxelError(NotFound{std::move(kind), std::move(id)}); }
    static DaxelError storage(std::string m) { return DaxelError(Storage{std::move(m)}); }
    static DaxelError migrationFailed(std::string m) { return DaxelError(MigrationFailed{std::move(m)}); }
    static DaxelError providerNotConfigured(std::string m) { return DaxelError(ProviderNotConfigured{std::move(m)}); }
    static DaxelError providerUnavailable(std::string provider, std::string reason) {
        return DaxelError(ProviderUnavailable{std::move(provider), std::move(reason)});
    }
    static DaxelError providerUnreachable(std::string provider, std::string reason) {
        return DaxelError(ProviderUnreachable{std::move(provider), std::move(reason)});
    }
    static DaxelError providerRejected(std::string provider, int64_t status, std::string message) {
        return DaxelError(ProviderRejected{std::move(provider), status, std::move(message)});
    }
    static DaxelError rateLimited(std::string provider, std::optional<double> retryAfter = std::nullopt) {
        return DaxelError(RateLimited{std::move(provider), retryAfter});
    }
    static DaxelError invalidModelOutput(std::string m) { return DaxelError(InvalidModelOutput{std::move(m)}); }
    static DaxelError cloudSendDeclined() { return DaxelError(CloudSendDeclined{}); }
    static DaxelError cloudSendBlocked(std::string m) { return DaxelError(CloudSendBlocked{std::move(m)}); }
    static DaxelError captureExcluded(DropReason r) { return DaxelError(CaptureExcluded{std::move(r)}); }
    static DaxelError secureFieldRefused() { return DaxelError(SecureFieldRefused{}); }
    static DaxelError insertionFailed(std::string m) { return DaxelError(InsertionFailed{std::move(m)}); }
    static DaxelError keychain(int32_t status) { return DaxelError(Keychain{status}); }
    static DaxelError invalidInput(std::string m) { return DaxelError(InvalidInput{std::move(m)}); }
    static DaxelError cancelled() { return DaxelError(Cancelled{}); }

    const Case& value() const noexcept { return value_; }
    template <class C>
    bool is() const noexcept {
        return std::holds_alternative<C>(value_);
    }
    template <class C>
    const C* as() const noexcept {
        return std::get_if<C>(&value_);
    }

    /// The fixed user-facing description.
    const std::string& errorDescription() const noexcept { return description_; }
    /// True for the cases worth another attempt: unavailable, unreachable and rate-limited.
    bool isTransient() const noexcept;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const DaxelError& a, const DaxelError& b) noexcept { return a.value_ == b.value_; }

private:
    Case value_;
    std::string description_;
};

size_t hashValue(const DaxelError& e);

/// The user-facing description of any thrown error: a DaxelError's fixed message, a coding
/// error's short text, otherwise `what()`; a thrown value that is no exception (or no error at
/// all) reads "The operation couldn\u2019t be completed.".
std::string localizedDescription(const std::exception& error);
std::string localizedDescription(const std::exception_ptr& error);

}  // namespace daxel
