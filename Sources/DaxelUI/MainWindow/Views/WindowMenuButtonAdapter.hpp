#pragma once
// What the panel's window button (qml/WindowMenuButton.qml, given this object as
// `windowButton`) shows and sends: the principal sections the main window has, and a window
// request through the router's closure.

#include "DaxelUI/MainWindow/Views/WindowMenuButtonItems.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

namespace daxel::ui {

class WindowMenuButtonAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QString tooltip READ tooltip CONSTANT)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString accessibilityHint READ accessibilityHint CONSTANT)

public:
    WindowMenuButtonAdapter(std::vector<MainWindowSection> sections, std::function<void(const WindowRequest&)> open,
                            QObject* parent = nullptr);

    QVariantList items() const;
    QString tooltip() const;
    QString accessibilityLabel() const;
    QString accessibilityHint() const;
    void setSections(std::vector<MainWindowSection> sections);

    /// A click: the Dashboard.
    Q_INVOKABLE void click();
    /// A menu entry or accessibility action: the section's default destination.
    Q_INVOKABLE void choose(int index);

Q_SIGNALS:
    void itemsChanged();

private:
    std::vector<MainWindowSection> items_;
    std::function<void(const WindowRequest&)> open_;
};

}  // namespace daxel::ui
