#pragma once
// Which provider and which model serve a model call: every call of the application asks a
// provider source for its purpose and gets a gated provider, the model and the configuration.

#include <memory>
#include <stop_token>
#include <string>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Protocols/LLMProvider.hpp"

namespace daxel {

struct ResolvedLLM {
    /// Always a TransmissionGatedProvider around the real provider.
    std::shared_ptr<LLMProvider> provider;
    /// The model to put into the request.
    std::string modelID;
    /// The configuration the provider was built from.
    ProviderConfiguration configuration;
};

class LLMProviderSource {
public:
    virtual ~LLMProviderSource() = default;
    /// Throws DaxelError when no provider can serve the purpose now.
    virtual ResolvedLLM resolve(LLMPurpose purpose, bool preferStrongest) = 0;
    ResolvedLLM resolve(LLMPurpose purpose) { return resolve(purpose, false); }
};

}  // namespace daxel
