#pragma once
// The Data Flow pane's wording and choices: the purpose and outcome pickers, the count of the
// rows shown and the footer. The rows, filters and paging are the ledger model's.

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::LedgerPane {

/// The outcome picker's order, which is not the enumeration's.
inline constexpr std::array<TransmissionOutcome, 5> outcomes{
    TransmissionOutcome::sent, TransmissionOutcome::pending, TransmissionOutcome::declinedByUser,
    TransmissionOutcome::blockedByPolicy, TransmissionOutcome::failed};

inline constexpr std::string_view allPurposes = "All purposes";
inline constexpr std::string_view allOutcomes = "All outcomes";
inline constexpr std::string_view footer =
    "Every model request, including declined and blocked ones, with the start of exactly what was sent and where.";

/// The picker's choices in order: none ("All …") first, then each case.
std::vector<std::optional<LLMPurpose>> purposeChoices();
std::vector<std::optional<TransmissionOutcome>> outcomeChoices();
std::string label(const std::optional<LLMPurpose>& purpose);
std::string label(const std::optional<TransmissionOutcome>& outcome);

/// "1 request", "0 requests", "1,234 requests" (the locale's grouping).
std::string count(int64_t rows, std::string_view locale = {});

}  // namespace daxel::ui::LedgerPane
