#pragma once
// A model provider that can also run a call with tools.

#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Protocols/LLMProvider.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

class ToolUseLLMProvider : public virtual LLMProvider {
public:
    /// Text deltas, tool uses started and ready with their input, then the completed response;
    /// the stream may end with an error. Its call stops when the consumer leaves.
    virtual AsyncStream<LLMToolStreamEvent> streamWithTools(const LLMToolRequest& request) = 0;
};

}  // namespace daxel
