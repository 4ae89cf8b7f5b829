#include "DaxelUI/Views/Settings/ProviderEditorState.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

#include <algorithm>
#include <utility>

namespace daxel::ui {

std::string ProviderRowText::subtitle(const ProviderConfiguration& provider,
                                      const std::map<TypedID<ProviderConfiguration>, bool>& keyStatus) {
    std::string key;
    if (provider.isLocal()) {
        key = "Local";
    } else {
        auto it = keyStatus.find(provider.id);
        key = it != keyStatus.end() && it->second ? "Key in Keychain" : "No key";
    }
    std::string place = provider.baseURL;
    if (auto components = URLComponents::parse(provider.baseURL))
        if (auto host = components->host(); host && !host->empty()) place = *host;
    return place + " \u00B7 " + key;
}

std::string ProviderRowText::cloudWarning(const AISettings& ai) {
    const auto active = ai.activeProvider();
    return "Cloud processing is off, so " + (active ? active->displayName : std::string("this provider")) +
           " isn't used. Turn it on in Privacy to use it.";
}

ProviderEditorState::ProviderEditorState(ProviderConfiguration stored)
    : draft(std::move(stored)), baseURLText(draft.baseURL) {}

std::vector<std::string> ProviderEditorState::suggestions() const {
    if (draft.kind != ProviderKind::anthropic) return {};
    return {std::string(ModelDefaults::anthropicExtraction), std::string(ModelDefaults::anthropicDefault),
            std::string(ModelDefaults::anthropicHardWriting)};
}

ProviderConfiguration ProviderEditorState::resolvedDraft() const {
    ProviderConfiguration resolved = draft;
    const std::string address(Text::trimmingSpacesAndTabs(baseURLText));
    // An address holds no blanks or control characters; a line break left inside is not one.
    const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
    if (auto components = plain ? URLComponents::parse(address) : std::nullopt) {
        const auto host = components->host();
        if (components->scheme() && !components->scheme()->empty() && host && !host->empty())
            resolved.baseURL = address;
    }
    if (resolved.anthropicWorkspaceID) resolved.anthropicWorkspaceID = Text::trimmedNonEmpty(resolved.anthropicWorkspaceID);
    return resolved;
}

bool ProviderEditorState::hasChanges(const std::vector<ProviderConfiguration>& stored) const {
    auto it = std::find_if(stored.begin(), stored.end(), [&](const auto& p) { return p.id == draft.id; });
    return it != stored.end() && resolvedDraft() != *it;
}

ProviderConfiguration ProviderEditorState::save() {
    draft = resolvedDraft();
    baseURLText = draft.baseURL;
    return draft;
}

std::string ProviderEditorState::takeKey() { return std::exchange(keyEntry, std::string()); }

void ProviderEditorState::setHardWritingModel(const std::string& text) {
    draft.hardWritingModel = text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace daxel::ui
