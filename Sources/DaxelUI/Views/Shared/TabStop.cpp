#include "DaxelUI/Views/Shared/TabStop.hpp"

#include <QKeyEvent>
#include <QQmlEngine>

#include <algorithm>
#include <mutex>

namespace daxel::ui {

void TabStop::setTarget(QQuickItem* target) {
    if (target == target_) return;
    if (target_) {
        target_->removeEventFilter(this);
        QObject::disconnect(target_, nullptr, this, nullptr);
    }
    target_ = target;
    if (complete_) adopt();
    Q_EMIT targetChanged();
}

void TabStop::componentComplete() {
    complete_ = true;
    if (!target_) target_ = qobject_cast<QQuickItem*>(parent());
    adopt();
}

void TabStop::adopt() {
    if (!target_) return;
    target_->setActiveFocusOnTab(true);
    target_->installEventFilter(this);
    connect(target_, &QQuickItem::activeFocusChanged, this, [this](bool focused) {
        if (focused && target_) bringIntoView(*target_);
    });
}

bool TabStop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier)) {
        key->accept();
        const bool backwards = key->key() == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
        stepFocus(*target_, !backwards);
        return true;
    }
    if (!presses_) return false;
    const bool press = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!press || modifiers != Qt::NoModifier) return false;
    key->accept();
    if (!key->isAutoRepeat()) Q_EMIT activated();
    return true;
}

void TabStop::bringIntoView(QQuickItem& item) {
    for (QQuickItem* at = item.parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable")) continue;
        const double viewHeight = at->height();
        const double contentHeight = at->property("contentHeight").toDouble();
        if (contentHeight <= viewHeight) continue;  // nothing to scroll here; an outer one may
        auto* content = at->property("contentItem").value<QQuickItem*>();
        if (!content) return;
        const double top = item.mapToItem(content, QPointF(0, 0)).y();
        const double bottom = top + item.height();
        const double shownTop = at->property("contentY").toDouble();
        double wanted = shownTop;
        if (top < shownTop || bottom - top > viewHeight) wanted = top;
        else if (bottom > shownTop + viewHeight) wanted = bottom - viewHeight;
        wanted = std::clamp(wanted, 0.0, std::max(0.0, contentHeight - viewHeight));
        if (wanted != shownTop) at->setProperty("contentY", wanted);
        return;
    }
}

bool TabStop::stepFocus(QQuickItem& item, bool forward) {
    QQuickItem* next = item.nextItemInFocusChain(forward);
    if (!next || next == &item) return false;
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TabStop::registerType() {
    static std::once_flag registered;
    std::call_once(registered, [] { qmlRegisterType<TabStop>("Daxel.Panel", 1, 0, "TabStop"); });
}

}  // namespace daxel::ui
