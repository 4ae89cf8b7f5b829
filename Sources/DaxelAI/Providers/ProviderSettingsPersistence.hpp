#pragma once
// What an Anthropic provider learns about its server (the key's header, the key's workspace)
// written back into its configuration in the settings, so the next provider built from the
// settings starts from it.

#include <memory>
#include <string_view>

#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"

namespace daxel::ProviderSettingsPersistence {

/// An Anthropic provider with the refusal fallback on, whose resolved style and adopted
/// workspace are stored on the provider entry of the settings with the configuration's id
/// (nothing is stored when the settings hold no such entry). The callbacks wait for the
/// settings to be saved and never fail: a failed save is let go.
std::shared_ptr<AnthropicProvider> makeAnthropic(const ProviderConfiguration& configuration, std::string_view apiKey,
                                                 std::shared_ptr<SettingsStore> settings,
                                                 std::shared_ptr<HTTPTransport> transport, RetryPolicy retryPolicy,
                                                 double requestTimeout);

}  // namespace daxel::ProviderSettingsPersistence
