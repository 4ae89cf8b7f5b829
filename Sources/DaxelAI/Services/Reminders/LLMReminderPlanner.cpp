#include "DaxelAI/Services/Reminders/LLMReminderPlanner.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/QuoteLocation.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr double furthestPast = 129600;          // 36 hours
constexpr double furthestAhead = 366 * 86400.0;  // 366 days
constexpr std::size_t minimumTitle = 3;
constexpr std::size_t maximumTitle = 140;
constexpr int32_t bareDateHour = 9;

JSONValue nullable(const JSONValue& schema) {
    return JSONValue::object(
        {{"anyOf", JSONValue::array({schema, JSONValue::object({{"type", "null"}})})}});
}

std::string stringMember(const JSONValue& item, std::string_view key) {
    const JSONValue* value = item.find(key);
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

/// The due word occurs, letter case ignored, in one of the sources' text and window title.
bool isStated(const std::string& dueWord, const std::vector<SourceRecord>& sources) {
    const std::string word = Text::caseFolded(dueWord);
    for (const auto& source : sources)
        if (Text::caseFolded(source.text + " " + source.windowTitle.value_or("")).find(word) != std::string::npos)
            return true;
    return false;
}

}  // namespace

const StructuredOutputSchema& LLMReminderPlanner::schema() {
    static const StructuredOutputSchema schema{
        "record_reminders",
        "Which candidates are the user's own actions.",
        SchemaBuilder::object({{"reminders", SchemaBuilder::array(SchemaBuilder::object({
                                                 {"memory_id", SchemaBuilder::string()},
                                                 {"owner", SchemaBuilder::enumeration({"user", "other", "unclear"})},
                                                 {"action", SchemaBuilder::string()},
                                                 {"source_id", SchemaBuilder::string()},
                                                 {"quote", SchemaBuilder::string()},
                                                 {"due", nullable(SchemaBuilder::string())},
                                                 {"due_word", nullable(SchemaBuilder::string())},
                                                 {"confidence", SchemaBuilder::number()},
                                             }))}}),
    };
    return schema;
}

LLMReminderPlanner::LLMReminderPlanner(std::shared_ptr<LLMProviderSource> providers, int64_t batchSize,
                                       int64_t maxCharactersPerSource, double minimumConfidence, PromptReader prompts)
    : providers_(std::move(providers)),
      batchSize_(batchSize),
      maxCharactersPerSource_(maxCharactersPerSource),
      minimumConfidence_(minimumConfidence),
      prompts_(std::move(prompts)) {}

std::optional<Date> LLMReminderPlanner::parseLocal(std::string_view text, const TimeZone& timeZone) {
    for (const std::string_view pattern : {"yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm"})
        if (auto date = parseDate(text, pattern, timeZone)) return date;
    // The day is read in UTC, where every day has its midnight; 09:00 is then found in the zone.
    const auto day = parseDate(text, "yyyy-MM-dd", TimeZone::utc());
    if (!day) return std::nullopt;
    const auto numbers = GregorianCalendar(TimeZone::utc()).calendarDay(*day);
    if (!numbers) return std::nullopt;
    return GregorianCalendar(timeZone).date(numbers->year, numbers->month, numbers->day, bareDateHour, 0);
}

std::string LLMReminderPlanner::userMessage(const std::vector<ReminderCandidate>& batch, Date now,
                                            const std::optional<std::string>& userName,
                                            const TimeZone& timeZone) const {
    std::vector<std::string> sections;
    sections.push_back("Now: " + PromptFormatting::today(now, timeZone));
    sections.push_back("Time zone: " + timeZone.identifier);
    if (userName && !userName->empty()) sections.push_back("The user is: " + *userName);
    const auto characters = static_cast<std::size_t>(std::max<int64_t>(maxCharactersPerSource_, 0));
    for (const auto& candidate : batch) {
        // Everything inside the candidate block is kept from closing it, the captured texts
        // included.
        std::string block = "<candidate memory_id=\"" + candidate.memory.id.rawValue + "\">\nStatement: " +
                            PromptFormatting::escapeBlock(candidate.memory.statement, "candidate") + "\n";
        for (const auto& source : candidate.sources)
            block += PromptFormatting::escapeBlock(PromptFormatting::sourceBlock(source, characters), "candidate") + "\n";
        block += "</candidate>";
        sections.push_back(std::move(block));
    }
    return PromptFormatting::joined(sections, "\n\n");
}

std::vector<PlannedReminder> LLMReminderPlanner::validate(const std::vector<JSONValue>& items,
                                                          const std::vector<ReminderCandidate>& batch, Date now,
                                                          const TimeZone& timeZone, double minimumConfidence) {
    std::unordered_map<std::string, const ReminderCandidate*> index;
    for (const auto& candidate : batch) index.try_emplace(candidate.memory.id.rawValue, &candidate);
    std::unordered_set<std::string> handled;
    std::vector<PlannedReminder> planned;
    for (const auto& item : items) {
        const JSONValue* memoryID = item.find("memory_id");
        if (!memoryID || !memoryID->stringValue()) continue;
        const auto found = index.find(*memoryID->stringValue());
        if (found == index.end()) continue;
        // An item spends its memory's only chance before any other check.
        if (!handled.insert(found->first).second) continue;
        const ReminderCandidate& candidate = *found->second;

        if (stringMember(item, "owner") != "user") continue;
        const JSONValue* confidence = item.find("confidence");
        if ((confidence && confidence->isNumber() ? *confidence->doubleValue() : 0.0) < minimumConfidence) continue;

        const JSONValue* sourceID = item.find("source_id");
        if (!sourceID || !sourceID->stringValue()) continue;
        const auto source = std::find_if(candidate.sources.begin(), candidate.sources.end(),
                                         [&](const SourceRecord& s) { return s.id.rawValue == *sourceID->stringValue(); });
        if (source == candidate.sources.end()) continue;

        const JSONValue* quoteValue = item.find("quote");
        if (!quoteValue || !quoteValue->stringValue()) continue;
        const std::string quote(Text::trimmingWhiteSpace(*quoteValue->stringValue()));
        if (!EvidenceGrounding::isGrounded(QuoteLocation::reference(*source, quote), SourceRecordMap{{source->id, *source}}))
            continue;

        const std::string title(Text::trimmingWhiteSpace(stringMember(item, "action")));
        const std::size_t length = Text::graphemeCount(title);
        if (length < minimumTitle || length > maximumTitle || title.find("[REDACTED") != std::string::npos) continue;

        std::optional<Date> dueAt;
        const JSONValue* due = item.find("due");
        const std::optional<Date> date = due && due->stringValue() ? parseLocal(*due->stringValue(), timeZone) : std::nullopt;
        const std::string dueWord = stringMember(item, "due_word");
        if (date && !Text::trimmingSpacesAndTabs(dueWord).empty() && isStated(dueWord, candidate.sources)) {
            if (date->secondsSince(now) < -furthestPast) continue;
            if (date->secondsSince(now) <= furthestAhead) dueAt = date;
        }
        planned.push_back(PlannedReminder{candidate.memory.id, title, dueAt, quote, source->app.name});
    }
    return planned;
}

std::vector<PlannedReminder> LLMReminderPlanner::planBatch(const std::vector<ReminderCandidate>& batch, Date now,
                                                           const std::optional<std::string>& userName,
                                                           const TimeZone& timeZone) const {
    const ResolvedLLM resolved = providers_->resolve(LLMPurpose::reminders);
    LLMRequest request;
    request.purpose = LLMPurpose::reminders;
    request.modelID = resolved.modelID;
    request.system = prompts_(DaxelAIModule::Prompt::reminderPlannerSystem);
    request.messages = {LLMMessage::user(userMessage(batch, now, userName, timeZone))};
    request.maxTokens = maxTokens;
    request.effort = LLMEffort::low;
    for (const auto& candidate : batch)
        for (const auto& source : candidate.sources) request.includedSourceIDs.push_back(source.id);
    const StructuredLLMResponse reply = resolved.provider->completeStructured(request, schema(), {});
    const JSONValue* reminders = reply.value.find("reminders");
    static const std::vector<JSONValue> none;
    return validate(reminders && reminders->arrayValue() ? *reminders->arrayValue() : none, batch, now, timeZone,
                    minimumConfidence_);
}

std::vector<PlannedReminder> LLMReminderPlanner::plan(const std::vector<ReminderCandidate>& candidates, Date now,
                                                      const std::optional<std::string>& userName,
                                                      const TimeZone& timeZone) {
    if (batchSize_ < 1 || candidates.empty()) return {};
    const auto size = static_cast<std::size_t>(batchSize_);
    std::vector<PlannedReminder> planned;
    for (std::size_t start = 0; start < candidates.size(); start += size) {
        const std::vector<ReminderCandidate> batch(
            candidates.begin() + static_cast<std::ptrdiff_t>(start),
            candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), start + size)));
        auto reminders = planBatch(batch, now, userName, timeZone);
        planned.insert(planned.end(), std::make_move_iterator(reminders.begin()), std::make_move_iterator(reminders.end()));
    }
    return planned;
}

}  // namespace daxel
