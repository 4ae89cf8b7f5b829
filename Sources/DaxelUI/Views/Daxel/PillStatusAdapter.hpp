#pragma once
// What the collapsed pill reads of the shared status, for QML: the capture presentation, whether
// the pipeline is busy, the panel shortcut in its Linux form, and the housing of the panel's
// screen; and the one action, the capture toggle. Main actor only.

#include "DaxelUI/Geometry/DaxelGeometry.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <QObject>
#include <QString>

#include <memory>

namespace daxel::ui {

class PillStatusAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString captureTitle READ captureTitle NOTIFY statusChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY statusChanged)
    Q_PROPERTY(QString symbolGlyph READ symbolGlyph NOTIFY statusChanged)
    Q_PROPERTY(QString toggleTitle READ toggleTitle NOTIFY statusChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY statusChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY statusChanged)
    Q_PROPERTY(QString hotKeyText READ hotKeyText NOTIFY statusChanged)
    Q_PROPERTY(bool hasHousing READ hasHousing NOTIFY metricsChanged)
    Q_PROPERTY(double anchorWidth READ anchorWidth NOTIFY metricsChanged)
    Q_PROPERTY(double anchorHeight READ anchorHeight NOTIFY metricsChanged)

public:
    PillStatusAdapter(std::shared_ptr<AppStatusModel> status, DaxelMetrics metrics, QObject* parent = nullptr);
    ~PillStatusAdapter() override;

    QString captureTitle() const;
    QString symbolName() const;
    QString symbolGlyph() const;
    QString toggleTitle() const;
    bool needsPermission() const;
    bool isCapturing() const;
    bool busy() const;
    QString hotKeyText() const;
    bool hasHousing() const { return metrics_.hasHardwareDaxel; }
    double anchorWidth() const { return metrics_.anchorRect.width; }
    double anchorHeight() const { return metrics_.anchorRect.height; }
    void setMetrics(DaxelMetrics metrics);

    /// Carries out the presentation's toggle action; the outcome arrives through the status.
    Q_INVOKABLE void toggleCapture();

Q_SIGNALS:
    void statusChanged();
    void metricsChanged();

private:
    std::shared_ptr<AppStatusModel> status_;
    DaxelMetrics metrics_;
    std::shared_ptr<PillStatusAdapter*> self_ = std::make_shared<PillStatusAdapter*>(this);
};

}  // namespace daxel::ui
