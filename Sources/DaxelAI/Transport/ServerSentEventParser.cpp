#include "DaxelAI/Transport/ServerSentEventParser.hpp"

namespace daxel {

std::optional<ServerSentEvent> ServerSentEventParser::consume(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
        pendingEvent_.reset();
        return std::nullopt;
    }
    if (line.front() == ':') return std::nullopt;  // a comment

    std::string_view name = line;
    std::string_view value;
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        name = line.substr(0, colon);
        value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    }

    if (name == "event") {
        pendingEvent_ = std::string(value);
        return std::nullopt;
    }
    if (name == "data") {
        ServerSentEvent event{std::move(pendingEvent_), std::string(value)};
        pendingEvent_.reset();
        return event;
    }
    return std::nullopt;  // "id", "retry" and unknown fields
}

}  // namespace daxel
