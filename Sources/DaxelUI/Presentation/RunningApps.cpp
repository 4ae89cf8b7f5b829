#include "DaxelUI/Presentation/RunningApps.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>

namespace daxel::ui {

std::vector<RunningAppEntry> offeredRunningApps(const std::vector<desktop::RunningApplication>& running,
                                                const std::string& ownID) {
    std::vector<RunningAppEntry> out;
    for (const auto& app : running) {
        if (app.activationPolicy != desktop::ActivationPolicy::regular) continue;
        if (!app.bundleID || app.bundleID->empty() || *app.bundleID == ownID) continue;
        const bool named = app.localizedName && !app.localizedName->empty();
        out.push_back({named ? *app.localizedName : *app.bundleID, *app.bundleID});
    }
    std::stable_sort(out.begin(), out.end(), [](const RunningAppEntry& a, const RunningAppEntry& b) {
        return Text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return out;
}

}  // namespace daxel::ui
