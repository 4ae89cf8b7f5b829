#pragma once
// The current display-top metrics, carried from the window controller to the panel's views.
// Assigning equal metrics notifies nobody, so the views redraw only on a real change.

#include "DaxelUI/Geometry/DaxelGeometry.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

namespace daxel::ui {

class DaxelLayoutModel {
public:
    explicit DaxelLayoutModel(DaxelMetrics metrics) : metrics(std::move(metrics)) {}

    Observed<DaxelMetrics> metrics;
};

}  // namespace daxel::ui
