#include "DaxelUI/Views/Shared/DaxelTheme.hpp"

namespace daxel::ui {

namespace {
// The fonts the panel's views are tested with (fonts-dejavu-core); the system's own sans serif
// family stands in when it is missing.
constexpr const char* sansFamily = "DejaVu Sans";
constexpr const char* monoFamily = "DejaVu Sans Mono";
}  // namespace

ThemeColor DaxelTheme::text(TextTier tier, bool highContrast) {
    double opacity = 0;
    switch (tier) {
        case TextTier::primary: opacity = highContrast ? 1.0 : 0.94; break;
        case TextTier::secondary: opacity = highContrast ? 0.88 : 0.72; break;
        case TextTier::tertiary: opacity = highContrast ? 0.80 : 0.58; break;
    }
    return ThemeColor{1, 1, 1, opacity};
}

const ThemeFont& DaxelTheme::titleFont() {
    static const ThemeFont font{sansFamily, 13, ThemeFont::Weight::semibold, false};
    return font;
}

const ThemeFont& DaxelTheme::bodyFont() {
    static const ThemeFont font{sansFamily, 13, ThemeFont::Weight::regular, false};
    return font;
}

const ThemeFont& DaxelTheme::captionFont() {
    static const ThemeFont font{sansFamily, 11, ThemeFont::Weight::medium, false};
    return font;
}

const ThemeFont& DaxelTheme::monoFont() {
    static const ThemeFont font{monoFamily, 11, ThemeFont::Weight::regular, true};
    return font;
}

ThemeColor VisualEffectBackground::fill(bool reduceTransparency) const {
    if (reduceTransparency) return ThemeColor{0, 0, 0, 1};
    return ThemeColor{0.07, 0.07, 0.08, 1};
}

}  // namespace daxel::ui
