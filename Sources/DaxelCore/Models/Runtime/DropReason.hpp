#pragma once
// Why a reading of the screen is refused.

#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct DropReason {
    /// A built-in sensitive application (password managers, banking and the like).
    struct SensitiveApp {
        static constexpr std::string_view caseName = "sensitiveApp";
        std::string bundleID;
        bool operator==(const SensitiveApp&) const = default;
    };
    /// An application the user excluded.
    struct UserExcludedApp {
        static constexpr std::string_view caseName = "userExcludedApp";
        std::string bundleID;
        bool operator==(const UserExcludedApp&) const = default;
    };
    /// A site the user excluded; the page's host in lower case.
    struct UserExcludedHost {
        static constexpr std::string_view caseName = "userExcludedHost";
        std::string host;
        bool operator==(const UserExcludedHost&) const = default;
    };
    /// A built-in sensitive site; the page's host in lower case.
    struct SensitiveHost {
        static constexpr std::string_view caseName = "sensitiveHost";
        std::string host;
        bool operator==(const SensitiveHost&) const = default;
    };
    struct SecureField {
        static constexpr std::string_view caseName = "secureField";
        bool operator==(const SecureField&) const = default;
    };
    struct PrivateBrowsing {
        static constexpr std::string_view caseName = "privateBrowsing";
        bool operator==(const PrivateBrowsing&) const = default;
    };
    struct Empty {
        static constexpr std::string_view caseName = "empty";
        bool operator==(const Empty&) const = default;
    };

    using Value = std::variant<SensitiveApp, UserExcludedApp, UserExcludedHost, SensitiveHost, SecureField,
                               PrivateBrowsing, Empty>;
    Value value;

    static DropReason sensitiveApp(std::string bundleID) { return {SensitiveApp{std::move(bundleID)}}; }
    static DropReason userExcludedApp(std::string bundleID) { return {UserExcludedApp{std::move(bundleID)}}; }
    static DropReason userExcludedHost(std::string host) { return {UserExcludedHost{std::move(host)}}; }
    static DropReason sensitiveHost(std::string host) { return {SensitiveHost{std::move(host)}}; }
    static DropReason secureField() { return {SecureField{}}; }
    static DropReason privateBrowsing() { return {PrivateBrowsing{}}; }
    static DropReason empty() { return {Empty{}}; }

    template <class Case>
    bool is() const noexcept {
        return std::holds_alternative<Case>(value);
    }
    /// The key under which the ingest pipeline counts refusals for this reason ("sensitive_app", ...).
    std::string_view counterKey() const;
    /// The phrase the current-screen tool uses for this reason ("the app or site is excluded", ...).
    std::string_view screenPhrase() const;

    bool operator==(const DropReason&) const = default;
};

DAXEL_RECORD(DropReason::SensitiveApp, bundleID)
DAXEL_RECORD(DropReason::UserExcludedApp, bundleID)
DAXEL_SINGLE_PAYLOAD(DropReason::UserExcludedHost, host)
DAXEL_SINGLE_PAYLOAD(DropReason::SensitiveHost, host)
DAXEL_RECORD(DropReason::SecureField)
DAXEL_RECORD(DropReason::PrivateBrowsing)
DAXEL_RECORD(DropReason::Empty)
DAXEL_PAYLOAD_ENUM(DropReason)

}  // namespace daxel
