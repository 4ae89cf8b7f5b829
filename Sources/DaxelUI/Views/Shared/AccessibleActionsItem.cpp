#include "DaxelUI/Views/Shared/AccessibleActionsItem.hpp"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlEngine>
#include <QQuickWindow>

#include <functional>
#include <mutex>

namespace daxel::ui {

namespace {

class AccessibleActionsInterface final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit AccessibleActionsInterface(AccessibleActionsItem* item) : QAccessibleObject(item) {}
    AccessibleActionsItem* item() const { return static_cast<AccessibleActionsItem*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override {
        // The nearest item Qt Quick offers to screen readers, else the window.
        for (auto* at = item()->parentItem(); at; at = at->parentItem())
            if (auto* found = QAccessible::queryAccessibleInterface(at)) return found;
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        const auto children = item()->accessibleChildren();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int childCount() const override { return int(item()->accessibleChildren().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(item()->accessibleChildren().indexOf(qobject_cast<QQuickItem*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto children = item()->accessibleChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            auto* found = QAccessible::queryAccessibleInterface(*it);
            if (found && !found->state().invisible && found->rect().contains(x, y)) return found;
        }
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Role(item()->role()); }
    QAccessible::State state() const override {
        QAccessible::State state;
        // Not showing while its window is not on screen either (a closed window is only hidden).
        auto* window = item()->window();
        state.invisible = !item()->isVisible() || !window || !window->isVisible() ||
                          window->visibility() == QWindow::Minimized;
        state.focusable = item()->activeFocusOnTab();
        state.focused = item()->hasActiveFocus();
        state.selectable = true;
        state.selected = item()->selected();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name: return item()->name();
            case QAccessible::Description: return item()->description();
            default: return {};
        }
    }
    QRect rect() const override {
        auto* window = item()->window();
        if (!window) return {};
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + item()->actions(); }
    void doAction(const QString& name) override { item()->perform(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* accessibleActionsFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(AccessibleActionsItem::staticMetaObject.className()))
        return new AccessibleActionsInterface(static_cast<AccessibleActionsItem*>(object));
    return nullptr;
}

}  // namespace

bool listAmongAccessibleItems(QQuickItem* item) {
    const QMetaType type = QMetaType::fromName("QQuickAccessibleAttached*");
    if (!type.isValid() || !type.metaObject()) return false;
    auto function = qmlAttachedPropertiesFunction(item, type.metaObject());
    return function && qmlAttachedPropertiesObject(item, function, true) != nullptr;
}

bool isListedAccessible(QQuickItem* item) {
    if (qobject_cast<AccessibleActionsItem*>(item)) return true;
    const QMetaType type = QMetaType::fromName("QQuickAccessibleAttached*");
    if (!type.isValid() || !type.metaObject()) return false;
    auto function = qmlAttachedPropertiesFunction(item, type.metaObject());
    QObject* attached = function ? qmlAttachedPropertiesObject(item, function, false) : nullptr;
    return attached && !attached->property("ignored").toBool();
}

QList<QQuickItem*> AccessibleActionsItem::accessibleChildren() const {
    QList<QQuickItem*> found;
    if (!container_) return found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (auto* child : at->childItems()) {
            if (isListedAccessible(child)) found.push_back(child);
            else walk(child);
        }
    };
    walk(const_cast<AccessibleActionsItem*>(this));
    return found;
}

void AccessibleActionsItem::setContainer(bool container) {
    if (container == container_) return;
    container_ = container;
    Q_EMIT containerChanged();
}

AccessibleActionsItem::AccessibleActionsItem(QQuickItem* parent) : QQuickItem(parent) {
    // Installing is idempotent, and Qt forgets its factories with each application object. The
    // interface is made now, before Qt Quick would offer one of its own.
    QAccessible::installFactory(accessibleActionsFactory);
    QAccessible::queryAccessibleInterface(this);
}

void AccessibleActionsItem::componentComplete() {
    QQuickItem::componentComplete();
    // Once QML has finished making the item, so the attached object joins the item's own QML data.
    listAmongAccessibleItems(this);
}

void AccessibleActionsItem::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    Q_EMIT nameChanged();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void AccessibleActionsItem::setDescription(const QString& description) {
    if (description == description_) return;
    description_ = description;
    Q_EMIT descriptionChanged();
}

void AccessibleActionsItem::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    Q_EMIT selectedChanged();
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void AccessibleActionsItem::setActions(const QStringList& actions) {
    if (actions == actions_) return;
    actions_ = actions;
    Q_EMIT actionsChanged();
}

void AccessibleActionsItem::setRole(int role) {
    if (role == role_) return;
    role_ = role;
    Q_EMIT roleChanged();
}

void AccessibleActionsItem::perform(const QString& action) {
    if (action == QAccessibleActionInterface::pressAction()) Q_EMIT activated();
    else if (actions_.contains(action)) Q_EMIT triggered(action);
}

void AccessibleActionsItem::registerType() {
    static std::once_flag registered;
    std::call_once(registered, [] { qmlRegisterType<AccessibleActionsItem>("Daxel.Panel", 1, 0, "AccessibleActions"); });
}

}  // namespace daxel::ui
