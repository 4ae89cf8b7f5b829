#pragma once
// The first-run setup window over a setup model: the sign-in panel or the permission panel,
// whichever the model's stage names, in a window the application controller shows. Each time the
// window comes on screen the model is started; the controller stops the model when the window
// closes. GUI thread only.

#include "DaxelUI/Onboarding/SetupFlowModel.hpp"

#include <memory>

class QQuickView;

namespace daxel::ui {

class SetupFlowView {
public:
    /// The content never lays out smaller than this; the window opens at 520 x 660.
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 600;

    /// The window "corvan-daxel" over the model; not shown yet. The views' adapter lives as
    /// long as the window.
    static std::unique_ptr<QQuickView> makeWindow(std::shared_ptr<SetupFlowModel> model);
};

}  // namespace daxel::ui
