#pragma once
// The item under Rader Ivadev's pencil drawing: it only reports the pointer entering and leaving
// it, without remembering either.

#include <QQuickItem>

#include <functional>

namespace daxel::ui {

class FieldAssistPencilHostView : public QQuickItem {
    Q_OBJECT
public:
    explicit FieldAssistPencilHostView(QQuickItem* parent = nullptr);

    std::function<void(bool)> onHoverChange;
    std::function<void()> onActivate;

public Q_SLOTS:
    /// The drawing's click.
    void activate() {
        if (onActivate) onActivate();
    }

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
};

}  // namespace daxel::ui
