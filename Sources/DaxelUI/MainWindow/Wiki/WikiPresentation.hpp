#pragma once
// The texts the Wiki's list and pages show for the model's values: the kind badges, tab labels,
// the empty-state sentence, a row's second line, readable attribute keys and the symbols of
// memory rows.

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiViewModel.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

/// The capsule naming an entity's kind in capitals.
struct KindBadge {
    /// "PERSON", "ORG", "PROMISE", "TOOL" (documents and websites), "STYLE" ...
    static std::string_view label(NodeKind kind);
};

namespace WikiPresentation {

/// The title, then a space and the count when the tab has been counted ("People 12").
std::string tabLabel(WikiTab tab, const std::map<WikiTab, int64_t>& counts);
/// The empty list's sentence; the query is shown as typed.
std::string emptyText(const std::string& query);
/// A row's second line when it has no summary: "Also: " and up to three aliases.
std::optional<std::string> aliasLine(const Node& node);
/// "Also known as " and every alias, when there is one.
std::optional<std::string> otherNames(const Node& node);
/// "job_title" reads "Job Title", "home_URL" "Home Url".
std::string readableKey(std::string_view key);
/// The attribute keys in code-point order.
std::vector<std::pair<std::string, std::string>> sortedAttributes(const Node& node);
std::string_view memorySymbol(MemoryKind kind);

}  // namespace WikiPresentation

}  // namespace daxel::ui
