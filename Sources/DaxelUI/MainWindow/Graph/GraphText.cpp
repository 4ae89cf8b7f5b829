#include "DaxelUI/MainWindow/Graph/GraphText.hpp"

#include <cmath>
#include <vector>

namespace daxel::ui::GraphText {

std::string kindTitle(NodeKind kind) {
    if (kind == NodeKind::styleProfile) return "Style profile";
    std::string title(enumText(kind));
    if (!title.empty()) title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

std::string accessibilityValue(const GraphNodeSummary& node) {
    std::vector<std::string> parts{kindTitle(node.kind),
                                   std::to_string(node.degree) + (node.degree == 1 ? " connection" : " connections")};
    if (node.memoryCount >= 1)
        parts.push_back(std::to_string(node.memoryCount) + (node.memoryCount == 1 ? " memory" : " memories"));
    if (node.confidence < 0.5) parts.emplace_back("low confidence");
    if (node.isUserVerified) parts.emplace_back("verified");
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

std::string percent(double value) {
    if (value >= 1) return "100%";
    if (!(value > 0)) return "0%";  // negatives, and a value that is not a number
    const double whole = std::round(value * 100);  // std::round takes halves away from zero
    return std::to_string(static_cast<int64_t>(whole)) + "%";
}

}  // namespace daxel::ui::GraphText
