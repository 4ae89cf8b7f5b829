#include "DaxelAI/Providers/ProviderSettingsPersistence.hpp"

#include <functional>

namespace daxel::ProviderSettingsPersistence {

namespace {

/// Applies `change` to the first provider entry with the id; a failure to save is let go.
void updateEntry(SettingsStore& settings, const TypedID<ProviderConfiguration>& id,
                 const std::function<void(ProviderConfiguration&)>& change) {
    try {
        settings.update([&](AppSettings& document) {
            for (auto& entry : document.ai.providers)
                if (entry.id == id) {
                    change(entry);
                    return;
                }
        });
    } catch (...) {
    }
}

}  // namespace

std::shared_ptr<AnthropicProvider> makeAnthropic(const ProviderConfiguration& configuration, std::string_view apiKey,
                                                 std::shared_ptr<SettingsStore> settings,
                                                 std::shared_ptr<HTTPTransport> transport, RetryPolicy retryPolicy,
                                                 double requestTimeout) {
    const auto id = configuration.id;
    return std::make_shared<AnthropicProvider>(
        configuration, apiKey, std::move(transport), std::move(retryPolicy), requestTimeout, true,
        [settings, id](AnthropicAuthStyle style) {
            updateEntry(*settings, id, [style](ProviderConfiguration& entry) { entry.anthropicAuthStyle = style; });
        },
        [settings, id](const AnthropicWorkspace& workspace) {
            updateEntry(*settings, id, [&workspace](ProviderConfiguration& entry) { entry.anthropicWorkspaceID = workspace.id; });
        });
}

}  // namespace daxel::ProviderSettingsPersistence
