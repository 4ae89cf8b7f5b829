#pragma once
// The theme and motion tables as the QML singletons `DaxelTheme` and `DaxelMotion` of the module
// "Daxel.Panel", following the accessibility preferences, and the logo's item.

#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;

namespace daxel::ui {

class DaxelThemeObject final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY contrastChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY contrastChanged)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY contrastChanged)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY contrastChanged)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor controlFill READ controlFill CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(QColor material READ material NOTIFY transparencyChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY transparencyChanged)
    Q_PROPERTY(QFont titleFont READ titleFont CONSTANT)
    Q_PROPERTY(QFont bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(QFont captionFont READ captionFont CONSTANT)
    Q_PROPERTY(QFont monoFont READ monoFont CONSTANT)

public:
    explicit DaxelThemeObject(std::shared_ptr<AccessibilityPreferences> preferences, QObject* parent = nullptr);

    QColor primaryText() const;
    QColor secondaryText() const;
    QColor tertiaryText() const;
    bool highContrast() const { return *preferences_->increasedContrast; }
    QColor hairline() const;
    QColor highlight() const;
    QColor controlFill() const;
    QColor accent() const;
    QColor warning() const;
    QColor shadow() const;
    QColor material() const;
    bool reduceTransparency() const { return *preferences_->reduceTransparency; }
    QFont titleFont() const;
    QFont bodyFont() const;
    QFont captionFont() const;
    QFont monoFont() const;

    /// The colour of tier 0 (primary), 1 (secondary) or 2 (tertiary) in either contrast.
    Q_INVOKABLE QColor text(int tier, bool highContrast) const;
    /// The outline of the rectangle as SVG path data, for a `PathSvg`.
    Q_INVOKABLE QString outlinePath(double x, double y, double width, double height, double topFlare,
                                    double floatingRadius, double bottomRadius) const;

Q_SIGNALS:
    void contrastChanged();
    void transparencyChanged();

private:
    std::shared_ptr<AccessibilityPreferences> preferences_;
    Observation contrast_;
    Observation transparency_;
};

class DaxelMotionObject final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    /// Durations in milliseconds and their curves; with Reduce Motion the springs give way to
    /// the reduced ease.
    Q_PROPERTY(int expandDuration READ expandDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve expandEasing READ expandEasing NOTIFY reduceMotionChanged)
    Q_PROPERTY(int hoverDuration READ hoverDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(QEasingCurve hoverEasing READ hoverEasing NOTIFY reduceMotionChanged)
    Q_PROPERTY(int reducedDuration READ reducedDuration CONSTANT)
    Q_PROPERTY(QEasingCurve reducedEasing READ reducedEasing CONSTANT)

public:
    explicit DaxelMotionObject(std::shared_ptr<AccessibilityPreferences> preferences, QObject* parent = nullptr);

    bool reduceMotion() const { return *preferences_->reduceMotion; }
    int expandDuration() const;
    QEasingCurve expandEasing() const;
    int hoverDuration() const;
    QEasingCurve hoverEasing() const;
    int reducedDuration() const;
    QEasingCurve reducedEasing() const;

Q_SIGNALS:
    void reduceMotionChanged();

private:
    std::shared_ptr<AccessibilityPreferences> preferences_;
    Observation reduce_;
};

namespace PanelTheme {
/// Registers the two singletons and the logo's item for `engine` (once per process; later calls
/// change the preferences the singletons of engines made afterwards follow), and gives `engine`
/// the panel's images ("image://daxelPanel/…").
void install(QQmlEngine& engine, std::shared_ptr<AccessibilityPreferences> preferences);

/// The open panel's shadow as a nine-patch: `rings` rounded rectangles of `opacity` / `rings`
/// black laid over each other, ring i spread `spread` × (1 − i / rings) beyond a rectangle with
/// corners of `cornerRadius` (plus its spread). The image reaches `spread` beyond that rectangle
/// on each side; its corners fill `shadowMargin` pixels, its middle row and column are one pixel,
/// so stretched to any size of at least 2 × margin + 1 it shows the rings at that size. Nothing
/// for values out of range (rings 1 … 64, radii 0 … 256, opacity 0 … 1).
int shadowMargin(double cornerRadius, double spread);
QImage shadowPatch(double cornerRadius, double spread, int rings, double opacity);
}  // namespace PanelTheme

}  // namespace daxel::ui
