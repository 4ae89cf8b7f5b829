#include <gtest/gtest.h>

#include "DaxelCore/Models/Runtime/CaptureState.hpp"
#include "DaxelCore/Models/Runtime/FilterDecision.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"
#include "DaxelCoreTests/RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::expectDecodingFails;
using testing::expectInvalidNumberOfKeys;
using testing::roundTrip;

TEST(CaptureState, OneKeyFormsAndIsCapturing) {
    struct Case {
        CaptureState state;
        const char* json;
        bool capturing;
    };
    const Case cases[] = {
        {CaptureState::stopped(), R"({"stopped":{}})", false},
        {CaptureState::running(), R"({"running":{}})", true},
        {CaptureState::paused(PauseReason::screenLocked), R"({"paused":{"_0":"screen_locked"}})", false},
        {CaptureState::paused(PauseReason::user), R"({"paused":{"_0":"user"}})", false},
        {CaptureState::paused(PauseReason::excludedContext), R"({"paused":{"_0":"excluded_context"}})", false},
        {CaptureState::blockedByPermission(Permission::accessibility),
         R"({"blockedByPermission":{"_0":"accessibility"}})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToString(c.state), c.json);
        EXPECT_EQ(decodeFromString<CaptureState>(c.json), c.state) << c.json;
        EXPECT_EQ(c.state.isCapturing(), c.capturing) << c.json;
    }
    EXPECT_EQ(decodeFromString<CaptureState>(R"({"running":{},"note":{}})"), CaptureState::running());
    expectInvalidNumberOfKeys<CaptureState>(R"({"paused":{"_0":"user"},"running":{}})");
    expectInvalidNumberOfKeys<CaptureState>(R"({})");
    for (const char* bad : {R"({"paused":{}})", R"({"paused":{"_0":"lunch"}})", R"({"stopped":true})",
                            R"({"paused":{"_0":"excludedContext"}})"})
        EXPECT_THROW(decodeFromString<CaptureState>(bad), CodingError) << bad;
}

TEST(RuntimeEnumerations, ExactRawValues) {
    EXPECT_EQ(decodeFromString<PermissionStatus>(R"("not_determined")"), PermissionStatus::notDetermined);
    EXPECT_EQ(encodeToString(PermissionStatus::notDetermined), R"("not_determined")");
    expectDecodingFails<PermissionStatus>(R"("notDetermined")", CodingError::Kind::dataCorrupted);
    expectDecodingFails<PauseReason>(R"("excludedContext")", CodingError::Kind::dataCorrupted);
    EXPECT_EQ(allCases<Permission>(), std::vector{Permission::accessibility});
    EXPECT_EQ(decodeFromString<PipelineStatus::Phase>(R"("summarizing")"), PipelineStatus::Phase::summarizing);
}

TEST(PipelineStatus, OptionalKeysAndEquality) {
    PipelineStatus idle;
    EXPECT_EQ(encodeToString(idle), R"({"extractionUnavailable":false,"pendingExtraction":0,"phase":"idle"})");
    EXPECT_EQ(roundTrip(idle), idle);
    PipelineStatus busy{PipelineStatus::Phase::extracting, 3, Date(10), "Extraction failed: x", true};
    EXPECT_EQ(roundTrip(busy), busy);
    EXPECT_FALSE(decodeFromString<PipelineStatus>(
                     R"({"phase":"idle","pendingExtraction":1,"extractionUnavailable":false,"lastError":null})")
                     .lastError);
    expectDecodingFails<PipelineStatus>(R"({"phase":"idle","pendingExtraction":1})", CodingError::Kind::keyNotFound);
    PipelineStatus other = busy;
    other.lastError = std::nullopt;
    EXPECT_NE(other, busy);
}

CaptureObservation observation(std::string text) {
    return CaptureObservation{Date(1), AppIdentity{"com.example", "Example", 7}, std::nullopt, std::nullopt,
                              std::nullopt, std::move(text), std::nullopt, std::nullopt, false, false,
                              AccessibilityCoverage::full()};
}

TEST(FilterDecision, EqualityOverCaseAndPayload) {
    EXPECT_NE(FilterDecision::keep(observation("a"), 0), FilterDecision::keep(observation("a"), 1));
    EXPECT_NE(FilterDecision::keep(observation("a"), 0), FilterDecision::keep(observation("b"), 0));
    EXPECT_EQ(FilterDecision::drop(DropReason::empty()), FilterDecision::drop(DropReason::empty()));
    EXPECT_NE(FilterDecision::drop(DropReason::sensitiveHost("h")), FilterDecision::drop(DropReason::userExcludedHost("h")));
    EXPECT_EQ(std::hash<FilterDecision>{}(FilterDecision::keep(observation("a"), 2)),
              std::hash<FilterDecision>{}(FilterDecision::keep(observation("a"), 2)));

    EXPECT_FALSE(ContextReadDecision::excluded(DropReason::empty()).isAllowed());
    EXPECT_FALSE(ContextReadDecision::unverifiedPage().isAllowed());
    EXPECT_TRUE(ContextReadDecision::allowed().isAllowed());
    EXPECT_NE(ContextReadDecision::excluded(DropReason::empty()), ContextReadDecision::allowed());
    EXPECT_NE(ContextReadDecision::unverifiedPage(), ContextReadDecision::excluded(DropReason::empty()));
    EXPECT_NE(ContextReadDecision::excluded(DropReason::sensitiveApp("a")),
              ContextReadDecision::excluded(DropReason::userExcludedApp("a")));
}

TEST(InsertionTarget, OptionalTitleAndRequiredKeys) {
    InsertionTarget t{*UUID::parse("00000000-0000-4000-8000-000000000001"), AppIdentity{std::nullopt, "Mail", 4},
                      Date(100), true, false, std::nullopt};
    auto json = encodeToJSON(t);
    EXPECT_EQ(json.find("windowTitle"), nullptr);
    EXPECT_EQ(json.find("token")->compact(), R"("00000000-0000-4000-8000-000000000001")");
    EXPECT_EQ(roundTrip(t), t);
    auto withNull = json;
    withNull.mutableObject()->insert_or_assign("windowTitle", JSONValue());
    EXPECT_EQ(decodeFromJSON<InsertionTarget>(withNull), t);
    auto missing = json;
    missing.mutableObject()->erase("supportsAccessibilityInsertion");
    EXPECT_THROW(decodeFromJSON<InsertionTarget>(missing), CodingError);
    InsertionTarget later = t;
    later.capturedAt = Date(101);
    EXPECT_NE(later, t);
    SelectedText s{"sel", t.app, Date(3)};
    EXPECT_EQ(roundTrip(s), s);
}

TEST(InsertionMode, RawStrings) {
    EXPECT_EQ(decodeFromString<InsertionMode>(R"("at_cursor")"), InsertionMode::atCursor);
    for (const char* bad : {R"("AT_CURSOR")", R"("at-cursor")"})
        expectDecodingFails<InsertionMode>(bad, CodingError::Kind::dataCorrupted);
    EXPECT_FALSE(parseEnum<InsertionMode>("atCursor"));
}

TEST(InsertionOutcome, OneKeyForms) {
    const InsertionOutcome all[] = {InsertionOutcome::insertedViaAccessibility(),
                                    InsertionOutcome::pastedViaClipboard(true),
                                    InsertionOutcome::pastedViaClipboard(false), InsertionOutcome::pasteUnconfirmed(),
                                    InsertionOutcome::copiedToClipboard()};
    for (const auto& o : all) EXPECT_EQ(roundTrip(o), o) << encodeToString(o);
    EXPECT_EQ(encodeToString(InsertionOutcome::pastedViaClipboard(true)),
              R"({"pastedViaClipboard":{"clipboardRestored":true}})");
    EXPECT_THROW(decodeFromString<InsertionOutcome>(R"({"pastedViaClipboard":{}})"), CodingError);
    EXPECT_EQ(decodeFromString<InsertionOutcome>(R"({"pastedViaClipboard":{"clipboardRestored":false}})"),
              InsertionOutcome::pastedViaClipboard(false));
    EXPECT_NE(InsertionOutcome::pastedViaClipboard(false), InsertionOutcome::pastedViaClipboard(true));
    for (const char* bad : {R"({})", R"({"inserted":{}})", R"({"pasteUnconfirmed":{},"copiedToClipboard":{}})"})
        expectInvalidNumberOfKeys<InsertionOutcome>(bad);
    EXPECT_EQ(decodeFromString<InsertionOutcome>(R"({"pasteUnconfirmed":{},"note":1})"),
              InsertionOutcome::pasteUnconfirmed());
}

}  // namespace
}  // namespace daxel
