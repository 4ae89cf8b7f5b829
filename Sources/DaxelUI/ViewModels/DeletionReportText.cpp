#include "DaxelUI/ViewModels/DeletionReportText.hpp"

namespace daxel::ui {

std::string describe(const DeletionReport& report) {
    const auto plural = [](int64_t n) { return n == 1 ? "" : "s"; };
    std::string text = "Deleted " + std::to_string(report.sourcesDeleted) + " capture" + plural(report.sourcesDeleted);
    const int64_t derived = report.memoriesDeleted + report.edgesDeleted + report.nodesDeleted;
    if (derived > 0)
        text += ", " + std::to_string(derived) + " derived record" + plural(derived) + " that relied only on them";
    if (report.recordsWithReducedEvidence > 0)
        text += ", " + std::to_string(report.recordsWithReducedEvidence) + " kept with less evidence";
    return text + ".";
}

}  // namespace daxel::ui
