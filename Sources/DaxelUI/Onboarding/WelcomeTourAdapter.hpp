#pragma once
// The welcome tour's model as the tour's view reads it.

#include "DaxelUI/AppKit/ObservedAdapter.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Onboarding/WelcomeTourModel.hpp"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>

namespace daxel::ui {

class WelcomeTourAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)
    Q_PROPERTY(QString greetingFirstLine READ greetingFirstLine CONSTANT)
    Q_PROPERTY(QString greetingSecondLine READ greetingSecondLine CONSTANT)
    Q_PROPERTY(QString welcomeDetail READ welcomeDetail CONSTANT)
    Q_PROPERTY(QString welcomeHint READ welcomeHint CONSTANT)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY indexChanged)
    Q_PROPERTY(QString stepDetail READ stepDetail NOTIFY indexChanged)
    Q_PROPERTY(QString stepHint READ stepHint NOTIFY indexChanged)
    Q_PROPERTY(QVariantList dotOpacities READ dotOpacities NOTIFY indexChanged)
    Q_PROPERTY(double dimmerOpacity READ dimmerOpacity NOTIFY indexChanged)
    Q_PROPERTY(bool hasCutout READ hasCutout NOTIFY indexChanged)
    Q_PROPERTY(QRectF cutout READ cutout NOTIFY indexChanged)
    Q_PROPERTY(double cutoutRadius READ cutoutRadius CONSTANT)
    Q_PROPERTY(QRectF ring READ ring CONSTANT)
    Q_PROPERTY(double ringRadius READ ringRadius CONSTANT)
    Q_PROPERTY(QPointF stepCentre READ stepCentre CONSTANT)

public:
    explicit WelcomeTourAdapter(WelcomeTourModel& model, QObject* parent = nullptr);

    int index() const { return *model_.index; }
    int stepCount() const { return WelcomeTourModel::stepCount; }
    bool reduceMotion() const { return model_.reduceMotion; }
    QString greetingFirstLine() const { return displayQString(model_.greetingFirstLine()); }
    QString greetingSecondLine() const { return displayQString(WelcomeTourModel::greetingSecondLine); }
    QString welcomeDetail() const { return displayQString(WelcomeTourModel::welcomeDetail); }
    QString welcomeHint() const { return displayQString(WelcomeTourModel::welcomeHint); }
    QString stepTitle() const;
    QString stepDetail() const;
    QString stepHint() const { return displayQString(model_.stepHint()); }
    QVariantList dotOpacities() const;
    double dimmerOpacity() const { return model_.dimmerOpacity(); }
    bool hasCutout() const { return model_.cutout().has_value(); }
    QRectF cutout() const;
    double cutoutRadius() const { return WelcomeTourModel::cutoutRadius; }
    QRectF ring() const;
    double ringRadius() const { return WelcomeTourModel::ringRadius; }
    QPointF stepCentre() const;

    /// A key press of the view; true for the five keys the tour answers, whatever they did.
    Q_INVOKABLE bool press(int qtKey);
    Q_INVOKABLE void click() { model_.click(); }

Q_SIGNALS:
    void indexChanged();

private:
    WelcomeTourModel& model_;
    Observation indexObservation_;
};

/// The rectangle as Qt draws it.
QRectF toQRectF(const ScreenRect& rect);

}  // namespace daxel::ui
