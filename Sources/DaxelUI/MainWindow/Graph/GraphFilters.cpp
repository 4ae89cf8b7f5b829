#include "DaxelUI/MainWindow/Graph/GraphFilters.hpp"

namespace daxel::ui::GraphTimeWindows {

std::string_view title(GraphTimeWindow window) {
    switch (window) {
        case GraphTimeWindow::any: return "Any time";
        case GraphTimeWindow::week: return "Last 7 days";
        case GraphTimeWindow::month: return "Last 30 days";
        case GraphTimeWindow::quarter: return "Last 90 days";
        case GraphTimeWindow::year: break;
    }
    return "Last year";
}

std::optional<GraphTimeWindow> fromRawValue(std::string_view text) { return parseEnum<GraphTimeWindow>(text); }

std::optional<DateInterval> interval(GraphTimeWindow window, Date end) {
    double seconds = 0;
    switch (window) {
        case GraphTimeWindow::any: return std::nullopt;
        case GraphTimeWindow::week: seconds = 604'800; break;
        case GraphTimeWindow::month: seconds = 2'592'000; break;
        case GraphTimeWindow::quarter: seconds = 7'776'000; break;
        case GraphTimeWindow::year: seconds = 31'536'000; break;
    }
    return DateInterval{end.adding(-seconds), seconds};
}

}  // namespace daxel::ui::GraphTimeWindows
