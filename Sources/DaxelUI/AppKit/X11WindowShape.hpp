#pragma once
// The X11 shape of a transparent window: clicks only inside a region reach it (the X Shape input
// region), and without a compositing manager the window is also cut to that region, since its
// transparent rest would show black. Main thread only; nothing happens off X11.

#include <QRegion>

#include <cstdint>
#include <optional>

class QWindow;

namespace daxel::ui {

/// True when a compositing manager owns the first screen's compositing selection; false off X11.
bool x11CompositorRuns();

/// Sets `window`'s input region to `region` (window points, y down, scaled to device pixels);
/// without a compositor also its bounding region. False off X11 or before the window exists.
bool applyX11Shape(QWindow& window, const QRegion& region);
/// The same with the input region `input` and, without a compositor, the bounding region
/// `outline` (what is drawn, where the hit area is larger or square).
bool applyX11Shape(QWindow& window, const QRegion& input, const QRegion& outline);

/// Adds substructure notification to what the application selects on the root window, so that
/// the maps and restacks of the window manager's frames there reach the application's native
/// event filters. False off X11.
bool watchX11RootStacking();
/// Whether the X event `event` (an xcb_generic_event_t) tells of a window other than `self`, not
/// override-redirect, mapped or moved in the stacking order among the root's children.
bool x11ManagedWindowRestacked(const void* event, unsigned self);
/// The time of a window manager's offer of the keyboard to `self` that the X event `event` is
/// (a WM_TAKE_FOCUS message, ICCCM 4.1.7); none for any other event.
std::optional<uint32_t> x11FocusOffer(const void* event, unsigned self);

}  // namespace daxel::ui
