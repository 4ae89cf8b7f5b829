#pragma once
// One chat turn as the chat sessions request it: what the user asked for, in which
// conversation, with which model, for which field.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct AgentTurnKind {
    /// A new question.
    struct Send {
        static constexpr std::string_view caseName = "send";
        std::string question;
        bool operator==(const Send&) const = default;
    };
    /// Answer the user's last question again.
    struct Regenerate {
        static constexpr std::string_view caseName = "regenerate";
        bool operator==(const Regenerate&) const = default;
    };
    /// Replace the user's last question with this one.
    struct EditLastUserMessage {
        static constexpr std::string_view caseName = "editLastUserMessage";
        std::string question;
        bool operator==(const EditLastUserMessage&) const = default;
    };
    using Value = std::variant<Send, Regenerate, EditLastUserMessage>;
    Value value;

    static AgentTurnKind send(std::string question) { return {Send{std::move(question)}}; }
    static AgentTurnKind regenerate() { return {Regenerate{}}; }
    static AgentTurnKind editLastUserMessage(std::string question) { return {EditLastUserMessage{std::move(question)}}; }

    bool operator==(const AgentTurnKind&) const = default;
};
DAXEL_SINGLE_PAYLOAD(AgentTurnKind::Send, question)
DAXEL_RECORD(AgentTurnKind::Regenerate)
DAXEL_SINGLE_PAYLOAD(AgentTurnKind::EditLastUserMessage, question)
DAXEL_PAYLOAD_ENUM(AgentTurnKind)

struct AgentTurnRequest {
    TypedID<Conversation> conversationID;
    AgentTurnKind kind = AgentTurnKind::regenerate();
    std::optional<std::string> modelID;
    std::optional<FieldDescriptor> field;
    bool operator==(const AgentTurnRequest&) const = default;
};
DAXEL_RECORD(AgentTurnRequest, conversationID, kind, modelID, field)

}  // namespace daxel
