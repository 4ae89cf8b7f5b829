// A key that works only inside one workspace: when the server refuses a request for naming no
// workspace, the provider lists the key's workspaces once per session state and adopts the
// workspace when there is exactly one.

#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"

#include "DaxelAI/Providers/ProviderEndpoint.hpp"
#include "DaxelAI/Providers/ProviderErrorMapping.hpp"

namespace daxel {

namespace {

constexpr double listingTimeout = 30;

}  // namespace

std::optional<AnthropicRequestBody> AnthropicProvider::discoverWorkspace(const AnthropicRequestBody& body,
                                                                         const std::stop_token& token) const {
    // A workspace that is set already was not enough: the failure stands.
    if (state_->workspaceID()) return std::nullopt;
    if (!state_->beginWorkspaceDiscovery()) return std::nullopt;
    std::vector<AnthropicWorkspace> workspaces;
    try {
        workspaces = listWorkspaces(token);
    } catch (const DaxelError& error) {
        if (error.is<DaxelError::Cancelled>()) throw;  // a cancelled listing stays a cancellation
        throw AnthropicWorkspaces::choiceRequired(descriptor_.displayName, std::current_exception());
    } catch (...) {
        throw AnthropicWorkspaces::choiceRequired(descriptor_.displayName, std::current_exception());
    }
    if (workspaces.size() != 1) throw AnthropicWorkspaces::choiceRequired(descriptor_.displayName, workspaces);
    state_->adoptWorkspace(workspaces.front().id);
    if (onWorkspaceResolved_) onWorkspaceResolved_(workspaces.front());
    return body;  // sent again; the next exchange names the adopted workspace
}

std::vector<AnthropicWorkspace> AnthropicProvider::listWorkspaces(std::stop_token token) const {
    requireKey();
    const AnthropicAuthStyle style = state_->authStyle().value_or(AnthropicAuthStyle::apiKeyHeader);
    HTTPHeaders headers = authHeaders(style, {});
    headers["accept"] = "application/json";
    const HTTPRequest request{
        ProviderEndpoint::address(configuration_.baseURL, {"v1", "organizations", "workspaces"}, {{"limit", "100"}}), "GET",
        std::move(headers), {}, listingTimeout};
    HTTPResponse response(0, {}, {});
    try {
        response = transport_->send(request, token);
    } catch (...) {
        throw ProviderErrorMapping::error(descriptor_.displayName, std::current_exception());
    }
    if (!response.isSuccess())
        throw ProviderErrorMapping::error(descriptor_.displayName, response.status, response.headers, response.body);
    auto workspaces = AnthropicWorkspaces::parse(response.body);
    if (!workspaces) throw DaxelError::invalidModelOutput("The workspace list could not be read.");
    return std::move(*workspaces);
}

}  // namespace daxel
