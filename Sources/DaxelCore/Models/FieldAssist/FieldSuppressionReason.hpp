#pragma once
// Why Rader Ivadev must stay hidden for what has focus now.

#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/Runtime/DropReason.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct FieldSuppressionReason {
    /// Switched off in its settings.
    struct DisabledGlobally {
        static constexpr std::string_view caseName = "disabledGlobally";
        bool operator==(const DisabledGlobally&) const = default;
    };
    /// Switched off for the application with this bundle identifier.
    struct DisabledForApp {
        static constexpr std::string_view caseName = "disabledForApp";
        std::string bundleID;
        bool operator==(const DisabledForApp&) const = default;
    };
    /// Switched off for this site: the disabled host of the settings that matched.
    struct DisabledForSite {
        static constexpr std::string_view caseName = "disabledForSite";
        std::string host;
        bool operator==(const DisabledForSite&) const = default;
    };
    struct SecureField {
        static constexpr std::string_view caseName = "secureField";
        bool operator==(const SecureField&) const = default;
    };
    /// The capture privacy rules exclude the application or the page.
    struct Excluded {
        static constexpr std::string_view caseName = "excluded";
        DropReason reason;
        bool operator==(const Excluded&) const = default;
    };
    /// A browser page whose address could not be read, so the site rules could not be checked.
    struct UnverifiedPage {
        static constexpr std::string_view caseName = "unverifiedPage";
        bool operator==(const UnverifiedPage&) const = default;
    };
    struct NotEditable {
        static constexpr std::string_view caseName = "notEditable";
        bool operator==(const NotEditable&) const = default;
    };
    /// The application does not expose its text fields to Accessibility in a usable form.
    struct NoAccessibility {
        static constexpr std::string_view caseName = "noAccessibility";
        bool operator==(const NoAccessibility&) const = default;
    };
    struct AccessibilityPermissionMissing {
        static constexpr std::string_view caseName = "accessibilityPermissionMissing";
        bool operator==(const AccessibilityPermissionMissing&) const = default;
    };
    /// The focused application is this application itself.
    struct OwnApp {
        static constexpr std::string_view caseName = "ownApp";
        bool operator==(const OwnApp&) const = default;
    };

    using Value = std::variant<DisabledGlobally, DisabledForApp, DisabledForSite, SecureField, Excluded,
                               UnverifiedPage, NotEditable, NoAccessibility, AccessibilityPermissionMissing, OwnApp>;
    Value value;

    static FieldSuppressionReason disabledGlobally() { return {DisabledGlobally{}}; }
    static FieldSuppressionReason disabledForApp(std::string bundleID) { return {DisabledForApp{std::move(bundleID)}}; }
    static FieldSuppressionReason disabledForSite(std::string host) { return {DisabledForSite{std::move(host)}}; }
    static FieldSuppressionReason secureField() { return {SecureField{}}; }
    static FieldSuppressionReason excluded(DropReason reason) { return {Excluded{std::move(reason)}}; }
    static FieldSuppressionReason unverifiedPage() { return {UnverifiedPage{}}; }
    static FieldSuppressionReason notEditable() { return {NotEditable{}}; }
    static FieldSuppressionReason noAccessibility() { return {NoAccessibility{}}; }
    static FieldSuppressionReason accessibilityPermissionMissing() { return {AccessibilityPermissionMissing{}}; }
    static FieldSuppressionReason ownApp() { return {OwnApp{}}; }

    template <class Case>
    bool is() const noexcept {
        return std::holds_alternative<Case>(value);
    }
    bool operator==(const FieldSuppressionReason&) const = default;
};

DAXEL_RECORD(FieldSuppressionReason::DisabledGlobally)
DAXEL_RECORD(FieldSuppressionReason::DisabledForApp, bundleID)
DAXEL_RECORD(FieldSuppressionReason::DisabledForSite, host)
DAXEL_RECORD(FieldSuppressionReason::SecureField)
DAXEL_SINGLE_PAYLOAD(FieldSuppressionReason::Excluded, reason)
DAXEL_RECORD(FieldSuppressionReason::UnverifiedPage)
DAXEL_RECORD(FieldSuppressionReason::NotEditable)
DAXEL_RECORD(FieldSuppressionReason::NoAccessibility)
DAXEL_RECORD(FieldSuppressionReason::AccessibilityPermissionMissing)
DAXEL_RECORD(FieldSuppressionReason::OwnApp)
DAXEL_PAYLOAD_ENUM(FieldSuppressionReason)

}  // namespace daxel
