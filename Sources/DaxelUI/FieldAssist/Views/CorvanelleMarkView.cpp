#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"

#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/Views/Shared/CorvanelleLogo.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace daxel::ui {

namespace {

struct ViewTime {
    MainActor* mainActor = nullptr;
    Scheduler* scheduler = nullptr;
};

ViewTime& viewTime() {
    static ViewTime time;
    return time;
}

// Runs `work` on the main actor once `delay` has passed, while `item` lives.
template <class Item, class Work>
TimerHandle afterOnMain(Item* item, std::chrono::milliseconds delay, Work work) {
    QPointer<Item> guarded(item);
    MainActor& main = FieldAssistViewTime::mainActor();
    return FieldAssistViewTime::scheduler().scheduleAfter(delay, [&main, guarded, work]() mutable {
        main.post([guarded, work]() mutable {
            if (guarded) work(*guarded);
        });
    });
}

}  // namespace

void FieldAssistViewTime::install(MainActor& mainActor, Scheduler& scheduler) {
    viewTime() = ViewTime{&mainActor, &scheduler};
}

void FieldAssistViewTime::uninstall() { viewTime() = ViewTime{}; }

MainActor& FieldAssistViewTime::mainActor() {
    if (viewTime().mainActor) return *viewTime().mainActor;
    static QtMainActor guiThread;
    return guiThread;
}

Scheduler& FieldAssistViewTime::scheduler() {
    if (viewTime().scheduler) return *viewTime().scheduler;
    static SystemScheduler steady;
    return steady;
}

QRectF FieldAssistMarkGeometry::square(const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

double FieldAssistMarkGeometry::lineWidth(double side) { return std::max(side * 0.1, 1.0); }

std::vector<QPointF> FieldAssistMarkGeometry::checkmark(const QRectF& rect) {
    const QRectF sq = square(rect);
    const double s = sq.width();
    return {{sq.x() + 0.2 * s, sq.y() + 0.53 * s}, {sq.x() + 0.41 * s, sq.y() + 0.73 * s},
            {sq.x() + 0.8 * s, sq.y() + 0.3 * s}};
}

std::vector<QPointF> FieldAssistMarkGeometry::slash(const QRectF& rect) {
    const QRectF sq = square(rect);
    const double s = sq.width();
    return {{sq.x() + 0.1 * s, sq.y() + 0.9 * s}, {sq.x() + 0.9 * s, sq.y() + 0.1 * s}};
}

std::vector<QPointF> FieldAssistMarkGeometry::trimmed(const std::vector<QPointF>& points, double progress) {
    if (points.empty()) return {};
    const double p = std::clamp(progress, 0.0, 1.0);
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += QLineF(points[i - 1], points[i]).length();
    double left = total * p;
    std::vector<QPointF> out{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QLineF segment(points[i - 1], points[i]);
        if (left >= segment.length()) {
            out.push_back(points[i]);
            left -= segment.length();
            continue;
        }
        if (left > 0) out.push_back(segment.pointAt(left / segment.length()));
        break;
    }
    return out;
}

double FieldAssistMarkGeometry::logoOpacity(FieldAssistMarkStyle style, bool reduceMotion) {
    switch (style) {
        case FieldAssistMarkStyle::idle: return 1;
        case FieldAssistMarkStyle::working: return reduceMotion ? 0.55 : 1;
        case FieldAssistMarkStyle::success: return 1;
        case FieldAssistMarkStyle::hollow: return 0.35;
        case FieldAssistMarkStyle::slashed: return 0.4;
        case FieldAssistMarkStyle::attention: return 0.6;
    }
    return 1;
}

FieldAssistMarkStyle FieldAssistMarkGeometry::styleNamed(const QString& name) {
    for (auto style : {FieldAssistMarkStyle::idle, FieldAssistMarkStyle::working, FieldAssistMarkStyle::success,
                       FieldAssistMarkStyle::hollow, FieldAssistMarkStyle::slashed, FieldAssistMarkStyle::attention})
        if (styleName(style) == name) return style;
    return FieldAssistMarkStyle::idle;
}

QString FieldAssistMarkGeometry::styleName(FieldAssistMarkStyle style) {
    switch (style) {
        case FieldAssistMarkStyle::idle: return QStringLiteral("idle");
        case FieldAssistMarkStyle::working: return QStringLiteral("working");
        case FieldAssistMarkStyle::success: return QStringLiteral("success");
        case FieldAssistMarkStyle::hollow: return QStringLiteral("hollow");
        case FieldAssistMarkStyle::slashed: return QStringLiteral("slashed");
        case FieldAssistMarkStyle::attention: return QStringLiteral("attention");
    }
    return QStringLiteral("idle");
}

// --- SpinningLogoItem

SpinningLogoItem::SpinningLogoItem(QQuickItem* parent) : QQuickItem(parent) {}

void SpinningLogoItem::componentComplete() {
    QQuickItem::componentComplete();
    complete_ = true;
    if (spinning_) begin();
}

void SpinningLogoItem::setSpinning(bool spinning) {
    if (spinning == spinning_) return;
    spinning_ = spinning;
    Q_EMIT spinningChanged();
    if (!complete_) return;
    if (spinning_) begin();
    else end();
}

void SpinningLogoItem::begin() {
    const bool wasMoving = moving();
    logo_.begin(FieldAssistViewTime::scheduler().now());
    publish(wasMoving);
}

void SpinningLogoItem::end() {
    const bool wasMoving = moving();
    logo_.end(FieldAssistViewTime::scheduler().now());
    const auto settleStart = logo_.settle()->start;
    // Only the settle this stop began is cleared; a newer one keeps its own time.
    settleTimer_ = afterOnMain(this, SpinningLogo::settleHold, [settleStart](SpinningLogoItem& item) {
        if (!item.logo_.settle() || item.logo_.settle()->start != settleStart) return;
        const bool wasMoving = item.moving();
        item.logo_.clearSettle();
        item.publish(wasMoving);
    });
    publish(wasMoving);
}

void SpinningLogoItem::tick() {
    const double a = logo_.angle(FieldAssistViewTime::scheduler().now());
    if (a == angle_) return;
    angle_ = a;
    Q_EMIT angleChanged();
}

void SpinningLogoItem::publish(bool wasMoving) {
    tick();
    if (wasMoving != moving()) Q_EMIT movingChanged();
}

// --- CorvanelleMarkView

CorvanelleMarkView::CorvanelleMarkView(QQuickItem* parent) : QQuickItem(parent) {}

void CorvanelleMarkView::componentComplete() {
    QQuickItem::componentComplete();
    complete_ = true;
    playSuccessIfNeeded();
}

void CorvanelleMarkView::setStyle(const QString& name) {
    const auto style = FieldAssistMarkGeometry::styleNamed(name);
    if (style == style_) return;
    style_ = style;
    Q_EMIT styleChanged();
    Q_EMIT appearanceChanged();
    if (complete_) playSuccessIfNeeded();
}

void CorvanelleMarkView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
    Q_EMIT appearanceChanged();
}

bool CorvanelleMarkView::hasLogoImage() const { return CorvanelleLogo::image().has_value(); }

QString CorvanelleMarkView::fallbackGlyph() const { return symbolGlyph("sparkle"); }

void CorvanelleMarkView::playSuccessIfNeeded() {
    successTimer_.cancel();
    const auto run = ++successRun_;
    if (style_ != FieldAssistMarkStyle::success) {
        setShowsCheckmark(false, false);
        return;
    }
    setShowsCheckmark(true, false);
    Q_EMIT checkmarkStarted();
    successTimer_ = afterOnMain(this, checkmarkHold, [run](CorvanelleMarkView& view) {
        if (run != view.successRun_) return;  // a newer style owns the state
        view.setShowsCheckmark(false, true);
    });
}

void CorvanelleMarkView::setShowsCheckmark(bool shows, bool animated) {
    if (shows == showsCheckmark_) return;
    if (!shows) Q_EMIT checkmarkHiding(animated);
    showsCheckmark_ = shows;
    Q_EMIT showsCheckmarkChanged();
}

// --- The outlines

FieldAssistCheckmark::FieldAssistCheckmark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &FieldAssistCheckmark::colorChanged, this, [this] { update(); });
}

void FieldAssistCheckmark::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = progress;
    Q_EMIT progressChanged();
    update();
}

void FieldAssistCheckmark::paint(QPainter* painter) {
    const QRectF rect(0, 0, width(), height());
    const auto points = FieldAssistMarkGeometry::trimmed(FieldAssistMarkGeometry::checkmark(rect), progress_);
    if (points.size() < 2) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, FieldAssistMarkGeometry::lineWidth(FieldAssistMarkGeometry::square(rect).width()) * 1.25);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->drawPolyline(points.data(), int(points.size()));
}

FieldAssistSlash::FieldAssistSlash(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &FieldAssistSlash::colorChanged, this, [this] { update(); });
}

void FieldAssistSlash::paint(QPainter* painter) {
    const QRectF rect(0, 0, width(), height());
    const auto points = FieldAssistMarkGeometry::slash(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, FieldAssistMarkGeometry::lineWidth(FieldAssistMarkGeometry::square(rect).width()));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->drawLine(points[0], points[1]);
}

}  // namespace daxel::ui
