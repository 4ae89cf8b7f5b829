#pragma once
// The texts the chat agent builds for the model besides the tool definitions: the system prompt
// (from the "agent-system" resource), the context block that opens each user message, the
// summariser's user message and the two helpers that make a short conversation title.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel::AgentPrompt {

inline constexpr std::string_view promptName = "agent-system";
inline constexpr std::string_view newChatTitle = "New chat";
inline constexpr std::size_t maxTitleCharacters = 48;

/// The "agent-system" prompt trimmed, read afresh from the bundle; throws
/// DaxelError::invalidInput when it is missing or blank.
std::string system(const std::optional<std::filesystem::path>& bundle);
/// The same from the module's own bundle.
std::string system();

/// "<context>", the time line, the About-you lines and the field's lines (none for a secure
/// field), credentials redacted, "</context>".
std::string context(Date now, const Calendar& calendar, const std::optional<FieldDescriptor>& field,
                    const std::vector<std::string>& profile);
/// The lines that tell the model about the field the user is filling in.
std::vector<std::string> describe(const FieldDescriptor& field);
std::string summarizerRequest(const std::optional<std::string>& previous, std::string_view transcript);
/// A candidate title without quotes, marks and trailing punctuation, at most 48 characters;
/// "New chat" when nothing is left.
std::string clean(std::string_view title);
/// A title from the first sentence of a user message.
std::string deterministicTitle(std::string_view text);

/// The text's white-space runs as single spaces, cut to `limit` characters plus "…".
std::string clip(std::string_view text, std::optional<std::size_t> limit);

}  // namespace daxel::AgentPrompt
