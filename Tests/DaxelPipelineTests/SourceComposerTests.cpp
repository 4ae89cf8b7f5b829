#include <gtest/gtest.h>

#include <string>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Intake/SourceComposer.hpp"

namespace daxel {
namespace {

const PipelineConfiguration configuration = PipelineConfiguration::atLaunch();

CaptureObservation observed(std::string visible, std::optional<std::string> title = "Inbox",
                            std::optional<std::string> url = std::nullopt) {
    CaptureObservation o;
    o.observedAt = Date(100);
    o.app = AppIdentity{"com.mail", "Mail", std::nullopt};
    o.windowTitle = std::move(title);
    o.url = std::move(url);
    o.visibleText = std::move(visible);
    o.focusedFieldText = "typed text never stored here";
    return o;
}

std::string letters(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += i ? " x" : "x";
    return out;
}

TEST(SourceComposerTest, PrimaryRecordKindsTextsAndStates) {
    struct Case {
        const char* label;
        CaptureObservation observation;
        std::optional<SourceKind> kind;
        std::string text;
        ExtractionState state;
    } cases[] = {
        {"selection", [] { auto o = observed("   "); o.selectedText = "  word "; return o; }(), SourceKind::selection,
         "word", ExtractionState::skipped},
        {"nothing at all", observed("", std::nullopt), std::nullopt, "", ExtractionState::skipped},
        {"title only", observed(""), SourceKind::windowText, "", ExtractionState::skipped},
        {"79 letters", observed(letters(79)), SourceKind::windowText, letters(79), ExtractionState::skipped},
        {"80 letters", observed("\n  " + letters(80) + "  \n"), SourceKind::windowText, letters(80),
         ExtractionState::pending},
        {"a page", observed(letters(80), "Docs", "https://example.com/a"), SourceKind::webPage, letters(80),
         ExtractionState::pending},
    };
    for (const auto& c : cases) {
        const auto record = SourceComposer::primaryRecord(c.observation, 2, configuration);
        ASSERT_EQ(record.has_value(), c.kind.has_value()) << c.label;
        if (!record) continue;
        EXPECT_EQ(record->kind, *c.kind) << c.label;
        EXPECT_EQ(record->text, c.text) << c.label;
        EXPECT_EQ(record->extractionState, c.state) << c.label;
        EXPECT_EQ(record->redactionCount, 2) << c.label;
        EXPECT_EQ(record->capturedAt, Date(100));
        EXPECT_EQ(record->seenCount, 1);
        EXPECT_EQ(record->contentHash, ContentFingerprint::hash(c.text, c.observation.app.bundleID,
                                                                c.observation.windowTitle, c.observation.url));
        EXPECT_EQ(record->metadata, (std::map<std::string, std::string>{{"coverage", "full"}}));
        EXPECT_EQ(Text::lowercased(record->id.rawValue), record->id.rawValue);
    }
    EXPECT_NE(SourceComposer::primaryRecord(observed(letters(80), "Docs", "https://example.com/a"), 0, configuration)
                  ->contentHash,
              SourceComposer::primaryRecord(observed(letters(80), "Docs"), 0, configuration)->contentHash);
}

TEST(SourceComposerTest, DraftRecordIsAuthoredFocusedFieldText) {
    CaptureObservation o = observed("visible");
    o.coverage = AccessibilityCoverage::partial("web area");
    const FocusedFieldDraft draft{"Hello Bob, see you soon", o, Date(10), Date(30)};
    const SourceRecord r = SourceComposer::draftRecord(draft, configuration);
    EXPECT_EQ(r.kind, SourceKind::focusedField);
    EXPECT_EQ(r.text, "Hello Bob, see you soon");
    EXPECT_EQ(r.capturedAt, Date(10));
    EXPECT_EQ(r.lastSeenAt, Date(30));
    EXPECT_EQ(r.redactionCount, 0);
    EXPECT_EQ(r.extractionState, ExtractionState::skipped);
    EXPECT_EQ(r.metadata, (std::map<std::string, std::string>{
                              {"authored_by_user", "true"}, {"coverage", "partial"}, {"coverage_reason", "web area"}}));
    EXPECT_EQ(SourceComposer::coverageMetadata(AccessibilityCoverage::none("no access")),
              (std::map<std::string, std::string>{{"coverage", "none"}, {"coverage_reason", "no access"}}));
}

TEST(SourceComposerTest, WordCount) {
    EXPECT_EQ(SourceComposer::wordCount("one  two\nthree "), 3);
    EXPECT_EQ(SourceComposer::wordCount(""), 0);
    EXPECT_EQ(SourceComposer::wordCount(" \n\t"), 0);
}

}  // namespace
}  // namespace daxel
