#include "DaxelUI/FieldAssist/AppKit/FieldAssistPencilHostView.hpp"

namespace daxel::ui {

FieldAssistPencilHostView::FieldAssistPencilHostView(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(false);
}

void FieldAssistPencilHostView::hoverEnterEvent(QHoverEvent*) {
    if (onHoverChange) onHoverChange(true);
}

void FieldAssistPencilHostView::hoverLeaveEvent(QHoverEvent*) {
    if (onHoverChange) onHoverChange(false);
}

}  // namespace daxel::ui
