#include "DaxelAI/Providers/SettingsLLMProviderSource.hpp"

#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Providers/ProviderEndpoint.hpp"
#include "DaxelAI/Providers/ProviderSettingsPersistence.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

ProviderConfiguration managedConfigurationFor(const ManagedModelGateway& gateway) {
    ProviderConfiguration configuration = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>::make());
    configuration.baseURL = gateway.baseURL;
    configuration.displayName = "Daxel";
    configuration.anthropicAuthStyle = AnthropicAuthStyle::apiKeyHeader;
    return configuration;
}

}  // namespace

std::string ManagedModelGateway::addressFor(std::string_view accountServiceURL) {
    return ProviderEndpoint::address(accountServiceURL, {"llm"});
}

SettingsLLMProviderSource::SettingsLLMProviderSource(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      managedConfiguration_(deps_.managed ? std::optional(managedConfigurationFor(*deps_.managed)) : std::nullopt) {}

std::string SettingsLLMProviderSource::model(LLMPurpose purpose, bool preferStrongest,
                                             const ProviderConfiguration& configuration) {
    if (purpose == LLMPurpose::writing && preferStrongest && configuration.hardWritingModel &&
        !configuration.hardWritingModel->empty()) {
        return *configuration.hardWritingModel;
    }
    return configuration.models.model(purpose);
}

ResolvedLLM SettingsLLMProviderSource::resolve(LLMPurpose purpose, bool preferStrongest) {
    const AppSettings settings = deps_.settings->current();
    ProviderConfiguration configuration;
    std::shared_ptr<LLMProvider> inner;
    if (deps_.managed && managedConfiguration_) {
        if (!settings.privacy.cloudProcessingEnabled) {
            throw DaxelError::cloudSendBlocked("Cloud processing is turned off in Privacy, so Daxel can't answer.");
        }
        std::string token;
        try {
            token = deps_.managed->accessToken();
        } catch (...) {
            throw DaxelError::providerNotConfigured("Sign in to Daxel to use the assistant.");
        }
        configuration = *managedConfiguration_;
        inner = provider(configuration, token);
    } else {
        auto active = settings.ai.activeProvider();
        if (!active) {
            throw DaxelError::providerNotConfigured(
                "No AI provider is set up. Add Anthropic in Settings \u203A Model providers.");
        }
        configuration = std::move(*active);
        if (!configuration.isLocal() && !settings.privacy.cloudProcessingEnabled) {
            throw DaxelError::cloudSendBlocked("Cloud processing is turned off, so " + configuration.displayName +
                                               " is not used.");
        }
        inner = provider(configuration, readKey(configuration));
    }
    auto gated = std::make_shared<TransmissionGatedProvider>(
        inner, deps_.gate, deps_.log, deps_.clock, [settings = deps_.settings] { return settings->current().privacy; });
    return ResolvedLLM{std::move(gated), model(purpose, preferStrongest, configuration), std::move(configuration)};
}

std::optional<std::string> SettingsLLMProviderSource::readKey(const ProviderConfiguration& configuration) {
    std::optional<std::string> stored;
    try {
        stored = deps_.secrets->secret(configuration.keychainAccount);
    } catch (...) {
        throw DaxelError::providerNotConfigured("Could not read the " + configuration.displayName +
                                                " API key from the Keychain.");
    }
    if (stored) {
        std::string_view trimmed = Text::trimmingWhiteSpace(*stored);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    if (configuration.kind == ProviderKind::openAICompatible && configuration.isLocal()) return std::nullopt;
    throw DaxelError::providerNotConfigured("Add your " + configuration.displayName +
                                            " API key in Settings \u203A Model providers.");
}

std::shared_ptr<LLMProvider> SettingsLLMProviderSource::provider(const ProviderConfiguration& configuration,
                                                                 const std::optional<std::string>& apiKey) {
    CacheKey key{configuration, apiKey ? SHA256Digest::hexString(*apiKey) : std::string()};
    std::lock_guard lock(mutex_);
    if (cache_ && cache_->first == key) return cache_->second;
    std::shared_ptr<LLMProvider> built;
    switch (configuration.kind) {
        case ProviderKind::anthropic:
            built = ProviderSettingsPersistence::makeAnthropic(configuration, apiKey.value_or(""), deps_.settings,
                                                               deps_.transport, deps_.retryPolicy, anthropicTimeout);
            break;
        case ProviderKind::openAICompatible:
            built = std::make_shared<OpenAICompatibleProvider>(configuration, apiKey, deps_.transport,
                                                               deps_.retryPolicy, openAICompatibleTimeout);
            break;
    }
    cache_.emplace(std::move(key), built);
    return built;
}

}  // namespace daxel
