#pragma once
// The vocabulary between the chat agent and its tools: the tool names, what a run gets and
// gives back, the tool protocol and the ordered registry of tools, unique by name.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/AgentChat/DraftProposal.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Settings/CaptureSettings.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

/// The names the model calls the agent's tools by.
namespace AgentToolName {
inline constexpr std::string_view searchMemory = "search_memory";
inline constexpr std::string_view getEntity = "get_entity";
inline constexpr std::string_view recentActivity = "recent_activity";
inline constexpr std::string_view getSource = "get_source";
inline constexpr std::string_view timeline = "timeline";
inline constexpr std::string_view currentContext = "current_context";
inline constexpr std::string_view proposeDraft = "propose_draft";
inline constexpr std::string_view videoTranscript = "get_video_transcript";
}  // namespace AgentToolName

/// What the agent hands every tool of one batch besides the model's input.
struct AgentToolContext {
    TypedID<Conversation> conversationID;
    Date now;  ///< the agent's clock when the batch starts
    std::optional<FieldDescriptor> field;
    CaptureSettings captureSettings;
    std::shared_ptr<const Calendar> calendar;  ///< by which tools read and print dates and times
    /// Stops when the turn is cancelled; a tool that waits should wait on it and throw
    /// CancellationError when it stops.
    std::stop_token stopToken{};
};

/// What one tool run gives back.
struct AgentToolOutput {
    std::string content;  ///< for the model
    bool isError = false;
    std::vector<Citation> citations;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;
    std::string displayResult;  ///< the short line on the tool step in the chat
    std::optional<DraftProposal> draft;
    bool operator==(const AgentToolOutput&) const = default;
};
DAXEL_HASHABLE(AgentToolOutput, content, isError, citations, includedSourceIDs, displayResult, draft)

/// One tool of the chat agent.
class AgentTool {
public:
    virtual ~AgentTool() = default;
    /// The definition offered to the model; its `name` identifies the tool.
    virtual LLMToolDefinition definition() const = 0;
    /// The title of the tool step shown for a call with this input.
    virtual std::string displayTitle(const JSONValue& input) const = 0;
    /// Runs the tool; may throw.
    virtual AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) = 0;
};

/// The tools one agent offers, in order, no two with the same definition name.
struct AgentToolRegistry {
    std::vector<std::shared_ptr<AgentTool>> tools;

    AgentToolRegistry() = default;
    /// Registers the tools one after the other.
    explicit AgentToolRegistry(const std::vector<std::shared_ptr<AgentTool>>& tools);

    /// Adds the tool last; a registered tool with the same name is removed first.
    void registerTool(std::shared_ptr<AgentTool> tool);
    /// The tool whose definition name is `name` (whole text, letter case counting), if any.
    std::shared_ptr<AgentTool> tool(std::string_view name) const;
    /// The definition of every tool, in registry order.
    std::vector<LLMToolDefinition> definitions() const;
};

}  // namespace daxel
