#pragma once
// The source records the intake stores: one for the visible content of a kept observation and
// one for a committed focused-field draft.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelPipeline/Intake/FocusedFieldTracker.hpp"
#include "DaxelPipeline/PipelineConfiguration.hpp"

namespace daxel::SourceComposer {

/// The record of a kept observation: its visible text, else its selection, else (with a title
/// or an address) an empty text; none when it carries nothing at all.
std::optional<SourceRecord> primaryRecord(const CaptureObservation& observation, int64_t redactions,
                                          const PipelineConfiguration& configuration);
/// The record of a committed draft, marked as written by the user.
SourceRecord draftRecord(const FocusedFieldDraft& draft, const PipelineConfiguration& configuration);
/// "coverage" and, when not full, "coverage_reason".
std::map<std::string, std::string> coverageMetadata(const AccessibilityCoverage& coverage);
/// Maximal runs of characters that are not white space.
int64_t wordCount(std::string_view text);

}  // namespace daxel::SourceComposer
