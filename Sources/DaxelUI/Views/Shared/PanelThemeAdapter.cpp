#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include "DaxelUI/AppKit/ObservedAdapter.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"
#include "DaxelUI/Views/Shared/AccessibleActionsItem.hpp"
#include "DaxelUI/Views/Shared/TabStop.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"
#include "DaxelUI/Views/Shared/DaxelMotion.hpp"
#include "DaxelUI/Views/Shared/DaxelShape.hpp"
#include "DaxelUI/Views/Shared/DaxelTheme.hpp"

#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStringList>

#include <cmath>
#include <mutex>

namespace daxel::ui {

namespace {

QColor toQColor(const ThemeColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity)); }

QFont toQFont(const ThemeFont& f) {
    QFont font(QString::fromStdString(f.family));
    font.setPointSizeF(f.pointSize);
    switch (f.weight) {
        case ThemeFont::Weight::regular: font.setWeight(QFont::Normal); break;
        case ThemeFont::Weight::medium: font.setWeight(QFont::Medium); break;
        case ThemeFont::Weight::semibold: font.setWeight(QFont::DemiBold); break;
    }
    if (f.monospaced) font.setStyleHint(QFont::Monospace);
    return font;
}

int milliseconds(double seconds) { return int(std::lround(seconds * 1000)); }

// QEasingCurve takes a plain function of the progress, so each spring has its own.
qreal expandCurve(qreal progress) { return DaxelMotion::expand().value(progress); }
qreal hoverCurve(qreal progress) { return DaxelMotion::hover().value(progress); }
qreal reducedCurve(qreal progress) { return DaxelMotion::reduced().value(progress); }

QEasingCurve custom(QEasingCurve::EasingFunction function) {
    QEasingCurve curve;
    curve.setCustomType(function);
    return curve;
}

std::shared_ptr<AccessibilityPreferences>& installedPreferences() {
    static std::shared_ptr<AccessibilityPreferences> preferences = std::make_shared<AccessibilityPreferences>();
    return preferences;
}

}  // namespace

DaxelThemeObject::DaxelThemeObject(std::shared_ptr<AccessibilityPreferences> preferences, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      contrast_(notifyOnChange(preferences_->increasedContrast, this, &DaxelThemeObject::contrastChanged)),
      transparency_(notifyOnChange(preferences_->reduceTransparency, this, &DaxelThemeObject::transparencyChanged)) {}

QColor DaxelThemeObject::primaryText() const { return text(0, highContrast()); }
QColor DaxelThemeObject::secondaryText() const { return text(1, highContrast()); }
QColor DaxelThemeObject::tertiaryText() const { return text(2, highContrast()); }
QColor DaxelThemeObject::hairline() const { return toQColor(DaxelTheme::hairline); }
QColor DaxelThemeObject::highlight() const { return toQColor(DaxelTheme::highlight); }
QColor DaxelThemeObject::controlFill() const { return toQColor(DaxelTheme::controlFill); }
QColor DaxelThemeObject::accent() const { return toQColor(DaxelTheme::accent); }
QColor DaxelThemeObject::warning() const { return toQColor(DaxelTheme::warning); }
QColor DaxelThemeObject::shadow() const { return toQColor(DaxelTheme::shadow); }
QColor DaxelThemeObject::material() const {
    return toQColor(VisualEffectBackground{}.fill(*preferences_->reduceTransparency));
}
QFont DaxelThemeObject::titleFont() const { return toQFont(DaxelTheme::titleFont()); }
QFont DaxelThemeObject::bodyFont() const { return toQFont(DaxelTheme::bodyFont()); }
QFont DaxelThemeObject::captionFont() const { return toQFont(DaxelTheme::captionFont()); }
QFont DaxelThemeObject::monoFont() const { return toQFont(DaxelTheme::monoFont()); }

QColor DaxelThemeObject::text(int tier, bool highContrast) const {
    const auto t = tier <= 0 ? DaxelTheme::TextTier::primary
                   : tier == 1 ? DaxelTheme::TextTier::secondary
                               : DaxelTheme::TextTier::tertiary;
    return toQColor(DaxelTheme::text(t, highContrast));
}

QString DaxelThemeObject::outlinePath(double x, double y, double width, double height, double topFlare,
                                      double floatingRadius, double bottomRadius) const {
    return QString::fromStdString(DaxelShape{topFlare, floatingRadius, bottomRadius}.svgPath(x, y, width, height));
}

DaxelMotionObject::DaxelMotionObject(std::shared_ptr<AccessibilityPreferences> preferences, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      reduce_(notifyOnChange(preferences_->reduceMotion, this, &DaxelMotionObject::reduceMotionChanged)) {}

int DaxelMotionObject::expandDuration() const {
    return milliseconds(reduceMotion() ? DaxelMotion::reduced().duration : DaxelMotion::expand().duration);
}
QEasingCurve DaxelMotionObject::expandEasing() const { return reduceMotion() ? reducedEasing() : custom(&expandCurve); }
int DaxelMotionObject::hoverDuration() const {
    return milliseconds(reduceMotion() ? DaxelMotion::reduced().duration : DaxelMotion::hover().duration);
}
QEasingCurve DaxelMotionObject::hoverEasing() const { return reduceMotion() ? reducedEasing() : custom(&hoverCurve); }
int DaxelMotionObject::reducedDuration() const { return milliseconds(DaxelMotion::reduced().duration); }
QEasingCurve DaxelMotionObject::reducedEasing() const { return custom(&reducedCurve); }

namespace {

/// "shadow/<corner radius>/<spread>/<rings>/<opacity>": `PanelTheme::shadowPatch`.
class PanelImageProvider final : public QQuickImageProvider {
public:
    PanelImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        const QStringList parts = id.split(u'/');
        QImage image;
        bool ok[4] = {false, false, false, false};
        if (parts.size() == 5 && parts[0] == u"shadow") {
            const double corner = parts[1].toDouble(&ok[0]);
            const double spread = parts[2].toDouble(&ok[1]);
            const int rings = parts[3].toInt(&ok[2]);
            const double opacity = parts[4].toDouble(&ok[3]);
            if (ok[0] && ok[1] && ok[2] && ok[3]) image = PanelTheme::shadowPatch(corner, spread, rings, opacity);
        }
        if (size) *size = image.size();
        return image;
    }
};

}  // namespace

int PanelTheme::shadowMargin(double cornerRadius, double spread) {
    // Every ring's corner ends spread + corner radius in from the outer edge; one more pixel
    // takes the edge's antialiasing.
    return static_cast<int>(std::ceil(spread + cornerRadius)) + 1;
}

QImage PanelTheme::shadowPatch(double cornerRadius, double spread, int rings, double opacity) {
    const auto inRange = [](double v, double high) { return std::isfinite(v) && v >= 0 && v <= high; };
    if (rings < 1 || rings > 64 || !inRange(cornerRadius, 256) || !inRange(spread, 256) || !inRange(opacity, 1)) return {};
    const int margin = shadowMargin(cornerRadius, spread);
    const int side = 2 * margin + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity / rings)));
    for (int i = 0; i < rings; ++i) {
        const double ringSpread = spread * (1 - static_cast<double>(i) / rings);
        const double inset = spread - ringSpread;
        const QRectF ring(inset, inset, side - 2 * inset, side - 2 * inset);
        painter.drawRoundedRect(ring, cornerRadius + ringSpread, cornerRadius + ringSpread);
    }
    painter.end();
    return image;
}

void PanelTheme::install(QQmlEngine& engine, std::shared_ptr<AccessibilityPreferences> preferences) {
    if (!engine.imageProvider(QStringLiteral("daxelPanel")))
        engine.addImageProvider(QStringLiteral("daxelPanel"), new PanelImageProvider);
    installedPreferences() = std::move(preferences);
    static std::once_flag registered;
    std::call_once(registered, [] {
        qmlRegisterSingletonType<DaxelThemeObject>("Daxel.Panel", 1, 0, "DaxelTheme", [](QQmlEngine*, QJSEngine*) -> QObject* {
            return new DaxelThemeObject(installedPreferences());
        });
        qmlRegisterSingletonType<DaxelMotionObject>("Daxel.Panel", 1, 0, "DaxelMotion", [](QQmlEngine*, QJSEngine*) -> QObject* {
            return new DaxelMotionObject(installedPreferences());
        });
        qmlRegisterType<CorvanelleLogoItem>("Daxel.Panel", 1, 0, "CorvanelleLogo");
    });
    AccessibleActionsItem::registerType();
    TabStop::registerType();
    // The panel shows Rader Ivadev's mark.
    FieldAssistViews::registerTypes();
}

}  // namespace daxel::ui
