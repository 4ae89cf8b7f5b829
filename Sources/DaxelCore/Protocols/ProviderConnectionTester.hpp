#pragma once
// Checks a provider configuration from the settings screens, and asks a provider's server which
// models it has.

#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"

#include <string>
#include <vector>

namespace daxel {

/// May be called from any thread, several at once.
class ProviderConnectionTester {
public:
    virtual ~ProviderConnectionTester() = default;

    /// The verdict of one test; every failure is reported as a health value, never thrown.
    virtual ProviderHealth testConnection(const ProviderConfiguration& configuration) = 0;

    /// The models the provider's server lists, in its order; empty when it lists none, when it
    /// cannot be asked (not an OpenAI-compatible server, or one off this computer while cloud
    /// processing is off) and on every failure. Never thrown.
    virtual std::vector<std::string> listModels(const ProviderConfiguration&) { return {}; }
};

}  // namespace daxel
