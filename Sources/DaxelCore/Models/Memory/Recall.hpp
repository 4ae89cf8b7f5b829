#pragma once
// Recall: a question answered from memory, with the citations that back the answer. Chat
// messages store citations and degradations in these JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// What a citation shows, copied from its source record when it is made.
struct Citation {
    TypedID<SourceRecord> sourceRecordID;
    std::optional<TypedID<Memory>> memoryID;
    std::string excerpt;
    Date capturedAt;
    std::string appName;
    std::optional<std::string> windowTitle;
    std::optional<std::string> url;  ///< absolute address text
    bool operator==(const Citation&) const = default;
};
DAXEL_RECORD(Citation, sourceRecordID, memoryID, excerpt, capturedAt, appName, windowTitle, url)

struct RecallQuery {
    std::string question;
    SearchFilters filters;
    int64_t maxEvidenceItems = 0;
    bool operator==(const RecallQuery&) const = default;
};
DAXEL_RECORD(RecallQuery, question, filters, maxEvidenceItems)

enum class RecallStatus { answered, insufficientEvidence, ambiguous, retrievalOnly };
DAXEL_ENUM(RecallStatus, (answered, "answered"), (insufficientEvidence, "insufficient_evidence"),
           (ambiguous, "ambiguous"), (retrievalOnly, "retrieval_only"))

/// Citation markers in `text` ("[1]", "[2, 3]") count from 1 into `items`.
struct RecallAnswer {
    RecallStatus status = RecallStatus::answered;
    std::string text;
    std::vector<Citation> citations;
    std::vector<RetrievedItem> items;
    std::optional<std::string> modelID;
    Date answeredAt;
    std::optional<RecallDegradation> degradation;
    bool operator==(const RecallAnswer&) const = default;
};
DAXEL_RECORD(RecallAnswer, status, text, citations, items, modelID, answeredAt, degradation)

}  // namespace daxel
