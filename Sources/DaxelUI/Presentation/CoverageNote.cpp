#include "DaxelUI/Presentation/CoverageNote.hpp"

namespace daxel::ui {

namespace {

std::optional<CoverageNote> note(const std::string& kind, const std::string& appName, std::string reason) {
    if (kind == "partial") return CoverageNote{appName + ": partly readable", std::move(reason)};
    if (kind == "none") return CoverageNote{appName + " shares no text", std::move(reason)};
    return std::nullopt;
}

}  // namespace

std::optional<CoverageNote> CoverageNote::make(const AppIdentity& app, const AccessibilityCoverage& coverage) {
    if (auto* p = std::get_if<AccessibilityCoverage::Partial>(&coverage.value)) return note("partial", app.name, p->reason);
    if (auto* n = std::get_if<AccessibilityCoverage::None>(&coverage.value)) return note("none", app.name, n->reason);
    return std::nullopt;
}

std::optional<CoverageNote> CoverageNote::make(const SourceRecord& record) {
    const auto kind = record.metadata.find("coverage");
    if (kind == record.metadata.end()) return std::nullopt;
    const auto reason = record.metadata.find("coverage_reason");
    return note(kind->second, record.app.name, reason == record.metadata.end() ? std::string() : reason->second);
}

}  // namespace daxel::ui
