#include "DaxelRetrieval/Recall/AbstentionMessage.hpp"

namespace daxel::AbstentionMessage {

std::string describe(const DateInterval& interval, const Calendar& calendar) {
    const TimeZone& zone = calendar.timeZone();
    const Date start = interval.start;
    const Date end = interval.end();
    const Date last = end > start ? end.adding(-1) : end;
    if (calendar.startOfDay(start) == calendar.startOfDay(last)) {
        // A whole calendar day is "on" that day even when the clocks change and it lasts 23 hours.
        const auto wholeDay = calendar.interval(CalendarUnit::day, start);
        const bool isWholeDay = wholeDay && wholeDay->start == start && wholeDay->end() == end;
        if (end.secondsSince(start) < 86399 && !isWholeDay)
            return "between " + formatDate(start, "MMM d, HH:mm", zone) + " and " + formatDate(end, "HH:mm", zone);
        return "on " + formatDate(start, "MMM d", zone);
    }
    return "between " + formatDate(start, "MMM d", zone) + " and " + formatDate(last, "MMM d", zone);
}

std::string nothingFound(const HybridRetrievalOutput& output, const Calendar& calendar) {
    std::string first;
    switch (output.analysis.intent) {
        case QueryIntent::recall: first = "I couldn't find anything about that"; break;
        case QueryIntent::decisionLookup: first = "I couldn't find a recorded decision about that"; break;
        case QueryIntent::commitmentLookup: first = "I couldn't find a commitment about that"; break;
        case QueryIntent::whatWasIDoing: first = "I don't have any captured activity"; break;
        case QueryIntent::personProfile: first = "I don't have anything about that person"; break;
        case QueryIntent::meetingSummary: first = "I couldn't find that meeting"; break;
    }
    if (!output.effectiveFilters.capturedWithin) return first + " in your memory.";
    return first + " " + describe(*output.effectiveFilters.capturedWithin, calendar) + ".";
}

std::string unknownNames(const std::vector<std::string>& names) {
    std::string joined;
    if (names.size() == 1) {
        joined = names[0];
    } else if (names.size() == 2) {
        joined = names[0] + " or " + names[1];
    } else {
        for (std::size_t i = 0; i + 1 < names.size(); ++i) joined += (i > 0 ? ", " : "") + names[i];
        if (!names.empty()) joined += ", or " + names.back();
    }
    return "I couldn't find anything about " + joined + " in your memory, so I can't answer that without guessing.";
}

}  // namespace daxel::AbstentionMessage
