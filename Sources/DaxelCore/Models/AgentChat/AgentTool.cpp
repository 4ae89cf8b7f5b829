#include "DaxelCore/Models/AgentChat/AgentTool.hpp"

namespace daxel {

AgentToolRegistry::AgentToolRegistry(const std::vector<std::shared_ptr<AgentTool>>& list) {
    for (const auto& t : list) registerTool(t);
}

void AgentToolRegistry::registerTool(std::shared_ptr<AgentTool> tool) {
    const std::string name = tool->definition().name;
    std::erase_if(tools, [&](const std::shared_ptr<AgentTool>& t) { return t->definition().name == name; });
    tools.push_back(std::move(tool));
}

std::shared_ptr<AgentTool> AgentToolRegistry::tool(std::string_view name) const {
    for (const auto& t : tools)
        if (t->definition().name == name) return t;
    return nullptr;
}

std::vector<LLMToolDefinition> AgentToolRegistry::definitions() const {
    std::vector<LLMToolDefinition> out;
    out.reserve(tools.size());
    for (const auto& t : tools) out.push_back(t->definition());
    return out;
}

}  // namespace daxel
