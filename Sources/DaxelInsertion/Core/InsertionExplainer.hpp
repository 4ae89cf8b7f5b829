#pragma once
// The sentences of the compatibility report: how text will get into an application, and what
// happened last time.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Insertion/InsertionCompatibilityReport.hpp"

namespace daxel::insertion::InsertionExplainer {

std::string plannedSentence(const std::string& appName, InsertionFieldKind fieldKind,
                            const std::vector<InsertionStrategyAssessment>& strategies);
std::optional<std::string> lastAttemptSentence(const InsertionAttemptRecord& record);

}  // namespace daxel::insertion::InsertionExplainer
