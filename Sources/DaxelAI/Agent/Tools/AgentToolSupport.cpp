#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace {

std::string quoted(std::string_view key) { return "`" + std::string(key) + "`"; }

/// The whole part of a finite number, when a 64-bit integer holds it.
std::optional<int64_t> truncated(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    const double whole = std::trunc(d);
    // 2^63 is the first double past the range; every double below it converts exactly.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(whole);
}

}  // namespace

const JSONValue* AgentToolInput::member(std::string_view key) const { return value.find(key); }

std::optional<std::string> AgentToolInput::string(std::string_view key) const {
    const JSONValue* m = member(key);
    if (!m || !m->isString()) return std::nullopt;
    const std::string_view trimmed = Text::trimmingWhiteSpace(*m->stringValue());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string AgentToolInput::requiredString(std::string_view key) const {
    if (auto s = string(key)) return *s;
    throw AgentToolInputError(quoted(key) + " is required and must be a non-empty string.");
}

int64_t AgentToolInput::integer(std::string_view key, std::pair<int64_t, int64_t> range, int64_t fallback) const {
    const JSONValue* m = member(key);
    if (!m || m->isNull()) return fallback;
    const auto d = m->isNumber() ? m->doubleValue() : std::nullopt;
    if (!d || !std::isfinite(*d) || std::trunc(*d) != *d)
        throw AgentToolInputError(quoted(key) + " must be an integer.");
    const auto [lo, hi] = range;
    if (auto exact = m->int64Value()) return std::clamp(*exact, lo, hi);
    // Beyond 64 bits: only the side it lies on matters.
    return *d < 0 ? lo : hi;
}

std::optional<std::vector<std::string>> AgentToolInput::strings(std::string_view key,
                                                                const std::set<std::string>& allowed) const {
    const JSONValue* m = member(key);
    if (!m || m->isNull()) return std::nullopt;
    const auto* array = m->arrayValue();
    if (!array) throw AgentToolInputError(quoted(key) + " must be an array of strings.");
    std::vector<std::string> out;
    for (const auto& element : *array) {
        const std::string* s = element.stringValue();
        if (!s || !allowed.contains(*s)) {
            std::string list;
            for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;  // std::set keeps them sorted
            throw AgentToolInputError(quoted(key) + " accepts only: " + list + ".");
        }
        out.push_back(*s);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<int64_t> AgentToolInput::integers(std::string_view key) const {
    const JSONValue* m = member(key);
    if (!m || m->isNull()) return {};
    const auto* array = m->arrayValue();
    if (!array) throw AgentToolInputError(quoted(key) + " must be an array of integers.");
    std::vector<int64_t> out;
    for (const auto& element : *array) {
        if (!element.isNumber()) continue;
        if (auto exact = element.int64Value()) {
            out.push_back(*exact);
        } else if (auto whole = truncated(element.doubleValue().value_or(NAN))) {
            out.push_back(*whole);
        }
    }
    return out;
}

std::optional<Date> AgentToolInput::date(std::string_view key, const Calendar& calendar) const {
    const JSONValue* m = member(key);
    if (!m || !m->isString()) return std::nullopt;
    const std::string_view trimmed = Text::trimmingWhiteSpace(*m->stringValue());
    if (trimmed.empty()) return std::nullopt;
    if (auto d = AgentDates::parse(trimmed, calendar)) return d;
    throw AgentToolInputError(quoted(key) +
                              " must be an ISO 8601 date or date-time, e.g. 2026-10-12 or 2026-10-12T09:00:00+02:00.");
}

std::optional<DateInterval> AgentToolInput::dateRange(std::string_view since, std::string_view until,
                                                      const AgentToolContext& context) const {
    const GregorianCalendar utc(TimeZone::utc());
    const Calendar& calendar = context.calendar ? *context.calendar : utc;
    const auto from = date(since, calendar);
    const auto to = date(until, calendar);
    if (!from && !to) return std::nullopt;
    const Date start = from.value_or(Date::fromUnixSeconds(DateText::kFirstUnixSecond));
    const Date end = to ? *to : std::max(start, context.now);
    if (start > end)
        throw AgentToolInputError(quoted(since) + " must be before " + quoted(until) + ".");
    return DateInterval::between(start, end);
}

namespace AgentDates {

std::optional<Date> parse(std::string_view text, const Calendar& calendar) {
    if (auto d = DateText::parseISO8601(text)) return d;
    if (auto d = DateText::parseISO8601WithFractionalSeconds(text)) return d;
    for (const std::string_view pattern :
         {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"})
        if (auto d = parseDate(text, pattern, calendar.timeZone())) return d;
    return std::nullopt;
}

std::string timeText(Date instant, const Calendar* calendar) {
    return formatDate(instant, "yyyy-MM-dd'T'HH:mm:ssXXXXX", calendar ? calendar->timeZone() : TimeZone::utc());
}

std::string shortText(Date instant, const Calendar& calendar) {
    const bool today = calendar.startOfDay(instant) == calendar.startOfDay(Date::systemNow());
    return formatDate(instant, today ? "H:mm" : "MMM d, H:mm", calendar.timeZone());
}

}  // namespace AgentDates

namespace AgentToolSchema {

JSONValue enumArray(const std::vector<std::string>& values, std::string_view description) {
    JSONValue::Array list;
    for (const auto& v : values) list.emplace_back(v);
    return JSONValue::object({{"type", "array"},
                              {"items", JSONValue::object({{"type", "string"}, {"enum", JSONValue(std::move(list))}})},
                              {"description", description}});
}

JSONValue object(const std::vector<std::pair<std::string, JSONValue>>& required,
                 const std::vector<std::pair<std::string, JSONValue>>& optional) {
    JSONValue properties = JSONValue::emptyObject();
    JSONValue::Array names;
    for (const auto& [name, schema] : required) {
        (*properties.mutableObject())[name] = schema;
        names.emplace_back(name);
    }
    for (const auto& [name, schema] : optional) (*properties.mutableObject())[name] = schema;
    return JSONValue::object({{"type", "object"},
                              {"properties", std::move(properties)},
                              {"required", JSONValue(std::move(names))},
                              {"additionalProperties", false}});
}

JSONValue integerArray(std::string_view description) {
    return JSONValue::object(
        {{"type", "array"}, {"items", JSONValue::object({{"type", "integer"}})}, {"description", description}});
}

JSONValue string(std::string_view description) {
    return JSONValue::object({{"type", "string"}, {"description", description}});
}

JSONValue integer(std::string_view description) {
    return JSONValue::object({{"type", "integer"}, {"description", description}});
}

}  // namespace AgentToolSchema

std::string AgentToolOutputBuilder::cite(const Citation& citation) {
    citations.push_back(citation);
    if (std::find(includedSourceIDs.begin(), includedSourceIDs.end(), citation.sourceRecordID) ==
        includedSourceIDs.end())
        includedSourceIDs.push_back(citation.sourceRecordID);
    return "\u27E6" + std::to_string(citations.size()) + "\u27E7";
}

AgentToolOutput AgentToolOutputBuilder::output(std::string displayResult, std::optional<DraftProposal> draft) const {
    std::string content = CredentialRedactor::shared().redact(PromptFormatting::joined(lines, "\n")).text;
    if (Text::graphemeCount(content) > maxCharacters) {
        content = std::string(Text::graphemePrefix(content, maxCharacters));
        content += '\n';
        content += cutMarker;
    }
    return AgentToolOutput{std::move(content), false, citations, includedSourceIDs, std::move(displayResult),
                           std::move(draft)};
}

namespace AgentCitationPlaceholder {

std::string resolve(std::string_view text, const std::vector<int64_t>& numbers) {
    static const Regex pattern("\u27E6(\\d+)\u27E7");
    std::string out(text);
    const auto matches = pattern.matches(text);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const TextRange whole = *match->utf8.at(0);
        const TextRange digits = *match->utf8.at(1);
        std::string replacement;
        // Only ASCII digits name a position; a number too long to be one vanishes.
        const std::string_view k = text.substr(digits.location, digits.length);
        const bool ascii = k.size() <= 18 && std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (ascii) {
            const auto index = std::stoll(std::string(k));
            if (index >= 1 && static_cast<size_t>(index) <= numbers.size())
                replacement = "[" + std::to_string(numbers[index - 1]) + "]";
        }
        out.replace(whole.location, whole.length, replacement);
    }
    return out;
}

}  // namespace AgentCitationPlaceholder

AgentToolOutput inputErrorOutput(const AgentToolInputError& error) {
    return errorOutput(error.message, "Couldn't run");
}

AgentToolOutput errorOutput(std::string content, std::string displayResult) {
    return AgentToolOutput{std::move(content), true, {}, {}, std::move(displayResult), std::nullopt};
}

AgentToolOutput plainOutput(std::string content, std::string displayResult) {
    return AgentToolOutput{std::move(content), false, {}, {}, std::move(displayResult), std::nullopt};
}

namespace AgentEvidence {

std::string collapse(std::string_view text) {
    std::vector<std::string> words;
    for (const auto word : Text::splitOnWhiteSpace(text)) words.emplace_back(word);
    return PromptFormatting::joined(words, " ");
}

std::string markerSafe(std::string_view text) {
    return FieldText::replacingAll(FieldText::replacingAll(text, "\u27E6", "["), "\u27E7", "]");
}

std::string cleaned(std::string_view text) { return PromptFormatting::cleanedAttribute(markerSafe(text)); }

std::string shortened(std::string_view text, std::size_t maxCharacters) {
    if (Text::graphemeCount(text) <= maxCharacters) return std::string(text);
    return std::string(Text::graphemePrefix(text, maxCharacters)) + "\u2026";
}

std::string quoted(std::string_view text) { return "\u201C" + shortened(text, 40) + "\u201D"; }

std::string fenced(std::string_view text) {
    return "<evidence>\n" + PromptFormatting::escapeBlock(markerSafe(text), "evidence") + "\n</evidence>";
}

std::string citationExcerpt(std::string_view text) {
    return std::string(Text::graphemePrefix(collapse(text), 200));
}

std::optional<DropReason> exclusion(const SourceRecord& record, const CaptureSettings& settings) {
    std::optional<std::string> host;
    if (record.url)
        if (auto components = URLComponents::parse(*record.url)) host = components->host();
    std::optional<std::string_view> bundle;
    if (record.app.bundleID) bundle = *record.app.bundleID;
    return DefaultSensitiveContentFilter::exclusion(bundle, host ? std::optional<std::string_view>(*host) : std::nullopt,
                                                    settings);
}

std::optional<Citation> memoryCitation(const Memory& memory, const SourceRecordMap& permitted) {
    for (const auto& ref : memory.provenance.evidence) {
        const auto found = permitted.find(ref.sourceRecordID);
        if (found == permitted.end()) continue;
        const SourceRecord& source = found->second;
        Citation c;
        c.sourceRecordID = source.id;
        c.memoryID = memory.id;
        c.excerpt = ref.excerpt && !ref.excerpt->empty() ? *ref.excerpt : citationExcerpt(source.text);
        c.capturedAt = source.capturedAt;
        c.appName = source.app.name;
        c.windowTitle = source.windowTitle;
        c.url = source.url;
        return c;
    }
    return std::nullopt;
}

SourceRecordMap permittedSources(const std::vector<TypedID<SourceRecord>>& ids, SourceRecordStore& store,
                                 const CaptureSettings& settings) {
    if (ids.empty()) return {};
    std::vector<TypedID<SourceRecord>> unique;
    std::unordered_set<TypedID<SourceRecord>> seen;
    for (const auto& id : ids)
        if (seen.insert(id).second) unique.push_back(id);
    SourceRecordMap out;
    for (auto& record : store.sources(unique)) {
        if (exclusion(record, settings)) continue;
        out.insert_or_assign(record.id, std::move(record));
    }
    return out;
}

}  // namespace AgentEvidence

}  // namespace daxel
