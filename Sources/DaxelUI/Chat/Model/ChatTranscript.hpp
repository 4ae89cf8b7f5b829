#pragma once
// What one chat shows: its turns, each a question of the user or an answer of the assistant made
// of reply text, groups of tool steps and proposed drafts. The agent's event stream is folded into
// it while an answer streams (`apply`), and the stored messages of a conversation rebuild it
// (`build`), so that a live answer and the same answer reloaded look alike. Nothing here throws:
// a failure of the agent becomes a turn state that carries a sentence for the user.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/AgentChat/AgentEvent.hpp"
#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/DraftProposal.hpp"
#include "DaxelCore/Models/AgentChat/ToolCall.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel::ui {

/// One tool call of the assistant as its answer shows it.
struct ChatToolStep {
    ToolCall call;                     ///< as last reported
    std::optional<ToolResult> result;  ///< absent until the tool has finished

    const std::string& id() const noexcept { return call.id; }
    bool isRunning() const noexcept { return call.status == ToolCallStatus::running; }
    /// The step as one line: "Searching memory…", "Found 3 items", "Reading source: failed".
    std::string line() const;

    bool operator==(const ChatToolStep&) const = default;
};
DAXEL_HASHABLE(ChatToolStep, call, result)

/// One piece of a turn: reply text (markdown), a group of tool steps shown together, or a draft.
struct ChatSegment {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Tools {
        std::vector<ChatToolStep> steps;
        bool operator==(const Tools&) const = default;
    };
    struct Draft {
        DraftProposal draft;
        bool operator==(const Draft&) const = default;
    };
    using Value = std::variant<Text, Tools, Draft>;
    Value value;

    static ChatSegment text(std::string text) { return {Text{std::move(text)}}; }
    static ChatSegment tools(std::vector<ChatToolStep> steps) { return {Tools{std::move(steps)}}; }
    static ChatSegment draft(DraftProposal draft) { return {Draft{std::move(draft)}}; }

    bool operator==(const ChatSegment&) const = default;
};
DAXEL_HASHABLE(ChatSegment::Text, text)
DAXEL_HASHABLE(ChatSegment::Tools, steps)
DAXEL_HASHABLE(ChatSegment::Draft, draft)
inline size_t hashValue(const ChatSegment& s) { return hashOf(s.value); }

struct ChatTurn {
    enum class Role { user, assistant };

    struct State {
        /// A saved question, or an answer that ended normally.
        struct Complete {
            bool operator==(const Complete&) const = default;
        };
        /// A question shown at once, not yet saved by the agent.
        struct Pending {
            bool operator==(const Pending&) const = default;
        };
        /// An answer that is receiving events.
        struct Streaming {
            bool operator==(const Streaming&) const = default;
        };
        /// An answer stopped before it finished.
        struct Cancelled {
            bool operator==(const Cancelled&) const = default;
        };
        /// A stored answer that was still being written when it was last saved.
        struct Interrupted {
            bool operator==(const Interrupted&) const = default;
        };
        /// The sentence that tells the user why the answer failed.
        struct Failed {
            std::string message;
            bool operator==(const Failed&) const = default;
        };
        using Value = std::variant<Complete, Pending, Streaming, Cancelled, Interrupted, Failed>;
        Value value;

        static State complete() { return {Complete{}}; }
        static State pending() { return {Pending{}}; }
        static State streaming() { return {Streaming{}}; }
        static State cancelled() { return {Cancelled{}}; }
        static State interrupted() { return {Interrupted{}}; }
        static State failed(std::string message) { return {Failed{std::move(message)}}; }

        template <class Case>
        bool is() const noexcept {
            return std::holds_alternative<Case>(value);
        }
        bool operator==(const State&) const = default;
    };

    std::string id;
    Role role = Role::user;
    std::optional<TypedID<ChatMessage>> messageID;
    std::vector<ChatSegment> segments;  ///< a user turn holds exactly one text segment
    std::vector<Citation> citations;
    std::vector<std::string> followUps;
    std::optional<LLMUsage> usage;
    std::optional<std::string> modelID;
    std::optional<RecallDegradation> degradation;
    State state = State::complete();
    Date createdAt;

    /// The non-empty texts, in order, joined with a blank line.
    std::string text() const;
    /// Whether `text()` is not empty, without joining it.
    bool hasText() const;
    std::vector<ChatToolStep> toolSteps() const;
    std::vector<DraftProposal> drafts() const;
    /// Pending or streaming.
    bool isLive() const noexcept;
    /// Streaming with nothing to show yet apart from finished tool steps.
    bool isAwaitingOutput() const;

    bool operator==(const ChatTurn&) const = default;
};
DAXEL_HASHABLE(ChatTurn::State::Complete)
DAXEL_HASHABLE(ChatTurn::State::Pending)
DAXEL_HASHABLE(ChatTurn::State::Streaming)
DAXEL_HASHABLE(ChatTurn::State::Cancelled)
DAXEL_HASHABLE(ChatTurn::State::Interrupted)
DAXEL_HASHABLE(ChatTurn::State::Failed, message)
inline size_t hashValue(const ChatTurn::State& s) { return hashOf(s.value); }
DAXEL_HASHABLE(ChatTurn, id, role, messageID, segments, citations, followUps, usage, modelID, degradation, state,
               createdAt)

/// The turns of one chat, oldest first. A plain value, changed in place by its operations.
class ChatTranscript {
public:
    std::vector<ChatTurn> turns;

    ChatTranscript() = default;
    explicit ChatTranscript(std::vector<ChatTurn> turns) : turns(std::move(turns)) {}

    bool isEmpty() const noexcept { return turns.empty(); }
    /// The last user turn, or null.
    const ChatTurn* lastUserTurn() const;
    /// The last turn when it is an answer; null when the transcript ends with a question.
    const ChatTurn* lastAssistantTurn() const;
    std::optional<std::string> lastUserText() const;

    /// Folds one event of the agent's stream into the transcript.
    void apply(const AgentEvent& event, Date now);
    /// The turns of a stored conversation, from its messages oldest first.
    static ChatTranscript build(const std::vector<ChatMessage>& messages);

    /// Shows a question at once, before the agent has saved it.
    void appendPendingUserTurn(std::string question, Date at);
    void dropLastAssistantTurn();
    /// Removes the last question and every turn after it.
    void dropFromLastUserTurn();
    /// Removes the last question still pending, with every turn after it, and gives its text.
    std::optional<std::string> removePendingUserTurn();
    /// Stops a streaming answer: it becomes cancelled, its running steps cancelled.
    void markLiveTurnCancelled();

    /// The sentence for the user of a failed turn.
    static std::string describe(const AgentFailure& failure);
    /// The live answer closed with its saved message.
    static ChatTurn finalize(ChatTurn live, const ChatMessage& message);
    /// `existing` followed by `newSegments`: consecutive texts join with a blank line,
    /// consecutive tool steps form one group (a step with a known call id replaces the earlier
    /// one), drafts stand alone.
    static std::vector<ChatSegment> appending(std::vector<ChatSegment> newSegments, std::vector<ChatSegment> existing);
    /// The segments of one stored message's blocks.
    static std::vector<ChatSegment> segments(const std::vector<ChatContentBlock>& blocks);

    bool operator==(const ChatTranscript&) const = default;

private:
    /// The position of the streaming answer, opened when the last turn is none.
    std::size_t ensureLiveTurn(Date now);
    /// Folds one stored assistant message into the turns.
    void mergeStored(const ChatMessage& message);
    static void absorbMetadata(const ChatMessage& message, ChatTurn& turn, bool isFinal);
    /// Changes, in every tool group, the first step with the call id; false when none has it.
    static bool updatingStep(const std::string& id, std::vector<ChatSegment>& segments,
                             const std::function<void(ChatToolStep&)>& change);
};
DAXEL_HASHABLE(ChatTranscript, turns)

}  // namespace daxel::ui
