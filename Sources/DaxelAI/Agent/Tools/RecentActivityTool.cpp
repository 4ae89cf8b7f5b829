#include "DaxelAI/Agent/Tools/RecentActivityTool.hpp"

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr int64_t capturesWithAppFilter = 200;
constexpr std::size_t evidenceCharacters = 300;
constexpr std::string_view separator = " \u00B7 ";

bool containsIgnoringCase(std::string_view text, const std::string& foldedNeedle) {
    return Text::caseFolded(text).find(foldedNeedle) != std::string::npos;
}

}  // namespace

RecentActivityTool::RecentActivityTool(std::shared_ptr<SourceRecordStore> sources)
    : sources_(std::move(sources)), definition_(AgentToolDefinitions::recentActivity()) {}

std::string RecentActivityTool::displayTitle(const JSONValue& input) const {
    if (const auto since = AgentToolInput{input}.string("since")) {
        const GregorianCalendar calendar = GregorianCalendar::current();
        if (const auto date = AgentDates::parse(*since, calendar))
            return "Reading activity since " + AgentDates::shortText(*date, calendar);
    }
    return "Reading recent activity";
}

AgentToolOutput RecentActivityTool::run(const JSONValue& input, const AgentToolContext& context) {
    const AgentToolInput in{input};
    DateInterval range;
    int64_t limit = 15;
    std::optional<std::string> app;
    try {
        const GregorianCalendar utc(TimeZone::utc());
        if (!in.date("since", context.calendar ? *context.calendar : utc))
            throw AgentToolInputError("`since` is required.");
        range = *in.dateRange("since", "until", context);
        limit = in.integer("limit", {1, 30}, 15);
        app = in.string("app");
    } catch (const AgentToolInputError& error) {
        return inputErrorOutput(error);
    }

    ActivityQuery query;
    query.within = range;
    query.limit = app ? capturesWithAppFilter : 2 * limit;
    std::vector<SourceRecord> captures;
    const std::string foldedApp = app ? Text::caseFolded(*app) : std::string();
    for (auto& capture : sources_->activity(query)) {
        if (static_cast<int64_t>(captures.size()) == limit) break;
        if (AgentEvidence::exclusion(capture, context.captureSettings)) continue;
        if (app && !containsIgnoringCase(capture.app.name, foldedApp) &&
            !(capture.app.bundleID && containsIgnoringCase(*capture.app.bundleID, foldedApp)))
            continue;
        captures.push_back(std::move(capture));
    }
    if (captures.empty())
        return plainOutput("No captured activity" + (app ? " in " + *app : std::string()) + " in that time range.",
                           "No activity");

    AgentToolOutputBuilder builder;
    builder.lines.push_back(std::to_string(captures.size()) + " captures, newest first:");
    for (const auto& capture : captures) {
        const std::string collapsed = AgentEvidence::collapse(capture.text);
        Citation citation{capture.id,          std::nullopt,        std::string(Text::graphemePrefix(collapsed, 200)),
                          capture.capturedAt, capture.app.name, capture.windowTitle, capture.url};
        std::string entry = builder.cite(citation) + " " +
                            AgentDates::timeText(capture.capturedAt, context.calendar.get()) + std::string(separator) +
                            AgentEvidence::cleaned(capture.app.name);
        if (capture.windowTitle && !capture.windowTitle->empty())
            (entry += separator) += AgentEvidence::cleaned(*capture.windowTitle);
        if (capture.url) (entry += separator) += *capture.url;
        (entry += separator) += "source_id " + capture.id.rawValue;
        entry += "\n" + AgentEvidence::fenced(Text::graphemePrefix(collapsed, evidenceCharacters));
        builder.lines.push_back(std::move(entry));
    }
    const std::size_t n = captures.size();
    return builder.output(n == 1 ? "Read 1 capture" : "Read " + std::to_string(n) + " captures");
}

}  // namespace daxel
