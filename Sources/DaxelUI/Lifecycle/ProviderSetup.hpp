#pragma once
// Ready-made provider configurations that the settings screens and the setup flow add to the
// settings document: the Anthropic provider made active, and three OpenAI-compatible presets.

#include "DaxelCore/Models/Settings/AppSettings.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace daxel::ui {

class ProviderSetup {
public:
    ProviderSetup() = delete;

    enum class OpenAICompatiblePreset { ollama, lmStudio, openAI };
    static constexpr std::array<OpenAICompatiblePreset, 3> allPresets{
        OpenAICompatiblePreset::ollama, OpenAICompatiblePreset::lmStudio, OpenAICompatiblePreset::openAI};

    static std::string_view rawValue(OpenAICompatiblePreset preset);
    /// Exactly "ollama", "lmStudio" and "openAI".
    static std::optional<OpenAICompatiblePreset> preset(std::string_view rawValue);
    static std::string_view displayName(OpenAICompatiblePreset preset);
    static std::string_view baseURL(OpenAICompatiblePreset preset);
    static std::string_view model(OpenAICompatiblePreset preset);

    /// Enables and activates the first Anthropic configuration kept under the Anthropic key
    /// account, or appends a new one; returns its identifier.
    static TypedID<ProviderConfiguration> activateAnthropic(AppSettings& settings);
    /// A new configuration of the preset under a fresh identifier, its key account named after
    /// it; added nowhere.
    static ProviderConfiguration makeOpenAICompatible(OpenAICompatiblePreset preset);
};

}  // namespace daxel::ui
