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

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
};

}  // namespace daxel::ui
