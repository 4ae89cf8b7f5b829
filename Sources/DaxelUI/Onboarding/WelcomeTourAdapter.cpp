#include "DaxelUI/Onboarding/WelcomeTourAdapter.hpp"

#include <optional>

namespace daxel::ui {

namespace {

std::optional<TourKey> tourKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return: return TourKey::returnKey;
    case Qt::Key_Right: return TourKey::rightArrow;
    case Qt::Key_Space: return TourKey::space;
    case Qt::Key_Left: return TourKey::leftArrow;
    case Qt::Key_Escape: return TourKey::escape;
    default: return std::nullopt;
    }
}

}  // namespace

QRectF toQRectF(const ScreenRect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

WelcomeTourAdapter::WelcomeTourAdapter(WelcomeTourModel& model, QObject* parent)
    : QObject(parent), model_(model),
      indexObservation_(notifyOnChange(model.index, this, &WelcomeTourAdapter::indexChanged)) {}

QString WelcomeTourAdapter::stepTitle() const {
    auto step = model_.shownStep();
    return step ? displayQString(step->title) : QString();
}

QString WelcomeTourAdapter::stepDetail() const {
    auto step = model_.shownStep();
    return step ? displayQString(step->detail) : QString();
}

QVariantList WelcomeTourAdapter::dotOpacities() const {
    QVariantList dots;
    for (int dot = 0; dot < WelcomeTourModel::stepCount; ++dot) dots.append(model_.dotOpacity(dot));
    return dots;
}

QRectF WelcomeTourAdapter::cutout() const {
    auto rect = model_.cutout();
    return rect ? toQRectF(*rect) : QRectF();
}

QRectF WelcomeTourAdapter::ring() const { return toQRectF(model_.ring()); }

QPointF WelcomeTourAdapter::stepCentre() const {
    auto centre = model_.stepCentre();
    return QPointF(centre.x, centre.y);
}

bool WelcomeTourAdapter::press(int qtKey) {
    auto key = tourKey(qtKey);
    if (!key) return false;
    model_.press(*key);
    return true;
}

}  // namespace daxel::ui
