#include "DaxelAI/Agent/Tools/GetSourceTool.hpp"

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAI/Services/Recall/PassageWindow.hpp"

namespace daxel {

namespace {

constexpr std::size_t windowCharacters = 4000;
constexpr std::size_t citationCharacters = 200;
constexpr std::string_view separator = " \u00B7 ";

}  // namespace

GetSourceTool::GetSourceTool(std::shared_ptr<SourceRecordStore> sources)
    : sources_(std::move(sources)), definition_(AgentToolDefinitions::getSource()) {}

AgentToolOutput GetSourceTool::run(const JSONValue& input, const AgentToolContext& context) {
    const AgentToolInput in{input};
    std::string id;
    try {
        id = in.requiredString("source_id");
    } catch (const AgentToolInputError& error) {
        return inputErrorOutput(error);
    }
    const auto phrase = in.string("around").value_or("");

    const auto source = sources_->source(TypedID<SourceRecord>(id));
    if (!source) return errorOutput("No source with id " + id + ". It may have been deleted.", "Source not found");
    if (AgentEvidence::exclusion(*source, context.captureSettings))
        return errorOutput("That source comes from an app or site the user has excluded, so it can't be read.",
                           "Source excluded");

    const std::string window = PassageWindow::excerpt(source->text, phrase, phrase, windowCharacters);
    std::string excerpt;
    if (!phrase.empty()) excerpt = PassageWindow::excerpt(source->text, phrase, phrase, citationCharacters);
    if (excerpt.empty()) excerpt = AgentEvidence::citationExcerpt(source->text);

    Citation citation{source->id, std::nullopt, std::move(excerpt), source->capturedAt, source->app.name,
                      source->windowTitle, source->url};
    AgentToolOutputBuilder builder;
    const Calendar* calendar = context.calendar.get();
    std::string head = builder.cite(citation) + " captured screen text" + std::string(separator) +
                       AgentDates::timeText(source->capturedAt, calendar) + std::string(separator) +
                       AgentEvidence::cleaned(source->app.name);
    if (source->windowTitle && !source->windowTitle->empty())
        (head += separator) += AgentEvidence::cleaned(*source->windowTitle);
    if (source->url) (head += separator) += *source->url;
    (head += separator) += "source_id " + source->id.rawValue;
    if (source->seenCount > 1)
        (head += separator) += "seen " + std::to_string(source->seenCount) + " times, last " +
                               AgentDates::timeText(source->lastSeenAt, calendar);
    builder.lines.push_back(head + "\n" + AgentEvidence::fenced(window));
    return builder.output("Read 1 source");
}

}  // namespace daxel
