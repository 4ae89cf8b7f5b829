#pragma once
// The geometry of the display-top panel: a value snapshot of each screen, the choice of the
// screen that hosts the panel, the housing (or fallback) area at the top of that screen, and the
// panel's size and frame for each way the pill presents itself. Pure values and functions, in
// points, in global screen coordinates whose y axis points up (a rectangle's top is its maxY).

#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"
#include "DaxelCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

class QScreen;

namespace daxel::ui {

struct PanelPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PanelPoint&) const = default;
};

struct PanelSize {
    double width = 0;
    double height = 0;
    bool operator==(const PanelSize&) const = default;
};

/// One screen as the panel sees it.
struct ScreenDescriptor {
    uint32_t displayID = 0;  ///< 0 when the screen reports no number
    ScreenRect frame;
    ScreenRect visibleFrame;
    double safeAreaTop = 0;  ///< height of the camera housing band; 0 without one
    std::optional<double> auxiliaryTopLeftWidth;
    std::optional<double> auxiliaryTopRightWidth;

    ScreenDescriptor() = default;
    ScreenDescriptor(uint32_t displayID, ScreenRect frame, ScreenRect visibleFrame, double safeAreaTop,
                     std::optional<double> auxiliaryTopLeftWidth, std::optional<double> auxiliaryTopRightWidth)
        : displayID(displayID),
          frame(frame),
          visibleFrame(visibleFrame),
          safeAreaTop(safeAreaTop),
          auxiliaryTopLeftWidth(auxiliaryTopLeftWidth),
          auxiliaryTopRightWidth(auxiliaryTopRightWidth) {}
    /// A snapshot of a Qt screen (AppKit/QtScreens.cpp): frame and visible frame in y-up
    /// coordinates about the primary screen's bottom edge, the RandR output (else the RandR
    /// monitor's name atom) as the display number (0 when there is none). Linux reports no
    /// camera housing.
    explicit ScreenDescriptor(const QScreen& screen);

    /// All of: a top inset, both side widths, and room left between them.
    bool hasHousing() const;

    bool operator==(const ScreenDescriptor&) const = default;
};
DAXEL_HASHABLE(ScreenDescriptor, displayID, frame, visibleFrame, safeAreaTop, auxiliaryTopLeftWidth,
               auxiliaryTopRightWidth)

/// The panel's measurements on one screen.
struct DaxelMetrics {
    bool hasHardwareDaxel = false;
    ScreenRect anchorRect;  ///< the housing, else a 62 × 26 rectangle centred on the top edge
    double headerHeight = 26;
    double topInset = 0;
    double topFlare = 8;
    ScreenRect screenFrame;

    bool operator==(const DaxelMetrics&) const = default;
};
DAXEL_HASHABLE(DaxelMetrics, hasHardwareDaxel, anchorRect, headerHeight, topInset, topFlare, screenFrame)

/// The ways the pill presents itself, in declared order.
struct PillPresentation {
    struct Idle {
        bool activity = false;
        bool operator==(const Idle&) const = default;
    };
    struct Results {
        double contentHeight = 0;
        bool operator==(const Results&) const = default;
    };
    struct Hover {
        bool operator==(const Hover&) const = default;
    };
    struct Toast {
        bool operator==(const Toast&) const = default;
    };
    struct Reminder {
        bool operator==(const Reminder&) const = default;
    };
    struct Drop {
        bool operator==(const Drop&) const = default;
    };
    struct Dictation {
        bool operator==(const Dictation&) const = default;
    };
    std::variant<Idle, Results, Hover, Toast, Reminder, Drop, Dictation> value;

    static PillPresentation idle(bool activity) { return {Idle{activity}}; }
    static PillPresentation results(double contentHeight) { return {Results{contentHeight}}; }
    static PillPresentation hover() { return {Hover{}}; }
    static PillPresentation toast() { return {Toast{}}; }
    static PillPresentation reminder() { return {Reminder{}}; }
    static PillPresentation drop() { return {Drop{}}; }
    static PillPresentation dictation() { return {Dictation{}}; }

    bool isExpanded() const { return std::holds_alternative<Results>(value); }

    bool operator==(const PillPresentation&) const = default;
};
size_t hashValue(const PillPresentation& presentation);

namespace ScreenSelector {
/// The screen under the pointer (edges inclusive), else the one with the key-screen id, else the
/// first with a housing, else the first; none from an empty list. The first listed wins.
std::optional<ScreenDescriptor> select(const std::vector<ScreenDescriptor>& screens, std::optional<PanelPoint> pointer,
                                       std::optional<uint32_t> keyScreenID);
}  // namespace ScreenSelector

namespace DaxelGeometry {
DaxelMetrics metrics(const ScreenDescriptor& screen);
PanelSize size(const PillPresentation& presentation, const DaxelMetrics& metrics);
/// Centred on the anchor (x on whole points, halves away from zero), hanging from the top edge.
ScreenRect frame(PanelSize size, const DaxelMetrics& metrics);
/// The frame of the larger of both sizes in each dimension.
ScreenRect transitionFrame(PanelSize from, PanelSize to, const DaxelMetrics& metrics);
}  // namespace DaxelGeometry

}  // namespace daxel::ui
