#pragma once
// A short note that an application shows only part of its text, or none, to accessibility.

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

#include <optional>
#include <string>

namespace daxel::ui {

struct CoverageNote {
    std::string title;
    std::string detail;

    /// None for full coverage.
    static std::optional<CoverageNote> make(const AppIdentity& app, const AccessibilityCoverage& coverage);
    /// The note the pipeline kept on a stored capture ("coverage" and "coverage_reason").
    static std::optional<CoverageNote> make(const SourceRecord& record);

    bool operator==(const CoverageNote&) const = default;
};

}  // namespace daxel::ui
