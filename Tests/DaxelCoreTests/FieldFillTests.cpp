#include <gtest/gtest.h>

#include "CodingTestSupport.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillResult.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

const TypedID<FieldDescriptor> kField("f-1");
const UUID kToken = *UUID::parse("11111111-2222-4333-8444-555555555555");
const UUID kAuthID = *UUID::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");

FieldDescriptor field() {
    return FieldDescriptor::make({.id = kField,
                                  .app = AppIdentity{"com.mail", "Mail", std::nullopt},
                                  .role = "AXTextField",
                                  .labelConfidence = 1,
                                  .observedAt = Date(1)});
}

FieldInsertionReceipt receipt() {
    return FieldInsertionReceipt{kField,  kToken, AppIdentity{"com.mail", "Mail", std::nullopt}, "Ann Lee",
                                 std::nullopt, InsertionPlacement::atCaret, InsertionOutcome::pastedViaClipboard(true),
                                 Date(20)};
}

TEST(FieldAssistAuthorization, ValidOnlyForItsFieldWithinItsWindow) {
    const Date t(1000);
    const FieldAssistAuthorization auth{kAuthID, kField, FieldAssistGesture::click, t};
    struct Case {
        double offset;
        bool valid;
    } cases[] = {{0, true}, {45, true}, {45.001, false}, {-5, true}, {-5.5, false}, {-5.001, false}, {30, true}};
    for (const auto& c : cases) EXPECT_EQ(auth.isValid(kField, t.adding(c.offset)), c.valid) << c.offset;
    EXPECT_FALSE(auth.isValid(TypedID<FieldDescriptor>("f-2"), t));
    EXPECT_EQ(FieldAssistAuthorization::validity, 45);
    testing::checkRecordCoding(auth, R"({"fieldID":"f-1","gesture":"click",)"
                                     R"("id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","issuedAt":1000})");
    EXPECT_EQ(decodeFromString<FieldAssistGesture>(R"("popover_action")"), FieldAssistGesture::popoverAction);
    testing::expectDecodingFails<FieldAssistGesture>(R"("popoverAction")", CodingError::Kind::dataCorrupted);
    testing::expectDecodingFails<FieldAssistAuthorization>(
        R"({"fieldID":"f-1","gesture":"click","id":"not-a-uuid","issuedAt":1000})", CodingError::Kind::dataCorrupted);
}

TEST(FieldFillVariant, OneKeyForms) {
    struct Case {
        FieldFillVariant variant;
        const char* json;
    } cases[] = {
        {FieldFillVariant::initial(), R"({"initial":{}})"},
        {FieldFillVariant::regenerate(), R"({"regenerate":{}})"},
        {FieldFillVariant::shorter(), R"({"shorter":{}})"},
        {FieldFillVariant::longer(), R"({"longer":{}})"},
        {FieldFillVariant::custom("Use my work address"), R"({"custom":{"instruction":"Use my work address"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToJSON(c.variant).compact(), c.json);
        EXPECT_EQ(decodeFromString<FieldFillVariant>(c.json), c.variant);
    }
    EXPECT_EQ(decodeFromString<FieldFillVariant>(R"({"longer":{},"x":1})"), FieldFillVariant::longer());
    EXPECT_EQ(decodeFromString<FieldFillVariant>(R"({"custom":{"instruction":""}})"), FieldFillVariant::custom(""));
    for (const char* bad : {R"({"initial":{},"longer":{}})", R"({"x":{}})", "{}"})
        testing::expectInvalidNumberOfKeys<FieldFillVariant>(bad);
    testing::expectDecodingFails<FieldFillVariant>(R"({"custom":{}})", CodingError::Kind::keyNotFound);
    testing::expectDecodingFails<FieldFillVariant>(R"({"initial":1})", CodingError::Kind::typeMismatch);
    EXPECT_NE(FieldFillVariant::custom("a"), FieldFillVariant::custom("b"));
}

TEST(FieldInsertionReceipt, StoredForm) {
    testing::checkRecordCoding(
        receipt(),
        R"({"app":{"bundleID":"com.mail","name":"Mail"},"fieldID":"f-1","insertedAt":20,"insertedText":"Ann Lee",)"
        R"("outcome":{"pastedViaClipboard":{"clipboardRestored":true}},"placement":"at_caret",)"
        R"("targetToken":"11111111-2222-4333-8444-555555555555"})");
    auto withPrevious = receipt();
    withPrevious.previousText = "";
    EXPECT_EQ(testing::roundTrip(withPrevious), withPrevious);
    EXPECT_NE(withPrevious, receipt());
}

TEST(FieldFillRequest, StoredForm) {
    const FieldFillRequest request{field(), FieldFillVariant::shorter(), receipt(),
                                   FieldAssistAuthorization{kAuthID, kField, FieldAssistGesture::popoverAction, Date(5)},
                                   true};
    const std::string golden = encodeToJSON(request).compact();
    testing::checkRecordCoding(request, golden, {"replacing"});
    FieldFillRequest other = request;
    other.authorization.id = UUID::make();
    EXPECT_NE(other, request);
}

TEST(FieldFillOutcome, NestedOneKeyForms) {
    using O = FieldFillOutcome;
    struct Case {
        O outcome;
        const char* json;
    } cases[] = {
        {O::filled("Ann"), R"({"filled":{"text":"Ann"}})"},
        {O::noMemory(FieldNoMemoryReason::nothingRelevant()), R"({"noMemory":{"_0":{"nothingRelevant":{}}}})"},
        {O::noMemory(FieldNoMemoryReason::factNotInMemory("your passport number")),
         R"({"noMemory":{"_0":{"factNotInMemory":{"_0":"your passport number"}}}})"},
        {O::noMemory(FieldNoMemoryReason::fieldUnclear()), R"({"noMemory":{"_0":{"fieldUnclear":{}}}})"},
        {O::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::disabledForApp("com.bank"))),
         R"({"refused":{"_0":{"suppressed":{"_0":{"disabledForApp":{"bundleID":"com.bank"}}}}}})"},
        {O::refused(FieldFillRefusal::fieldChanged()), R"({"refused":{"_0":{"fieldChanged":{}}}})"},
        {O::refused(FieldFillRefusal::authorizationExpired()), R"({"refused":{"_0":{"authorizationExpired":{}}}})"},
        {O::refused(FieldFillRefusal::modelDeclined()), R"({"refused":{"_0":{"modelDeclined":{}}}})"},
        {O::failed(FieldFillFailure::cancelled()), R"({"failed":{"_0":{"cancelled":{}}}})"},
        {O::failed(FieldFillFailure::modelUnavailable(RecallDegradation::sendDeclined())),
         R"({"failed":{"_0":{"modelUnavailable":{"_0":{"sendDeclined":{}}}}}})"},
        {O::failed(FieldFillFailure::insertionFailed("No field.")), R"({"failed":{"_0":{"insertionFailed":{"_0":"No field."}}}})"},
        {O::failed(FieldFillFailure::other("Memory search failed.")), R"({"failed":{"_0":{"other":{"_0":"Memory search failed."}}}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToJSON(c.outcome).compact(), c.json);
        EXPECT_EQ(decodeFromString<O>(c.json), c.outcome) << c.json;
    }
    EXPECT_EQ(testing::roundTrip(O::filled("a", receipt())), O::filled("a", receipt()));
    EXPECT_NE(O::filled("a", receipt()), O::filled("a"));
    EXPECT_NE(O::failed(FieldFillFailure::insertionFailed("m")), O::failed(FieldFillFailure::other("m")));
    EXPECT_NE(O::noMemory(FieldNoMemoryReason::factNotInMemory("")), O::noMemory(FieldNoMemoryReason::nothingRelevant()));
}

TEST(FieldFillOutcome, DecodingRules) {
    EXPECT_EQ(decodeFromString<FieldFillFailure>(R"({"cancelled":{"whatever":1}})"), FieldFillFailure::cancelled());
    testing::expectDecodingFails<FieldFillFailure>(R"({"cancelled":true})", CodingError::Kind::typeMismatch);
    testing::expectInvalidNumberOfKeys<FieldFillRefusal>(R"({"fieldChanged":{},"modelDeclined":{}})");
    EXPECT_EQ(decodeFromString<FieldFillRefusal>(R"({"fieldChanged":{},"other":{}})"), FieldFillRefusal::fieldChanged());
    testing::expectInvalidNumberOfKeys<FieldFillRefusal>("{}");
    testing::expectDecodingFails<FieldFillOutcome>(R"({"filled":{}})", CodingError::Kind::keyNotFound);
    testing::expectDecodingFails<FieldFillOutcome>(R"({"noMemory":{}})", CodingError::Kind::keyNotFound);
    testing::expectDecodingFails<FieldNoMemoryReason>(R"({"factNotInMemory":{}})", CodingError::Kind::keyNotFound);
}

TEST(FieldFillExplanation, StoredForm) {
    testing::checkRecordCoding(FieldFillExplanation{}, R"({"citations":[],"query":"","usedMemoryIDs":[]})");
    FieldFillExplanation full{"Ann's phone",
                              {Citation{TypedID<SourceRecord>("s1"), TypedID<Memory>("m1"), "call me on", Date(3),
                                        "Mail", std::nullopt, std::nullopt}},
                              {TypedID<Memory>("m1")},
                              "Only one phone number is known.",
                              TypedID<StyleProfile>("p1"),
                              "model-1",
                              "Modelled on 12 of your messages.",
                              0.5};
    testing::checkRecordCoding(full, encodeToJSON(full).compact(),
                               {"rationale", "styleProfileID", "modelID", "voiceNote", "styleMatch"});
    FieldFillExplanation noMatch = full;
    noMatch.styleMatch.reset();
    EXPECT_NE(noMatch, full);
}

TEST(FieldFillResult, StoredFormsPhasesAndUndo) {
    const FieldFillResult result{kField, FieldFillVariant::initial(), FieldFillOutcome::refused(FieldFillRefusal::fieldChanged()),
                                 FieldFillExplanation{}, Date(1), Date(2)};
    EXPECT_EQ(encodeToJSON(result).find("proposedText"), nullptr);
    auto proposed = result;
    proposed.proposedText = "Ann Lee";
    testing::checkRecordCoding(proposed, encodeToJSON(proposed).compact(), {"proposedText"});

    const FieldFillRecord record{kAuthID, field(), result};
    testing::checkRecordCoding(record, encodeToJSON(record).compact());
    EXPECT_NE(record, (FieldFillRecord{kAuthID, field(), proposed}));

    EXPECT_EQ(parseEnum<FieldFillPhase>("reading_field"), FieldFillPhase::readingField);
    EXPECT_EQ(parseEnum<FieldFillPhase>("readingField"), std::nullopt);
    EXPECT_EQ(allCases<FieldFillPhase>().size(), 4u);

    using U = FieldUndoOutcome;
    EXPECT_EQ(encodeToJSON(U::fieldChangedSince()).compact(), R"({"fieldChangedSince":{}})");
    EXPECT_EQ(encodeToJSON(U::unavailable("Too old.")).compact(), R"({"unavailable":{"reason":"Too old."}})");
    EXPECT_EQ(decodeFromString<U>(R"({"restored":{},"x":2})"), U::restored());
    EXPECT_EQ(testing::roundTrip(U::sentUndoCommand()), U::sentUndoCommand());
    testing::expectInvalidNumberOfKeys<U>(R"({"restored":{},"unavailable":{"reason":"x"}})");
    testing::expectDecodingFails<U>(R"({"unavailable":{}})", CodingError::Kind::keyNotFound);
    EXPECT_NE(U::unavailable("a"), U::unavailable("b"));
    EXPECT_TRUE(U::restored().countsAsUndone());
    EXPECT_TRUE(U::sentUndoCommand().countsAsUndone());
    EXPECT_FALSE(U::fieldChangedSince().countsAsUndone());
    EXPECT_FALSE(U::unavailable("x").countsAsUndone());
}

}  // namespace
}  // namespace daxel
