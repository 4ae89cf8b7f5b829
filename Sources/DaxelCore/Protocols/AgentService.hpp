#pragma once
// The chat agent: runs one turn of a conversation and starts new conversations.

#include <optional>
#include <string>

#include "DaxelCore/Models/AgentChat/AgentEvent.hpp"
#include "DaxelCore/Models/AgentChat/AgentTurnRequest.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once.
class AgentService {
public:
    virtual ~AgentService() = default;

    /// The events of one turn; the stream may end with an error. The turn stops when the
    /// consumer leaves.
    virtual AsyncStream<AgentEvent> send(const AgentTurnRequest& request) = 0;
    /// The new conversation; throws DaxelError when it cannot be stored.
    virtual Conversation startConversation(const ConversationOrigin& origin, const std::optional<std::string>& modelID) = 0;
};

}  // namespace daxel
