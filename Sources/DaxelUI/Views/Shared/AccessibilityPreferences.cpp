#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

namespace daxel::ui {

namespace {

void take(AccessibilityPreferences& preferences, const AppearanceValues& values) {
    preferences.dark.set(values.dark);
    preferences.reduceMotion.set(values.reduceMotion);
    preferences.increasedContrast.set(values.increasedContrast);
    preferences.reduceTransparency.set(values.reduceTransparency);
}

}  // namespace

AccessibilityPreferences::AccessibilityPreferences() = default;
AccessibilityPreferences::~AccessibilityPreferences() = default;

void AccessibilityPreferences::readFromDesktop() { take(*this, SystemAppearance({}).current()); }

void AccessibilityPreferences::followDesktop(std::function<bool()> paletteIsDark) {
    watch_ = std::make_unique<SystemAppearance>(std::move(paletteIsDark));
    take(*this, watch_->current());
    watch_->onChange([this](const AppearanceValues& values) { take(*this, values); });
}

}  // namespace daxel::ui
