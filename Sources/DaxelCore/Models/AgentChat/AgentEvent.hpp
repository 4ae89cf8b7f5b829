#pragma once
// The steps of a running chat turn, and why a turn ended without an answer.

#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"
#include "DaxelCore/Models/AgentChat/DraftProposal.hpp"
#include "DaxelCore/Models/AgentChat/ToolCall.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// Why a turn ended without an answer. A value carried by the `failed` event, not thrown.
struct AgentFailure {
    struct ModelUnavailable {
        static constexpr std::string_view caseName = "modelUnavailable";
        RecallDegradation degradation;
        bool operator==(const ModelUnavailable&) const = default;
    };
    struct Refused {
        static constexpr std::string_view caseName = "refused";
        bool operator==(const Refused&) const = default;
    };
    struct Cancelled {
        static constexpr std::string_view caseName = "cancelled";
        bool operator==(const Cancelled&) const = default;
    };
    /// The conversation could not be read or written; the storage error's text.
    struct Storage {
        static constexpr std::string_view caseName = "storage";
        std::string message;
        bool operator==(const Storage&) const = default;
    };
    /// Any other failure; its user-facing description, credentials already removed.
    struct Other {
        static constexpr std::string_view caseName = "other";
        std::string message;
        bool operator==(const Other&) const = default;
    };
    using Value = std::variant<ModelUnavailable, Refused, Cancelled, Storage, Other>;
    Value value;

    static AgentFailure modelUnavailable(RecallDegradation degradation) { return {ModelUnavailable{std::move(degradation)}}; }
    static AgentFailure refused() { return {Refused{}}; }
    static AgentFailure cancelled() { return {Cancelled{}}; }
    static AgentFailure storage(std::string message) { return {Storage{std::move(message)}}; }
    static AgentFailure other(std::string message) { return {Other{std::move(message)}}; }

    bool operator==(const AgentFailure&) const = default;
};
DAXEL_SINGLE_PAYLOAD(AgentFailure::ModelUnavailable, degradation)
DAXEL_RECORD(AgentFailure::Refused)
DAXEL_RECORD(AgentFailure::Cancelled)
DAXEL_SINGLE_PAYLOAD(AgentFailure::Storage, message)
DAXEL_SINGLE_PAYLOAD(AgentFailure::Other, message)
DAXEL_PAYLOAD_ENUM(AgentFailure)

/// One step of a running turn. Never encoded.
struct AgentEvent {
    struct UserMessageSaved {
        ChatMessage message;
        bool operator==(const UserMessageSaved&) const = default;
    };
    struct AssistantMessageStarted {
        TypedID<ChatMessage> messageID;
        bool operator==(const AssistantMessageStarted&) const = default;
    };
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };
    struct ToolStarted {
        ToolCall call;
        bool operator==(const ToolStarted&) const = default;
    };
    struct ToolFinished {
        ToolCall call;
        ToolResult result;
        bool operator==(const ToolFinished&) const = default;
    };
    struct CitationAdded {
        Citation citation;
        bool operator==(const CitationAdded&) const = default;
    };
    struct DraftProposed {
        DraftProposal draft;
        bool operator==(const DraftProposed&) const = default;
    };
    struct Usage {
        LLMUsage usage;
        bool operator==(const Usage&) const = default;
    };
    struct Degraded {
        RecallDegradation degradation;
        bool operator==(const Degraded&) const = default;
    };
    struct Finished {
        ChatMessage message;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        AgentFailure failure;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<UserMessageSaved, AssistantMessageStarted, TextDelta, ToolStarted, ToolFinished,
                               CitationAdded, DraftProposed, Usage, Degraded, Finished, Failed>;
    Value value;

    static AgentEvent userMessageSaved(ChatMessage m) { return {UserMessageSaved{std::move(m)}}; }
    static AgentEvent assistantMessageStarted(TypedID<ChatMessage> id) { return {AssistantMessageStarted{std::move(id)}}; }
    static AgentEvent textDelta(std::string text) { return {TextDelta{std::move(text)}}; }
    static AgentEvent toolStarted(ToolCall call) { return {ToolStarted{std::move(call)}}; }
    static AgentEvent toolFinished(ToolCall call, ToolResult result) {
        return {ToolFinished{std::move(call), std::move(result)}};
    }
    static AgentEvent citation(Citation c) { return {CitationAdded{std::move(c)}}; }
    static AgentEvent draftProposed(DraftProposal d) { return {DraftProposed{std::move(d)}}; }
    static AgentEvent usage(LLMUsage u) { return {Usage{u}}; }
    static AgentEvent degraded(RecallDegradation d) { return {Degraded{std::move(d)}}; }
    static AgentEvent finished(ChatMessage m) { return {Finished{std::move(m)}}; }
    static AgentEvent failed(AgentFailure f) { return {Failed{std::move(f)}}; }

    bool operator==(const AgentEvent&) const = default;
};
DAXEL_HASHABLE(AgentEvent::UserMessageSaved, message)
DAXEL_HASHABLE(AgentEvent::AssistantMessageStarted, messageID)
DAXEL_HASHABLE(AgentEvent::TextDelta, text)
DAXEL_HASHABLE(AgentEvent::ToolStarted, call)
DAXEL_HASHABLE(AgentEvent::ToolFinished, call, result)
DAXEL_HASHABLE(AgentEvent::CitationAdded, citation)
DAXEL_HASHABLE(AgentEvent::DraftProposed, draft)
DAXEL_HASHABLE(AgentEvent::Usage, usage)
DAXEL_HASHABLE(AgentEvent::Degraded, degradation)
DAXEL_HASHABLE(AgentEvent::Finished, message)
DAXEL_HASHABLE(AgentEvent::Failed, failure)
inline size_t hashValue(const AgentEvent& e) { return hashOf(e.value); }

}  // namespace daxel
