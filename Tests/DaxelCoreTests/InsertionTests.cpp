#include <gtest/gtest.h>

#include <vector>

#include "CodingTestSupport.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

InsertionTarget target(UUID token = *UUID::parse("11111111-2222-4333-8444-555555555555")) {
    return InsertionTarget{token, AppIdentity{"com.notes", "Notes", 4}, Date(0), true, true, std::nullopt};
}

TEST(InsertionAuthorization, CoversOnlyTheConfirmedTextTargetPlacementAndTime) {
    const Date t(5000);
    const auto auth = InsertionAuthorization::userConfirmed("Hello, Ann", target(), InsertionPlacement::atCaret,
                                                            InsertionTrigger::insertButton, t);
    EXPECT_EQ(auth.textDigest.size(), 64u);
    struct Case {
        const char* what;
        std::string text;
        InsertionTarget where;
        InsertionPlacement placement;
        double offset;
        bool covered;
    } cases[] = {
        {"as confirmed", "Hello, Ann", target(), InsertionPlacement::atCaret, 0, true},
        {"at 120 s", "Hello, Ann", target(), InsertionPlacement::atCaret, 120, true},
        {"past 120 s", "Hello, Ann", target(), InsertionPlacement::atCaret, 120.001, false},
        {"5 s early", "Hello, Ann", target(), InsertionPlacement::atCaret, -5, true},
        {"more than 5 s early", "Hello, Ann", target(), InsertionPlacement::atCaret, -5.001, false},
        {"one character", "Hello, Ann!", target(), InsertionPlacement::atCaret, 0, false},
        {"trailing newline", "Hello, Ann\n", target(), InsertionPlacement::atCaret, 0, false},
        {"another placement", "Hello, Ann", target(), InsertionPlacement::replaceSelection, 0, false},
        {"a target captured again", "Hello, Ann", target(UUID::make()), InsertionPlacement::atCaret, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(auth.covers(c.text, c.where, c.placement, t.adding(c.offset)), c.covered) << c.what;

    const auto composed = InsertionAuthorization::userConfirmed("Caf\xC3\xA9", target(), InsertionPlacement::atCaret,
                                                                InsertionTrigger::dictation, t);
    EXPECT_FALSE(composed.covers("Cafe\xCC\x81", target(), InsertionPlacement::atCaret, t));
    const auto empty = InsertionAuthorization::userConfirmed("", target(), InsertionPlacement::atCaret,
                                                             InsertionTrigger::fieldAssist, t);
    EXPECT_EQ(empty.textDigest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(empty.covers("", target(), InsertionPlacement::atCaret, t));

    const auto twice = InsertionAuthorization::userConfirmed("Hello, Ann", target(), InsertionPlacement::atCaret,
                                                             InsertionTrigger::insertButton, t);
    EXPECT_NE(twice.id, auth.id);
    EXPECT_NE(twice, auth);
    auto sameButID = twice;
    sameButID.id = auth.id;
    EXPECT_EQ(sameButID, auth);
}

TEST(InsertionAuthorization, VocabulariesAndStoredForm) {
    EXPECT_EQ(placementFor(InsertionMode::atCursor), InsertionPlacement::atCaret);
    EXPECT_EQ(placementFor(InsertionMode::replaceSelection), InsertionPlacement::replaceSelection);
    testing::expectDecodingFails<InsertionPlacement>(R"("at_cursor")", CodingError::Kind::dataCorrupted);
    testing::expectDecodingFails<InsertionStrategy>(R"("AX_SELECTED_TEXT")", CodingError::Kind::dataCorrupted);
    EXPECT_EQ(parseEnum<InsertionTrigger>("field_assist"), InsertionTrigger::fieldAssist);
    EXPECT_FALSE(isUndoFriendly(InsertionStrategy::accessibilityValueSplice));
    EXPECT_TRUE(isUndoFriendly(InsertionStrategy::copyToClipboard));
    EXPECT_EQ(allCases<InsertionPlacement>().size(), 4u);

    const InsertionAuthorization auth{*UUID::parse("00000000-0000-4000-8000-000000000001"),
                                      *UUID::parse("00000000-0000-4000-8000-000000000002"),
                                      InsertionAuthorization::digest("x"), InsertionPlacement::replaceField,
                                      InsertionTrigger::keyboardShortcut, Date(3)};
    testing::checkRecordCoding(
        auth, R"({"id":"00000000-0000-4000-8000-000000000001","issuedAt":3,"placement":"replace_field",)"
              R"("targetToken":"00000000-0000-4000-8000-000000000002","textDigest":")" +
                  InsertionAuthorization::digest("x") + R"(","trigger":"keyboard_shortcut"})");
}

TEST(InsertionCompatibilityReport, ExpectedStrategyAndFallback) {
    InsertionCompatibilityReport report;
    EXPECT_EQ(report.expectedStrategy(), InsertionStrategy::copyToClipboard);
    report.strategies = {
        {InsertionStrategy::clipboardPaste, InsertionAvailability::unavailable("No paste here."), true},
        {InsertionStrategy::accessibilityValueSplice, InsertionAvailability::uncertain("Might work."), false},
        {InsertionStrategy::accessibilitySelectedText, InsertionAvailability::available(), false},
    };
    EXPECT_EQ(report.expectedStrategy(), InsertionStrategy::accessibilityValueSplice);
    report.strategies.resize(1);
    EXPECT_EQ(report.expectedStrategy(), InsertionStrategy::copyToClipboard);

    const auto none = InsertionCompatibilityReport::fallback(std::nullopt);
    EXPECT_EQ(encodeToJSON(none).compact(),
              R"({"accessibilityTrusted":false,"explanation":"Daxel can't tell how this app accepts text, so the )"
              R"(draft will be copied to the clipboard.","fieldKind":"unknown","strategies":[{"availability":)"
              R"({"available":{}},"learned":false,"strategy":"copy_to_clipboard"}]})");
    EXPECT_EQ(none.expectedStrategy(), InsertionStrategy::copyToClipboard);
    EXPECT_EQ(InsertionCompatibilityReport::fallback(target()).app, target().app);
    EXPECT_EQ(parseEnum<InsertionFieldKind>("editable"), std::nullopt);
}

TEST(InsertionRecords, StoredForms) {
    using R = InsertionAttemptResult;
    InsertionAttemptRecord attempt{*UUID::parse("00000000-0000-4000-8000-000000000009"),
                                   AppIdentity{std::nullopt, "Editor", std::nullopt},
                                   InsertionPlacement::replaceSelection,
                                   {{InsertionStrategy::accessibilitySelectedText, R::failed("Refused.")},
                                    {InsertionStrategy::clipboardPaste, R::succeeded(true)},
                                    {InsertionStrategy::copyToClipboard, R::skipped("Not needed.")}},
                                   InsertionOutcome::pastedViaClipboard(false),
                                   Date(8)};
    testing::checkRecordCoding(attempt, encodeToJSON(attempt).compact(), {"outcome"});
    InsertionCompatibilityReport report{AppIdentity{std::nullopt, "Editor", std::nullopt}, true,
                                        InsertionFieldKind::editableText,
                                        {{InsertionStrategy::clipboardPaste, InsertionAvailability::uncertain("?"), true}},
                                        attempt, "Text will be pasted."};
    testing::checkRecordCoding(report, encodeToJSON(report).compact(), {"app", "lastAttempt"});

    testing::expectDecodingFails<InsertionAvailability>(R"({"uncertain":{}})", CodingError::Kind::keyNotFound);
    testing::expectInvalidNumberOfKeys<InsertionAvailability>(R"({"available":{},"unavailable":{"reason":"x"}})");
    testing::expectInvalidNumberOfKeys<InsertionAvailability>("{}");
    testing::expectInvalidNumberOfKeys<R>(R"({"note":{}})");
    EXPECT_EQ(decodeFromString<R>(R"({"skipped":{"reason":"r"},"note":1})"), R::skipped("r"));
    testing::expectDecodingFails<R>(R"({"succeeded":{}})", CodingError::Kind::keyNotFound);
    EXPECT_NE(R::failed("x"), R::skipped("x"));
}

/// An inserter that only knows the mode-based insert.
class ModeOnlyInserter final : public TextInserter {
public:
    explicit ModeOnlyInserter(std::shared_ptr<FixedWallClock> clock) : TextInserter(clock) {}
    struct Call {
        std::string text;
        UUID token;
        InsertionMode mode;
    };
    std::vector<Call> calls;
    bool fail = false;

    using TextInserter::insert;
    std::optional<InsertionTarget> captureTarget() override { return std::nullopt; }
    std::optional<SelectedText> readSelection() override { return std::nullopt; }
    InsertionOutcome insert(std::string_view text, const InsertionTarget& t, InsertionMode mode) override {
        if (fail) throw DaxelError::insertionFailed("The app refused the text.");
        calls.push_back({std::string(text), t.token, mode});
        return InsertionOutcome::insertedViaAccessibility();
    }
};

class DefaultInsertTest : public ::testing::Test {
protected:
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(1000));
    ModeOnlyInserter inserter{clock};

    InsertionAuthorization confirm(const std::string& text, InsertionPlacement placement, Date at = Date(1000)) {
        return InsertionAuthorization::userConfirmed(text, target(), placement, InsertionTrigger::insertButton, at);
    }
    std::string failure(const std::string& text, InsertionPlacement placement, const InsertionAuthorization& auth) {
        try {
            inserter.insert(text, target(), placement, auth);
        } catch (const DaxelError& e) {
            return e.errorDescription();
        }
        return "inserted";
    }
};

TEST_F(DefaultInsertTest, PlacementsGoToTheModeBasedInsert) {
    EXPECT_EQ(inserter.insert("a", target(), InsertionPlacement::replaceSelection,
                              confirm("a", InsertionPlacement::replaceSelection)),
              InsertionOutcome::insertedViaAccessibility());
    inserter.insert("b", target(), InsertionPlacement::atCaret, confirm("b", InsertionPlacement::atCaret));
    ASSERT_EQ(inserter.calls.size(), 2u);
    EXPECT_EQ(inserter.calls[0].mode, InsertionMode::replaceSelection);
    EXPECT_EQ(inserter.calls[0].text, "a");
    EXPECT_EQ(inserter.calls[0].token, target().token);
    EXPECT_EQ(inserter.calls[1].mode, InsertionMode::atCursor);

    EXPECT_EQ(failure("c", InsertionPlacement::append, confirm("c", InsertionPlacement::append)),
              "Could not insert text: Appending is not supported by this inserter.");
    EXPECT_EQ(failure("c", InsertionPlacement::replaceField, confirm("c", InsertionPlacement::replaceField)),
              "Could not insert text: Replacing a whole field is not supported by this inserter.");
    EXPECT_EQ(inserter.calls.size(), 2u);
}

TEST_F(DefaultInsertTest, TheAuthorizationIsCheckedFirstAndAtItsBoundaries) {
    const std::string notConfirmed = "This insertion was not confirmed for this text and field.";
    EXPECT_EQ(failure("c", InsertionPlacement::append, confirm("c", InsertionPlacement::atCaret)), notConfirmed);
    EXPECT_EQ(failure("other", InsertionPlacement::atCaret, confirm("c", InsertionPlacement::atCaret)), notConfirmed);

    struct Case {
        double issuedAt;
        bool inserted;
    } cases[] = {{880, true}, {879.999, false}, {1005, true}, {1005.001, false}};
    for (const auto& c : cases) {
        const auto auth = confirm("x", InsertionPlacement::atCaret, Date(c.issuedAt));
        EXPECT_EQ(failure("x", InsertionPlacement::atCaret, auth), c.inserted ? "inserted" : notConfirmed)
            << c.issuedAt;
    }
    EXPECT_EQ(inserter.calls.size(), 2u);
}

TEST_F(DefaultInsertTest, AnAuthorizationIsSpentByItsFirstUse) {
    const auto auth = confirm("once", InsertionPlacement::atCaret);
    EXPECT_EQ(failure("once", InsertionPlacement::atCaret, auth), "inserted");
    clock->advance(10);
    EXPECT_EQ(failure("once", InsertionPlacement::atCaret, auth),
              "This insertion was not confirmed for this text and field.");
    EXPECT_EQ(inserter.calls.size(), 1u);
    // A fresh confirmation of the same text is a new authorization.
    EXPECT_EQ(failure("once", InsertionPlacement::atCaret, confirm("once", InsertionPlacement::atCaret, clock->now())),
              "inserted");

    inserter.fail = true;
    const auto failing = confirm("x", InsertionPlacement::atCaret, clock->now());
    EXPECT_EQ(failure("x", InsertionPlacement::atCaret, failing), "Could not insert text: The app refused the text.");
    inserter.fail = false;
    EXPECT_EQ(failure("x", InsertionPlacement::atCaret, failing),
              "This insertion was not confirmed for this text and field.");
}

TEST_F(DefaultInsertTest, OtherDefaults) {
    inserter.discardLocalState();
    const FieldInsertionReceipt receipt{TypedID<FieldDescriptor>("f"), target().token, target().app, "t",
                                        std::nullopt, InsertionPlacement::atCaret,
                                        InsertionOutcome::insertedViaAccessibility(), Date(1)};
    EXPECT_EQ(inserter.restoreValue(receipt), FieldUndoOutcome::unavailable("Press ⌘Z in Notes to undo the fill."));
    EXPECT_EQ(inserter.compatibilityReport(target()), InsertionCompatibilityReport::fallback(target()));
}

}  // namespace
}  // namespace daxel
