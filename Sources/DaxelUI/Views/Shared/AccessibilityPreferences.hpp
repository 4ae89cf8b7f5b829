#pragma once
// The desktop's motion, transparency and contrast preferences the panel's views follow. Settable
// (tests and the settings set them); `readFromDesktop()` reads them from GSettings where the desktop's
// schemas are installed, and leaves each off where they are not.

#include "DaxelUI/Lifecycle/Observed.hpp"

namespace daxel::ui {

class AccessibilityPreferences {
public:
    Observed<bool> reduceMotion{false};
    Observed<bool> reduceTransparency{false};
    Observed<bool> increasedContrast{false};

    /// The values the desktop reports now: animations switched off mean Reduce Motion, the
    /// high-contrast switch means increased contrast. The desktop has no transparency switch,
    /// so Reduce Transparency starts off.
    void readFromDesktop();
};

}  // namespace daxel::ui
