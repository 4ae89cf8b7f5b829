#pragma once
// Stand-in for the setup window's content until the setup flow is built: a short note and one
// button that finishes setup. Made as a Qt Quick window of 520 by 660. GUI thread only.

#include "DaxelUI/StandIns/SetupFlowModel.hpp"

#include <QQuickView>

#include <memory>

namespace daxel::ui {

class SetupFlowView {
public:
    /// The setup window over the model; shows nothing yet.
    static std::unique_ptr<QQuickView> makeWindow(std::shared_ptr<SetupFlowModel> model);
};

}  // namespace daxel::ui
