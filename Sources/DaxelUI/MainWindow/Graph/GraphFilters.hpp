#pragma once
// What the Graph section admits: entity kinds, how recently an entity was updated, and a lowest
// confidence. The windows are fixed numbers of seconds ending at the moment of the query; no
// calendar is involved.

#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/DateInterval.hpp"

#include <optional>
#include <set>
#include <string_view>

namespace daxel::ui {

enum class GraphTimeWindow { any, week, month, quarter, year };
DAXEL_ENUM(GraphTimeWindow, (any, "any"), (week, "week"), (month, "month"), (quarter, "quarter"), (year, "year"))

namespace GraphTimeWindows {
/// "Any time", "Last 7 days", "Last 30 days", "Last 90 days", "Last year".
std::string_view title(GraphTimeWindow window);
/// The window of that stored name; none for any other text.
std::optional<GraphTimeWindow> fromRawValue(std::string_view text);
/// None for `any`; otherwise the window's length in seconds ending at `end`.
std::optional<DateInterval> interval(GraphTimeWindow window, Date end);
}  // namespace GraphTimeWindows

struct GraphFilters {
    /// The kinds shown; empty shows every kind.
    std::set<NodeKind> kinds;
    GraphTimeWindow time = GraphTimeWindow::any;
    /// 0 admits every entity.
    double minimumConfidence = 0;

    bool isActive() const { return !kinds.empty() || minimumConfidence > 0 || time != GraphTimeWindow::any; }
    bool operator==(const GraphFilters&) const = default;
};

}  // namespace daxel::ui
