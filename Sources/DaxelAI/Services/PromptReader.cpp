#include "DaxelAI/Services/PromptReader.hpp"

namespace daxel {

PromptReader bundledPrompts() {
    return [](DaxelAIModule::Prompt prompt) { return DaxelAIModule::prompt(prompt); };
}

PromptReader promptsIn(std::optional<std::filesystem::path> bundle) {
    return [bundle = std::move(bundle)](DaxelAIModule::Prompt prompt) { return DaxelAIModule::prompt(prompt, bundle); };
}

}  // namespace daxel
