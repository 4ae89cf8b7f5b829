#pragma once
// Which strategies to try, in which order, and how likely each is to work: the profile's order
// reordered by what was learned in the application, each strategy assessed for the field at
// hand, copying to the clipboard always last. A pure computation.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Insertion/InsertionCompatibilityReport.hpp"
#include "DaxelInsertion/Core/ElementFacts.hpp"
#include "DaxelInsertion/Strategy/AppInsertionProfile.hpp"
#include "DaxelInsertion/Strategy/InsertionStrategyMemory.hpp"

namespace daxel::insertion {

struct InsertionPlanner {
    /// Failures within this many seconds count as recent.
    static constexpr double learningWindow = 1'209'600;

    struct Conditions {
        bool trusted = false;
        std::optional<ElementFacts> facts;
        bool hasElement = false;
        InsertionPlacement placement = InsertionPlacement::atCaret;
        bool textIsMultiline = false;
        std::string appName;
    };

    AppInsertionProfile profile;
    std::optional<LearnedAppStrategy> history;
    Date now;

    std::vector<InsertionStrategyAssessment> plan(const Conditions& conditions) const;
    std::pair<std::vector<InsertionStrategy>, std::set<InsertionStrategy>> learnedOrder() const;
    InsertionAvailability availability(InsertionStrategy strategy, const Conditions& conditions) const;
};

}  // namespace daxel::insertion
