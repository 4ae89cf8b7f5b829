#include "DaxelAI/Providers/LLMProviderConnectionTester.hpp"

#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/ProviderSettingsPersistence.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

/// One attempt: the standard policy's delays never come into play.
RetryPolicy singleAttempt() { return RetryPolicy(1, 0.8, 20, 30); }

}  // namespace

LLMProviderConnectionTester::LLMProviderConnectionTester(std::shared_ptr<SettingsStore> settings,
                                                         std::shared_ptr<SecretStore> secrets,
                                                         std::shared_ptr<HTTPTransport> transport, Clock clock)
    : settings_(std::move(settings)), secrets_(std::move(secrets)), transport_(std::move(transport)), clock_(std::move(clock)) {}

ProviderHealth LLMProviderConnectionTester::testConnection(const ProviderConfiguration& configuration) {
    const bool isLocal = configuration.isLocal();
    if (!isLocal && !settings_->current().privacy.cloudProcessingEnabled) return ProviderHealth::blockedByPrivacySettings();

    // A key typed in Settings is tested once it is stored; a failed read counts as no key.
    std::optional<std::string> key;
    try {
        key = Text::trimmedNonEmpty(secrets_->secret(configuration.keychainAccount));
    } catch (...) {
    }
    const bool anthropic = configuration.kind == ProviderKind::anthropic;
    if (!key && (anthropic || !isLocal)) return ProviderHealth::missingKey();

    LLMRequest request;
    request.purpose = LLMPurpose::recall;
    request.modelID = configuration.models.recall;
    request.messages = {LLMMessage::user(std::string(probeMessage))};
    request.maxTokens = 64;
    if (anthropic) request.effort = LLMEffort::low;

    std::shared_ptr<LLMProvider> provider;
    if (anthropic) {
        provider = ProviderSettingsPersistence::makeAnthropic(configuration, key.value_or(""), settings_, transport_,
                                                              singleAttempt(), requestTimeout);
    } else {
        provider = std::make_shared<OpenAICompatibleProvider>(configuration, key, transport_, singleAttempt(), requestTimeout);
    }

    try {
        const Date start = clock_();
        const LLMResponse response = provider->complete(request, {});
        const Date end = clock_();
        return ProviderHealth::ok(response.modelID, end.secondsSince(start));
    } catch (const DaxelError& error) {
        return health(error, configuration.models.recall);
    } catch (const std::exception& error) {
        return ProviderHealth::unreachable(ProviderErrorMapping::redacted(error.what()).value_or("an unexpected error"));
    } catch (...) {
        return ProviderHealth::unreachable("an unexpected error");
    }
}

std::vector<std::string> LLMProviderConnectionTester::listModels(const ProviderConfiguration& configuration) {
    if (configuration.kind != ProviderKind::openAICompatible) return {};
    try {
        if (!configuration.isLocal() && !settings_->current().privacy.cloudProcessingEnabled) return {};
        std::optional<std::string> key;
        try {
            key = Text::trimmedNonEmpty(secrets_->secret(configuration.keychainAccount));
        } catch (...) {
        }
        return OpenAICompatibleProvider(configuration, key, transport_, singleAttempt(), listTimeout).listModels();
    } catch (...) {
        return {};
    }
}

ProviderHealth LLMProviderConnectionTester::health(const DaxelError& error, std::string_view model) {
    if (error.is<DaxelError::ProviderNotConfigured>()) return ProviderHealth::missingKey();
    if (error.is<DaxelError::CloudSendBlocked>()) return ProviderHealth::blockedByPrivacySettings();
    if (const auto* rejected = error.as<DaxelError::ProviderRejected>()) {
        const std::string message = Text::lowercased(rejected->message);
        if (rejected->status == 401 || rejected->status == 403 || message.find("workspace") != std::string::npos)
            return ProviderHealth::unauthorized(rejected->message);
        if (rejected->status == 404 || message.find("model") != std::string::npos)
            return ProviderHealth::modelUnavailable(std::string(model), rejected->message);
    }
    return ProviderHealth::unreachable(error.errorDescription());
}

}  // namespace daxel
