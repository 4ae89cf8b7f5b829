#include "DaxelCore/Models/Settings/AISettings.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

const std::string& TaskModels::model(LLMPurpose purpose) const {
    switch (purpose) {
        case LLMPurpose::extraction:
        case LLMPurpose::reminders:
        case LLMPurpose::aboutYou: return extraction;
        case LLMPurpose::summarization: return summarization;
        case LLMPurpose::recall:
        case LLMPurpose::agentChat: return recall;
        case LLMPurpose::writing:
        case LLMPurpose::styleLearning:
        case LLMPurpose::fieldAssist: return writing;
    }
    return recall;
}

TaskModels TaskModels::anthropicDefaults() {
    return TaskModels{std::string(ModelDefaults::anthropicExtraction), std::string(ModelDefaults::anthropicSummarization),
                      std::string(ModelDefaults::anthropicRecall), std::string(ModelDefaults::anthropicWriting)};
}

bool ProviderConfiguration::isLocal() const {
    // The host as the address syntax gives it: after any user information, without the port,
    // and without the brackets of an IP literal, so "http://localhost@evil.example" is remote.
    auto components = URLComponents::parse(baseURL);
    if (!components) return false;
    auto host = components->host();
    if (!host) return false;
    std::string lower = Text::lowercased(*host);
    return lower == "localhost" || lower == "127.0.0.1" || lower == "::1" || lower == "[::1]";
}

ProviderConfiguration ProviderConfiguration::anthropic(TypedID<ProviderConfiguration> id) {
    ProviderConfiguration p;
    p.id = std::move(id);
    p.kind = ProviderKind::anthropic;
    p.displayName = "Anthropic";
    p.baseURL = std::string(ModelDefaults::anthropicBaseURL);
    p.models = TaskModels::anthropicDefaults();
    p.keychainAccount = std::string(SecretKeys::anthropicAccount);
    p.isEnabled = true;
    p.hardWritingModel = std::string(ModelDefaults::anthropicHardWriting);
    return p;
}

JSONValue daxelEncode(const ProviderConfiguration& v, CodingContext& c) {
    ObjectEncoder e(c);
    e.field("id", v.id)
        .field("kind", v.kind)
        .field("displayName", v.displayName)
        .field("baseURL", v.baseURL)
        .field("models", v.models)
        .field("keychainAccount", v.keychainAccount)
        .field("isEnabled", v.isEnabled)
        .field("anthropicAuthStyle", v.anthropicAuthStyle)
        .field("hardWritingModel", v.hardWritingModel)
        .field("anthropicWorkspaceID", v.anthropicWorkspaceID);
    return e.finish();
}

ProviderConfiguration daxelDecode(CodingTag<ProviderConfiguration>, const JSONValue& j, CodingContext& c) {
    ObjectDecoder d(j, c);
    ProviderConfiguration v;
    d.field("id", v.id).field("kind", v.kind).field("displayName", v.displayName);
    v.baseURL = decodeAddress(d, "baseURL");
    d.field("models", v.models)
        .field("keychainAccount", v.keychainAccount)
        .field("isEnabled", v.isEnabled)
        .field("anthropicAuthStyle", v.anthropicAuthStyle)
        .field("hardWritingModel", v.hardWritingModel)
        .field("anthropicWorkspaceID", v.anthropicWorkspaceID);
    return v;
}

std::optional<ProviderConfiguration> AISettings::activeProvider() const {
    if (!activeProviderID) return std::nullopt;
    for (const auto& p : providers)
        if (p.id == *activeProviderID && p.isEnabled) return p;
    return std::nullopt;
}

}  // namespace daxel
