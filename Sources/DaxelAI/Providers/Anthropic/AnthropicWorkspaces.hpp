#pragma once
// Workspaces of an Anthropic organisation: some keys work only inside one, and every request of
// such a key names it in a header. Here: the header, the test that recognises the server's
// refusal of a key that names no workspace, the reading of the workspace listing, and the error
// the user reads when no single workspace can be chosen.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct AnthropicWorkspace {
    std::string id;
    std::string name;
    bool operator==(const AnthropicWorkspace&) const = default;
};
DAXEL_HASHABLE(AnthropicWorkspace, id, name)

namespace AnthropicWorkspaces {

inline constexpr std::string_view header = "anthropic-workspace-id";

/// True for a 400 or 403 whose error message (letter case ignored) mentions the workspace
/// header or says the key is "scoped to a workspace".
bool isMissingWorkspaceError(int64_t status, std::string_view body);

/// The active workspaces of a listing reply, in its order: elements with a non-empty "id" that
/// are not archived; the name falls back to the id. None when the body is not JSON or has no
/// "data" array. Only the page received is read.
std::optional<std::vector<AnthropicWorkspace>> parse(std::string_view body);

/// providerRejected (status 400) telling the user to set the workspace in Settings, ending with
/// what the listing found: up to ten workspaces as "name (id)", or that none is active.
DaxelError choiceRequired(std::string_view provider, const std::vector<AnthropicWorkspace>& listing);
/// The same, for a listing that failed with `failure` (its description redacted).
DaxelError choiceRequired(std::string_view provider, const std::exception_ptr& failure);

}  // namespace AnthropicWorkspaces

}  // namespace daxel
