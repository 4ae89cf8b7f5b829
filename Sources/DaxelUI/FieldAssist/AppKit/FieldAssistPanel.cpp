#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"

namespace daxel::ui {

namespace {

constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;

void makeTransparent(QQuickWindow& window) {
    window.setColor(Qt::transparent);
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
}

}  // namespace

FieldAssistPanel::FieldAssistPanel() {
    setFlags(panelFlags | Qt::X11BypassWindowManagerHint);
    makeTransparent(*this);
    resize(initialSize, initialSize);
}

FieldAssistPopoverPanel::FieldAssistPopoverPanel() {
    setFlags((panelFlags & ~Qt::NoDropShadowWindowHint));
    makeTransparent(*this);
    resize(initialWidth, initialHeight);
}

void FieldAssistPopoverPanel::setAllowsKey(bool allows) {
    allowsKey_ = allows;
    setFlag(Qt::WindowDoesNotAcceptFocus, !allows);
}

}  // namespace daxel::ui
