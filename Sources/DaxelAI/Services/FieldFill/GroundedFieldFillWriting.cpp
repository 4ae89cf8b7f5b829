// The last stretch of a fill and its reverse: typing the value into the field, keeping the
// receipt, and undoing a fill from its receipt.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "DaxelAI/Services/FieldFill/FieldSensitivity.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"
#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"

namespace daxel {

namespace {

using Run = GroundedFieldFillService::Run;

Run refusedWith(FieldFillRefusal refusal, const FieldFillExplanation& explanation,
                std::optional<std::string> proposed = std::nullopt) {
    return Run{FieldFillOutcome::refused(std::move(refusal)), explanation, std::move(proposed), false};
}

Run failedWith(FieldFillFailure failure, const FieldFillExplanation& explanation,
               std::optional<std::string> proposed = std::nullopt) {
    return Run{FieldFillOutcome::failed(std::move(failure)), explanation, std::move(proposed), false};
}

/// The value on one line: split at every line break, empty pieces dropped, joined by spaces.
std::string onOneLine(std::string_view value) {
    std::vector<std::string> pieces;
    std::string current;
    for (const char32_t c : Text::codePoints(value)) {
        if (Text::isLineBreak(c)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            Text::appendCodePoint(current, c);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out.push_back(' ');
        out.append(piece);
    }
    return out;
}

std::string pressUndoIn(const AppIdentity& app) { return "Press \u2318Z in " + app.name + "."; }

}  // namespace

std::vector<std::string> GroundedFieldFillService::typingSteps(std::string_view text) {
    std::vector<std::size_t> boundaries;  // byte offsets of white space that follows a word
    bool previousWhite = true;
    std::size_t offset = 0;
    for (const std::string_view character : Text::graphemes(text)) {
        std::size_t at = 0;
        const bool white = Text::isWhiteSpace(Text::decodeCodePoint(character, at));
        if (white && !previousWhite) boundaries.push_back(offset);
        previousWhite = white;
        offset += character.size();
    }
    const std::size_t n = boundaries.size();
    if (n < 3) return {std::string(text)};
    const std::size_t stride = std::max<std::size_t>(1, (n + 23) / 24);
    std::vector<std::string> steps;
    for (std::size_t i = 1; i <= n; ++i)
        if (i % stride == 0) steps.emplace_back(text.substr(0, boundaries[i - 1]));
    if (steps.empty() || steps.back() != text) steps.emplace_back(text);
    return steps;
}

int64_t GroundedFieldFillService::typingPause(double typingDuration, std::size_t steps) {
    const double per = steps == 0 ? 30.0 : typingDuration * 1000.0 / static_cast<double>(steps);
    return static_cast<int64_t>(std::clamp(per, 8.0, 30.0));
}

InsertionOutcome GroundedFieldFillService::insertOnce(TextInserter& inserter, const std::string& text,
                                                      const InsertionTarget& target, InsertionPlacement placement) {
    InsertionAuthorization authorization{UUID::make(),           target.token, SHA256Digest::hexString(text),
                                         placement,              InsertionTrigger::fieldAssist, clock_->now()};
    return inserter.insert(text, target, placement, authorization);
}

InsertionOutcome GroundedFieldFillService::typeIn(const std::string& text, const InsertionTarget& target,
                                                  InsertionPlacement placement, TextInserter& inserter,
                                                  std::stop_token token) {
    const std::vector<std::string> steps = placement == InsertionPlacement::replaceField && typingDuration_ > 0
                                               ? typingSteps(text)
                                               : std::vector<std::string>{text};
    if (token.stop_requested()) throw DaxelError::cancelled();
    InsertionOutcome outcome = insertOnce(inserter, steps.front(), target, placement);
    const auto pause = std::chrono::milliseconds(typingPause(typingDuration_, steps.size()));
    for (std::size_t k = 1; k < steps.size(); ++k) {
        try {
            scheduler_->sleep(pause, token);
        } catch (const CancellationError&) {
        }
        if (token.stop_requested()) throw DaxelError::cancelled();
        const std::size_t typed = Text::graphemeCount(steps[k - 1]);
        const std::string chunk(steps[k].substr(Text::graphemePrefix(steps[k], typed).size()));
        try {
            outcome = insertOnce(inserter, chunk, target, InsertionPlacement::append);
        } catch (...) {
            if (isCancellation(std::current_exception())) throw;
            return insertOnce(inserter, text, target, placement);
        }
    }
    return outcome;
}

GroundedFieldFillService::Run GroundedFieldFillService::write(const std::string& value,
                                                              const FieldFillRequest& request,
                                                              const FieldFillExplanation& explanation,
                                                              const Progress& progress, std::stop_token token) {
    if (!request.writeIntoField || !inserter_)
        return Run{FieldFillOutcome::filled(value), explanation, std::nullopt, false};
    if (token.stop_requested()) return failedWith(FieldFillFailure::cancelled(), explanation);
    if (!isAuthorized(request)) return refusedWith(FieldFillRefusal::authorizationExpired(), explanation, value);
    progress(FieldFillPhase::inserting);

    FieldDescriptor field = request.field;
    if (focus_) {
        const auto current = focus_->currentField();
        if (!current || current->id != field.id) return refusedWith(FieldFillRefusal::fieldChanged(), explanation, value);
        field = *current;
    }
    if (field.isSecure || FieldSensitivity::looksSecret(field))
        return refusedWith(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField()), explanation);

    InsertionPlacement placement = field.preferredPlacement();
    if (request.replacing) {
        const FieldUndoOutcome undone = undo(*request.replacing);
        if (undone.countsAsUndone()) {
            if (focus_) {
                if (auto again = focus_->currentField(); again && again->id == field.id) field = *again;
            }
            placement = field.preferredPlacement();
        } else {
            placement = InsertionPlacement::atCaret;
        }
    }
    if (token.stop_requested()) return failedWith(FieldFillFailure::cancelled(), explanation);

    const auto target = inserter_->captureTarget();
    if (!target) return failedWith(FieldFillFailure::insertionFailed(std::string(fieldNotFound)), explanation, value);
    if (!sameApplication(target->app, field.app)) return refusedWith(FieldFillRefusal::fieldChanged(), explanation, value);
    if (!target->isEditable)
        return refusedWith(FieldFillRefusal::suppressed(FieldSuppressionReason::notEditable()), explanation, value);

    std::string text = value;
    if (VoiceAppClassifier::category(field.app.bundleID, std::nullopt, field.app.name) == AppCategory::terminal) {
        text = onOneLine(value);
        placement = InsertionPlacement::atCaret;
    }

    InsertionOutcome outcome;
    try {
        outcome = typeIn(text, *target, placement, *inserter_, token);
    } catch (const DaxelError& error) {
        if (const auto* excluded = std::get_if<DaxelError::CaptureExcluded>(&error.value()))
            return refusedWith(FieldFillRefusal::suppressed(FieldSuppressionReason::excluded(excluded->reason)),
                               explanation);
        if (error.is<DaxelError::SecureFieldRefused>())
            return refusedWith(FieldFillRefusal::suppressed(FieldSuppressionReason::secureField()), explanation);
        if (error.is<DaxelError::Cancelled>()) return failedWith(FieldFillFailure::cancelled(), explanation);
        return failedWith(FieldFillFailure::insertionFailed(error.errorDescription()), explanation, text);
    } catch (...) {
        return failedWith(FieldFillFailure::insertionFailed(describe(std::current_exception())), explanation, text);
    }

    FieldInsertionReceipt receipt;
    receipt.fieldID = request.field.id;
    receipt.targetToken = target->token;
    receipt.app = target->app;
    receipt.insertedText = text;
    receipt.previousText = field.currentText;
    receipt.placement = placement;
    receipt.outcome = outcome;
    receipt.insertedAt = clock_->now();

    if (!std::holds_alternative<InsertionOutcome::CopiedToClipboard>(outcome.value)) {
        {
            std::lock_guard lock(mutex_);
            issuedReceipts_.insert_or_assign(receipt.targetToken, receipt);
            pruneReceiptsLocked();
        }
        if (aiInsertions_)
            aiInsertions_->record(AIInsertion{text, request.field.app, request.field.windowTitle, clock_->now()});
    }
    return Run{FieldFillOutcome::filled(text, receipt), explanation, std::nullopt, true};
}

void GroundedFieldFillService::pruneReceiptsLocked() {
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxRecentFills_, 0));
    if (issuedReceipts_.size() <= limit) return;
    std::vector<std::pair<Date, UUID>> byAge;
    for (const auto& [token, receipt] : issuedReceipts_) byAge.emplace_back(receipt.insertedAt, token);
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < byAge.size() - limit; ++i) issuedReceipts_.erase(byAge[i].second);
}

FieldUndoOutcome GroundedFieldFillService::undo(const FieldInsertionReceipt& receipt) {
    if (!inserter_) return FieldUndoOutcome::unavailable("Undo isn't available here. " + pressUndoIn(receipt.app));
    if (std::holds_alternative<InsertionOutcome::CopiedToClipboard>(receipt.outcome.value))
        return FieldUndoOutcome::unavailable(std::string(nothingWritten));
    // The entry leaves the map while the inserter works: an overlapping undo of the same receipt
    // must not reach the inserter a second time, where an undo keystroke would take back the
    // user's own earlier edit. It comes back when the field was left as it was.
    std::optional<FieldInsertionReceipt> issued;
    {
        std::lock_guard lock(mutex_);
        if (auto found = issuedReceipts_.find(receipt.targetToken); found != issuedReceipts_.end()) {
            issued = found->second;
            issuedReceipts_.erase(found);
        }
    }
    if (!issued)
        return FieldUndoOutcome::unavailable("This fill is too old to undo here. " + pressUndoIn(receipt.app));
    const FieldUndoOutcome outcome = inserter_->restoreValue(receipt);
    if (!outcome.countsAsUndone()) {
        std::lock_guard lock(mutex_);
        issuedReceipts_.emplace(issued->targetToken, *issued);
        pruneReceiptsLocked();
    }
    return outcome;
}

}  // namespace daxel
