#pragma once
// The desktop's colour scheme and its motion, transparency and contrast preferences the views
// follow. Settable (tests and the settings set them); `readFromDesktop()` reads them from GSettings
// where the desktop's schemas are installed, and leaves each off where they are not;
// `followDesktop()` also keeps them as the desktop changes them.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <functional>
#include <memory>

namespace daxel {
class SystemAppearance;
}

namespace daxel::ui {

class AccessibilityPreferences {
public:
    AccessibilityPreferences();
    ~AccessibilityPreferences();
    AccessibilityPreferences(const AccessibilityPreferences&) = delete;
    AccessibilityPreferences& operator=(const AccessibilityPreferences&) = delete;

    Observed<bool> dark{false};
    Observed<bool> reduceMotion{false};
    Observed<bool> reduceTransparency{false};
    Observed<bool> increasedContrast{false};

    /// The values the desktop reports now: "prefer-dark" means dark, animations switched off mean
    /// Reduce Motion, the high-contrast switch means increased contrast. The desktop has no
    /// transparency switch, so Reduce Transparency starts off.
    void readFromDesktop();
    /// Reads the values now and again after each change of the desktop's settings, for as long as
    /// this lives. `paletteIsDark` answers for the scheme where the desktop stores none. Main
    /// thread only.
    void followDesktop(std::function<bool()> paletteIsDark);

private:
    std::unique_ptr<SystemAppearance> watch_;
};

}  // namespace daxel::ui
