#pragma once
// What every tool of the chat agent is built from: reading the model's arguments with fixed
// sentences for the model when they are wrong, the date forms tools read and print, the schema
// pieces of the tool definitions, the output builder that marks cited evidence with a
// tool-local placeholder, and the loading of source records without those of excluded apps and
// websites.

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Settings/CaptureSettings.hpp"
#include "DaxelCore/Models/Runtime/DropReason.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// A bad tool argument, told to the model in one sentence, which it gets back unchanged as the
/// tool's failed result.
class AgentToolInputError : public std::exception {
public:
    explicit AgentToolInputError(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

/// The input object of one tool call, read member by member on demand.
struct AgentToolInput {
    JSONValue value;

    /// The member trimmed of white space; none unless it is a string with something left.
    std::optional<std::string> string(std::string_view key) const;
    std::string requiredString(std::string_view key) const;
    /// A whole number clamped into lo…hi; `fallback` (unclamped) when absent or null.
    int64_t integer(std::string_view key, std::pair<int64_t, int64_t> range, int64_t fallback) const;
    /// The listed strings, each one of `allowed`; none when absent, null or empty.
    std::optional<std::vector<std::string>> strings(std::string_view key, const std::set<std::string>& allowed) const;
    /// The numbers of the array truncated toward zero; other elements (and numbers no 64-bit
    /// integer can hold) are skipped.
    std::vector<int64_t> integers(std::string_view key) const;
    std::optional<Date> date(std::string_view key, const Calendar& calendar) const;
    /// since…until; a missing end is the later of the start and now; none when neither is given.
    std::optional<DateInterval> dateRange(std::string_view since, std::string_view until,
                                          const AgentToolContext& context) const;

private:
    /// The member; none when it is missing or the input is no object.
    const JSONValue* member(std::string_view key) const;
};

namespace AgentDates {
/// ISO 8601 internet date-times (with or without a fraction), or "yyyy-MM-dd'T'HH:mm:ss",
/// "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd HH:mm" and "yyyy-MM-dd" in the calendar's zone.
std::optional<Date> parse(std::string_view text, const Calendar& calendar);
/// "9:05" for an instant of today, otherwise "Oct 12, 9:05", in the calendar's zone.
std::string shortText(Date instant, const Calendar& calendar);
/// The instant to the second with its zone offset, "2026-10-12T09:00:00+02:00" (or "…Z" in
/// UTC), in the calendar's zone; UTC without a calendar.
std::string timeText(Date instant, const Calendar* calendar);
}  // namespace AgentDates

namespace AgentToolSchema {
JSONValue enumArray(const std::vector<std::string>& values, std::string_view description);
JSONValue object(const std::vector<std::pair<std::string, JSONValue>>& required,
                 const std::vector<std::pair<std::string, JSONValue>>& optional);
JSONValue integerArray(std::string_view description);
/// {"type": "string", "description": …} and {"type": "integer", "description": …}.
JSONValue string(std::string_view description);
JSONValue integer(std::string_view description);
}  // namespace AgentToolSchema

/// A tool's output lines and the evidence they cite, each cited item marked with "⟦k⟧".
struct AgentToolOutputBuilder {
    /// The most characters of content a tool hands back.
    static constexpr std::size_t maxCharacters = 6000;
    static constexpr std::string_view cutMarker = "[\u2026more results were cut to fit; narrow the request to see them]";

    std::vector<std::string> lines;
    std::vector<Citation> citations;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;

    /// Records the citation; returns the placeholder that starts its evidence line.
    std::string cite(const Citation& citation);
    /// The lines joined, credentials redacted, cut to size.
    AgentToolOutput output(std::string displayResult, std::optional<DraftProposal> draft = std::nullopt) const;
};

namespace AgentCitationPlaceholder {
/// Each "⟦k⟧" becomes "[numbers[k-1]]"; one out of range disappears.
std::string resolve(std::string_view text, const std::vector<int64_t>& numbers);
}  // namespace AgentCitationPlaceholder

/// The answer to a bad argument: the sentence for the model, marked as an error, and
/// "Couldn't run" on the tool step.
AgentToolOutput inputErrorOutput(const AgentToolInputError& error);
/// An answer the tool gives as an error with its own step text; nothing cited.
AgentToolOutput errorOutput(std::string content, std::string displayResult);
/// A plain answer with nothing cited.
AgentToolOutput plainOutput(std::string content, std::string displayResult);

/// The texts tools put before the model. Characters are user-perceived characters throughout.
namespace AgentEvidence {
/// Every run of white space (line breaks included) as one blank, none at the ends.
std::string collapse(std::string_view text);
/// The citation brackets "⟦" and "⟧" written as "[" and "]", so only the tool's own
/// placeholders carry them.
std::string markerSafe(std::string_view text);
/// Marker-safe, every double quote an apostrophe and every line feed a blank: for names,
/// titles and labels that stand inside one line.
std::string cleaned(std::string_view text);
/// The first `maxCharacters` characters followed by "…" when the text is longer.
std::string shortened(std::string_view text, std::size_t maxCharacters);
/// "“" + the text shortened to 40 characters + "”".
std::string quoted(std::string_view text);
/// "<evidence>", the text marker-safe and unable to close the block, "</evidence>", one line each.
std::string fenced(std::string_view text);
/// The first 200 characters of the collapsed text: what a citation shows of a source.
std::string citationExcerpt(std::string_view text);
/// Why the record's app or website is withheld now; none when it is not.
std::optional<DropReason> exclusion(const SourceRecord& record, const CaptureSettings& settings);
/// The citation of a memory: its first evidence whose record is permitted, with the evidence's
/// quote or else the start of the record's text; none when no evidence is permitted.
std::optional<Citation> memoryCitation(const Memory& memory, const SourceRecordMap& permitted);

/// The records of the ids, without those of excluded apps and hosts; store errors pass on.
SourceRecordMap permittedSources(const std::vector<TypedID<SourceRecord>>& ids, SourceRecordStore& store,
                                 const CaptureSettings& settings);
}  // namespace AgentEvidence

}  // namespace daxel
