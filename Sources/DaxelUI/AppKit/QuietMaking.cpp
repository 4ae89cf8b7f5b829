#include "DaxelUI/AppKit/QuietMaking.hpp"

#include <QAccessible>
#include <QQuickItem>

namespace daxel::ui::QuietMaking {

namespace {

bool installed = false;
int firstNamings = 0;

/// Whether the item is still being made: its properties and bindings applied, but not completed.
struct CompletionOf : QQuickItem {
    static bool of(const QQuickItem* item) { return (item->*(&CompletionOf::isComponentComplete))(); }
};

/// The events an item sends of itself as it is made.
bool tellsOfMaking(QAccessible::Event type) {
    switch (type) {
        case QAccessible::ObjectCreated:
        case QAccessible::NameChanged:
        case QAccessible::DescriptionChanged:
        case QAccessible::ObjectShow:
        case QAccessible::ObjectHide:
            return true;
        default:
            return false;
    }
}

bool beingMade(QObject* object) {
    const auto* item = qobject_cast<QQuickItem*>(object);
    return item && !CompletionOf::of(item);
}

void filter(QAccessibleEvent* event);

/// Hands the event on to the platform's bridge, as Qt does without a handler. (Qt has already
/// done its own work on the event; it does more only for item-view table models, which no view
/// of this application has.)
void pass(QAccessibleEvent* event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filter);
}

void filter(QAccessibleEvent* event) {
    if (tellsOfMaking(event->type()) && (firstNamings > 0 || beingMade(event->object()))) return;
    pass(event);
}

}  // namespace

void install() {
    if (installed) return;
    installed = true;
    QAccessible::installUpdateHandler(&filter);
}

FirstNaming::FirstNaming() { ++firstNamings; }
FirstNaming::~FirstNaming() { --firstNamings; }

}  // namespace daxel::ui::QuietMaking
