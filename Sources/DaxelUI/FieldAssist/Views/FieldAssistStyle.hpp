#pragma once
// The colours, chip font and animations Rader Ivadev's button, chip and pencil share, and the
// chip's measured width. The QML side reads them through the singleton "FieldAssistStyle" of the
// module "Daxel.FieldAssist".

#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/Views/Shared/DaxelMotion.hpp"
#include "DaxelUI/Views/Shared/DaxelTheme.hpp"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QObject>
#include <QString>

namespace daxel::ui {

class FieldAssistStyle {
public:
    FieldAssistStyle() = delete;

    static constexpr ThemeColor fill{28.0 / 255, 28.0 / 255, 31.0 / 255, 1};
    static constexpr ThemeColor hoverFill{44.0 / 255, 44.0 / 255, 48.0 / 255, 1};
    static constexpr ThemeColor ink{1, 1, 1, 1};
    static constexpr double chipLetterSpacing = 0.2;

    /// The system font at 11 points, medium, with the chip's letter spacing.
    static const QFont& chipFont();
    /// Showing and hiding the button: a spring of response 0.25 s.
    static const DaxelAnimation& appear();
    /// The same under Reduce Motion: an ease out over 0.12 s.
    static const DaxelAnimation& reducedAppear();
    /// Press and hover scaling of the mark: a spring of response 0.18 s.
    static const DaxelAnimation& press();
    /// The chip coming and going: a spring of response 0.28 s, or an ease in and out of 0.16 s
    /// under Reduce Motion.
    static const DaxelAnimation& chip(bool reduceMotion);

    /// The width the chip is drawn at: its text in the chip font, 13 more with a symbol, 16 of
    /// padding and 1, rounded up to a whole point.
    static double chipWidth(const FieldAssistChip& chip);
    /// The same for a text's own width.
    static double chipWidth(double textWidth, bool hasSymbol);
};

/// The singleton "FieldAssistStyle": colours, the chip font, animations as durations (ms) and
/// curves.
class FieldAssistStyleObject final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(QColor hoverFill READ hoverFill CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QFont chipFont READ chipFont CONSTANT)
    Q_PROPERTY(QFont symbolFont READ symbolFont CONSTANT)
    Q_PROPERTY(int pressDuration READ pressDuration CONSTANT)
    Q_PROPERTY(QEasingCurve pressEasing READ pressEasing CONSTANT)
    Q_PROPERTY(int appearDuration READ appearDuration CONSTANT)
    Q_PROPERTY(QEasingCurve appearEasing READ appearEasing CONSTANT)
    Q_PROPERTY(int reducedAppearDuration READ reducedAppearDuration CONSTANT)
    Q_PROPERTY(QEasingCurve reducedAppearEasing READ reducedAppearEasing CONSTANT)
    Q_PROPERTY(int chipDuration READ chipDuration CONSTANT)
    Q_PROPERTY(QEasingCurve chipEasing READ chipEasing CONSTANT)
    Q_PROPERTY(int successHideDuration READ successHideDuration CONSTANT)
    Q_PROPERTY(QEasingCurve successHideEasing READ successHideEasing CONSTANT)
    Q_PROPERTY(int reducedDuration READ reducedDuration CONSTANT)
    Q_PROPERTY(QEasingCurve reducedEasing READ reducedEasing CONSTANT)
public:
    explicit FieldAssistStyleObject(QObject* parent = nullptr) : QObject(parent) {}
    QColor fill() const;
    QColor hoverFill() const;
    QColor ink() const;
    QFont chipFont() const { return FieldAssistStyle::chipFont(); }
    /// The symbols' font: the system font at 9 points, semibold.
    QFont symbolFont() const;
    /// The glyph standing for a system symbol's name.
    Q_INVOKABLE QString glyph(const QString& symbolName) const;
    int pressDuration() const;
    QEasingCurve pressEasing() const;
    int appearDuration() const;
    QEasingCurve appearEasing() const;
    int reducedAppearDuration() const;
    QEasingCurve reducedAppearEasing() const;
    int chipDuration() const;
    QEasingCurve chipEasing() const;
    int successHideDuration() const;
    QEasingCurve successHideEasing() const;
    int reducedDuration() const;
    QEasingCurve reducedEasing() const;
};

namespace FieldAssistViews {
/// Registers the module "Daxel.FieldAssist" (its C++ types and the QML of
/// "qrc:/DaxelUI/FieldAssist/qml"); once per process, later calls do nothing.
void registerTypes();
/// A Qt colour of a theme colour.
QColor color(const ThemeColor& c);
}  // namespace FieldAssistViews

}  // namespace daxel::ui
