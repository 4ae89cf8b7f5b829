#pragma once
// Between Qt's screens (y down from the primary screen's top) and the panel's geometry (y up from
// the primary screen's bottom edge): the only two flips of the vertical axis.

#include "DaxelUI/Geometry/DaxelGeometry.hpp"

#include <QRect>

#include <vector>

namespace daxel::ui::QtScreens {

/// Every screen Qt knows, in its order.
std::vector<ScreenDescriptor> screens();
/// A y-up frame as a Qt window geometry.
QRect qtGeometry(const ScreenRect& frame);
/// A Qt rectangle as a y-up frame.
ScreenRect frame(const QRect& geometry);

}  // namespace daxel::ui::QtScreens
