#pragma once
// Every text a window shows reaches a screen reader. Qt Quick puts an item on the accessibility
// bus only once it has accessible properties, so a Text item the view gives none stays silent.
// Installed on the application, this gives each Text item made from QML, and each read-only
// TextEdit (a selectable text), that has no accessible name of its own its text as its name
// (markup and Markdown read as plain words) and, where it has no role, the static-text role, kept
// as the text changes. Texts the view names or marks ignored are left as the
// view has them, and so are the texts a control draws its own label with (the control is named).
// A text shortened to fit (elided) shows whole in a tip while the pointer rests on it.

#include <QString>

class QQuickItem;

namespace daxel::ui::SpokenTexts {

/// Watches every Qt Quick window the application shows from now on, and keeps what items tell
/// the accessibility bus as they are made from it (QuietMaking), the texts' first names among
/// them. Call once the application object exists; a second call changes nothing.
void install();
/// Gives the text items under `root`, and those added under it later, their names.
void watch(QQuickItem* root);
/// The words a screen reader speaks for a text in the given Qt Quick text format (the values of
/// `Text.textFormat`): rich text, styled text and Markdown without their markup.
QString plain(const QString& text, int textFormat);

}  // namespace daxel::ui::SpokenTexts
