#pragma once
// The dictation status the panel model mirrors, as the dictation pill reads it in QML: the
// phase, the failure message, the level bars and the live words. Main actor only.

#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace daxel::ui {

class DictationPillAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QVariantList barHeights READ barHeights NOTIFY changed)
    Q_PROPERTY(QString liveText READ liveText NOTIFY changed)
    Q_PROPERTY(bool hasLiveText READ hasLiveText NOTIFY changed)

public:
    explicit DictationPillAdapter(const DaxelViewModel& model, QObject* parent = nullptr);

    /// "idle", "preparing", "listening", "transcribing", "inserted" or "failed".
    QString phase() const;
    QString failure() const;
    QVariantList barHeights() const;
    QString liveText() const;
    bool hasLiveText() const;

Q_SIGNALS:
    void changed();

private:
    const DaxelViewModel& model_;
    Observation watch_;
};

}  // namespace daxel::ui
