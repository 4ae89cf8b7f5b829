#pragma once
// The Qt Quick side of Rader Ivadev's mark (module "Daxel.FieldAssist", drawn by
// qml/CorvanelleMark.qml): the turning logo on the views' injected time, the style's choice of
// layers with the success checkmark's timing, and the checkmark and slash outlines.
//
// Time comes from FieldAssistViewTime: the application installs its main actor and scheduler,
// tests a manual actor and virtual time.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/Views/SpinningLogo.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <QColor>
#include <QPointF>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace daxel::ui {

namespace FieldAssistViewTime {
/// The main actor and scheduler the views' timed steps use. Without an install, the Qt GUI
/// thread and the steady clock.
void install(MainActor& mainActor, Scheduler& scheduler);
/// Back to the Qt GUI thread and the steady clock.
void uninstall();
MainActor& mainActor();
Scheduler& scheduler();
}  // namespace FieldAssistViewTime

namespace FieldAssistMarkGeometry {
/// The largest square centred in `rect`.
QRectF square(const QRectF& rect);
/// The outline's line width for a square of `side`: a tenth of it, at least one point.
double lineWidth(double side);
/// The checkmark's three points in the square centred in `rect` (y down).
std::vector<QPointF> checkmark(const QRectF& rect);
/// The slash's two points, lower left to upper right.
std::vector<QPointF> slash(const QRectF& rect);
/// The first `progress` (0…1) of the polyline's length.
std::vector<QPointF> trimmed(const std::vector<QPointF>& points, double progress);
/// The logo's opacity in a style.
double logoOpacity(FieldAssistMarkStyle style, bool reduceMotion);
/// The style of its name ("idle", "working", …); idle for an unknown name.
FieldAssistMarkStyle styleNamed(const QString& name);
QString styleName(FieldAssistMarkStyle style);
}  // namespace FieldAssistMarkGeometry

/// "SpinningLogo": `angle` follows the turning while `spinning`; QML calls tick() on each frame
/// while `moving`.
class SpinningLogoItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool spinning READ spinning WRITE setSpinning NOTIFY spinningChanged)
    Q_PROPERTY(double angle READ angle NOTIFY angleChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
public:
    explicit SpinningLogoItem(QQuickItem* parent = nullptr);

    bool spinning() const { return spinning_; }
    void setSpinning(bool spinning);
    double angle() const { return angle_; }
    bool moving() const { return logo_.isMoving(); }
    const SpinningLogo& logo() const { return logo_; }

    /// Takes the angle of the current time.
    Q_INVOKABLE void tick();

Q_SIGNALS:
    void spinningChanged();
    void angleChanged();
    void movingChanged();

protected:
    void componentComplete() override;

private:
    void begin();
    void end();
    void publish(bool wasMoving);

    bool spinning_ = false;
    bool complete_ = false;
    double angle_ = 0;
    SpinningLogo logo_;
    TimerHandle settleTimer_;
};

/// "CorvanelleMarkView": what the style shows. `showsCheckmark` is on from the start of a
/// success for 1.1 s; `checkmarkStarted` asks the view to draw it in, `checkmarkHiding(animated)`
/// to take it away.
class CorvanelleMarkView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool showsCheckmark READ showsCheckmark NOTIFY showsCheckmarkChanged)
    Q_PROPERTY(double logoOpacity READ logoOpacity NOTIFY appearanceChanged)
    Q_PROPERTY(bool logoSpinning READ logoSpinning NOTIFY appearanceChanged)
    Q_PROPERTY(bool showsSlash READ showsSlash NOTIFY appearanceChanged)
    Q_PROPERTY(bool hasLogoImage READ hasLogoImage CONSTANT)
    Q_PROPERTY(QString fallbackGlyph READ fallbackGlyph CONSTANT)
public:
    static constexpr std::chrono::milliseconds checkmarkHold{1100};

    explicit CorvanelleMarkView(QQuickItem* parent = nullptr);

    QString style() const { return FieldAssistMarkGeometry::styleName(style_); }
    void setStyle(const QString& name);
    FieldAssistMarkStyle markStyle() const { return style_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    bool showsCheckmark() const { return showsCheckmark_; }
    double logoOpacity() const { return FieldAssistMarkGeometry::logoOpacity(style_, reduceMotion_); }
    bool logoSpinning() const { return style_ == FieldAssistMarkStyle::working && !reduceMotion_; }
    bool showsSlash() const { return style_ == FieldAssistMarkStyle::slashed; }
    bool hasLogoImage() const;
    QString fallbackGlyph() const;

Q_SIGNALS:
    void styleChanged();
    void reduceMotionChanged();
    void showsCheckmarkChanged();
    void appearanceChanged();
    void checkmarkStarted();
    void checkmarkHiding(bool animated);

protected:
    void componentComplete() override;

private:
    void playSuccessIfNeeded();
    void setShowsCheckmark(bool shows, bool animated);

    FieldAssistMarkStyle style_ = FieldAssistMarkStyle::idle;
    bool reduceMotion_ = false;
    bool showsCheckmark_ = false;
    bool complete_ = false;
    std::uint64_t successRun_ = 0;
    TimerHandle successTimer_;
};

/// "FieldAssistCheckmark": the checkmark, stroked with round caps and joins up to `progress`.
class FieldAssistCheckmark : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
public:
    explicit FieldAssistCheckmark(QQuickItem* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double progress);
    void paint(QPainter* painter) override;
Q_SIGNALS:
    void progressChanged();
    void colorChanged();

private:
    double progress_ = 0;
    QColor color_ = Qt::white;
};

/// "FieldAssistSlash": the slash, stroked with round caps.
class FieldAssistSlash : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
public:
    explicit FieldAssistSlash(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
Q_SIGNALS:
    void colorChanged();

private:
    QColor color_ = Qt::white;
};

}  // namespace daxel::ui
