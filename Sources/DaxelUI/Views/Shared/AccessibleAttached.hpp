#pragma once
// Qt Quick lists an item on the accessibility bus only when it carries QML's Accessible attached
// object, which an item made in C++ lacks. `accessibleAttached` gives it one (once) and returns
// it, so the item's role, name and description can be set through its properties ("role",
// "name", "description"); an accessible interface the item has of its own still answers for it.
// None before Qt Quick's QML types are registered (no QML has been loaded yet).

class QObject;
class QQuickItem;

namespace daxel::ui {

QObject* accessibleAttached(QQuickItem* item);

}  // namespace daxel::ui
