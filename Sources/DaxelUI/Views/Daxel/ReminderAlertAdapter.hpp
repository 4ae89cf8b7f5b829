#pragma once
// What the reminder pill reads of the reminder engine, for QML: the alerted reminder's heading
// and title and how many wait behind it; and its three actions, each reading the alerted
// reminder at the moment of the click. Main actor only.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace daxel::ui {

class ReminderEngine;

class ReminderAlertAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
    Q_PROPERTY(QStringList snoozeTitles READ snoozeTitles CONSTANT)

public:
    /// `locale` and `timeZone` of the heading; empty means the user's.
    explicit ReminderAlertAdapter(std::shared_ptr<ReminderEngine> engine, std::string locale = {},
                                  std::string timeZone = {}, QObject* parent = nullptr);

    bool hasActive() const;
    QString heading() const;
    QString title() const;
    int waitingCount() const;
    /// "In 10 minutes", "In 1 hour", "Tomorrow morning", in menu order.
    QStringList snoozeTitles() const;
    /// The snooze period of a menu item in seconds; tomorrow morning counts from the engine's clock
    /// in the user's calendar.
    double snoozeSeconds(int choice) const;

    Q_INVOKABLE void done();
    Q_INVOKABLE void snooze(int choice);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<ReminderEngine> engine_;
    std::string locale_;
    std::string timeZone_;
    Observation watchActive_;
    Observation watchWaiting_;
};

}  // namespace daxel::ui
