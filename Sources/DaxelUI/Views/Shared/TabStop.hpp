#pragma once
// Keyboard reach for a control drawn by hand (an Item with a MouseArea rather than a Qt Quick
// Controls button): Tab and Shift+Tab stop at the target, Space, Return and Enter press it, and
// when it takes the focus inside a scrolling column the column brings it into view. Ctrl+Tab and
// Ctrl+Shift+Tab leave it too, which is how the keyboard leaves a multi-line text field, where
// plain Tab types a tab (set `presses` false for a field: its keys stay its own).
// ("TabStop" of the module "Daxel.Panel"; the target is the item it is declared in unless set.)

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>

namespace daxel::ui {

class TabStop : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool presses MEMBER presses_ NOTIFY pressesChanged)

public:
    explicit TabStop(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);

    void classBegin() override {}
    void componentComplete() override;

    /// Registers the QML type (once per process).
    static void registerType();

    /// Scrolls the nearest vertical Flickable around `item` so that the item shows whole (its top
    /// when it is taller than the view); nothing when it shows already or no Flickable holds it.
    static void bringIntoView(QQuickItem& item);
    /// Moves the keyboard focus from `item` to the next (or previous) item of its window's focus
    /// chain, as Tab (Shift+Tab) does; false when the chain has no other item.
    static bool stepFocus(QQuickItem& item, bool forward);

Q_SIGNALS:
    void targetChanged();
    void pressesChanged();
    /// Space, Return or Enter while the target holds the focus.
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt();

    QPointer<QQuickItem> target_;
    bool complete_ = false;
    bool presses_ = true;
};

}  // namespace daxel::ui
