#pragma once
// The definitions of the agent's eight tools as the model reads them: name, description and
// argument schema. Each tool returns its own as its definition.

#include <vector>

#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"

namespace daxel::AgentToolDefinitions {

LLMToolDefinition searchMemory();
LLMToolDefinition getEntity();
LLMToolDefinition recentActivity();
LLMToolDefinition getSource();
LLMToolDefinition timeline();
LLMToolDefinition currentContext();
LLMToolDefinition proposeDraft();
LLMToolDefinition videoTranscript();

/// All eight in the order the standard registry offers them.
std::vector<LLMToolDefinition> all();

}  // namespace daxel::AgentToolDefinitions
