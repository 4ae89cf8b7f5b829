#pragma once
// Where inserted text goes in a field, and the techniques the text inserter uses to put it there.

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

enum class InsertionPlacement {
    replaceSelection,  ///< the text replaces the field's current selection
    atCaret,           ///< the text goes in at the caret, nothing is replaced
    append,            ///< the text goes after the end of the field's current text
    replaceField,      ///< the text replaces the field's whole current text
};
DAXEL_ENUM(InsertionPlacement, (replaceSelection, "replace_selection"), (atCaret, "at_caret"), (append, "append"),
           (replaceField, "replace_field"))

/// The raw texts are also the keys of the text inserter's learned per-application statistics.
enum class InsertionStrategy {
    accessibilitySelectedText,  ///< set the field's selected text through Accessibility
    accessibilityValueSplice,   ///< rewrite the field's whole value with the text spliced in
    clipboardPaste,             ///< put the text on the pasteboard and send the paste keystroke
    copyToClipboard,            ///< leave the text on the pasteboard for the user to paste
};
DAXEL_ENUM(InsertionStrategy, (accessibilitySelectedText, "ax_selected_text"),
           (accessibilityValueSplice, "ax_value_splice"), (clipboardPaste, "clipboard_paste"),
           (copyToClipboard, "copy_to_clipboard"))

/// False only for rewriting the whole value, which the application's own Undo cannot take back.
constexpr bool isUndoFriendly(InsertionStrategy s) noexcept {
    return s != InsertionStrategy::accessibilityValueSplice;
}

}  // namespace daxel
