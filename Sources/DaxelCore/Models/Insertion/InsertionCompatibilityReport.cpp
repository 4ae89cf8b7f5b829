#include "DaxelCore/Models/Insertion/InsertionCompatibilityReport.hpp"

namespace daxel {

InsertionStrategy InsertionCompatibilityReport::expectedStrategy() const {
    for (const auto& s : strategies)
        if (!s.availability.isUnavailable()) return s.strategy;
    return InsertionStrategy::copyToClipboard;
}

InsertionCompatibilityReport InsertionCompatibilityReport::fallback(const std::optional<InsertionTarget>& target) {
    InsertionCompatibilityReport report;
    if (target) report.app = target->app;
    report.strategies = {{InsertionStrategy::copyToClipboard, InsertionAvailability::available(), false}};
    report.explanation = "Daxel can't tell how this app accepts text, so the draft will be copied to the clipboard.";
    return report;
}

}  // namespace daxel
