// Fills on the fixture memory: the road without a model, the model road with its checks and
// cache, refusals, cancellation and the writing step, undo and the bounds of what is kept.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "DaxelAITests/FieldFill/FieldFillWorld.hpp"
#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/URLError.hpp"

namespace daxel {
namespace fillservicetest {

using namespace fieldfilltest;
using std::nullopt;
using Phases = std::vector<FieldFillPhase>;

class FieldFillService_ : public FieldFillWorld {};

TEST_F(FieldFillService_, WithoutAModelTheOnlyAddressInMemoryIsTypedWithItsCitation) {
    noModel();
    auto s = service();
    const FieldDescriptor field = emailField();
    const auto result = fill(*s, request(field));
    ASSERT_TRUE(filledOf(result)) << encodeToString(result.outcome);
    EXPECT_EQ(filledOf(result)->text, "jane@doe.example");
    EXPECT_EQ(result.explanation.rationale,
              "The only email address memory records for this, filled without a model.");
    ASSERT_EQ(result.explanation.citations.size(), 1u);
    EXPECT_EQ(result.explanation.citations[0].sourceRecordID, TypedID<SourceRecord>("s-sig"));
    EXPECT_EQ(result.explanation.usedMemoryIDs, (std::vector<TypedID<Memory>>{TypedID<Memory>("m-jane-email")}));
    EXPECT_EQ(result.explanation.query, "Jane Doe Email address");
    EXPECT_EQ(provider->calls, 0);
    EXPECT_EQ(phases, (Phases{FieldFillPhase::readingField, FieldFillPhase::searchingMemory, FieldFillPhase::inserting}));

    const auto inserts = inserter->allInserts();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].placement, InsertionPlacement::atCaret);
    EXPECT_EQ(inserts[0].authorization.trigger, InsertionTrigger::fieldAssist);
    EXPECT_EQ(inserts[0].authorization.textDigest, SHA256Digest::hexString("jane@doe.example"));
    EXPECT_EQ(inserts[0].authorization.targetToken, inserts[0].targetToken);
    const auto recorded = ledger->recent(60, clock->now());
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text, "jane@doe.example");
    ASSERT_TRUE(filledOf(result)->receipt);
    EXPECT_EQ(filledOf(result)->receipt->fieldID, field.id);

    // Two addresses for the person asked about leave the choice to a model that is not there.
    FieldDescriptor guest = textField("Guest email", FieldInputType::email);
    guest.id = TypedID<FieldDescriptor>("field-guest");
    guest.surroundingText = "Invite Ana Ruiz";
    focus->set(guest);
    const auto two = fill(*s, request(guest));
    EXPECT_EQ(two.outcome, FieldFillOutcome::failed(FieldFillFailure::modelUnavailable(RecallDegradation::noProvider())))
        << encodeToString(two.outcome);
}

TEST_F(FieldFillService_, ModelFailuresFallBackToTheLocalValueOnlyForProviderTrouble) {
    auto s = service();
    const FieldDescriptor field = emailField();
    provider->fail(DaxelError::rateLimited("Cloudy"));
    const auto limited = fill(*s, request(field));
    ASSERT_TRUE(filledOf(limited)) << encodeToString(limited.outcome);
    EXPECT_EQ(filledOf(limited)->text, "jane@doe.example");
    EXPECT_EQ(limited.explanation.citations.size(), 1u);
    EXPECT_TRUE(limited.explanation.usedMemoryIDs.empty());
    EXPECT_EQ(limited.explanation.rationale, GroundedFieldFillService::modelFreeNote(FieldFactKind::email));

    provider->fail(DaxelError::invalidModelOutput("not JSON"));
    const auto invalid = fill(*s, request(field));
    EXPECT_EQ(invalid.outcome,
              FieldFillOutcome::failed(FieldFillFailure::modelUnavailable(RecallDegradation::unusableModelOutput())));
    EXPECT_EQ(provider->calls, 2);  // neither reply was cached
}

TEST_F(FieldFillService_, AModelValueIsCheckedCachedAndReused) {
    auto s = service();
    providers->models.extraction = "model-small";
    const FieldDescriptor field = emailField();
    provider->reply(filledReply("jane@doe.example", {1, 2, 3}), "model-small-2025");
    const auto first = fill(*s, request(field));
    ASSERT_TRUE(filledOf(first)) << encodeToString(first.outcome);
    EXPECT_EQ(phases, (Phases{FieldFillPhase::readingField, FieldFillPhase::searchingMemory, FieldFillPhase::writing,
                              FieldFillPhase::inserting}));
    EXPECT_EQ(first.explanation.modelID, "model-small-2025");
    EXPECT_EQ(first.explanation.rationale, "From the signature.");
    EXPECT_FALSE(first.explanation.citations.empty());
    const LLMRequest sent = provider->onlyRequest();
    EXPECT_EQ(sent.modelID, "model-small");  // the extraction model for a short value
    EXPECT_EQ(sent.maxTokens, 1024);
    EXPECT_EQ(sent.effort, LLMEffort::low);
    EXPECT_EQ(sent.purpose, LLMPurpose::fieldAssist);
    EXPECT_EQ(sent.system, "System prompt field-fill-system.");
    EXPECT_FALSE(sent.temperature);
    EXPECT_FALSE(sent.includedSourceIDs.empty());
    EXPECT_EQ(provider->schemas().at(0).name, "record_field_value");
    // Nothing from the excluded vault reaches a cloud model.
    EXPECT_EQ(sent.messages.at(0).content.find("vault@hidden.io"), std::string::npos);

    const std::size_t searches = retriever->count();
    clock->advance(100);
    const auto again = fill(*s, request(field));
    ASSERT_TRUE(filledOf(again));
    EXPECT_EQ(filledOf(again)->text, "jane@doe.example");
    EXPECT_EQ(again.explanation, first.explanation);
    EXPECT_EQ(retriever->count(), searches);
    EXPECT_EQ(provider->calls, 1);
    EXPECT_EQ(phases, (Phases{FieldFillPhase::readingField, FieldFillPhase::inserting}));

    // A regenerate never reuses the cache; past its lifetime the old value is still the
    // previous value the model is shown.
    clock->advance(30);
    provider->reply(filledReply("jane@doe.example"));
    const auto regenerated = fill(*s, request(field, FieldFillVariant::regenerate()));
    ASSERT_TRUE(filledOf(regenerated)) << encodeToString(regenerated.outcome);
    EXPECT_EQ(provider->calls, 2);
    const std::string message = provider->requests().back().messages.at(0).content;
    EXPECT_NE(message.find("The value written last time:\n<previous>\njane@doe.example\n</previous>"),
              std::string::npos);
    EXPECT_NE(message.find("Write a different version from the previous value, with the same facts."),
              std::string::npos);
}

TEST_F(FieldFillService_, UnsupportedAndDeclinedRepliesWriteNothing) {
    auto s = service();
    const FieldDescriptor field = emailField();
    provider->reply(filledReply("someone@else.example"));
    const auto ungrounded = fill(*s, request(field));
    EXPECT_EQ(ungrounded.outcome,
              FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory("your email address")));
    EXPECT_TRUE(inserter->allInserts().empty());

    // Memory about Ana holds no postal code, and nothing at all is known about Zed Quill: the
    // model is not asked.
    FieldDescriptor postal = textField("Postal code", FieldInputType::postalCode);
    postal.id = TypedID<FieldDescriptor>("field-postal");
    postal.surroundingText = "Invite Ana Ruiz";
    focus->set(postal);
    const auto missing = fill(*s, request(postal));
    EXPECT_EQ(missing.outcome, FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory("your postal code")))
        << encodeToString(missing.outcome);
    retriever->answer = RetrievalResult{};
    postal.label = "Guest postal code";
    postal.surroundingText = "Invite Zed Quill";
    focus->set(postal);
    const auto nothing = fill(*s, request(postal));
    EXPECT_EQ(nothing.outcome, FieldFillOutcome::noMemory(FieldNoMemoryReason::nothingRelevant()))
        << encodeToString(nothing.outcome);
    EXPECT_EQ(provider->calls, 1);
}

TEST_F(FieldFillService_, AuthorizationMustNameTheFieldAndBeFresh) {
    auto s = service();
    const FieldDescriptor field = emailField();
    struct Case {
        double age;
        const char* fieldID;
        bool refused;
    } cases[] = {{46, "field-email", true}, {-6, "field-email", true}, {0, "field-other", true},
                 {45, "field-email", false}, {-5, "field-email", false}};
    for (const auto& c : cases) {
        FieldFillRequest r = request(field, FieldFillVariant::initial(), false);
        r.authorization.issuedAt = clock->now().adding(-c.age);
        r.authorization.fieldID = TypedID<FieldDescriptor>(c.fieldID);
        const std::size_t before = retriever->count();
        const auto result = fill(*s, r);
        const bool refused = result.outcome == FieldFillOutcome::refused(FieldFillRefusal::authorizationExpired());
        EXPECT_EQ(refused, c.refused) << c.age << " " << c.fieldID;
        if (c.refused) {
            EXPECT_EQ(retriever->count(), before);  // refused before any planning or search
            EXPECT_EQ(result.explanation, FieldFillExplanation{});
        }
    }
}

TEST_F(FieldFillService_, SuppressedAndUnclearFieldsStopEarly) {
    auto s = service();
    FieldDescriptor code = textField("CVV2", FieldInputType::number);
    EXPECT_EQ(fill(*s, request(code)).outcome,
              FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField())));
    FieldDescriptor word = textField(nullopt);
    word.domIdentifier = "user_passwd";
    EXPECT_EQ(fill(*s, request(word)).outcome,
              FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField())));
    EXPECT_EQ(retriever->count(), 0u);

    FieldDescriptor vague = textField(nullopt);
    EXPECT_EQ(fill(*s, request(vague)).outcome, FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear()));
    EXPECT_EQ(phases, (Phases{FieldFillPhase::readingField}));
    vague.currentText = "draft";
    noModel();
    EXPECT_NE(fill(*s, request(vague)).outcome, FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear()));
}

TEST_F(FieldFillService_, ASearchFailureIsReportedWithItsReason) {
    auto s = service();
    retriever->failure = std::make_exception_ptr(DaxelError::storage("database is locked"));
    const auto result = fill(*s, request(emailField()));
    ASSERT_TRUE(result.outcome.as<FieldFillOutcome::Failed>());
    const auto* other = std::get_if<FieldFillFailure::Other>(&result.outcome.as<FieldFillOutcome::Failed>()->failure.value);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->message.rfind("Couldn't search your memory: ", 0), 0u);
    EXPECT_EQ(result.explanation.query, "Jane Doe Email address");
}

TEST_F(FieldFillService_, CancellationBeforeAndAfterWriting) {
    noModel();
    auto s = service();
    const FieldDescriptor field = emailField();
    std::stop_source early;
    early.request_stop();
    EXPECT_EQ(fill(*s, request(field), early.get_token()).outcome, FieldFillOutcome::failed(FieldFillFailure::cancelled()));
    EXPECT_TRUE(inserter->allInserts().empty());

    std::stop_source late;
    inserter->onInsert = [&] { late.request_stop(); };
    const auto written = fill(*s, request(field), late.get_token());
    ASSERT_TRUE(filledOf(written)) << encodeToString(written.outcome);
    EXPECT_EQ(inserter->allInserts().size(), 1u);
    EXPECT_EQ(s->recentFills(10).size(), 2u);
}

TEST_F(FieldFillService_, OnlyProposingWritesNothing) {
    noModel();
    auto s = service();
    const auto result = fill(*s, request(emailField(), FieldFillVariant::initial(), false));
    ASSERT_TRUE(filledOf(result));
    EXPECT_EQ(filledOf(result)->text, "jane@doe.example");
    EXPECT_FALSE(filledOf(result)->receipt);
    EXPECT_FALSE(result.proposedText);
    EXPECT_EQ(phases, (Phases{FieldFillPhase::readingField, FieldFillPhase::searchingMemory}));
    EXPECT_TRUE(inserter->allInserts().empty());
    EXPECT_EQ(focus->reads, 0);
}

TEST_F(FieldFillService_, TheWritingStepRechecksTheField) {
    noModel();
    auto s = service();
    const FieldDescriptor field = emailField();
    focus->set(nullopt);
    const auto gone = fill(*s, request(field));
    EXPECT_EQ(gone.outcome, FieldFillOutcome::refused(FieldFillRefusal::fieldChanged()));
    EXPECT_EQ(gone.proposedText, "jane@doe.example");

    FieldDescriptor nowSecret = field;
    nowSecret.isSecure = true;
    focus->set(nowSecret);
    const auto secret = fill(*s, request(field));
    EXPECT_EQ(secret.outcome,
              FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField())));
    EXPECT_FALSE(secret.proposedText);

    focus->set(field);
    inserter->target.reset();
    const auto noTarget = fill(*s, request(field));
    EXPECT_EQ(noTarget.outcome, FieldFillOutcome::failed(FieldFillFailure::insertionFailed(
                                    "Daxel couldn't find the field to write into.")));
    EXPECT_EQ(noTarget.proposedText, "jane@doe.example");

    inserter->target = InsertionTarget{UUID::make(), AppIdentity{"com.example.other", "Other", 1}, kWorldNow, true, true,
                                       nullopt};
    EXPECT_EQ(fill(*s, request(field)).outcome, FieldFillOutcome::refused(FieldFillRefusal::fieldChanged()));
    inserter->target->app = field.app;
    inserter->target->isEditable = false;
    EXPECT_EQ(fill(*s, request(field)).outcome,
              FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::notEditable())));
    inserter->target->isEditable = true;

    struct Case {
        DaxelError error;
        FieldFillOutcome outcome;
        std::optional<std::string> proposed;
    } cases[] = {
        {DaxelError::captureExcluded(DropReason::privateBrowsing()),
         FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::excluded(DropReason::privateBrowsing()))),
         nullopt},
        {DaxelError::secureFieldRefused(),
         FieldFillOutcome::refused(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField())), nullopt},
        {DaxelError::cancelled(), FieldFillOutcome::failed(FieldFillFailure::cancelled()), nullopt},
        {DaxelError::insertionFailed("the field went away"),
         FieldFillOutcome::failed(FieldFillFailure::insertionFailed("Could not insert text: the field went away")),
         "jane@doe.example"},
    };
    for (const auto& c : cases) {
        inserter->failNext(std::make_exception_ptr(c.error));
        const auto result = fill(*s, request(field));
        EXPECT_EQ(result.outcome, c.outcome) << encodeToString(result.outcome);
        EXPECT_EQ(result.proposedText, c.proposed);
    }
}

TEST_F(FieldFillService_, ATerminalGetsOneLineAtTheCaret) {
    auto s = service();
    FieldDescriptor shell = textField("Message", FieldInputType::message);
    shell.id = TypedID<FieldDescriptor>("field-shell");
    shell.app = AppIdentity{"org.gnome.Terminal", "Terminal", 77};
    shell.isMultiline = true;
    shell.currentText = "ls";
    focus->set(shell);
    inserter->target->app = shell.app;
    provider->reply(filledReply("First paragraph.\n\nSecond\u2028line."));
    const auto result = fill(*s, request(shell));
    ASSERT_TRUE(filledOf(result)) << encodeToString(result.outcome);
    EXPECT_EQ(filledOf(result)->text, "First paragraph. Second line.");
    const auto inserts = inserter->allInserts();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].text, "First paragraph. Second line.");
    EXPECT_EQ(inserts[0].placement, InsertionPlacement::atCaret);
    EXPECT_EQ(provider->onlyRequest().maxTokens, 4096);
    EXPECT_EQ(provider->onlyRequest().modelID, "model-big");
}

TEST_F(FieldFillService_, ReplacingAFillTheUserEditedAddsAtTheCaret) {
    noModel();
    auto s = service();
    FieldDescriptor field = emailField();
    const auto first = fill(*s, request(field));
    ASSERT_TRUE(filledOf(first) && filledOf(first)->receipt);
    field.currentText = "jane@doe.example and more";
    focus->set(field);

    inserter->restoreOutcome = FieldUndoOutcome::fieldChangedSince();
    FieldFillRequest again = request(field, FieldFillVariant::regenerate());
    again.replacing = filledOf(first)->receipt;
    const auto second = fill(*s, again);
    ASSERT_TRUE(filledOf(second)) << encodeToString(second.outcome);
    EXPECT_EQ(inserter->allInserts().back().placement, InsertionPlacement::atCaret);
    EXPECT_EQ(inserter->restoreCount(), 1u);

    // When the earlier fill is taken back, the new value replaces the field's text.
    inserter->restoreOutcome = FieldUndoOutcome::restored();
    FieldFillRequest third = request(field, FieldFillVariant::regenerate());
    third.replacing = filledOf(second)->receipt;
    ASSERT_TRUE(filledOf(fill(*s, third)));
    EXPECT_EQ(inserter->allInserts().back().placement, InsertionPlacement::replaceField);
}

TEST_F(FieldFillService_, UndoAnswersFromItsReceipts) {
    noModel();
    auto s = service();
    const FieldDescriptor field = emailField();
    const auto result = fill(*s, request(field));
    const FieldInsertionReceipt receipt = *filledOf(result)->receipt;
    EXPECT_EQ(s->undo(receipt), FieldUndoOutcome::restored());
    EXPECT_EQ(s->undo(receipt),
              FieldUndoOutcome::unavailable("This fill is too old to undo here. Press \u2318Z in Forms."));
    EXPECT_EQ(inserter->restoreCount(), 1u);

    inserter->answerNext(InsertionOutcome::copiedToClipboard());
    const auto copied = fill(*s, request(field));
    ASSERT_TRUE(filledOf(copied) && filledOf(copied)->receipt);
    EXPECT_EQ(s->undo(*filledOf(copied)->receipt),
              FieldUndoOutcome::unavailable("Nothing was written into the field, so there is nothing to undo."));
    EXPECT_EQ(ledger->recent(600, clock->now()).size(), 1u);  // only the first fill reached the field

    auto bare = std::make_shared<GroundedFieldFillService>(
        retriever, providers, store, store, store, nullptr, focus, nullptr, [this] { return settings; }, clock,
        FieldQueryBuilder(12), 120, 0, 50, nullptr, nullptr, nullptr, servicetest::scriptedPrompts());
    EXPECT_EQ(bare->undo(receipt), FieldUndoOutcome::unavailable("Undo isn't available here. Press \u2318Z in Forms."));

    // A field that was edited since keeps its receipt, so the undo can be tried again.
    const auto edited = fill(*s, request(field));
    inserter->restoreOutcome = FieldUndoOutcome::fieldChangedSince();
    EXPECT_EQ(s->undo(*filledOf(edited)->receipt), FieldUndoOutcome::fieldChangedSince());
    inserter->restoreOutcome = FieldUndoOutcome::sentUndoCommand();
    EXPECT_EQ(s->undo(*filledOf(edited)->receipt), FieldUndoOutcome::sentUndoCommand());
}

TEST_F(FieldFillService_, TwoOverlappingUndosOfOneReceiptReachTheInserterOnce) {
    noModel();
    auto s = service();
    const auto result = fill(*s, request(emailField()));
    const FieldInsertionReceipt receipt = *filledOf(result)->receipt;

    for (const auto& answer : {FieldUndoOutcome::sentUndoCommand(), FieldUndoOutcome::fieldChangedSince()}) {
        {
            std::lock_guard lock(inserter->mutex);
            inserter->holdRestores = true;
            inserter->restoreOutcome = answer;
        }
        const std::size_t before = inserter->restoreCount();
        auto first = std::async(std::launch::async, [&] { return s->undo(receipt); });
        inserter->waitForRestores(1);
        EXPECT_EQ(s->undo(receipt),
                  FieldUndoOutcome::unavailable("This fill is too old to undo here. Press \u2318Z in Forms."));
        inserter->releaseRestores();
        EXPECT_EQ(first.get(), answer);
        EXPECT_EQ(inserter->restoreCount(), before + 1);
        if (answer == FieldUndoOutcome::sentUndoCommand()) {
            // Undone: a fresh fill for the second round.
            const auto next = fill(*s, request(emailField()));
            const_cast<FieldInsertionReceipt&>(receipt) = *filledOf(next)->receipt;
        }
    }
    // The field was left as it was, so the receipt came back and may be undone once more.
    inserter->restoreOutcome = FieldUndoOutcome::restored();
    EXPECT_EQ(s->undo(receipt), FieldUndoOutcome::restored());
}

TEST_F(FieldFillService_, AReplacedFillUndoneElsewhereAtTheSameTimeIsNotUndoneTwice) {
    noModel();
    auto s = service();
    FieldDescriptor field = emailField();
    const FieldInsertionReceipt earlier = *filledOf(fill(*s, request(field)))->receipt;
    {
        std::lock_guard lock(inserter->mutex);
        inserter->holdRestores = true;
        inserter->restoreOutcome = FieldUndoOutcome::sentUndoCommand();
    }
    auto undoing = std::async(std::launch::async, [&] { return s->undo(earlier); });
    inserter->waitForRestores(1);
    FieldFillRequest replace = request(field, FieldFillVariant::regenerate());
    replace.replacing = earlier;
    auto replacing = std::async(std::launch::async, [&] { return s->fill(replace, {}); });
    const auto replaced = replacing.get();  // its undo found no receipt and did not wait
    inserter->releaseRestores();
    EXPECT_EQ(undoing.get(), FieldUndoOutcome::sentUndoCommand());
    EXPECT_EQ(inserter->restoreCount(), 1u);
    ASSERT_TRUE(filledOf(replaced)) << encodeToString(replaced.outcome);
    EXPECT_EQ(inserter->allInserts().back().placement, InsertionPlacement::atCaret);
}

TEST_F(FieldFillService_, ReceiptsAndRecentFillsAreBounded) {
    noModel();
    auto s = service();
    std::vector<FieldInsertionReceipt> receipts;
    for (int i = 0; i < 51; ++i) {
        clock->advance(1);
        const auto result = fill(*s, request(emailField()));
        ASSERT_TRUE(filledOf(result) && filledOf(result)->receipt) << i;
        receipts.push_back(*filledOf(result)->receipt);
    }
    EXPECT_EQ(s->undo(receipts.front()),
              FieldUndoOutcome::unavailable("This fill is too old to undo here. Press \u2318Z in Forms."));
    EXPECT_EQ(s->undo(receipts[1]), FieldUndoOutcome::restored());
    EXPECT_EQ(s->undo(receipts.back()), FieldUndoOutcome::restored());

    EXPECT_EQ(s->recentFills(100).size(), 50u);
    EXPECT_TRUE(s->recentFills(0).empty());
    EXPECT_TRUE(s->recentFills(-3).empty());
    ASSERT_EQ(s->recentFills(1).size(), 1u);
    EXPECT_EQ(s->recentFills(1)[0].result.finishedAt, clock->now());  // newest first
}

TEST_F(FieldFillService_, TheCacheKeepsAtMost32EntriesDroppingTheOldest) {
    auto s = service();
    auto fieldNumber = [&](int i) {
        FieldDescriptor f = emailField();
        f.currentText = "x" + std::to_string(i);
        focus->set(f);
        return f;
    };
    for (int i = 1; i <= 33; ++i) {
        clock->advance(1);
        provider->reply(filledReply("jane@doe.example"));
        ASSERT_TRUE(filledOf(fill(*s, request(fieldNumber(i), FieldFillVariant::initial(), false)))) << i;
    }
    EXPECT_EQ(provider->calls, 33);
    fill(*s, request(fieldNumber(2), FieldFillVariant::initial(), false));
    EXPECT_EQ(provider->calls, 33);  // still cached
    provider->reply(filledReply("jane@doe.example"));
    fill(*s, request(fieldNumber(1), FieldFillVariant::initial(), false));
    EXPECT_EQ(provider->calls, 34);  // the oldest was dropped at the 33rd store

    // Expired entries go first: after the lifetime a store leaves only itself.
    clock->advance(121);
    provider->reply(filledReply("jane@doe.example"));
    fill(*s, request(fieldNumber(40), FieldFillVariant::initial(), false));
    provider->reply(filledReply("jane@doe.example"));
    fill(*s, request(fieldNumber(3), FieldFillVariant::initial(), false));
    EXPECT_EQ(provider->calls, 36);
    fill(*s, request(fieldNumber(40), FieldFillVariant::initial(), false));
    EXPECT_EQ(provider->calls, 36);
}

TEST_F(FieldFillService_, ASuppressionOrderTable) {
    auto s = service();
    AppSettings base = settings;
    base.fieldAssist.disabledBundleIDs = {"com.example.off"};
    base.fieldAssist.disabledHosts = {"blocked.example"};
    base.capture.excludedHosts = {"captured.example"};

    auto field = [](Opt bundle, Opt url, bool secure, bool editable) {
        FieldDescriptor f = textField("Email");
        f.app.bundleID = std::move(bundle);
        f.url = std::move(url);
        f.isSecure = secure;
        f.isEditable = editable;
        return f;
    };
    const std::string own(DaxelPaths::bundleIdentifier);
    struct Case {
        FieldDescriptor field;
        bool globallyOff;
        std::optional<FieldSuppressionReason> expected;
    } cases[] = {
        {field(own, nullopt, true, true), false, FieldSuppressionReason::secureField()},
        {field(own, nullopt, false, false), false, FieldSuppressionReason::ownApp()},
        {field("com.example.forms", nullopt, false, false), false, FieldSuppressionReason::notEditable()},
        {field("com.example.vault", nullopt, false, true), true, FieldSuppressionReason::disabledGlobally()},
        {field("com.example.off", nullopt, false, true), false, FieldSuppressionReason::disabledForApp("com.example.off")},
        {field("com.example.forms", "https://www.Blocked.example/x", false, true), false,
         FieldSuppressionReason::disabledForSite("blocked.example")},
        {field("com.example.forms", "https://captured.example/", false, true), false,
         FieldSuppressionReason::excluded(DropReason::userExcludedHost("captured.example"))},
        {field("com.example.vault", nullopt, false, true), false,
         FieldSuppressionReason::excluded(DropReason::userExcludedApp("com.example.vault"))},
        {field("com.example.forms", nullopt, false, true), false, nullopt},
    };
    for (const auto& c : cases) {
        AppSettings current = base;
        current.fieldAssist.isEnabled = !c.globallyOff;
        EXPECT_EQ(s->suppression(c.field, current), c.expected) << c.field.app.bundleID.value_or("-");
    }

    class Policy final : public ContextReadPolicy {
    public:
        ContextReadDecision answer = ContextReadDecision::unverifiedPage();
        ContextReadDecision decision(const AppIdentity&) override { return answer; }
    };
    auto policy = std::make_shared<Policy>();
    auto guarded = std::make_shared<GroundedFieldFillService>(
        retriever, providers, store, store, store, inserter, focus, policy, [this] { return settings; }, clock,
        FieldQueryBuilder(12), 120, 0, 50, nullptr, nullptr, nullptr, servicetest::scriptedPrompts());
    const FieldDescriptor plain = field("com.example.forms", nullopt, false, true);
    EXPECT_EQ(guarded->suppression(plain, base), FieldSuppressionReason::unverifiedPage());
    policy->answer = ContextReadDecision::excluded(DropReason::sensitiveApp("com.example.forms"));
    EXPECT_EQ(guarded->suppression(plain, base),
              FieldSuppressionReason::excluded(DropReason::sensitiveApp("com.example.forms")));
    policy->answer = ContextReadDecision::allowed();
    EXPECT_EQ(guarded->suppression(plain, base), nullopt);
}

TEST_F(FieldFillService_, WindowTextFromTheFieldsOwnApplication) {
    auto s = service();
    FieldDescriptor field = textField("Reply", FieldInputType::message);
    field.currentText = "  my draft ";
    auto observation = [&](AppIdentity app, std::string text) {
        CaptureObservation o;
        o.app = std::move(app);
        o.visibleText = std::move(text);
        return o;
    };
    const AppIdentity same = field.app;
    struct Case {
        std::optional<CaptureObservation> seen;
        bool includeForm;
        Opt expected;
    } cases[] = {
        {observation(same, "Dana: are we still on for Friday? my draft"), true, "Dana: are we still on for Friday? "},
        {observation(same, "Dana: are we still on for Friday? my draft"), false, nullopt},
        {observation(AppIdentity{"com.example.forms", "Forms", 1}, "Dana: are we still on for Friday?"), true, nullopt},
        {observation(AppIdentity{"com.example.forms", "Other", nullopt}, "Dana: are we still on for Friday?"), true,
         "Dana: are we still on for Friday?"},  // bundle ids decide without process ids
        {observation(same, "12345678901234567890"), true, nullopt},   // 20 characters
        {observation(same, "123456789012345678901"), true, "123456789012345678901"},
        {nullopt, true, nullopt},
    };
    for (const auto& c : cases) {
        window = c.seen;
        settings.fieldAssist.includeSurroundingFormText = c.includeForm;
        EXPECT_EQ(s->visibleWindowText(field, settings), c.expected) << (c.seen ? c.seen->visibleText : "-");
    }
    settings.fieldAssist.includeSurroundingFormText = true;
    CaptureObservation secure = observation(same, std::string(40, 'a'));
    secure.isSecureFieldFocused = true;
    window = secure;
    EXPECT_EQ(s->visibleWindowText(field, settings), nullopt);

    window = observation(same, std::string(9000, 'w'));
    EXPECT_EQ(s->visibleWindowText(field, settings), std::string(6000, 'w'));
    window = observation(same, "Use the key sk-ant-api03-" + std::string(60, 'Q') + " for the demo, thanks");
    const auto redacted = s->visibleWindowText(field, settings);
    ASSERT_TRUE(redacted);
    EXPECT_NE(redacted->find("[REDACTED"), std::string::npos);
    EXPECT_EQ(redacted->find("QQQQQQQQ"), std::string::npos);
}

TEST_F(FieldFillService_, StyleProfilesByAudience) {
    class Profiles final : public StyleProfileStore {
    public:
        std::vector<std::string> asked;
        std::optional<StyleProfile> latestStyleProfile(const std::string& audience) override {
            asked.push_back(audience);
            if (audience == "node:n-ana") throw DaxelError::storage("locked");
            if (audience == "default") {
                StyleProfile p;
                p.audience = audience;
                return p;
            }
            return std::nullopt;
        }
        std::vector<StyleProfile> styleProfileHistory(const std::string&) override { return {}; }
        std::vector<std::string> styleProfileAudiences() override { return {}; }
        StyleProfile saveStyleProfile(const StyleProfile& p) override { return p; }
    };
    auto profiles = std::make_shared<Profiles>();
    auto s = std::make_shared<GroundedFieldFillService>(
        retriever, providers, store, store, profiles, inserter, focus, nullptr, [this] { return settings; }, clock,
        FieldQueryBuilder(12), 120, 0, 50, nullptr, nullptr, nullptr, servicetest::scriptedPrompts());

    FieldDescriptor message = textField("Message", FieldInputType::message);
    message.surroundingText = "To Ana Ruiz and ANA RUIZ";
    FieldQueryPlan plan = planFor(message);
    plan.mentionedEntities = {"Ana Ruiz", "Ana"};  // both name the same person
    const FieldEvidence evidence = evidenceOf({}, {entity("n-ana", NodeKind::person, "Ana Ruiz", {}, {"Ana"}),
                                                   entity("n-acme", NodeKind::organization, "Ana")});
    const auto chosen = s->styleProfile(plan, evidence);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->audience, "default");
    EXPECT_EQ(profiles->asked, (std::vector<std::string>{"node:n-ana", "default"}));

    profiles->asked.clear();
    EXPECT_FALSE(s->styleProfile(planFor(textField("Nickname")), evidence));
    EXPECT_TRUE(profiles->asked.empty());
}

TEST_F(FieldFillService_, EntityFactsLeaveOutExcludedEvidence) {
    auto s = service();
    FieldDescriptor f = textField("Email", FieldInputType::email);
    f.surroundingText = "Invite Vault Keeper and Ana Ruiz and Jane Doe";
    const FieldQueryPlan plan = planFor(f, "Jane Doe");
    const auto facts = s->entityFacts({}, plan, settings.capture, std::string("Jane Doe"));
    std::vector<std::string> names;
    for (const auto& fact : facts) names.push_back(fact.node.name);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Vault Keeper"), names.end());
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts[0].node.name, "Jane Doe");  // the display name is looked up first
    ASSERT_TRUE(facts[0].citation);
    EXPECT_EQ(facts[0].citation->sourceRecordID, TypedID<SourceRecord>("s-sig"));
    EXPECT_EQ(facts[0].citation->excerpt.substr(0, 8), "Jane Doe");  // the source's text without an excerpt
    const auto open = s->entityFacts({}, plan, nullopt, std::string("Jane Doe"));
    std::vector<std::string> openNames;
    for (const auto& fact : open) openNames.push_back(fact.node.name);
    EXPECT_NE(std::find(openNames.begin(), openNames.end(), "Vault Keeper"), openNames.end())
        << "a local model sees the vault contact too: " << ::testing::PrintToString(openNames);
}

TEST(FieldFillTyping, StepsAndPauses) {
    EXPECT_EQ(GroundedFieldFillService::typingSteps("two words"), (std::vector<std::string>{"two words"}));
    std::string sentence;
    for (int i = 1; i <= 30; ++i) sentence += (i > 1 ? " w" : "w") + std::to_string(i);
    const auto steps = GroundedFieldFillService::typingSteps(sentence);
    ASSERT_EQ(steps.size(), 15u);  // 29 boundaries, stride 2, then the whole sentence
    EXPECT_EQ(steps[0], "w1 w2");
    EXPECT_EQ(steps[13], sentence.substr(0, sentence.find(" w29")));
    EXPECT_EQ(steps.back(), sentence);
    EXPECT_EQ(GroundedFieldFillService::typingPause(1, 10), 30);
    EXPECT_EQ(GroundedFieldFillService::typingPause(0.1, 25), 8);
    EXPECT_EQ(GroundedFieldFillService::typingPause(0.2, 10), 20);
}

TEST_F(FieldFillService_, TypingInWordStepsAppendsEachChunk) {
    auto pauses = std::make_shared<InstantScheduler>();
    auto s = service(nullptr, 0.1, pauses);
    FieldDescriptor note = textField("Message", FieldInputType::message);
    note.id = TypedID<FieldDescriptor>("field-note");
    note.currentText = "old text";  // a field with text is replaced as a whole
    focus->set(note);
    provider->reply(filledReply("see you on friday then"));
    const auto result = fill(*s, request(note));
    ASSERT_TRUE(filledOf(result)) << encodeToString(result.outcome);
    const auto inserts = inserter->allInserts();
    ASSERT_EQ(inserts.size(), 5u);  // four word ends, then the whole text
    EXPECT_EQ(inserts[0].text, "see");
    EXPECT_EQ(inserts[0].placement, InsertionPlacement::replaceField);
    EXPECT_EQ(inserts[1].text, " you");
    EXPECT_EQ(inserts[1].placement, InsertionPlacement::append);
    EXPECT_EQ(inserts[4].text, " then");
    EXPECT_EQ(inserts[4].authorization.textDigest, SHA256Digest::hexString(" then"));
    EXPECT_EQ(pauses->pauses.size(), 4u);
    EXPECT_EQ(pauses->pauses[0], std::chrono::milliseconds(20));

    // A later chunk that fails makes one last attempt with the whole text.
    inserter->answerNext(InsertionOutcome::insertedViaAccessibility());
    inserter->failNext(std::make_exception_ptr(DaxelError::insertionFailed("busy")));
    provider->reply(filledReply("see you on friday then"));
    ASSERT_TRUE(filledOf(fill(*s, request(note, FieldFillVariant::regenerate()))));
    const auto retried = inserter->allInserts();
    ASSERT_EQ(retried.size(), 8u);
    EXPECT_EQ(retried.back().text, "see you on friday then");
    EXPECT_EQ(retried.back().placement, InsertionPlacement::replaceField);
}

TEST(FieldFillHelpers, CancellationAndDescriptions) {
    EXPECT_TRUE(GroundedFieldFillService::isCancellation(std::make_exception_ptr(CancellationError())));
    EXPECT_TRUE(GroundedFieldFillService::isCancellation(std::make_exception_ptr(DaxelError::cancelled())));
    EXPECT_TRUE(GroundedFieldFillService::isCancellation(std::make_exception_ptr(URLError(URLErrorCode::cancelled))));
    EXPECT_FALSE(GroundedFieldFillService::isCancellation(std::make_exception_ptr(DaxelError::storage("x"))));
    EXPECT_EQ(GroundedFieldFillService::describe(std::make_exception_ptr(DaxelError::insertionFailed("gone"))),
              "Could not insert text: gone");
    EXPECT_EQ(GroundedFieldFillService::modelFreeNote(nullopt),
              "The only value memory records for this, filled without a model.");
    EXPECT_EQ(GroundedFieldFillService::modelFreeNote(FieldFactKind::organization),
              "The only company memory records for this, filled without a model.");
}

}  // namespace fillservicetest
}  // namespace daxel
