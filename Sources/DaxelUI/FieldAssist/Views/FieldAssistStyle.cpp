#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"

#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistOverlayModel.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include <QFontMetricsF>
#include <QQmlEngine>

#include <cmath>
#include <mutex>

static void initialiseFieldAssistViewResources() { Q_INIT_RESOURCE(FieldAssistViews); }

namespace daxel::ui {

namespace {

int toMilliseconds(double seconds) { return int(std::lround(seconds * 1000)); }

qreal pressCurve(qreal p) { return FieldAssistStyle::press().value(p); }
qreal appearCurve(qreal p) { return FieldAssistStyle::appear().value(p); }
qreal reducedAppearCurve(qreal p) { return FieldAssistStyle::reducedAppear().value(p); }
qreal chipCurve(qreal p) { return FieldAssistStyle::chip(false).value(p); }
qreal successHideCurve(qreal p) { return DaxelMotion::spring(0.3).value(p); }
qreal reducedMotionCurve(qreal p) { return DaxelMotion::reduced().value(p); }

QEasingCurve customCurve(QEasingCurve::EasingFunction function) {
    QEasingCurve curve;
    curve.setCustomType(function);
    return curve;
}

QFont systemFont(double points, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

}  // namespace

const QFont& FieldAssistStyle::chipFont() {
    static const QFont font = [] {
        QFont f = systemFont(11, QFont::Medium);
        f.setLetterSpacing(QFont::AbsoluteSpacing, chipLetterSpacing);
        return f;
    }();
    return font;
}

const DaxelAnimation& FieldAssistStyle::appear() {
    static const DaxelAnimation animation = DaxelMotion::spring(0.25);
    return animation;
}

const DaxelAnimation& FieldAssistStyle::reducedAppear() {
    static const DaxelAnimation animation{DaxelAnimation::Curve::easeOut, 0, 0.12};
    return animation;
}

const DaxelAnimation& FieldAssistStyle::press() {
    static const DaxelAnimation animation = DaxelMotion::spring(0.18);
    return animation;
}

const DaxelAnimation& FieldAssistStyle::chip(bool reduceMotion) {
    static const DaxelAnimation spring = DaxelMotion::spring(0.28);
    static const DaxelAnimation reduced{DaxelAnimation::Curve::easeInOut, 0, 0.16};
    return reduceMotion ? reduced : spring;
}

double FieldAssistStyle::chipWidth(double textWidth, bool hasSymbol) {
    return std::ceil(textWidth + (hasSymbol ? 13.0 : 0.0) + 16.0 + 1.0);
}

double FieldAssistStyle::chipWidth(const FieldAssistChip& chip) {
    // Qt keeps letter spacing in 64ths of a point, so the spacing is added here per letter.
    QFont font = chipFont();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QString text = QString::fromStdString(chip.text);
    const double width = QFontMetricsF(font).horizontalAdvance(text) + chipLetterSpacing * text.size();
    return chipWidth(width, chip.systemImage.has_value());
}

QColor FieldAssistViews::color(const ThemeColor& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
}

QColor FieldAssistStyleObject::fill() const { return FieldAssistViews::color(FieldAssistStyle::fill); }
QColor FieldAssistStyleObject::hoverFill() const { return FieldAssistViews::color(FieldAssistStyle::hoverFill); }
QColor FieldAssistStyleObject::ink() const { return FieldAssistViews::color(FieldAssistStyle::ink); }
QFont FieldAssistStyleObject::symbolFont() const { return systemFont(9, QFont::DemiBold); }
QString FieldAssistStyleObject::glyph(const QString& symbolName) const { return symbolGlyph(symbolName.toStdString()); }
int FieldAssistStyleObject::pressDuration() const { return toMilliseconds(FieldAssistStyle::press().duration); }
QEasingCurve FieldAssistStyleObject::pressEasing() const { return customCurve(&pressCurve); }
int FieldAssistStyleObject::appearDuration() const { return toMilliseconds(FieldAssistStyle::appear().duration); }
QEasingCurve FieldAssistStyleObject::appearEasing() const { return customCurve(&appearCurve); }
int FieldAssistStyleObject::reducedAppearDuration() const {
    return toMilliseconds(FieldAssistStyle::reducedAppear().duration);
}
QEasingCurve FieldAssistStyleObject::reducedAppearEasing() const { return customCurve(&reducedAppearCurve); }
int FieldAssistStyleObject::chipDuration() const { return toMilliseconds(FieldAssistStyle::chip(false).duration); }
QEasingCurve FieldAssistStyleObject::chipEasing() const { return customCurve(&chipCurve); }
int FieldAssistStyleObject::successHideDuration() const { return toMilliseconds(DaxelMotion::spring(0.3).duration); }
QEasingCurve FieldAssistStyleObject::successHideEasing() const { return customCurve(&successHideCurve); }
int FieldAssistStyleObject::reducedDuration() const { return toMilliseconds(DaxelMotion::reduced().duration); }
QEasingCurve FieldAssistStyleObject::reducedEasing() const { return customCurve(&reducedMotionCurve); }

void FieldAssistViews::registerTypes() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        initialiseFieldAssistViewResources();
        qmlRegisterSingletonType<FieldAssistStyleObject>(
            "Daxel.FieldAssist", 1, 0, "FieldAssistStyle",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new FieldAssistStyleObject(); });
        qmlRegisterType<SpinningLogoItem>("Daxel.FieldAssist", 1, 0, "SpinningLogo");
        qmlRegisterType<CorvanelleMarkView>("Daxel.FieldAssist", 1, 0, "CorvanelleMarkView");
        qmlRegisterType<FieldAssistCheckmark>("Daxel.FieldAssist", 1, 0, "FieldAssistCheckmark");
        qmlRegisterType<FieldAssistSlash>("Daxel.FieldAssist", 1, 0, "FieldAssistSlash");
        qmlRegisterUncreatableType<FieldAssistOverlayModel>("Daxel.FieldAssist", 1, 0, "FieldAssistOverlayModel",
                                                            "made by the overlay");
        qmlRegisterType<CorvanelleLogoItem>("Daxel.FieldAssist", 1, 0, "CorvanelleLogo");
        qmlRegisterUncreatableType<FieldAssistPopoverView>("Daxel.FieldAssist", 1, 0, "FieldAssistPopoverViewModel",
                                                           "made by the overlay");
    });
}

}  // namespace daxel::ui
