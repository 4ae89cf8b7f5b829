#pragma once
// The wording of the system's values for the user, shared by every screen: errors, times, sizes,
// call purposes, insertion outcomes, degraded answers, graph vocabulary, ledger outcomes,
// confidences and provider checks; and two checks of what the user typed as a website or an
// application identifier.
//
// Times and sizes are formatted through ICU for a locale (by default the user's, ICU's default):
// - `relative`: ICU's relative date-time formatter, short style, numeric ("5 min. ago",
//   "in 2 hr."), in the largest whole unit of the distance: seconds under a minute, minutes,
//   hours, days under a week, weeks under 30 days, months under 365 days, then years.
// - `byteCount`: powers of 1000. Under 1000 bytes "N bytes" ("1 byte"), 0 is "Zero KB"; then
//   KB with no fraction digit, MB with one, GB and TB with two (halves rounded away from zero),
//   the number in the locale's form;
//   a value that would round to 1000 of a unit is given in the next one.
// - `timestamp`: ICU's medium date and short time pattern of the locale ("Dec 17, 2026, 10:31 AM")
//   in the user's time zone; `date` and `time` each half alone, `abbreviatedMonthDay` the day.

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace daxel::ui::DisplayText {

/// A DaxelError's fixed description; "Cancelled." for a cancellation; else the error's own text.
std::string errorMessage(const std::exception& error);
std::string errorMessage(const std::exception_ptr& error);

/// `locale` is an ICU locale identifier ("en_US"); empty means the user's.
std::string relative(Date date, Date now, std::string_view locale = {});
/// How long ago a past moment was, for lists of what happened: `relative`, but a moment after
/// `now` (a clock set back, a row written a few milliseconds ahead) counts as `now`, and less than
/// a second reads "now" rather than "in 0 sec.".
std::string age(Date date, Date now, std::string_view locale = {});
/// The same distance in ICU's long style with named forms where the locale has them
/// ("yesterday", "3 hours ago", "now").
std::string relativeNamed(Date date, Date now, std::string_view locale = {});
std::string byteCount(int64_t bytes, std::string_view locale = {});
/// `timeZone` is a zone identifier; empty means the user's.
std::string timestamp(Date date, std::string_view locale = {}, std::string_view timeZone = {});
/// The abbreviated date alone ("Dec 17, 2026") and the short time alone ("10:31 AM").
std::string date(Date date, std::string_view locale = {}, std::string_view timeZone = {});
std::string time(Date date, std::string_view locale = {}, std::string_view timeZone = {});
/// The abbreviated month name and the day ("Dec 17"), with the year when asked ("Dec 17, 2026").
std::string abbreviatedMonthDay(Date date, bool withYear, std::string_view locale = {}, std::string_view timeZone = {});
/// The date in a fixed pattern ("yyyy-MM-dd HHmm") with the locale's calendar and symbols.
std::string patterned(Date date, std::string_view pattern, std::string_view locale = {}, std::string_view timeZone = {});
/// A whole number with the locale's grouping ("1,234").
std::string integer(int64_t value, std::string_view locale = {});

std::string purpose(LLMPurpose purpose);

struct Degradation {
    std::string text;
    bool isProblem = false;
    std::optional<SettingsTab> settingsTab;
    bool operator==(const Degradation&) const = default;
};
/// Why an answer fell back to showing captures; no value reads as `noProvider`.
Degradation recallDegradation(const std::optional<RecallDegradation>& degradation);

std::string insertion(const InsertionOutcome& outcome);

/// The host a typed website names, lower case and without "www."; none when it names none.
std::optional<std::string> normalizedHost(std::string_view text);
bool isPlausibleBundleID(std::string_view text);
/// Drops the "«" and "»" that full-text search puts around matched words.
std::string plainSnippet(std::string_view text);

std::string nodeKind(NodeKind kind);
std::string layer(MemoryLayer layer);
std::string outcome(TransmissionOutcome outcome);
/// "35%".
std::string confidence(Confidence confidence);

struct Health {
    std::string text;
    bool isHealthy = false;
    bool operator==(const Health&) const = default;
};
Health health(const ProviderHealth& health);

}  // namespace daxel::ui::DisplayText
