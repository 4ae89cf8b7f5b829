// The time class of spoken-form normalisation ("3:05 pm" → "three oh five PM").

#include <array>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

struct Zone {
    std::string_view dotted;  // five bytes
    std::string_view plain;   // three bytes
    std::string_view word;
};

constexpr std::array<Zone, 6> kZones = {{{"e.s.t", "est", "EST"},
                                         {"p.s.t", "pst", "PST"},
                                         {"c.s.t", "cst", "CST"},
                                         {"m.s.t", "mst", "MST"},
                                         {"g.m.t", "gmt", "GMT"},
                                         {"u.t.c", "utc", "UTC"}}};

struct Marker {
    std::string_view form;
    std::string_view word;
};

// Longest forms first: "a.m." before "a.m" before "am".
constexpr std::array<Marker, 6> kMarkers = {{{"a.m.", "AM"},
                                             {"p.m.", "PM"},
                                             {"a.m", "AM"},
                                             {"p.m", "PM"},
                                             {"am", "AM"},
                                             {"pm", "PM"}}};

std::string words(std::uint32_t n) { return number_to_words(n); }

std::string counted(std::uint32_t n, std::string_view unit) {
    std::string out = words(n);
    out += ' ';
    out += unit;
    if (n != 1) out += 's';
    return out;
}

std::string spell_hour_minute(std::uint32_t hour, std::uint32_t minute, bool oclock) {
    if (minute >= 10) return words(hour) + " " + words(minute);
    if (minute >= 1) return words(hour) + " oh " + words(minute);
    return oclock ? words(hour) + " o'clock" : words(hour);
}

std::optional<std::string> spell_colon_time(std::string_view clock, bool oclock) {
    std::vector<std::uint32_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = clock.find(':', start);
        const auto part = parse_u32(clock.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (!part) return std::nullopt;
        parts.push_back(*part);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts.size() == 2) {
        if (parts[0] > 23 || parts[1] > 59) return std::nullopt;
        return spell_hour_minute(parts[0], parts[1], oclock);
    }
    if (parts.size() == 3) {
        if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
        return counted(parts[0], "hour") + " " + counted(parts[1], "minute") + " and " +
               counted(parts[2], "second");
    }
    return std::nullopt;
}

}  // namespace

namespace time {

std::optional<std::string> parse(std::string_view text) {
    const std::string lowered = ascii_lower(trim(text));
    std::string_view work = lowered;

    std::string_view zone;
    for (const Zone& candidate : kZones) {
        if (work.size() > 4 && ends_with(work, candidate.dotted)) {
            work.remove_suffix(candidate.dotted.size());
        } else if (ends_with(work, candidate.plain)) {
            work.remove_suffix(candidate.plain.size());
        } else {
            continue;
        }
        zone = candidate.word;
        break;
    }
    work = trim(work);

    std::string_view marker;
    for (const Marker& candidate : kMarkers) {
        if (ends_with(work, candidate.form)) {
            work.remove_suffix(candidate.form.size());
            marker = candidate.word;
            break;
        }
    }
    const std::string_view clock = trim(work);

    std::optional<std::string> spoken;
    if (clock.find(':') != std::string_view::npos) {
        spoken = spell_colon_time(clock, marker.empty());
    } else if (!marker.empty()) {
        if (const std::size_t dot = clock.find('.'); dot != std::string_view::npos) {
            const auto hour = parse_u32(clock.substr(0, dot));
            const auto minute = parse_u32(clock.substr(dot + 1));
            if (hour && minute && *hour <= 23 && *minute < 60) spoken = spell_hour_minute(*hour, *minute, false);
        } else if (const auto hour = parse_u32(clock); hour && *hour < 24) {
            spoken = words(*hour);
        }
    }
    if (!spoken) return std::nullopt;
    if (!marker.empty()) *spoken += " " + std::string(marker);
    if (!zone.empty()) *spoken += " " + std::string(zone);
    return spoken;
}

}  // namespace time
}  // namespace textnorm::tn::en
