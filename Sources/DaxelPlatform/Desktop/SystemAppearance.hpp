#pragma once
// How the desktop is set to look: dark or light, reduced motion, reduced transparency and
// increased contrast. Where the desktop's GSettings schemas are installed the values come from
// them ("color-scheme" "prefer-dark" is dark, any other scheme light, "enable-animations" off is reduced motion, the
// accessibility "high-contrast" switch is increased contrast) and changes are reported as they
// happen; otherwise the scheme is the one the caller's palette shows and the rest read off. No
// desktop has a transparency switch, so it always reads off. Main thread only: changes arrive
// through the thread's GLib main context.

#include <functional>
#include <memory>

namespace daxel {

struct AppearanceValues {
    bool dark = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increasedContrast = false;
    bool operator==(const AppearanceValues&) const = default;
};

class SystemAppearance {
public:
    /// `paletteIsDark` answers for the scheme where the desktop stores none.
    explicit SystemAppearance(std::function<bool()> paletteIsDark);
    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    AppearanceValues current() const;
    /// Called with the new values after each change of one of the desktop's settings; replaces
    /// the previous callback.
    void onChange(std::function<void(const AppearanceValues&)> changed);

private:
    struct Watch;
    std::function<bool()> paletteIsDark_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace daxel
