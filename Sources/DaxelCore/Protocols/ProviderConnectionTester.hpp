#pragma once
// Checks a provider configuration from the settings screens.

#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"

namespace daxel {

/// May be called from any thread, several at once.
class ProviderConnectionTester {
public:
    virtual ~ProviderConnectionTester() = default;

    /// The verdict of one test; every failure is reported as a health value, never thrown.
    virtual ProviderHealth testConnection(const ProviderConfiguration& configuration) = 0;
};

}  // namespace daxel
