#include "DaxelCore/Models/FieldAssist/FieldAssistSettings.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <cmath>

namespace daxel {

std::optional<FieldSuppressionReason> FieldAssistSettings::suppression(const AppIdentity& app,
                                                                       const std::optional<std::string>& host) const {
    if (!isEnabled) return FieldSuppressionReason::disabledGlobally();
    if (app.bundleID && disabledBundleIDs.contains(*app.bundleID))
        return FieldSuppressionReason::disabledForApp(*app.bundleID);
    if (!host) return std::nullopt;
    const std::string lowerHost = Text::lowercased(*host);
    for (const auto& entry : disabledHosts) {
        std::string lowerEntry = Text::lowercased(entry);
        const bool matches =
            lowerHost == lowerEntry ||
            (lowerHost.size() > lowerEntry.size() && lowerHost.ends_with(lowerEntry) &&
             lowerHost[lowerHost.size() - lowerEntry.size() - 1] == '.');
        if (matches) return FieldSuppressionReason::disabledForSite(std::move(lowerEntry));
    }
    return std::nullopt;
}

double FieldAssistSettings::clampedUndoSeconds(double stored) {
    if (std::isnan(stored)) return minimumUndoSeconds;
    return std::clamp(stored, minimumUndoSeconds, maximumUndoSeconds);
}

}  // namespace daxel
