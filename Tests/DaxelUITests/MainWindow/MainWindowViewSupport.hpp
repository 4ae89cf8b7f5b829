#pragma once
// Pieces the tests of the shown main window share: an application whose activation policy is
// only recorded, and the window's items found by name.

#include "DaxelUI/MainWindow/Window/ActivationPolicyController.hpp"

#include <QQuickItem>
#include <QString>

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

}  // namespace daxel::test
