#pragma once
// Pieces the tests of the shown main window share: an application whose activation policy is
// only recorded, and the window's items found by name.

#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"

#include <QQuickItem>
#include <QString>

#include <algorithm>

namespace daxel::test {

/// Records the policy it is given and activates nothing.
class QuietApplication final : public ui::ApplicationActivating {
public:
    ui::ActivationPolicy policy = ui::ActivationPolicy::accessory;
    ui::ActivationPolicy currentActivationPolicy() const override { return policy; }
    bool setActivationPolicy(ui::ActivationPolicy p) override {
        policy = p;
        return true;
    }
    void activate() override {}
};

/// The item of that name in the visible item tree under `root` (items in a split view or a
/// loader are not always the QObject children of what holds them).
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (auto* found = findItem(child, name)) return found;
    return nullptr;
}

/// Scrolls every flickable holding the item so that the item's centre is in its view.
inline void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* holder = item ? item->parentItem() : nullptr; holder; holder = holder->parentItem()) {
        const QVariant contentY = holder->property("contentY");
        const QVariant contentHeight = holder->property("contentHeight");
        if (!contentY.isValid() || !contentHeight.isValid() || !holder->property("contentItem").isValid()) continue;
        auto* content = holder->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        const double centre = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
        const double top = contentY.toDouble();
        if (centre >= top + 10 && centre <= top + holder->height() - 10) continue;
        const double wanted = std::clamp(centre - holder->height() / 2, 0.0,
                                         std::max(0.0, contentHeight.toDouble() - holder->height()));
        holder->setProperty("contentY", wanted);
    }
}

}  // namespace daxel::test
