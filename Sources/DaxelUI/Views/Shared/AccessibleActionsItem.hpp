#pragma once
// An item that stands for a row or a message to screen readers: a button with a name, its
// selected state and named actions beside the press (a history row's "Rename", "Pin" and
// "Delete"; a message's "Edit" or "Copy"), which a screen reader lists and performs. QML's
// Accessible attached property offers only the fixed actions, so this item gives Qt the interface
// itself ("AccessibleActions" of the module "Daxel.Panel"; fill the row with it).

#include <QAccessible>
#include <QQuickItem>
#include <QStringList>

namespace daxel::ui {

class AccessibleActionsItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    /// The named actions after the press, in the order a screen reader lists them.
    Q_PROPERTY(QStringList actions READ actions WRITE setActions NOTIFY actionsChanged)
    /// What it is to a screen reader (a QAccessible::Role): a button unless said otherwise, such
    /// as a list's item for a message of the chat.
    Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)
    /// Holds the accessible items drawn inside it as its children (a chat's answer holds its steps,
    /// links and buttons), rather than standing alone for all it covers.
    Q_PROPERTY(bool container READ container WRITE setContainer NOTIFY containerChanged)

public:
    explicit AccessibleActionsItem(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QString description() const { return description_; }
    void setDescription(const QString& description);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QStringList actions() const { return actions_; }
    void setActions(const QStringList& actions);
    int role() const { return role_; }
    void setRole(int role);
    bool container() const { return container_; }
    void setContainer(bool container);
    /// The accessible items inside it, in the order of its items, when it is a container: each
    /// nearest one Qt Quick lists on the bus, none below those.
    QList<QQuickItem*> accessibleChildren() const;

    /// Performs the action as a screen reader does: the press, or one of the named actions.
    Q_INVOKABLE void perform(const QString& action);

    /// Registers the QML type (once per process).
    static void registerType();

protected:
    void componentComplete() override;

Q_SIGNALS:
    void nameChanged();
    void descriptionChanged();
    void selectedChanged();
    void actionsChanged();
    void roleChanged();
    void containerChanged();
    /// The press (the screen reader's default action).
    void activated();
    /// One of the named actions.
    void triggered(const QString& action);

private:
    QString name_, description_;
    bool selected_ = false;
    QStringList actions_;
    int role_ = QAccessible::Button;
    bool container_ = false;
};

/// Makes Qt Quick list the item among its parent's accessible children, as the Accessible attached
/// property of QML does; false while Qt Quick's types are not registered yet.
bool listAmongAccessibleItems(QQuickItem* item);

/// Whether Qt Quick lists the item on the bus itself (it carries the Accessible attached object
/// and is not ignored), rather than only its accessible items inside.
bool isListedAccessible(QQuickItem* item);

}  // namespace daxel::ui
