#pragma once
// How far the background extraction has got, and how much the system used language-model
// providers today and this week; both built afresh for each dashboard request.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct PipelineHealth {
    int64_t pendingExtraction = 0;  ///< source records still waiting for extraction
    /// The run with the latest start (ties by identifier ascending); may lie outside the week.
    std::optional<ExtractionRun> lastRun{};
    int64_t failedRunsThisWeek = 0;
    /// The error text of the latest failed run of the week that has one.
    std::optional<std::string> lastError{};
    bool operator==(const PipelineHealth&) const = default;
};
DAXEL_RECORD(PipelineHealth, pendingExtraction, lastRun, failedRunsThisWeek, lastError)

/// A model call is a ledger entry that is `sent`, `failed` or `pending`; declined and blocked
/// entries count only in `outcomesThisWeek` and the token sums.
struct ModelUsageSummary {
    int64_t callsToday = 0;
    int64_t callsThisWeek = 0;
    int64_t bytesSentThisWeek = 0;  ///< to providers that are not local
    int64_t inputTokensThisWeek = 0;
    int64_t outputTokensThisWeek = 0;
    std::map<LLMPurpose, int64_t> callsByPurposeThisWeek;    ///< no entries of 0
    std::map<TransmissionOutcome, int64_t> outcomesThisWeek;  ///< no entries of 0
    /// The user's daily call guide, copied from the settings by the dashboard; 0 or less, like
    /// absent, means no guide.
    std::optional<int64_t> dailyCallSoftLimit{};
    bool operator==(const ModelUsageSummary&) const = default;
};
DAXEL_RECORD(ModelUsageSummary, callsToday, callsThisWeek, bytesSentThisWeek, inputTokensThisWeek,
             outputTokensThisWeek, callsByPurposeThisWeek, outcomesThisWeek, dailyCallSoftLimit)

}  // namespace daxel
