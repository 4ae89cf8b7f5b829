#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"

namespace daxel {

std::string LLMToolResponse::text() const {
    std::string out;
    for (const auto& block : content)
        if (auto* t = std::get_if<LLMContentBlock::Text>(&block.value)) out += t->text;
    return out;
}

std::vector<LLMContentBlock::ToolUse> LLMToolResponse::toolUses() const {
    std::vector<LLMContentBlock::ToolUse> out;
    for (const auto& block : content)
        if (auto* u = std::get_if<LLMContentBlock::ToolUse>(&block.value)) out.push_back(*u);
    return out;
}

}  // namespace daxel
