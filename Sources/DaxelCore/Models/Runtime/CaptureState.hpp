#pragma once
// The state in which the capture engine reports itself, and why it is paused.

#include <string_view>
#include <variant>

#include "DaxelCore/Models/Runtime/Permission.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

enum class PauseReason { user, excludedContext, screenLocked, systemSleep };
DAXEL_ENUM(PauseReason, (user, "user"), (excludedContext, "excluded_context"), (screenLocked, "screen_locked"),
           (systemSleep, "system_sleep"))

struct CaptureState {
    struct Stopped {
        static constexpr std::string_view caseName = "stopped";
        bool operator==(const Stopped&) const = default;
    };
    struct Running {
        static constexpr std::string_view caseName = "running";
        bool operator==(const Running&) const = default;
    };
    struct Paused {
        static constexpr std::string_view caseName = "paused";
        PauseReason reason = PauseReason::user;
        bool operator==(const Paused&) const = default;
    };
    struct BlockedByPermission {
        static constexpr std::string_view caseName = "blockedByPermission";
        Permission permission = Permission::accessibility;
        bool operator==(const BlockedByPermission&) const = default;
    };
    using Value = std::variant<Stopped, Running, Paused, BlockedByPermission>;
    Value value;

    static CaptureState stopped() { return {Stopped{}}; }
    static CaptureState running() { return {Running{}}; }
    static CaptureState paused(PauseReason reason) { return {Paused{reason}}; }
    static CaptureState blockedByPermission(Permission permission) { return {BlockedByPermission{permission}}; }

    /// True only while capture is running.
    bool isCapturing() const noexcept { return std::holds_alternative<Running>(value); }

    bool operator==(const CaptureState&) const = default;
};
DAXEL_RECORD(CaptureState::Stopped)
DAXEL_RECORD(CaptureState::Running)
DAXEL_SINGLE_PAYLOAD(CaptureState::Paused, reason)
DAXEL_SINGLE_PAYLOAD(CaptureState::BlockedByPermission, permission)
DAXEL_PAYLOAD_ENUM(CaptureState)

}  // namespace daxel
