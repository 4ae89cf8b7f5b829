#include "DaxelAI/Secrets/DeveloperKeyImport.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::DeveloperKeyImport {

namespace {

/// The variable's value trimmed of white space and line breaks; empty when it is not set.
std::string trimmedVariable(const Environment& environment, std::string_view name) {
    auto found = environment.find(name);
    if (found == environment.end()) return {};
    return std::string(Text::trimmingWhiteSpace(found->second));
}

}  // namespace

Outcome importAnthropicKeyIfNeeded(SecretStore& store, const Environment& environment) {
    const std::string account(SecretKeys::anthropicAccount);
    auto stored = store.secret(account);
    if (stored && !Text::trimmingWhiteSpace(*stored).empty()) return Outcome::alreadyPresent;
    std::string key = trimmedVariable(environment, SecretKeys::anthropicEnvironmentVariable);
    if (key.empty()) return Outcome::notAvailable;
    store.setSecret(key, account);
    return Outcome::imported;
}

void activateAnthropic(AppSettings& settings, const Environment& environment) {
    auto& providers = settings.ai.providers;
    ProviderConfiguration* chosen = nullptr;
    for (auto& provider : providers) {
        if (provider.kind == ProviderKind::anthropic && provider.keychainAccount == SecretKeys::anthropicAccount) {
            chosen = &provider;
            break;
        }
    }
    if (!chosen) {
        providers.push_back(ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>::make()));
        chosen = &providers.back();
    }
    chosen->isEnabled = true;
    std::string workspace = trimmedVariable(environment, SecretKeys::anthropicWorkspaceEnvironmentVariable);
    if (!workspace.empty() && chosen->anthropicWorkspaceID.value_or("").empty()) {
        chosen->anthropicWorkspaceID = workspace;
    }
    settings.ai.activeProviderID = chosen->id;
    settings.privacy.cloudProcessingEnabled = true;
}

void runAtStartUp(SecretStore& store, SettingsStore& settings, const Environment& environment, const Log& log) {
    auto mode = environment.find(localProviderEnvironmentVariable);
    if (mode == environment.end() || mode->second != "1") return;
    try {
        if (importAnthropicKeyIfNeeded(store, environment) != Outcome::imported) return;
        settings.update([&](AppSettings& document) { activateAnthropic(document, environment); });
        log(LogLevel::info, "Imported the Anthropic API key from the environment into the Keychain.");
    } catch (const std::exception& error) {
        log(LogLevel::error, "Developer key import failed: " + localizedDescription(error));
    }
}

}  // namespace daxel::DeveloperKeyImport
