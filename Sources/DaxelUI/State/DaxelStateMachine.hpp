#pragma once
// The panel's phase (resting, under the pointer, expanded) with the background-activity flag,
// the events that move it, and the one pure reducer between them.

#include "DaxelUI/Geometry/DaxelGeometry.hpp"

#include <variant>

namespace daxel::ui {

enum class DaxelPhase { idle, hover, open };

struct DaxelState {
    DaxelPhase phase = DaxelPhase::idle;
    bool isBackgroundActive = false;

    bool isExpanded() const { return phase == DaxelPhase::open; }
    /// Only a pill that is not open shows the busy look.
    bool showsActivity() const { return isBackgroundActive && phase != DaxelPhase::open; }
    PillPresentation presentation(double chatContentHeight) const;

    bool operator==(const DaxelState&) const = default;
};
DAXEL_HASHABLE(DaxelState, phase, isBackgroundActive)

struct DaxelEvent {
    struct BackgroundActivity {
        bool busy = false;
        bool operator==(const BackgroundActivity&) const = default;
    };
    struct PointerEntered {
        bool operator==(const PointerEntered&) const = default;
    };
    struct PointerExited {
        bool operator==(const PointerExited&) const = default;
    };
    struct Clicked {
        bool operator==(const Clicked&) const = default;
    };
    struct HotKey {
        bool operator==(const HotKey&) const = default;
    };
    struct Open {
        bool operator==(const Open&) const = default;
    };
    struct Escape {
        bool operator==(const Escape&) const = default;
    };
    struct Dismiss {
        bool operator==(const Dismiss&) const = default;
    };
    std::variant<BackgroundActivity, PointerEntered, PointerExited, Clicked, HotKey, Open, Escape, Dismiss> value;

    static DaxelEvent backgroundActivity(bool busy) { return {BackgroundActivity{busy}}; }
    static DaxelEvent pointerEntered() { return {PointerEntered{}}; }
    static DaxelEvent pointerExited() { return {PointerExited{}}; }
    static DaxelEvent clicked() { return {Clicked{}}; }
    static DaxelEvent hotKey() { return {HotKey{}}; }
    static DaxelEvent open() { return {Open{}}; }
    static DaxelEvent escape() { return {Escape{}}; }
    static DaxelEvent dismiss() { return {Dismiss{}}; }

    bool operator==(const DaxelEvent&) const = default;
};
size_t hashValue(const DaxelEvent& event);

namespace DaxelStateMachine {
/// The next state; total and pure.
DaxelState reduce(const DaxelState& state, const DaxelEvent& event);
}  // namespace DaxelStateMachine

}  // namespace daxel::ui
