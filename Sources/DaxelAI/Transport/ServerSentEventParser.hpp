#pragma once
// Server-sent events, one line at a time. The transport never delivers the blank lines that
// separate events, so every "data" line yields its event at once, carrying the name of the
// "event" line before it; consecutive "data" lines are not joined.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct ServerSentEvent {
    std::optional<std::string> event;  ///< the event name in force for this data line
    std::string data;

    bool operator==(const ServerSentEvent&) const = default;
};
DAXEL_HASHABLE(ServerSentEvent, event, data)

/// One per streamed response.
class ServerSentEventParser {
public:
    /// Feeds one line without its terminator; returns the event of a "data" line, none for
    /// every other line. Field names are compared exactly ("Data" is an unknown field).
    std::optional<ServerSentEvent> consume(std::string_view line);

    /// The name from the most recent "event" line not yet used.
    const std::optional<std::string>& pendingEvent() const { return pendingEvent_; }

private:
    std::optional<std::string> pendingEvent_;
};

}  // namespace daxel
