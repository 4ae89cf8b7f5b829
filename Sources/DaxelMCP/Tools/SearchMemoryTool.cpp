#include "DaxelMCP/Tools/SearchMemoryTool.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelMCP/MCPArguments.hpp"
#include "DaxelMCP/MCPBackend.hpp"
#include "DaxelMCP/MCPEncoding.hpp"
#include "DaxelMCP/Tools/ToolSchema.hpp"

namespace daxel::mcp {

SearchMemoryTool::SearchMemoryTool() {
    definition_.name = "search_memory";
    definition_.title = "Search memory";
    definition_.description =
        "Search the user's local corvan-daxel memory: on-screen evidence captured on this Mac, facts extracted from "
        "it, and known people, projects and topics. Returns ranked results with snippets, timestamps and the source "
        "records that back each one. Cite sources by id and time; if nothing relevant is returned, say the memory "
        "has no evidence rather than guessing.";
    JSONValue types = JSONValue::object(
        {{"type", "array"},
         {"items", JSONValue::object({{"type", "string"}, {"enum", ToolSchema::enumTexts<SearchTargetKind>()}})},
         {"description", "Restrict to raw captures (source), extracted statements (memory) or entities (node)."}});
    JSONValue nodeKinds = JSONValue::object(
        {{"type", "array"},
         {"items", JSONValue::object({{"type", "string"}, {"enum", ToolSchema::enumTexts<NodeKind>()}})}});
    definition_.inputSchema = JSONValue::object({
        {"type", "object"},
        {"properties",
         JSONValue::object({
             {"query", ToolSchema::string("What to look for, in plain words.")},
             {"limit", ToolSchema::integer(1, 50, 10)},
             {"types", std::move(types)},
             {"apps", ToolSchema::stringArray("App bundle ids, e.g. vud.apple.mail.")},
             {"hosts", ToolSchema::stringArray("Website hosts, e.g. github.com.")},
             {"node_kinds", std::move(nodeKinds)},
             {"since", ToolSchema::string("ISO 8601 date or timestamp; only items captured at or after it.")},
             {"until", ToolSchema::string("ISO 8601 date or timestamp; only items captured before it.")},
         })},
        {"required", JSONValue::array({"query"})},
        {"additionalProperties", false},
    });
}

std::optional<DateInterval> SearchMemoryTool::interval(const std::optional<Date>& since,
                                                       const std::optional<Date>& until) {
    if (!since && !until) return std::nullopt;
    const Date start = since.value_or(Date(ToolSchema::distantPastSeconds));
    const Date end = until.value_or(Date(ToolSchema::distantFutureSeconds));
    if (start > end) throw MCPToolError("'since' must be earlier than 'until'.");
    return DateInterval::between(start, end);
}

JSONValue SearchMemoryTool::call(const MCPArguments& arguments, const MCPBackend& backend) const {
    const std::string query = arguments.requiredString("query", MCPArguments::longestQuestion);
    const int64_t limit = arguments.integer("limit", 10, 1, 50);
    SearchFilters filters = SearchFilters::unfiltered();
    if (auto kinds = arguments.enumValues<SearchTargetKind>("types"); kinds && !kinds->empty())
        filters.targetKinds = std::move(*kinds);
    if (auto apps = arguments.strings("apps"); apps && !apps->empty())
        filters.appBundleIDs = std::set<std::string>(apps->begin(), apps->end());
    if (auto hosts = arguments.strings("hosts"); hosts && !hosts->empty()) {
        std::set<std::string> lowered;
        for (const auto& host : *hosts) lowered.insert(Text::lowercased(host));
        filters.urlHosts = std::move(lowered);
    }
    if (auto kinds = arguments.enumValues<NodeKind>("node_kinds"); kinds && !kinds->empty())
        filters.nodeKinds = std::move(*kinds);
    const auto since = arguments.date("since");
    const auto until = arguments.date("until");
    filters.capturedWithin = interval(since, until);

    const RetrievalResult result = backend.retriever->retrieve(RetrievalQuery{query, filters, limit, 1, 50}, {});

    JSONValue::Array items;
    items.reserve(result.items.size());
    for (const auto& item : result.items) items.push_back(MCPEncoding::retrievedItem(item));
    std::vector<std::string> degraded;
    for (auto signal : result.degradedSignals) degraded.emplace_back(enumText(signal));
    std::sort(degraded.begin(), degraded.end());

    JSONValue::Object out{
        {"query", JSONValue(query)},
        {"result_count", JSONValue(static_cast<int64_t>(items.size()))},
        {"results", JSONValue(std::move(items))},
        {"degraded_signals", JSONValue(JSONValue::Array(degraded.begin(), degraded.end()))},
    };
    if (result.items.empty())
        out.emplace("note", "No matching evidence in local memory. Do not infer an answer; say nothing was found.");
    return JSONValue(std::move(out));
}

}  // namespace daxel::mcp
