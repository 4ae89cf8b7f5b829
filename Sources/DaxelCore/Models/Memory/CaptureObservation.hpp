#pragma once
// One reading of the frontmost window of another application.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

/// The identity of an application.
struct AppIdentity {
    std::optional<std::string> bundleID;
    std::string name;
    std::optional<int32_t> processID;
    bool operator==(const AppIdentity&) const = default;
};
DAXEL_RECORD(AppIdentity, bundleID, name, processID)

/// How completely the window could be read.
struct AccessibilityCoverage {
    struct Full {
        static constexpr std::string_view caseName = "full";
        bool operator==(const Full&) const = default;
    };
    struct Partial {
        static constexpr std::string_view caseName = "partial";
        std::string reason;
        bool operator==(const Partial&) const = default;
    };
    struct None {
        static constexpr std::string_view caseName = "none";
        std::string reason;
        bool operator==(const None&) const = default;
    };
    using Value = std::variant<Full, Partial, None>;
    Value value;

    static AccessibilityCoverage full() { return {Full{}}; }
    static AccessibilityCoverage partial(std::string reason) { return {Partial{std::move(reason)}}; }
    static AccessibilityCoverage none(std::string reason) { return {None{std::move(reason)}}; }

    bool isFull() const noexcept { return std::holds_alternative<Full>(value); }
    /// The reason of `partial` and `none`.
    std::optional<std::string> reason() const;
    bool operator==(const AccessibilityCoverage&) const = default;
};
DAXEL_RECORD(AccessibilityCoverage::Full)
DAXEL_RECORD(AccessibilityCoverage::Partial, reason)
DAXEL_RECORD(AccessibilityCoverage::None, reason)
DAXEL_PAYLOAD_ENUM(AccessibilityCoverage)

/// One reading of the frontmost window. Absent and empty optional texts are distinct values.
struct CaptureObservation {
    Date observedAt;
    AppIdentity app;
    std::optional<std::string> windowTitle;
    std::optional<std::string> url;  ///< absolute address text
    std::optional<std::string> documentPath;
    std::string visibleText;
    std::optional<std::string> focusedFieldText;
    std::optional<std::string> selectedText;
    bool isSecureFieldFocused = false;
    bool isPrivateBrowsing = false;
    AccessibilityCoverage coverage = AccessibilityCoverage::full();
    bool operator==(const CaptureObservation&) const = default;
};
DAXEL_RECORD(CaptureObservation, observedAt, app, windowTitle, url, documentPath, visibleText, focusedFieldText,
             selectedText, isSecureFieldFocused, isPrivateBrowsing, coverage)

inline std::optional<std::string> AccessibilityCoverage::reason() const {
    if (auto* p = std::get_if<Partial>(&value)) return p->reason;
    if (auto* n = std::get_if<None>(&value)) return n->reason;
    return std::nullopt;
}

}  // namespace daxel
