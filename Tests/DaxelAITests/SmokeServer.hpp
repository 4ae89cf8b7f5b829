#pragma once
// The user's own OpenAI-compatible server for the optional real-model checks: set
// DAXEL_OPENAI_SMOKE_URL to its base address (e.g. http://localhost:11434/v1) and
// DAXEL_OPENAI_SMOKE_MODEL to a model it serves; DAXEL_OPENAI_SMOKE_KEY is sent when set.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"

namespace daxel::testing {

struct SmokeServer {
    std::shared_ptr<OpenAICompatibleProvider> provider;
    std::string model;
};

/// The server the environment names, or none (the checks then skip).
inline std::optional<SmokeServer> smokeServer(double timeout = 120) {
    const char* url = std::getenv("DAXEL_OPENAI_SMOKE_URL");
    const char* model = std::getenv("DAXEL_OPENAI_SMOKE_MODEL");
    if (!url || !*url || !model || !*model) return std::nullopt;
    const char* key = std::getenv("DAXEL_OPENAI_SMOKE_KEY");
    ProviderConfiguration c;
    c.kind = ProviderKind::openAICompatible;
    c.displayName = "Smoke";
    c.baseURL = url;
    return SmokeServer{std::make_shared<OpenAICompatibleProvider>(c, key ? std::optional<std::string>(key) : std::nullopt,
                                                                  std::make_shared<CurlHTTPTransport>(),
                                                                  RetryPolicy(1, 0.8, 20, 30), timeout),
                       model};
}

}  // namespace daxel::testing
