#pragma once
// The application's provider source. In managed mode every call goes to the maker's hosted
// model gateway with the signed-in account's access token; in settings mode to the active
// provider of Settings › Model providers with its key from the secret store. Either way the
// provider comes wrapped in the outbound transmission gate, with the model for the purpose.
//
// The source keeps the last provider it built (one entry, keyed by the whole configuration and
// the SHA-256 digest of the key, never the key itself), so what an Anthropic provider learns in
// a session survives between calls; any change of configuration or key builds anew. Resolves
// may run on many threads at once; the cache is read and written under a lock that is never
// held while the settings, the secret store or the gateway's token are asked.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Providers/RetryPolicy.hpp"
#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelCore/Protocols/OutboundDataGate.hpp"
#include "DaxelCore/Protocols/SecretStore.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/TransmissionLog.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

/// The maker's hosted model gateway: an Anthropic-protocol endpoint reached with the account's
/// access token.
struct ManagedModelGateway {
    std::string baseURL;
    /// The account's current access token at each call; throws when there is none.
    std::function<std::string()> accessToken;

    /// The gateway's address: the account service's base address with the path component "llm"
    /// appended. Throws DaxelError::invalidInput when that is no address.
    static std::string addressFor(std::string_view accountServiceURL);
};

class SettingsLLMProviderSource final : public LLMProviderSource {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<OutboundDataGate> gate;
        std::shared_ptr<TransmissionLog> log;
        std::shared_ptr<HTTPTransport> transport;
        RetryPolicy retryPolicy = RetryPolicy::standard();
        std::shared_ptr<const WallClock> clock;
        std::optional<ManagedModelGateway> managed;  ///< present in managed mode
    };

    /// Request time-outs of the providers built here, in seconds.
    static constexpr double anthropicTimeout = 180;
    static constexpr double openAICompatibleTimeout = 300;

    explicit SettingsLLMProviderSource(Dependencies dependencies);

    using LLMProviderSource::resolve;
    ResolvedLLM resolve(LLMPurpose purpose, bool preferStrongest) override;

    /// The model of the configuration for the purpose; `preferStrongest` matters for `writing`
    /// only, which then takes the hard-writing model when one is set.
    static std::string model(LLMPurpose purpose, bool preferStrongest, const ProviderConfiguration& configuration);

    /// The configuration of the hosted gateway, fixed for the source's life; none in settings
    /// mode.
    const std::optional<ProviderConfiguration>& managedConfiguration() const noexcept { return managedConfiguration_; }

private:
    struct CacheKey {
        ProviderConfiguration configuration;
        std::string keyFingerprint;  ///< hex SHA-256 of the key, empty without one
        bool operator==(const CacheKey&) const = default;
    };

    std::optional<std::string> readKey(const ProviderConfiguration& configuration);
    std::shared_ptr<LLMProvider> provider(const ProviderConfiguration& configuration,
                                          const std::optional<std::string>& apiKey);

    const Dependencies deps_;
    const std::optional<ProviderConfiguration> managedConfiguration_;

    std::mutex mutex_;
    std::optional<std::pair<CacheKey, std::shared_ptr<LLMProvider>>> cache_;
};

}  // namespace daxel
