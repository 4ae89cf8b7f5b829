#include "DaxelUI/Geometry/DaxelGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace daxel::ui {

namespace {

constexpr double fallbackWidth = 62;
constexpr double fallbackHeight = 26;

double midX(const ScreenRect& r) { return r.x + r.width / 2; }

bool contains(const ScreenRect& r, PanelPoint p) {
    return r.x <= p.x && p.x <= r.maxX() && r.y <= p.y && p.y <= r.maxY();
}

}  // namespace

bool ScreenDescriptor::hasHousing() const {
    return safeAreaTop > 0 && auxiliaryTopLeftWidth && auxiliaryTopRightWidth &&
           frame.width - *auxiliaryTopLeftWidth - *auxiliaryTopRightWidth > 0;
}

size_t hashValue(const PillPresentation& presentation) {
    size_t h = presentation.value.index();
    if (auto* idle = std::get_if<PillPresentation::Idle>(&presentation.value)) hashCombine(h, idle->activity);
    if (auto* results = std::get_if<PillPresentation::Results>(&presentation.value))
        hashCombine(h, results->contentHeight);
    return h;
}

std::optional<ScreenDescriptor> ScreenSelector::select(const std::vector<ScreenDescriptor>& screens,
                                                       std::optional<PanelPoint> pointer,
                                                       std::optional<uint32_t> keyScreenID) {
    if (pointer)
        for (const auto& screen : screens)
            if (contains(screen.frame, *pointer)) return screen;
    if (keyScreenID)
        for (const auto& screen : screens)
            if (screen.displayID == *keyScreenID) return screen;
    for (const auto& screen : screens)
        if (screen.hasHousing()) return screen;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

DaxelMetrics DaxelGeometry::metrics(const ScreenDescriptor& screen) {
    DaxelMetrics m;
    const auto& f = screen.frame;
    if (screen.hasHousing()) {
        const double width = f.width - *screen.auxiliaryTopLeftWidth - *screen.auxiliaryTopRightWidth;
        m.hasHardwareDaxel = true;
        m.anchorRect = ScreenRect{f.x + *screen.auxiliaryTopLeftWidth, f.maxY() - screen.safeAreaTop, width,
                                  screen.safeAreaTop};
        m.headerHeight = screen.safeAreaTop;
        m.topInset = 0;
    } else {
        // Without a housing the pill hangs below a bar the desktop keeps along the top (a panel
        // whose strut the visible frame leaves out), which would otherwise stand over it.
        const auto& v = screen.visibleFrame;
        const bool barAtTop = v.width > 0 && v.height > 0 && v.maxY() < f.maxY() && v.maxY() > f.y;
        m.topInset = barAtTop ? f.maxY() - v.maxY() : 0;
        m.hasHardwareDaxel = false;
        m.anchorRect = ScreenRect{midX(f) - fallbackWidth / 2, f.maxY() - m.topInset - fallbackHeight, fallbackWidth,
                                  fallbackHeight};
        m.headerHeight = fallbackHeight;
    }
    m.topFlare = 8;
    m.screenFrame = f;
    return m;
}

PanelSize DaxelGeometry::size(const PillPresentation& presentation, const DaxelMetrics& metrics) {
    const double aw = metrics.anchorRect.width;
    const double ah = metrics.anchorRect.height;
    const bool housing = metrics.hasHardwareDaxel;
    // Below the housing band, or the band's own height when there is no housing.
    const auto below = [&](double extra) { return housing ? ah + extra : extra; };
    double wanted = 0;
    double height = 0;
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, PillPresentation::Idle>) {
                wanted = housing ? aw + 52 : aw;
                height = ah;
            } else if constexpr (std::is_same_v<P, PillPresentation::Hover>) {
                wanted = aw + 112;
                height = ah + 4;
            } else if constexpr (std::is_same_v<P, PillPresentation::Toast>) {
                wanted = std::max(aw + 112, 440.0);
                height = below(40);
            } else if constexpr (std::is_same_v<P, PillPresentation::Reminder>) {
                wanted = std::max(aw + 112, 460.0);
                height = below(92);
            } else if constexpr (std::is_same_v<P, PillPresentation::Drop>) {
                wanted = std::max(aw + 112, 220.0);
                height = below(40);
            } else if constexpr (std::is_same_v<P, PillPresentation::Dictation>) {
                wanted = std::max(aw + 112, 340.0);
                height = below(44);
            } else {
                // A content height that is not a number counts as the least.
                const double c = std::isnan(p.contentHeight) ? 96.0 : std::clamp(p.contentHeight, 96.0, 440.0);
                wanted = std::max(aw + 112, 640.0);
                height = c + metrics.headerHeight + 54;
            }
        },
        presentation.value);

    const double flare = metrics.topFlare;
    const auto& screen = metrics.screenFrame;
    const double content = std::max(aw, std::min(screen.width - 32 - 2 * flare, wanted));
    return PanelSize{content + 2 * flare, std::min(0.8 * screen.height, height)};
}

ScreenRect DaxelGeometry::frame(PanelSize size, const DaxelMetrics& metrics) {
    // std::round rounds halves away from zero.
    const double x = std::round(midX(metrics.anchorRect) - size.width / 2);
    const double y = metrics.screenFrame.maxY() - metrics.topInset - size.height;
    return ScreenRect{x, y, size.width, size.height};
}

ScreenRect DaxelGeometry::transitionFrame(PanelSize from, PanelSize to, const DaxelMetrics& metrics) {
    return frame(PanelSize{std::max(from.width, to.width), std::max(from.height, to.height)}, metrics);
}

}  // namespace daxel::ui
