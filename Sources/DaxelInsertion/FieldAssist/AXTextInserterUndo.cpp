#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/Core/TextSplicing.hpp"

namespace daxel::insertion {

namespace {
constexpr double keystrokeWindow = 15;
}  // namespace

std::optional<FieldAssistUndoStart> AXTextInserter::fieldAssistUndoStart(const InsertionSession& session) {
    auto& ax = *d_.accessibility;
    if (!ax.isProcessTrusted() || !session.captured || !session.captured->element) return std::nullopt;
    const auto& element = session.captured->element;
    if (ElementFacts::isSecureElement(*element, ax)) return std::nullopt;
    return FieldAssistUndoStart{element, session.target.app,
                                unlessFailing([&] { return ax.string(AXTextAttribute::value, *element); }),
                                unlessFailing([&] { return ax.selectedRange(*element); })};
}

void AXTextInserter::recordFieldAssistUndo(const FieldAssistUndoStart& start, const UUID& token,
                                           const InsertionOutcome& outcome) {
    auto& ax = *d_.accessibility;
    if (std::holds_alternative<InsertionOutcome::CopiedToClipboard>(outcome.value)) return;
    if (std::holds_alternative<InsertionOutcome::PasteUnconfirmed>(outcome.value) && start.before) return;
    if (ElementFacts::isSecureElement(*start.element, ax)) return;
    const auto after = unlessFailing([&] { return ax.string(AXTextAttribute::value, *start.element); });
    if (start.before && after && *start.before == *after) return;
    FieldAssistUndoRecord record{start.element, start.app, start.before, after, std::nullopt, std::nullopt,
                                 start.selection, clock().now()};
    if (start.before && after) {
        const auto change = FieldAssistDiff::change(*start.before, *after);
        record.insertedRange = change.inserted;
        record.replacedText = change.replaced;
    }
    std::lock_guard lock(state_);
    fieldAssistUndo_.insert_or_assign(token, std::move(record));
    if (fieldAssistUndo_.size() > maxUndoRecords) {
        auto earliest = fieldAssistUndo_.begin();
        for (auto it = fieldAssistUndo_.begin(); it != fieldAssistUndo_.end(); ++it)
            if (it->second.recordedAt < earliest->second.recordedAt) earliest = it;
        fieldAssistUndo_.erase(earliest);
    }
}

void AXTextInserter::dropUndoRecord(const UUID& token) {
    std::lock_guard lock(state_);
    fieldAssistUndo_.erase(token);
}

FieldUndoOutcome AXTextInserter::restoreValue(const FieldInsertionReceipt& receipt) {
    auto& ax = *d_.accessibility;
    const std::string& name = receipt.app.name;
    std::optional<FieldAssistUndoRecord> found;
    {
        std::lock_guard lock(state_);
        if (auto it = fieldAssistUndo_.find(receipt.targetToken); it != fieldAssistUndo_.end()) found = it->second;
    }
    if (!found) return FieldUndoOutcome::unavailable("Press ⌘Z in " + name + " to undo the fill.");
    const auto& record = *found;
    const UUID& token = receipt.targetToken;
    if (!ax.isProcessTrusted())
        return FieldUndoOutcome::unavailable("Accessibility permission is off. Press ⌘Z in " + name + " to undo the fill.");
    if (!record.app.processID || !ax.application(*record.app.processID)) {
        dropUndoRecord(token);
        return FieldUndoOutcome::unavailable(name + " is no longer running.");
    }
    if (ElementFacts::isSecureElement(*record.element, ax)) {
        dropUndoRecord(token);
        return FieldUndoOutcome::unavailable("Daxel never changes password fields.");
    }
    const auto& element = *record.element;
    const auto current = unlessFailing([&] { return ax.string(AXTextAttribute::value, element); });
    if (!record.before || !record.after || !current) {
        if (clock().now().secondsSince(record.recordedAt) <= keystrokeWindow) return sendUndoCommand(record, token);
        return FieldUndoOutcome::unavailable(name + " doesn't show its text to Daxel. Press ⌘Z in the field to undo.");
    }
    if (TextSplicing::equalNormalized(*current, *record.before)) {
        dropUndoRecord(token);
        return FieldUndoOutcome::restored();
    }
    if (!TextSplicing::equalNormalized(*current, *record.after)) return FieldUndoOutcome::fieldChangedSince();

    const auto facts = ElementFacts::inspect(element, ax, false);
    bool partial = false;
    if (record.insertedRange && facts.canSetSelectedText && facts.canSetSelectedRange) {
        bool written = true;
        try {
            ax.setSelectedRange(*record.insertedRange, element);
            ax.setString(record.replacedText.value_or(""), AXTextAttribute::selectedText, element);
        } catch (const AccessibilityFailure&) {
            written = false;
        }
        if (written) {
            const auto now = unlessFailing([&] { return ax.string(AXTextAttribute::value, element); });
            if (!now) partial = true;
            else if (TextSplicing::equalNormalized(*now, *record.before)) return finishRestore(record, token);
            else if (!TextSplicing::equalNormalized(*now, *record.after)) partial = true;
        }
    }
    const auto family = d_.table.profile(record.app.bundleID).family;
    if (facts.canSetValue && family != AppInsertionFamily::browser && family != AppInsertionFamily::electron) {
        try {
            ax.setString(*record.before, AXTextAttribute::value, element);
            const auto now = unlessFailing([&] { return ax.string(AXTextAttribute::value, element); });
            if (now && TextSplicing::equalNormalized(*now, *record.before)) return finishRestore(record, token);
        } catch (const AccessibilityFailure&) {
        }
    }
    if (partial) return FieldUndoOutcome::unavailable("Daxel couldn't fully undo the fill. Press ⌘Z in " + name + ".");
    return sendUndoCommand(record, token);
}

FieldUndoOutcome AXTextInserter::finishRestore(const FieldAssistUndoRecord& record, const UUID& token) {
    if (record.selectionBefore && record.before) {
        const auto end = record.selectionBefore->end();
        if (end && *end <= TextSplicing::length(*record.before))
            unlessFailing([&] {
                d_.accessibility->setSelectedRange(*record.selectionBefore, *record.element);
                return 0;
            });
    }
    dropUndoRecord(token);
    return FieldUndoOutcome::restored();
}

FieldUndoOutcome AXTextInserter::sendUndoCommand(const FieldAssistUndoRecord& record, const UUID& token) {
    const std::string& name = record.app.name;
    // The undo chord is Ctrl+Z, which stops the running program in a terminal.
    if (d_.table.profile(record.app.bundleID).isTerminal())
        return FieldUndoOutcome::unavailable(
            name + " is a terminal, so Daxel doesn't send an undo keystroke there. Remove the filled text yourself.");
    if (!d_.undoKeystrokes || !record.app.processID)
        return FieldUndoOutcome::unavailable("Press ⌘Z in " + name + " to undo the fill.");
    const int32_t pid = *record.app.processID;
    if (!hasKeyboardFocus(pid))
        return FieldUndoOutcome::unavailable("Click back into the field in " + name + " and press ⌘Z to undo.");
    const auto focused = unlessFailing([&] { return d_.accessibility->focusedElement(pid); });
    if (focused && !focused->isSameElement(*record.element))
        return FieldUndoOutcome::unavailable("The cursor is in another field now. Click back into the filled field and press ⌘Z.");
    try {
        d_.undoKeystrokes->sendUndo(pid);
    } catch (const std::exception&) {
        return FieldUndoOutcome::unavailable("Daxel couldn't send ⌘Z to " + name + ".");
    }
    dropUndoRecord(token);
    return FieldUndoOutcome::sentUndoCommand();
}

}  // namespace daxel::insertion
