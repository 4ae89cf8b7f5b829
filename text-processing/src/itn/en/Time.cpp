// Spoken clock times as digits: "two thirty p m" gives "02:30 p.m.", "quarter to five" gives
// "04:45", "ten to six p m e s t" gives "05:50 p.m. est".

#include <array>

#include "DaxelCore/Support/Text.hpp"
#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::time {
namespace {

namespace Text = daxel::Text;

constexpr std::array<std::string_view, 12> kHours{"one", "two",   "three", "four", "five",   "six",
                                                  "seven", "eight", "nine", "ten",  "eleven", "twelve"};

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> list) {
    for (const std::string_view entry : list)
        if (entry == word) return true;
    return false;
}

/// The hour before the one spoken after "to".
Int128 hourBefore(Int128 hour) { return hour == 1 ? 12 : hour - 1; }

std::string twoDigits(Int128 value) {
    const std::string digits = words::decimal(value);
    return value >= 0 && value < 10 ? "0" + digits : digits;
}

/// The written marker of " a m", " am", " p m" or " pm", in the case of the input's letters.
std::string markerOf(char letter, std::string_view written) {
    bool lowerLetter = false;
    for (std::size_t offset = 0; offset < written.size();) {
        const char32_t c = Text::decodeCodePoint(written, offset);
        if (Text::isAlphabetic(c) && !Text::isUppercase(c)) lowerLetter = true;
    }
    if (lowerLetter) return std::string(1, letter) + ".m.";
    return std::string(1, static_cast<char>(letter - 32)) + ".M.";
}

struct Clock {
    std::string_view input;  // trimmed, without zone and marker
    std::string_view work;   // its lower-cased copy
    std::string marker;
    std::string zone;
    bool qualified() const { return !marker.empty() || !zone.empty(); }
};

std::optional<std::string> quarterOrHalfPast(const Clock& clock) {
    const std::string_view work = clock.work;
    for (const auto& [prefix, minute] : {std::pair<std::string_view, int>{"quarter past ", 15}, {"half past ", 30}}) {
        if (!work.starts_with(prefix)) continue;
        if (const auto hour = cardinal::words_to_number(words::withoutLeading(work, prefix)))
            return format_time(*hour, minute, clock.marker, clock.zone);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> oClock(const Clock& clock) {
    const std::string_view work = clock.work;
    if (!work.ends_with(" o'clock") && !work.ends_with(" oclock")) return std::nullopt;
    const auto hour = cardinal::words_to_number(words::withoutTrailing(words::withoutTrailing(work, " o'clock"), " oclock"));
    if (!hour) return std::nullopt;
    return format_time(*hour, 0, clock.marker, clock.zone);
}

/// "m [minutes] to h", and "... m to h" once a marker or a zone makes the phrase a time.
std::optional<std::string> toForm(const Clock& clock) {
    const auto parts = words::splitAt(clock.work, " to ");
    if (parts.size() != 2) return std::nullopt;
    const auto hour = cardinal::words_to_number(parts[1]);
    if (!hour) return std::nullopt;
    std::string_view minuteText = parts[0];
    for (const std::string_view unit : {" min", " mins", " minute", " minutes"}) minuteText = words::withoutTrailing(minuteText, unit);
    if (const auto minute = cardinal::words_to_number(minuteText))
        return format_time(hourBefore(*hour), 60 - *minute, clock.marker, clock.zone);
    if (!clock.qualified()) return std::nullopt;
    const auto minuteWords = words::split(minuteText);
    if (minuteWords.size() < 2) return std::nullopt;
    const auto minute = cardinal::words_to_number(minuteWords.back());
    if (!minute || *minute < 1 || *minute > 59 || *hour < 1 || *hour > 24) return std::nullopt;
    const auto inputWords = words::split(clock.input);
    return words::join(inputWords, 0, minuteWords.size() - 1) + " " +
           format_time(hourBefore(*hour), 60 - *minute, clock.marker, clock.zone);
}

std::optional<std::string> spokenWords(const Clock& clock) {
    const auto list = words::split(clock.work);
    if (list.empty()) return std::nullopt;
    if (list.size() == 1) {
        if (!clock.qualified()) return std::nullopt;
        const auto hour = cardinal::words_to_number(list[0]);
        if (!hour || *hour < 1 || *hour > 24) return std::nullopt;
        return format_time(*hour, 0, clock.marker, clock.zone);
    }
    std::optional<Int128> hour;
    for (std::size_t i = 0; i < kHours.size(); ++i)
        if (kHours[i] == list[0]) hour = static_cast<Int128>(i + 1);
    if (!hour) return std::nullopt;
    std::optional<Int128> minute;
    if (list.size() == 2) {
        // "seven forty" is a time; "one zero" and "two five" are digits, a time only with a
        // half of the day or a zone ("one zero p m").
        const auto value = cardinal::words_to_number(list[1]);
        if (value && *value < 60 && (*value >= 10 || clock.qualified())) minute = value;
    } else if (list.size() == 3) {
        if (list[1] == "o" || list[1] == "oh") {
            // "two oh five" is a time beside a half of the day or a zone ("two oh five p m");
            // alone it is digits ("room two oh five", "one oh one").
            const auto value = cardinal::words_to_number(list[2]);
            if (value && *value < 10 && clock.qualified()) minute = value;
        } else if (isOneOf(list[1], {"twenty", "thirty", "forty", "fifty"}) &&
                   isOneOf(list[2], {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"})) {
            const auto value = cardinal::words_to_number(words::join(list, 1));
            if (value && *value < 60) minute = value;
        }
    }
    if (!minute) return std::nullopt;
    if (*hour >= 10 && !clock.qualified() && *minute > 9) return std::nullopt;
    return format_time(*hour, *minute, clock.marker, clock.zone);
}

/// The twenty-four-hour clock: "oh seven hundred hours" is 07:00, "fourteen thirty hours" 14:30.
std::optional<std::string> militaryHours(std::string_view work) {
    if (!work.ends_with(" hours")) return std::nullopt;
    const auto list = words::split(work.substr(0, work.size() - 6));
    if (list.size() < 2) return std::nullopt;
    std::size_t next = 0;
    std::optional<Int128> hour;
    const bool leadingZero = list[0] == "oh" || list[0] == "o" || list[0] == "zero";
    if (leadingZero) {
        const auto digit = words::digitOf(list[1]);
        if (!digit || *digit == '0') return std::nullopt;
        hour = *digit - '0';
        next = 2;
    } else if (list[0] == "twenty" && list.size() >= 3 && isOneOf(list[1], {"one", "two", "three"})) {
        hour = cardinal::words_to_number(words::join(list, 0, 2));
        next = 2;
    } else {
        hour = cardinal::words_to_number(list[0]);
        next = 1;
    }
    if (!hour || *hour > 23 || next >= list.size()) return std::nullopt;
    const std::string rest = words::join(list, next);
    Int128 minute = 0;
    if (rest != "hundred") {
        // Without a leading zero or "hundred" only an hour past noon says it is this clock.
        if (!leadingZero && *hour < 13) return std::nullopt;
        const auto value = cardinal::words_to_number(rest);
        if (!value || *value > 59 || list.size() - next > 2) return std::nullopt;
        minute = *value;
    }
    return format_time(*hour, minute, "", "");
}

}  // namespace

std::string format_time(Int128 hour, Int128 minute, std::string_view marker, std::string_view zone) {
    std::string out = twoDigits(hour) + ":" + twoDigits(minute);
    if (!marker.empty()) out += " " + std::string(marker);
    if (!zone.empty()) out += " " + std::string(zone);
    return out;
}

std::optional<std::string> parse(std::string_view text) {
    std::string_view input = words::trim(text);
    const std::string lowered = words::lower(input);
    Clock clock;
    std::string_view work = lowered;
    for (const std::string_view zone : {"g m t", "gmt", "e s t", "est", "p s t", "pst", "c s t", "cst", "m s t", "mst"}) {
        if (!work.ends_with(zone)) continue;
        const std::size_t cut = words::inputOffset(input, work.size() - zone.size());
        for (const char c : input.substr(cut))
            if (c != ' ') clock.zone += c;
        input = words::trim(input.substr(0, cut));
        work = words::trim(work.substr(0, work.size() - zone.size()));
        break;
    }
    constexpr std::array<std::pair<std::string_view, char>, 7> kMarkers{{
        {" a m", 'a'}, {" am", 'a'}, {" p m", 'p'}, {" pm", 'p'},
        {" in the morning", 'a'}, {" in the afternoon", 'p'}, {" in the evening", 'p'},
    }};
    for (const auto& [ending, letter] : kMarkers) {
        if (!work.ends_with(ending)) continue;
        const std::size_t cut = words::inputOffset(input, work.size() - ending.size());
        clock.marker = ending.starts_with(" in the ") ? std::string(1, letter) + ".m." : markerOf(letter, input.substr(cut));
        input = words::trim(input.substr(0, cut));
        work = words::trim(work.substr(0, work.size() - ending.size()));
        break;
    }
    clock.input = input;
    clock.work = work;

    if (auto written = militaryHours(work)) return written;
    if (auto written = quarterOrHalfPast(clock)) return written;
    if (auto written = oClock(clock)) return written;
    if (work.starts_with("quarter to ")) {
        if (const auto hour = cardinal::words_to_number(words::withoutLeading(work, "quarter to ")))
            return format_time(hourBefore(*hour), 45, clock.marker, clock.zone);
    } else if (work.find(" to ") != std::string_view::npos) {
        if (auto written = toForm(clock)) return written;
    }
    return spokenWords(clock);
}

}  // namespace textnorm::itn::en::time
