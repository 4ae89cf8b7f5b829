#pragma once
// How a language service reads its system prompt: from the module's resource bundle in the
// application, from a bundle of the caller's choice in tests.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "DaxelAI/DaxelAIModule.hpp"

namespace daxel {

/// The prompt's trimmed text; throws DaxelError::invalidInput when it is missing or blank.
using PromptReader = std::function<std::string(DaxelAIModule::Prompt)>;

/// Reads from the bundle the module found for the application.
PromptReader bundledPrompts();
/// Reads from the given bundle folder (none: every prompt is missing).
PromptReader promptsIn(std::optional<std::filesystem::path> bundle);

}  // namespace daxel
