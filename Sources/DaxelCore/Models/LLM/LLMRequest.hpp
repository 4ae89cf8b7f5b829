#pragma once
// One provider-neutral call to a language model: what it is for, the conversation, the limits
// and the stored sources whose text it carries.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct SourceRecord;

/// What a model call is for. The stored texts are part of the data-flow ledger's format.
enum class LLMPurpose { extraction, summarization, recall, writing, styleLearning, agentChat, fieldAssist, reminders, aboutYou };
DAXEL_ENUM(LLMPurpose, (extraction, "extraction"), (summarization, "summarization"), (recall, "recall"),
           (writing, "writing"), (styleLearning, "style_learning"), (agentChat, "agent_chat"),
           (fieldAssist, "field_assist"), (reminders, "reminders"), (aboutYou, "about_you"))

/// True for the purposes the user starts himself: recall, writing, agent chat and field assist.
bool isUserInitiated(LLMPurpose purpose);

/// Who speaks a message; the system prompt travels apart, in `LLMRequest::system`.
enum class LLMRole { user, assistant };
DAXEL_ENUM(LLMRole, (user, "user"), (assistant, "assistant"))

/// How much reasoning the caller asks of the model.
enum class LLMEffort { low, medium, high, xhigh, max };
DAXEL_ENUM(LLMEffort, (low, "low"), (medium, "medium"), (high, "high"), (xhigh, "xhigh"), (max, "max"))

/// One plain-text turn of the conversation sent to the model.
struct LLMMessage {
    LLMRole role = LLMRole::user;
    std::string content;

    static LLMMessage user(std::string content) { return {LLMRole::user, std::move(content)}; }
    static LLMMessage assistant(std::string content) { return {LLMRole::assistant, std::move(content)}; }

    bool operator==(const LLMMessage&) const = default;
};
DAXEL_RECORD(LLMMessage, role, content)

struct LLMRequest {
    LLMPurpose purpose = LLMPurpose::recall;
    std::string modelID;
    std::optional<std::string> system;
    std::vector<LLMMessage> messages;
    int64_t maxTokens = 0;
    std::optional<double> temperature;
    std::optional<LLMEffort> effort;
    std::vector<std::string> stopSequences;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;

    bool operator==(const LLMRequest&) const = default;
};
DAXEL_RECORD(LLMRequest, purpose, modelID, system, messages, maxTokens, temperature, effort, stopSequences,
             includedSourceIDs)

/// The shape of a structured answer: the model returns a JSON value matching `schema`.
struct StructuredOutputSchema {
    std::string name;
    std::string description;
    JSONValue schema;

    bool operator==(const StructuredOutputSchema&) const = default;
};
DAXEL_RECORD(StructuredOutputSchema, name, description, schema)

}  // namespace daxel
