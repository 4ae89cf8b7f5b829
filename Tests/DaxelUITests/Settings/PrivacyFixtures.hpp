#pragma once
// Small pieces the Privacy & Data tests share: a running application as the desktop would list
// it, and a router that counts the permission requests it gets.

#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/DaxelRouting.hpp"

#include <optional>
#include <string>

namespace daxel::test {

inline desktop::RunningApplication runningApp(int32_t pid, std::optional<std::string> id, std::optional<std::string> name,
                                              desktop::ActivationPolicy policy = desktop::ActivationPolicy::regular) {
    desktop::RunningApplication app;
    app.processID = pid;
    app.bundleID = std::move(id);
    app.localizedName = std::move(name);
    app.activationPolicy = policy;
    return app;
}

struct PermissionRouter final : ui::DaxelRouting {
    int accessibilityRequests = 0;
    void showSettings(ui::SettingsTab) override {}
    void showMemoryExplorer() override {}
    void showOnboarding() override {}
    void requestAccessibilityAccess() override { ++accessibilityRequests; }
};

}  // namespace daxel::test
