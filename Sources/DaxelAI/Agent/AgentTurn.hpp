#pragma once
// One agent turn: answers one chat request. It loads the conversation, stores the question
// with its context block and an empty reply, then answers through the streaming tool loop (or,
// for a provider without tool use, from one memory search it runs itself), stores every tool
// round and the final reply, and reports each step through `emit`. A provider problem before
// any text gives a degraded reply with the closest sources; any other failure stores what was
// shown and ends with `failed`.
//
// A turn runs on one task; only its tool runs fan out, to child tasks that touch none of its
// state. Every event is emitted from the turn's task, in order.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "DaxelAI/Agent/AgentCitations.hpp"
#include "DaxelAI/Agent/ToolUsingAgent.hpp"
#include "DaxelCore/Models/AgentChat/AgentEvent.hpp"
#include "DaxelCore/Models/AgentChat/AgentTurnRequest.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Protocols/ToolUseLLMProvider.hpp"

namespace daxel {

/// The creation times of the messages a turn stores: strictly increasing whole milliseconds,
/// each after the conversation's newest stored message, whatever the clock does.
struct TurnStamps {
    std::shared_ptr<const WallClock> clock;
    std::optional<int64_t> lastMillisecond;

    /// The middle of the next millisecond handed out.
    Date next();
    /// Whole milliseconds since 1970, rounded down.
    static int64_t millisecond(Date d);
};

class AgentTurn {
public:
    using Emit = std::function<void(AgentEvent)>;

    /// What a turn tells the model and stores for the fixed cases.
    static constexpr std::string_view emptyAnswer = "I couldn't come up with an answer to that. Try asking it another way.";
    static constexpr std::string_view refusedMessage = "The model declined this request.";
    static constexpr std::string_view stepLimitNote =
        "I ran out of steps for this question before finishing. Ask me to continue, or narrow the question.";
    static constexpr std::string_view budgetUsedUp = "Tool budget for this turn is used up; answer with what you have.";
    static constexpr std::string_view incompleteReply = "the reply ended without completing";
    static constexpr std::string_view roundSeparator = "\n\n";

    AgentTurn(const ToolUsingAgent& agent, AgentTurnRequest request, Emit emit);

    /// Runs the turn to its end; never throws. `token` stops it.
    void run(std::stop_token token);

    static void validate(std::string_view text);
    /// The error's text for the model or a stored status, credentials redacted.
    static std::string describe(const std::exception_ptr& error);
    static AgentFailure failure(const std::exception_ptr& error);

private:
    struct ToolOutcome {
        struct Output {
            AgentToolOutput output;
        };
        struct Failure {
            std::string message;
        };
        std::variant<Output, Failure> value;
    };
    struct IndexedCall {
        std::size_t index = 0;
        ToolCall call;
    };

    void prepare();
    void answer();
    void toolLoop(ToolUseLLMProvider& provider, const std::string& model);
    void runTools(const LLMToolResponse& response);
    std::map<std::size_t, ToolOutcome> execute(const std::vector<IndexedCall>& calls, const AgentToolContext& context);
    void finishRefused();
    void finalize(const std::optional<LLMToolResponse>& response, const std::optional<std::string>& note);
    /// Stores the reply complete with these blocks and citations and its follow-up questions,
    /// names the chat, emits `finished`, then refines the title.
    void completeReply(std::vector<ChatContentBlock> blocks, std::vector<Citation> citations);
    void answerWithoutTools(LLMProvider& provider, const std::string& model);
    void summarizeIfNeeded();
    void appendUserMessage(std::string_view text);
    void saveInterrupted(const ChatMessageStatus& status);
    void degrade(const RecallDegradation& reason);
    void applyDeterministicTitle();
    void refineTitle();

    /// One plain request to the summarisation model; throws its errors.
    LLMResponse askSmallModel(std::string_view system, std::string message, int64_t maxTokens);
    ToolCall announcedCall(const std::string& id, const std::string& name, const JSONValue& input);
    DraftProposal completed(DraftProposal draft, const ToolCall& call) const;
    AgentToolContext toolContext() const;
    void addUsage(const std::optional<LLMUsage>& response);
    void checkCancelled() const;
    /// Saves the message; returns it as stored.
    ChatMessage save(const ChatMessage& message);

    ToolUsingAgent agent;
    AgentTurnRequest request;
    Emit emit;
    Conversation conversation;
    AppSettings settings;
    std::vector<ChatMessage> history;
    TurnStamps stamps;
    ChatMessage reply;
    std::string question;
    std::optional<FieldDescriptor> field;
    AgentCitationRegistry registry;
    std::string displayText;
    std::string roundText;
    std::map<std::string, ToolCall> startedCalls;
    std::optional<ChatMessage> pendingRound;
    std::vector<DraftProposal> drafts;
    std::optional<LLMUsage> usage;
    std::optional<std::string> modelID;
    int64_t toolCallsUsed = 0;
    int64_t requestCount = 0;
    bool finalized = false;
    std::stop_token token_;
};

}  // namespace daxel
