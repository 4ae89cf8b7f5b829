#pragma once
// The panel's colours and fonts, one table for every view of the panel and for views of other
// subsystems. The panel always draws dark; text is white at an opacity that depends on its tier
// and on whether increased contrast is on.

#include <string>

namespace daxel::ui {

struct ThemeColor {
    double red = 0, green = 0, blue = 0, opacity = 1;
    bool operator==(const ThemeColor&) const = default;
};

struct ThemeFont {
    enum class Weight { regular, medium, semibold };
    std::string family;
    double pointSize = 13;
    Weight weight = Weight::regular;
    bool monospaced = false;
    bool operator==(const ThemeFont&) const = default;
};

class DaxelTheme {
public:
    DaxelTheme() = delete;

    enum class TextTier { primary, secondary, tertiary };

    /// White at the tier's opacity: 0.94, 0.72, 0.58; with high contrast 1.0, 0.88, 0.80.
    static ThemeColor text(TextTier tier, bool highContrast);
    static ThemeColor primaryText(bool highContrast) { return text(TextTier::primary, highContrast); }
    static ThemeColor secondaryText(bool highContrast) { return text(TextTier::secondary, highContrast); }
    static ThemeColor tertiaryText(bool highContrast) { return text(TextTier::tertiary, highContrast); }

    static constexpr ThemeColor hairline{1, 1, 1, 0.09};
    static constexpr ThemeColor highlight{1, 1, 1, 0.10};
    static constexpr ThemeColor controlFill{1, 1, 1, 0.07};
    static constexpr ThemeColor accent{0.52, 0.70, 1.0, 1};
    static constexpr ThemeColor warning{1.0, 0.74, 0.38, 1};
    static constexpr ThemeColor shadow{0, 0, 0, 0.45};

    static const ThemeFont& titleFont();
    static const ThemeFont& bodyFont();
    static const ThemeFont& captionFont();
    static const ThemeFont& monoFont();
};

/// The material behind the panel's views. X11 has no blur behind windows, so every material is
/// an opaque flat dark fill (under a compositor a translucent one would show the windows behind
/// it, sharp, through the panel's text); with Reduce Transparency it is solid black.
struct VisualEffectBackground {
    int material = 0;
    int blendingMode = 0;

    ThemeColor fill(bool reduceTransparency) const;
};

}  // namespace daxel::ui
