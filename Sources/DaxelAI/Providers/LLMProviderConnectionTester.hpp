#pragma once
// The connection test of a provider configuration from the settings screens: one tiny
// completion sent straight to the provider (not through the outbound gate, not written to the
// data-flow ledger), its outcome reported as a ProviderHealth. Nothing is thrown: every failure
// becomes a health value. The tester keeps no state; tests may run side by side.

#include <functional>
#include <memory>
#include <string_view>

#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelCore/Protocols/ProviderConnectionTester.hpp"
#include "DaxelCore/Protocols/SecretStore.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

class LLMProviderConnectionTester final : public ProviderConnectionTester {
public:
    using Clock = std::function<Date()>;

    static constexpr std::string_view probeMessage = "Reply with the single word: ok";
    static constexpr double requestTimeout = 30;
    static constexpr double listTimeout = 10;

    LLMProviderConnectionTester(std::shared_ptr<SettingsStore> settings, std::shared_ptr<SecretStore> secrets,
                                std::shared_ptr<HTTPTransport> transport, Clock clock = Date::systemNow);

    /// Blocked when the provider is not local and cloud processing is off (before the key is
    /// read); missing key for Anthropic, and for a server that is not local, without a stored
    /// key; otherwise the outcome of one attempt with the configuration's recall model. An
    /// Anthropic provider's learned header and workspace are written into the settings.
    ProviderHealth testConnection(const ProviderConfiguration& configuration) override;

    /// GET "…/models" of an OpenAI-compatible server, once, with its stored key when it has one;
    /// a server off this computer only while cloud processing is on.
    std::vector<std::string> listModels(const ProviderConfiguration& configuration) override;

    /// The health a provider failure stands for.
    static ProviderHealth health(const DaxelError& error, std::string_view model);

private:
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<HTTPTransport> transport_;
    Clock clock_;
};

}  // namespace daxel
