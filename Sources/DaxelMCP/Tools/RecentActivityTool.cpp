#include "DaxelMCP/Tools/RecentActivityTool.hpp"

#include <algorithm>

#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelMCP/MCPArguments.hpp"
#include "DaxelMCP/MCPBackend.hpp"
#include "DaxelMCP/MCPDates.hpp"
#include "DaxelMCP/MCPEncoding.hpp"
#include "DaxelMCP/Tools/ToolSchema.hpp"

namespace daxel::mcp {

RecentActivityTool::RecentActivityTool(std::shared_ptr<const WallClock> clock) : clock_(std::move(clock)) {
    definition_.name = "get_recent_activity";
    definition_.title = "Recent activity";
    definition_.description =
        "List what the user recently had on screen, newest first: app, window title, URL and the captured (already "
        "redacted) text. Use it for \"what was I just working on\" questions. Filter by time window, app bundle id "
        "or a text match.";
    definition_.inputSchema = JSONValue::object({
        {"type", "object"},
        {"properties",
         JSONValue::object({
             {"limit", ToolSchema::integer(1, 100, 20)},
             {"hours", JSONValue::object({{"type", "number"},
                                          {"exclusiveMinimum", 0},
                                          {"maximum", 2160},
                                          {"description",
                                           "Only activity from the last N hours. Ignored when 'since' is given."}})},
             {"since", ToolSchema::string("ISO 8601 date or timestamp.")},
             {"before", ToolSchema::string("ISO 8601 timestamp; returns older items (pagination).")},
             {"apps", ToolSchema::stringArray("App bundle ids.")},
             {"query", ToolSchema::string("Only items whose text, title or URL match.")},
             {"max_chars", ToolSchema::integer(100, 8000, 600, "Per-item cap on returned text.")},
         })},
        {"additionalProperties", false},
    });
}

JSONValue RecentActivityTool::call(const MCPArguments& arguments, const MCPBackend& backend) const {
    const int64_t limit = arguments.integer("limit", 20, 1, 100);
    const int64_t maxChars = arguments.integer("max_chars", 600, 100, 8000);
    const Date now = clock_->now();
    std::optional<Date> start = arguments.date("since");
    if (!start) {
        if (auto hours = arguments.number("hours", 0, 2160)) {
            if (!(*hours > 0)) throw MCPToolError("'hours' must be greater than 0.");
            start = now.adding(-*hours * 3600);
        }
    }
    const auto before = arguments.date("before");
    std::optional<std::set<std::string>> apps;
    if (auto list = arguments.strings("apps"); list && !list->empty())
        apps = std::set<std::string>(list->begin(), list->end());
    std::optional<DateInterval> window;
    if (start) window = DateInterval::between(*start, std::max(now, *start));
    const auto text = arguments.string("query", MCPArguments::longestQuestion);

    // One capture beyond the page shows whether the page ends inside a group of captures last
    // seen at the same time.
    std::vector<SourceRecord> records = backend.reader->activity(ActivityQuery{window, apps, text, before, limit + 1});
    bool cutInsideGroup = false;
    if (static_cast<int64_t>(records.size()) > limit) {
        const Date boundary = records[static_cast<size_t>(limit)].lastSeenAt;
        records.resize(static_cast<size_t>(limit));
        if (records.back().lastSeenAt == boundary) {
            auto firstOfGroup = std::find_if(records.begin(), records.end(),
                                             [&](const SourceRecord& r) { return r.lastSeenAt == boundary; });
            if (firstOfGroup != records.begin()) {
                records.erase(firstOfGroup, records.end());
                cutInsideGroup = true;
            }
        }
    }

    JSONValue::Array activity;
    activity.reserve(records.size());
    for (const auto& record : records) activity.push_back(MCPEncoding::source(record, maxChars));
    JSONValue::Object out{{"count", JSONValue(static_cast<int64_t>(records.size()))},
                          {"activity", JSONValue(std::move(activity))}};
    if (records.empty()) {
        out.emplace("note", "No captured activity matches. Capture may be paused, or the app may not have been running.");
    } else if (cutInsideGroup || static_cast<int64_t>(records.size()) == limit) {
        out.emplace("next_before", MCPDates::formatPrecisely(records.back().lastSeenAt));
    }
    return JSONValue(std::move(out));
}

}  // namespace daxel::mcp
