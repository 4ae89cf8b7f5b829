#pragma once
// What the ingest pipeline is doing and how far behind it is.

#include <cstdint>
#include <optional>
#include <string>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

/// The work the pipeline is doing right now (`PipelineStatus::Phase`).
enum class PipelineStatusPhase { idle, ingesting, extracting, indexing, summarizing };
DAXEL_ENUM(PipelineStatusPhase, (idle, "idle"), (ingesting, "ingesting"), (extracting, "extracting"),
           (indexing, "indexing"), (summarizing, "summarizing"))

struct PipelineStatus {
    using Phase = PipelineStatusPhase;

    Phase phase = Phase::idle;
    int64_t pendingExtraction = 0;
    std::optional<Date> lastExtractionAt;
    std::optional<std::string> lastError;
    bool extractionUnavailable = false;

    bool operator==(const PipelineStatus&) const = default;
};
DAXEL_RECORD(PipelineStatus, phase, pendingExtraction, lastExtractionAt, lastError, extractionUnavailable)

}  // namespace daxel
