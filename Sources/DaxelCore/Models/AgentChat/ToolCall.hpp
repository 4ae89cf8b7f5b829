#pragma once
// One call of an agent tool during a chat turn, and the result handed back to the model.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

enum class ToolCallStatus { running, succeeded, failed, cancelled, skippedBudget };
DAXEL_ENUM(ToolCallStatus, (running, "running"), (succeeded, "succeeded"), (failed, "failed"),
           (cancelled, "cancelled"), (skippedBudget, "skipped_budget"))

struct ToolCall {
    std::string id;  ///< the tool use's identifier as the model gave it
    std::string name;
    JSONValue input;
    ToolCallStatus status = ToolCallStatus::running;
    std::string displayTitle;
    std::optional<std::string> displayResult;  ///< absent while the call runs
    Date startedAt;
    std::optional<Date> finishedAt;
    bool operator==(const ToolCall&) const = default;
};
DAXEL_RECORD(ToolCall, id, name, input, status, displayTitle, displayResult, startedAt, finishedAt)

struct ToolResult {
    std::string toolCallID;  ///< the `id` of the call it answers
    std::string content;
    bool isError = false;
    std::vector<Citation> citations;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;
    bool operator==(const ToolResult&) const = default;
};
DAXEL_RECORD(ToolResult, toolCallID, content, isError, citations, includedSourceIDs)

}  // namespace daxel
