#pragma once
// The due time named in typed reminder text ("call Noor tomorrow 5pm", "rent on the 3rd of May",
// "standup at 9"): our own reader of English date and time phrases. Only the first phrase in the
// text counts; a phrase already past is kept within a minute's slack, moved a day on when it is
// only a clock time, and dropped when it names a day, a weekday or a month, or is written with a
// slash or a dash. The text itself is never changed. Stateless; safe on any thread.

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Regex.hpp"

#include <optional>
#include <string_view>

namespace daxel::ui {

struct ReminderTime {
    /// One phrase read from the text: the instant it names and its place in the text (UTF-8 bytes).
    struct Phrase {
        Date date;
        TextRange range;
        bool operator==(const Phrase&) const = default;
    };

    /// The first date or time phrase of the text, resolved against `now` in `zone`.
    static std::optional<Phrase> firstPhrase(std::string_view text, Date now, const TimeZone& zone);

    /// The due time the text names, or none.
    static std::optional<Date> detect(std::string_view text, Date now, const TimeZone& zone);
    /// The same in the user's current time zone.
    static std::optional<Date> detect(std::string_view text, Date now);

    static constexpr double pastSlack = 60;
    static constexpr double pastShift = 86'400;
};

}  // namespace daxel::ui
