#pragma once
// The chip flow layout as a Qt Quick item: its children, measured by their implicit size, go left
// to right and wrap onto further lines by ChipFlowLayout. With no width set the item keeps one
// line and takes the width the children need.

#include "DaxelUI/Chat/Views/ChatMarkdownView.hpp"

#include <QQmlEngine>
#include <QQuickItem>

#include <vector>

namespace daxel::ui {

class ChipFlowItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY layoutChanged)

public:
    explicit ChipFlowItem(QQuickItem* parent = nullptr) : QQuickItem(parent) {
        connect(this, &QQuickItem::widthChanged, this, &QQuickItem::polish);
    }

    /// Makes the item available to QML as `ChipFlow` in "Daxel.Chat" 1.0.
    static void install() {
        static const bool registered = [] {
            qmlRegisterType<ChipFlowItem>("Daxel.Chat", 1, 0, "ChipFlow");
            return true;
        }();
        (void)registered;
    }

    qreal spacing() const { return layout_.spacing; }
    void setSpacing(qreal v) {
        layout_.spacing = v;
        Q_EMIT layoutChanged();
        polish();
    }
    qreal lineSpacing() const { return layout_.lineSpacing; }
    void setLineSpacing(qreal v) {
        layout_.lineSpacing = v;
        Q_EMIT layoutChanged();
        polish();
    }

Q_SIGNALS:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override {
        if (change == ItemChildAddedChange && data.item) {
            connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
            connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
            connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        }
        if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
        QQuickItem::itemChange(change, data);
    }

    void updatePolish() override {
        std::vector<QQuickItem*> children;
        std::vector<ChipFlowLayout::Size> sizes;
        for (auto* child : childItems())
            if (child->isVisible() && !child->inherits("QQuickRepeater")) {  // a Repeater only makes chips
                children.push_back(child);
                sizes.push_back({child->implicitWidth(), child->implicitHeight()});
            }
        const bool open = !widthValid();
        const auto size = layout_.sizeThatFits(open ? std::nullopt : std::optional<double>(width()), sizes);
        const auto frames = layout_.place(0, 0, open ? size.width : width(), sizes);
        for (std::size_t i = 0; i < children.size(); ++i) {
            children[i]->setPosition(QPointF(frames[i].x, frames[i].y));
            children[i]->setSize(QSizeF(frames[i].width, frames[i].height));
        }
        setImplicitSize(size.width, size.height);
    }

private:
    ChipFlowLayout layout_;
};

}  // namespace daxel::ui
