#include "DaxelUI/Views/Settings/DataFlowLedger.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui::DataFlowLedger {

Row row(const OutboundTransmission& t, Date now, std::string_view locale) {
    constexpr std::string_view dot = " \u00B7 ";
    Row r;
    r.id = t.id.rawValue;
    r.symbol = t.isLocal ? "desktopcomputer" : "cloud";
    r.purpose = DisplayText::purpose(t.purpose);
    r.providerAndModel = t.providerName + std::string(dot) + t.modelID;
    r.outcome = DisplayText::outcome(t.outcome);
    r.outcomeIsWarning = t.outcome != TransmissionOutcome::sent;
    r.age = DisplayText::relative(t.occurredAt, now, locale);
    r.destination = t.endpointHost + std::string(dot) + DisplayText::byteCount(t.byteCount, locale) + std::string(dot) +
                    std::to_string(t.includedSourceIDs.size()) + (t.includedSourceIDs.size() == 1 ? " capture" : " captures");
    r.error = t.errorDescription;
    r.preview = t.payloadPreview;
    return r;
}

std::vector<Row> rows(const std::vector<OutboundTransmission>& transmissions, Date now, std::string_view locale) {
    std::vector<Row> out;
    out.reserve(transmissions.size());
    for (const auto& t : transmissions) out.push_back(row(t, now, locale));
    return out;
}

}  // namespace daxel::ui::DataFlowLedger
