#pragma once
// The welcome tour's state and geometry, without a window: which card or step shows, what the
// keys and clicks do, and where the dimmer's cut-out, the ring and the step block go around the
// panel. The tour's view draws exactly this; the controller owns one per shown tour.

#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

struct TourStep {
    std::string title;
    std::string detail;
    bool operator==(const TourStep&) const = default;
};

/// The keys the tour answers; every other key goes past it.
enum class TourKey { returnKey, rightArrow, space, leftArrow, escape };

struct TourPoint {
    double x = 0;
    double y = 0;
    bool operator==(const TourPoint&) const = default;
};

class WelcomeTourModel {
public:
    static constexpr int stepCount = 5;
    static constexpr double cutoutRadius = 18;
    static constexpr double ringRadius = 20;
    static constexpr double ringLineWidth = 2;

    /// `daxel` is the panel's frame in the tour's own coordinates: origin at the top left of the
    /// screen, y downward. `finish` ends the tour.
    WelcomeTourModel(std::string name, ScreenRect daxel, std::string shortcut, std::string dictationKey,
                     std::function<void()> finish);

    const std::string& name() const { return name_; }
    const ScreenRect& daxel() const { return daxel_; }

    /// 0: the welcome card; 1 to 5: that step.
    Observed<int> index{0};
    /// Steps change without springs; the window's fades still run.
    bool reduceMotion = false;

    /// The five steps, with the shortcut and the dictation key inserted as given.
    std::vector<TourStep> steps() const;
    /// The step on screen; none on the welcome card.
    std::optional<TourStep> shownStep() const;

    void press(TourKey key);
    /// A click or tap anywhere.
    void click() { advance(); }
    void advance();
    void go(int newIndex);

    // The welcome card.
    std::string greetingFirstLine() const { return "Hey " + name_ + ","; }
    static constexpr const char* greetingSecondLine = "this is corvan-daxel.";
    static constexpr const char* welcomeDetail =
        "A quiet memory that lives in your daxel. It learns from what you do, writes like you, and answers "
        "anything about your work. Everything stays on your Mac.";
    static constexpr const char* welcomeHint = "to continue";

    /// Black at this opacity covers the screen, except for the cut-out.
    double dimmerOpacity() const { return *index == 0 ? 0.9 : 0.8; }
    /// The hole around the panel, corners of `cutoutRadius`; none on the welcome card.
    std::optional<ScreenRect> cutout() const;
    /// The glowing ring around the panel (4 pt lower than the cut-out).
    ScreenRect ring() const;
    /// Where the step block's centre goes.
    TourPoint stepCentre() const { return {daxel_.x + daxel_.width / 2, daxel_.maxY() + 230}; }
    /// The progress dot's opacity, dots counted from 0.
    double dotOpacity(int dot) const { return dot == *index - 1 ? 0.95 : 0.25; }
    /// The words after the key cap under a step.
    std::string stepHint() const { return *index == stepCount ? "to start" : "for the next one"; }

private:
    std::string name_;
    ScreenRect daxel_;
    std::string shortcut_;
    std::string dictationKey_;
    std::function<void()> finish_;
};

}  // namespace daxel::ui
