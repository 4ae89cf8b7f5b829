#include "DaxelUI/MainWindow/Privacy/PermissionsPane.hpp"

#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"

#include <variant>

namespace daxel::ui::PermissionsPane {

AccessibilityRow accessibilityRow(const CaptureState& state) {
    const auto* blocked = std::get_if<CaptureState::BlockedByPermission>(&state.value);
    if (blocked && blocked->permission == Permission::accessibility)
        return {false, "Accessibility: not allowed", "exclamationmark.triangle", "Open System Settings…"};
    return {true, "Accessibility: allowed", "checkmark.shield", "Review in System Settings…"};
}

RightNow rightNow(const AIDataFlow& flow) { return {flow.label(), flow.sendsDataOffDevice() ? "cloud" : "lock"}; }

const std::vector<RetentionOption>& retentionOptions() {
    static const std::vector<RetentionOption> options{
        {"Forever", 0}, {"7 days", 7}, {"30 days", 30}, {"90 days", 90}, {"1 year", 365}};
    return options;
}

std::optional<std::size_t> retentionIndex(const std::optional<int64_t>& stored) {
    const int64_t days = stored.value_or(0);
    const auto& options = retentionOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].days == days) return i;
    return std::nullopt;
}

std::optional<int64_t> retentionToStore(int64_t days) { return days == 0 ? std::nullopt : std::optional(days); }

bool openAccessibilitySettings(const std::function<bool(const std::string& url)>& open) {
    const auto& url = SystemAccessibilityPermission::settingsURL();
    return url && open && open(*url);
}

}  // namespace daxel::ui::PermissionsPane
