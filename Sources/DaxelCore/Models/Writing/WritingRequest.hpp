#pragma once
// The input and output of the writing service: where the user is writing, one writing job, and
// the draft made for it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Writing/WritingTask.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct Node;
struct StyleProfile;

/// Where the user is writing.
struct WritingContext {
    std::optional<AppIdentity> app{};
    std::optional<std::string> windowTitle{};
    std::optional<std::string> url{};  ///< absolute address; the writing service uses its host
    /// The conversation or thread the job is about.
    std::optional<std::string> conversationText{};
    /// The entities the text is addressed to; each may have a style profile of its own.
    std::vector<TypedID<Node>> recipientNodeIDs{};
    bool operator==(const WritingContext&) const = default;
};
DAXEL_RECORD(WritingContext, app, windowTitle, url, conversationText, recipientNodeIDs)

/// One writing job. What each task needs of it is the writing service's check.
struct WritingRequest {
    WritingTask task;
    std::string inputText;  ///< the text to change, or the user's notes or draft
    WritingContext context;
    std::optional<std::string> audience{};  ///< the style profile audience to try first
    bool useMemory = false;                 ///< background notes may be looked up in memory
    bool preferStrongestModel = false;
    /// An additional instruction that applies to whatever the task is.
    std::optional<std::string> instruction{};
    bool operator==(const WritingRequest&) const = default;
};
DAXEL_RECORD(WritingRequest, task, inputText, context, audience, useMemory, preferStrongestModel, instruction)

/// The result of one job; identified by `id`.
struct WritingDraft {
    TypedID<WritingDraft> id;
    WritingTask task;
    std::string text;
    std::vector<std::string> alternatives;  ///< the follow-ups of `suggestFollowUps`, else empty
    std::optional<TypedID<StyleProfile>> styleProfileID{};
    std::optional<int64_t> styleProfileVersion{};
    std::vector<Citation> citations;
    std::string modelID;
    Date createdAt;
    bool operator==(const WritingDraft&) const = default;
};
DAXEL_RECORD(WritingDraft, id, task, text, alternatives, styleProfileID, styleProfileVersion, citations, modelID,
             createdAt)

}  // namespace daxel
