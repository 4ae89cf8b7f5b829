#include "DaxelUI/Lifecycle/ProviderSetup.hpp"

#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel::ui {

namespace {

struct Row {
    std::string_view raw, name, url, model;
};

constexpr Row rows[] = {
    {"ollama", "Ollama", ModelDefaults::ollamaBaseURL, "llama3.2"},
    {"lmStudio", "LM Studio", "http://localhost:1234/v1", "local-model"},
    {"openAI", "OpenAI", "https://api.openai.com/v1", "gpt-4.1-mini"},
};

const Row& row(ProviderSetup::OpenAICompatiblePreset p) { return rows[static_cast<int>(p)]; }

}  // namespace

std::string_view ProviderSetup::rawValue(OpenAICompatiblePreset p) { return row(p).raw; }
std::string_view ProviderSetup::displayName(OpenAICompatiblePreset p) { return row(p).name; }
std::string_view ProviderSetup::baseURL(OpenAICompatiblePreset p) { return row(p).url; }
std::string_view ProviderSetup::model(OpenAICompatiblePreset p) { return row(p).model; }

std::optional<ProviderSetup::OpenAICompatiblePreset> ProviderSetup::preset(std::string_view raw) {
    for (auto p : allPresets)
        if (row(p).raw == raw) return p;
    return std::nullopt;
}

TypedID<ProviderConfiguration> ProviderSetup::activateAnthropic(AppSettings& settings) {
    for (auto& provider : settings.ai.providers) {
        if (provider.kind != ProviderKind::anthropic || provider.keychainAccount != SecretKeys::anthropicAccount)
            continue;
        provider.isEnabled = true;
        settings.ai.activeProviderID = provider.id;
        return provider.id;
    }
    auto id = TypedID<ProviderConfiguration>::make();
    settings.ai.providers.push_back(ProviderConfiguration::anthropic(id));
    settings.ai.activeProviderID = id;
    return id;
}

ProviderConfiguration ProviderSetup::makeOpenAICompatible(OpenAICompatiblePreset preset) {
    const auto token = makeUUIDString();
    const auto& r = row(preset);
    const std::string model(r.model);
    ProviderConfiguration config;
    config.id = TypedID<ProviderConfiguration>(token);
    config.kind = ProviderKind::openAICompatible;
    config.displayName = std::string(r.name);
    config.baseURL = URLComponents::parse(r.url) ? std::string(r.url) : "file:///";
    config.models = TaskModels{model, model, model, model};
    config.keychainAccount = "provider-" + token;
    config.isEnabled = true;
    return config;
}

}  // namespace daxel::ui
