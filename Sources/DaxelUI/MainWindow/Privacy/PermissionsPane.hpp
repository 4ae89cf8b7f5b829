#pragma once
// The Permissions pane's wording: the Accessibility row as the capture engine sees it, where
// model requests go right now and the retention choices. Its controls are the settings model's
// setters and the status model's capture toggle.

#include "DaxelCore/Models/Runtime/CaptureState.hpp"
#include "DaxelUI/Presentation/CaptureStatusPresentation.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::PermissionsPane {

struct AccessibilityRow {
    bool allowed = false;
    std::string label;   ///< "Accessibility: allowed" or "Accessibility: not allowed"
    std::string symbol;  ///< "checkmark.shield" or "exclamationmark.triangle"
    std::string button;  ///< "Review in System Settings…" or "Open System Settings…"
    bool operator==(const AccessibilityRow&) const = default;
};
AccessibilityRow accessibilityRow(const CaptureState& state);

struct RightNow {
    std::string label;
    std::string symbol;  ///< "cloud" when data leaves this computer, else "lock"
    bool operator==(const RightNow&) const = default;
};
RightNow rightNow(const AIDataFlow& flow);

struct RetentionOption {
    std::string label;
    int64_t days = 0;  ///< 0 keeps captures forever
};
const std::vector<RetentionOption>& retentionOptions();
/// The option a stored retention selects (none stored is "Forever"); none for a value that is
/// not one of the options.
std::optional<std::size_t> retentionIndex(const std::optional<int64_t>& stored);
/// What choosing an option stores: "Forever" stores no retention at all.
std::optional<int64_t> retentionToStore(int64_t days);

/// Opens the accessibility list of the desktop's settings through `open`, when its address is
/// known; otherwise does nothing.
/// Opens the desktop's accessibility settings; true when a settings program opened.
bool openAccessibilitySettings(const std::function<bool(const std::string& url)>& open);
/// What the pane says where no settings program opened: what to change, and where.
inline constexpr std::string_view accessibilityWhereToChange =
    "No accessibility settings program is installed on this desktop. corvan-daxel reads other programs through "
    "the desktop's accessibility bus (AT-SPI), which is on. To turn it off for every program, run "
    "\u201Cgsettings set org.gnome.desktop.interface toolkit-accessibility false\u201D in a terminal, or pause "
    "capture here.";

}  // namespace daxel::ui::PermissionsPane
