#pragma once
// The list of requests sent to model providers, one expandable row each: what the summary line
// and the expanded lines of a row say. A pure view of the rows and the instant it is given; the
// expanded rows are kept by the owner, by row identity.

#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Support/Date.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::DataFlowLedger {

inline constexpr std::string_view emptyText = "Nothing has been sent to a model provider.";

struct Row {
    std::string id;
    std::string symbol;            ///< "desktopcomputer" or "cloud"
    std::string purpose;           ///< the purpose label
    std::string providerAndModel;  ///< provider " · " model
    std::string outcome;           ///< the outcome label
    bool outcomeIsWarning = false; ///< orange for every outcome but `sent`
    std::string age;               ///< relative to `now`
    std::string destination;       ///< host " · " size " · " N " captures"
    std::optional<std::string> error;
    std::string preview;
    bool operator==(const Row&) const = default;
};

Row row(const OutboundTransmission& transmission, Date now, std::string_view locale = {});
std::vector<Row> rows(const std::vector<OutboundTransmission>& transmissions, Date now, std::string_view locale = {});

}  // namespace daxel::ui::DataFlowLedger
