#pragma once
// The `agent` section of the settings: the chat's models, the tool-call budget of a turn, the
// history length before compaction and whether tools may read the screen.

#include <cstdint>
#include <optional>
#include <string>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct AgentSettings {
    std::optional<std::string> defaultModelID;
    std::optional<std::string> escalatedModelID;
    int64_t maxToolCallsPerTurn = 0;
    int64_t contextCharacterBudget = 0;  ///< characters of replayed history above which it is compacted
    bool allowScreenContext = false;
    bool operator==(const AgentSettings&) const = default;
};
DAXEL_RECORD(AgentSettings, defaultModelID, escalatedModelID, maxToolCallsPerTurn, contextCharacterBudget,
             allowScreenContext)

}  // namespace daxel
