#include "DaxelAI/Providers/Anthropic/AnthropicWorkspaces.hpp"

#include <algorithm>

#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::AnthropicWorkspaces {

namespace {

constexpr std::string_view choicePrefix =
    "This API key is not scoped to a workspace. Set the workspace ID in Settings \u203A Model providers.";
constexpr std::size_t listedAtMost = 10;

}  // namespace

bool isMissingWorkspaceError(int64_t status, std::string_view body) {
    if (status != 400 && status != 403) return false;
    const std::string message = Text::lowercased(ProviderErrorMapping::apiMessage(body).value_or(""));
    return message.find(header) != std::string::npos || message.find("scoped to a workspace") != std::string::npos;
}

std::optional<std::vector<AnthropicWorkspace>> parse(std::string_view body) {
    const auto json = ReplyReading::parsed(body);
    const JSONValue* data = json ? json->find("data") : nullptr;
    if (!data || !data->isArray()) return std::nullopt;
    std::vector<AnthropicWorkspace> workspaces;
    for (const auto& element : *data->arrayValue()) {
        const JSONValue* id = element.find("id");
        if (!id || !id->stringValue() || id->stringValue()->empty()) continue;
        if (const JSONValue* archived = element.find("archived_at"); archived && !archived->isNull()) continue;
        const JSONValue* name = element.find("name");
        workspaces.push_back({*id->stringValue(), name && name->stringValue() ? *name->stringValue() : *id->stringValue()});
    }
    return workspaces;
}

DaxelError choiceRequired(std::string_view provider, const std::vector<AnthropicWorkspace>& listing) {
    std::string message(choicePrefix);
    if (listing.empty()) {
        message += " No active workspaces are visible to this key.";
    } else {
        message += " Available: ";
        const std::size_t count = std::min(listing.size(), listedAtMost);
        for (std::size_t i = 0; i < count; ++i) {
            if (i) message += ", ";
            message += listing[i].name + " (" + listing[i].id + ")";
        }
        message += ".";
    }
    return DaxelError::providerRejected(std::string(provider), 400, std::move(message));
}

DaxelError choiceRequired(std::string_view provider, const std::exception_ptr& failure) {
    // A description the redactor cannot vouch for is not shown.
    const std::string description =
        ProviderErrorMapping::redacted(localizedDescription(failure)).value_or("the reason could not be shown");
    return DaxelError::providerRejected(std::string(provider), 400,
                                        std::string(choicePrefix) + " The key cannot list workspaces (" + description + ").");
}

}  // namespace daxel::AnthropicWorkspaces
