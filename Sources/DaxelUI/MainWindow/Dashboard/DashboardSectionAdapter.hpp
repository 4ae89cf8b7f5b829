#pragma once
// The Dashboard section's view of its model, the shared status and the reminder engine for its
// QML: everything the page and its cards show, as texts ready to lay out, in `state`, rebuilt
// whenever one of them changes. Every control calls one invokable, which starts the model's or
// the engine's work and returns at once. Making the adapter tells the model the Dashboard
// appeared; the window tells it when the Dashboard goes. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class DashboardViewModel;
class ReminderEngine;

class DashboardSectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)
    Q_PROPERTY(QVariantMap reminders READ reminders NOTIFY remindersChanged)

public:
    using Navigate = std::function<void(const NavigationDestination&)>;

    /// `reminders` may be absent (no reminders card then); `fullName` is the user's full name.
    DashboardSectionAdapter(DashboardViewModel& model, std::shared_ptr<ReminderEngine> reminders,
                            std::shared_ptr<const GregorianCalendar> calendar, std::optional<std::string> fullName,
                            Navigate navigate, QObject* parent = nullptr);
    ~DashboardSectionAdapter() override;

    QVariantMap state() const { return state_; }
    /// The reminders card's part, apart so that a new snapshot does not redraw its rows.
    QVariantMap reminders() const { return remindersState_; }

    // The page and its cards.
    /// The page's window was shown or closed: the model's refreshes start or stop with it.
    Q_INVOKABLE void setOnScreen(bool onScreen);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleCapture();
    Q_INVOKABLE void setWritesInMyVoice(bool on);
    Q_INVOKABLE void setDictation(bool on);
    Q_INVOKABLE void setFieldAssist(bool on);
    Q_INVOKABLE void openMemory(const QString& id);
    Q_INVOKABLE void openEntity(const QString& id);
    Q_INVOKABLE void openMemoryList();
    Q_INVOKABLE void openLedger();

    // The reminders card.
    /// Adds the draft as typed; false when the engine refused it (blank, or no store).
    Q_INVOKABLE bool addReminder(const QString& draft);
    /// The due time the draft names, as the preview shows it; empty when none.
    Q_INVOKABLE QString reminderPreview(const QString& draft) const;
    Q_INVOKABLE void scanReminders();
    Q_INVOKABLE void toggleReminder(const QString& id);
    Q_INVOKABLE void deleteReminder(const QString& id);
    Q_INVOKABLE void clearDoneReminders();
    /// Where the due-time editor of a reminder starts: year, month, day, hour and minute.
    Q_INVOKABLE QVariantMap dueEditorStart(const QString& id) const;
    Q_INVOKABLE void setReminderDue(const QString& id, int year, int month, int day, int hour, int minute);
    Q_INVOKABLE void clearReminderDue(const QString& id);

Q_SIGNALS:
    void changed();
    void remindersChanged();

private:
    void rebuild();
    QVariantMap remindersState() const;
    std::optional<TodoItem> reminder(const QString& id) const;

    DashboardViewModel& model_;
    std::shared_ptr<ReminderEngine> reminders_;
    std::shared_ptr<const GregorianCalendar> calendar_;
    std::optional<std::string> fullName_;
    Navigate navigate_;
    QVariantMap state_;
    QVariantMap remindersState_;
    bool onScreen_ = true;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
