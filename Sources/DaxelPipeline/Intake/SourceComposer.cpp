#include "DaxelPipeline/Intake/SourceComposer.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::SourceComposer {

namespace {

int64_t nonWhiteSpaceCharacters(std::string_view text) {
    int64_t count = 0;
    for (std::string_view character : Text::graphemes(text)) {
        std::size_t at = 0;
        if (!Text::isWhiteSpace(Text::decodeCodePoint(character, at))) ++count;
    }
    return count;
}

SourceRecord compose(SourceKind kind, Date capturedAt, Date lastSeenAt, const CaptureObservation& observation,
                     std::string text, int64_t redactions, const PipelineConfiguration& configuration) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>::make();
    r.kind = kind;
    r.capturedAt = capturedAt;
    r.lastSeenAt = lastSeenAt;
    r.seenCount = 1;
    r.app = observation.app;
    r.windowTitle = observation.windowTitle;
    r.url = observation.url;
    r.documentPath = observation.documentPath;
    r.contentHash = ContentFingerprint::hash(text, observation.app.bundleID, observation.windowTitle, observation.url);
    r.extractionState = nonWhiteSpaceCharacters(text) < configuration.minimumExtractableCharacters
                            ? ExtractionState::skipped
                            : ExtractionState::pending;
    r.text = std::move(text);
    r.redactionCount = redactions;
    r.extractionAttempts = 0;
    r.metadata = coverageMetadata(observation.coverage);
    return r;
}

}  // namespace

std::optional<SourceRecord> primaryRecord(const CaptureObservation& observation, int64_t redactions,
                                          const PipelineConfiguration& configuration) {
    std::string text(Text::trimmingWhiteSpace(observation.visibleText));
    SourceKind kind = observation.url ? SourceKind::webPage : SourceKind::windowText;
    if (text.empty() && observation.selectedText) {
        if (auto selection = Text::trimmingWhiteSpace(*observation.selectedText); !selection.empty()) {
            text = selection;
            kind = SourceKind::selection;
        }
    }
    if (text.empty() && observation.windowTitle.value_or("").empty() && !observation.url) return std::nullopt;
    return compose(kind, observation.observedAt, observation.observedAt, observation, std::move(text), redactions,
                   configuration);
}

SourceRecord draftRecord(const FocusedFieldDraft& draft, const PipelineConfiguration& configuration) {
    SourceRecord r = compose(SourceKind::focusedField, draft.firstSeenAt, draft.lastSeenAt, draft.observation,
                             draft.text, 0, configuration);
    r.metadata["authored_by_user"] = "true";
    return r;
}

std::map<std::string, std::string> coverageMetadata(const AccessibilityCoverage& coverage) {
    if (coverage.isFull()) return {{"coverage", "full"}};
    const bool partial = std::holds_alternative<AccessibilityCoverage::Partial>(coverage.value);
    return {{"coverage", partial ? "partial" : "none"}, {"coverage_reason", coverage.reason().value_or("")}};
}

int64_t wordCount(std::string_view text) { return static_cast<int64_t>(Text::splitOnWhiteSpace(text).size()); }

}  // namespace daxel::SourceComposer
