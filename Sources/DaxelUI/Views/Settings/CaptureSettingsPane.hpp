#pragma once
// The Capture pane of Privacy & Data: whether capture may read the screen, the fixed list of what
// is and is never read, the capture switches and the re-check interval, and the two exclusion
// lists with the running applications offered for exclusion. Switches and the stepper show the
// stored value and only start an update; the pane keeps two typed texts and the delete switch,
// which live as long as the pane. Main actor only.

#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/Presentation/RunningApps.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace daxel::ui {

class SettingsViewModel;

/// What is read and what is never read, word for word.
namespace AccessScopeList {
const std::vector<std::string>& read();
const std::vector<std::string>& neverRead();
}  // namespace AccessScopeList

class CaptureSettingsPaneModel {
public:
    /// The desktop the pane asks about applications.
    struct Desktop {
        std::function<std::vector<desktop::RunningApplication>()> runningApplications;
        /// The display name of the installed application with this identifier, if any.
        std::function<std::optional<std::string>(const std::string& bundleID)> appName;
    };

    CaptureSettingsPaneModel(SettingsViewModel& model, Desktop desktop);

    // Pane-local state.
    std::string newApp;
    std::string newHost;
    bool deleteHistory = true;

    SettingsViewModel& model() const { return model_; }

    struct AccessibilityRow {
        bool allowed = false;
        std::string label;  ///< "Allowed" or "Not allowed"
        std::string value;  ///< the capture status title, when allowed
        bool operator==(const AccessibilityRow&) const = default;
    };
    AccessibilityRow accessibilityRow() const;
    /// Opens the desktop's accessibility settings through the status model's router, if any.
    void openSystemSettings() const;

    /// Starts an exclusion of the typed text as it is, and clears the field at once.
    void addApp();
    void addHost();
    /// Excludes the entry at once, with the delete switch as it is now.
    void chooseRunningApp(const RunningAppEntry& entry);

    void setCaptureEnabled(bool on) const;
    void setCaptureBrowserURLs(bool on) const;
    void setCaptureFocusedFields(bool on) const;
    /// Whole seconds, kept within 2 to 60.
    void setMinimumInterval(int seconds) const;

    struct ExcludedApp {
        std::string name;  ///< the installed application's name, else the identifier
        std::string bundleID;
        bool operator==(const ExcludedApp&) const = default;
    };
    std::vector<ExcludedApp> excludedApps() const;
    std::vector<std::string> excludedHosts() const;
    std::vector<RunningAppEntry> runningApps() const;

    /// The set in ascending order of the code points of each entry's composed form.
    static std::vector<std::string> sorted(const std::set<std::string>& entries);
    /// The interval's whole seconds and " s".
    static std::string intervalText(double seconds);

    static constexpr int minimumIntervalFloor = 2;
    static constexpr int minimumIntervalCeiling = 60;

private:
    SettingsViewModel& model_;
    Desktop desktop_;
};

}  // namespace daxel::ui
