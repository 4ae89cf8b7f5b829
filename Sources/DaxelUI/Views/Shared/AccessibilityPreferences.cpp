#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

namespace daxel::ui {

void AccessibilityPreferences::readFromDesktop() {
    const auto values = SystemAppearance([] { return false; }).current();
    reduceMotion.set(values.reduceMotion);
    increasedContrast.set(values.increasedContrast);
    reduceTransparency.set(values.reduceTransparency);
}

}  // namespace daxel::ui
