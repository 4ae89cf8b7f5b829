#include "DaxelUI/MainWindow/Privacy/LedgerPane.hpp"

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui::LedgerPane {

std::vector<std::optional<LLMPurpose>> purposeChoices() {
    std::vector<std::optional<LLMPurpose>> out{std::nullopt};
    for (auto p : allCases<LLMPurpose>()) out.emplace_back(p);
    return out;
}

std::vector<std::optional<TransmissionOutcome>> outcomeChoices() {
    std::vector<std::optional<TransmissionOutcome>> out{std::nullopt};
    for (auto o : outcomes) out.emplace_back(o);
    return out;
}

std::string label(const std::optional<LLMPurpose>& purpose) {
    return purpose ? DisplayText::purpose(*purpose) : std::string(allPurposes);
}

std::string label(const std::optional<TransmissionOutcome>& outcome) {
    return outcome ? DisplayText::outcome(*outcome) : std::string(allOutcomes);
}

std::string count(int64_t rows, std::string_view locale) {
    return DisplayText::integer(rows, locale) + (rows == 1 ? " request" : " requests");
}

}  // namespace daxel::ui::LedgerPane
