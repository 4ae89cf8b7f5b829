#include "DaxelUI/Views/Settings/CaptureSettingsPane.hpp"

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace daxel::ui {

const std::vector<std::string>& AccessScopeList::read() {
    static const std::vector<std::string> rows{
        "The name of the app and window you're using",
        "Text an app makes available to accessibility tools, such as messages, documents and web pages",
        "The address of the page in supported browsers",
        "Text you select, and text in the field you're typing in",
    };
    return rows;
}

const std::vector<std::string>& AccessScopeList::neverRead() {
    static const std::vector<std::string> rows{
        "Password and other secure fields",
        "Private and incognito browser windows",
        "Password managers, Keychain and banking apps, plus anything you exclude",
        "Screenshots or screen recordings: none are taken",
        "Apps that draw their own text (some games, canvases) expose nothing, and Daxel will say so",
    };
    return rows;
}

CaptureSettingsPaneModel::CaptureSettingsPaneModel(SettingsViewModel& model, Desktop desktop)
    : model_(model), desktop_(std::move(desktop)) {}

CaptureSettingsPaneModel::AccessibilityRow CaptureSettingsPaneModel::accessibilityRow() const {
    const auto& state = *model_.status->captureState();
    if (std::holds_alternative<CaptureState::BlockedByPermission>(state.value)) return {false, "Not allowed", {}};
    return {true, "Allowed", model_.status->presentation().title};
}

void CaptureSettingsPaneModel::openSystemSettings() const {
    if (auto router = model_.status->router()) router->requestAccessibilityAccess();
}

void CaptureSettingsPaneModel::addApp() {
    const std::string text = std::exchange(newApp, {});
    model_.excludeApp(text, deleteHistory);
}

void CaptureSettingsPaneModel::addHost() {
    const std::string text = std::exchange(newHost, {});
    model_.excludeHost(text, deleteHistory);
}

void CaptureSettingsPaneModel::chooseRunningApp(const RunningAppEntry& entry) {
    newApp = entry.bundleID;
    addApp();
}

void CaptureSettingsPaneModel::setCaptureEnabled(bool on) const {
    model_.updateCapture([on](CaptureSettings& c) { c.isEnabled = on; });
}

void CaptureSettingsPaneModel::setCaptureBrowserURLs(bool on) const {
    model_.updateCapture([on](CaptureSettings& c) { c.captureBrowserURLs = on; });
}

void CaptureSettingsPaneModel::setCaptureFocusedFields(bool on) const {
    model_.updateCapture([on](CaptureSettings& c) { c.captureFocusedFields = on; });
}

void CaptureSettingsPaneModel::setMinimumInterval(int seconds) const {
    const double value = std::clamp(seconds, minimumIntervalFloor, minimumIntervalCeiling);
    model_.updateCapture([value](CaptureSettings& c) { c.minimumInterval = value; });
}

std::vector<CaptureSettingsPaneModel::ExcludedApp> CaptureSettingsPaneModel::excludedApps() const {
    std::vector<ExcludedApp> out;
    for (auto& id : sorted(model_.settings().capture.excludedBundleIDs)) {
        auto name = desktop_.appName ? desktop_.appName(id) : std::nullopt;
        out.push_back({name.value_or(id), id});
    }
    return out;
}

std::vector<std::string> CaptureSettingsPaneModel::excludedHosts() const {
    return sorted(model_.settings().capture.excludedHosts);
}

std::vector<RunningAppEntry> CaptureSettingsPaneModel::runningApps() const {
    if (!desktop_.runningApplications) return {};
    return offeredRunningApps(desktop_.runningApplications(), std::string(DaxelPaths::bundleIdentifier));
}

std::vector<std::string> CaptureSettingsPaneModel::sorted(const std::set<std::string>& entries) {
    // UTF-8 byte order is code point order, so the composed forms compare as bytes.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& e : entries) keyed.emplace_back(Text::normalized(e, Text::NormalizationForm::nfc), e);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [key, entry] : keyed) out.push_back(std::move(entry));
    return out;
}

std::string CaptureSettingsPaneModel::intervalText(double seconds) {
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0;
    return std::to_string(static_cast<long long>(whole)) + " s";
}

}  // namespace daxel::ui
