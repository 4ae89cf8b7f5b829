#include "DaxelUI/Onboarding/WelcomeTourModel.hpp"

#include <algorithm>
#include <utility>

namespace daxel::ui {

WelcomeTourModel::WelcomeTourModel(std::string name, ScreenRect daxel, std::string shortcut, std::string dictationKey,
                                   std::function<void()> finish)
    : name_(std::move(name)),
      daxel_(daxel),
      shortcut_(std::move(shortcut)),
      dictationKey_(std::move(dictationKey)),
      finish_(std::move(finish)) {}

std::vector<TourStep> WelcomeTourModel::steps() const {
    return {
        {"This is your daxel.",
         "It sits quietly at the top of your screen and learns from what you do. Hover it and it says hello."},
        {"Ask it anything.",
         "Click the daxel, or press " + shortcut_ + ", and ask about your work. It answers like a friend who remembers."},
        {"Talk instead of typing.", "Hold " + dictationKey_ + " and speak. corvan-daxel writes it wherever your cursor is."},
        {"A flower beside every text box.",
         "Click it and it writes from what it knows, in your voice. Tap the pencil to say exactly what you want."},
        {"You're all set.", "Drop files on the daxel to keep them close. Everything stays on your Mac."},
    };
}

std::optional<TourStep> WelcomeTourModel::shownStep() const {
    if (*index < 1) return std::nullopt;
    return steps()[static_cast<size_t>(std::min(stepCount - 1, *index - 1))];
}

void WelcomeTourModel::press(TourKey key) {
    switch (key) {
    case TourKey::returnKey:
    case TourKey::rightArrow:
    case TourKey::space:
        advance();
        break;
    case TourKey::leftArrow:
        // There is no way back from the first step to the welcome card.
        if (*index >= 2) go(*index - 1);
        break;
    case TourKey::escape:
        if (finish_) finish_();
        break;
    }
}

void WelcomeTourModel::advance() {
    if (*index < stepCount) {
        go(*index + 1);
    } else if (finish_) {
        finish_();
    }
}

void WelcomeTourModel::go(int newIndex) { index.set(newIndex); }

std::optional<ScreenRect> WelcomeTourModel::cutout() const {
    if (*index == 0) return std::nullopt;
    return ScreenRect{daxel_.x - 10, daxel_.y - 8 - 4, daxel_.width + 20, daxel_.height + 16};
}

ScreenRect WelcomeTourModel::ring() const {
    // The ring's centre is 4 pt below the panel's, the cut-out's 4 pt above: not concentric.
    return ScreenRect{daxel_.x - 10, daxel_.y - 8 + 4, daxel_.width + 20, daxel_.height + 16};
}

}  // namespace daxel::ui
