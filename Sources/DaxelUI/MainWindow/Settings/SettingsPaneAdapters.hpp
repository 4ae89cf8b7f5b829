#pragma once
// Thin QML faces of the Settings section's panes other than Models. Each shows its pane model in
// one `state` map, rebuilt when the model or the stored settings change, and turns each control
// into one call of the model. Each lives while its pane is shown. GUI thread only.

#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Settings/AboutPane.hpp"
#include "DaxelUI/MainWindow/Settings/DictationSettingsPane.hpp"
#include "DaxelUI/MainWindow/Settings/GeneralSettingsPane.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsPaneContext.hpp"

#include <QObject>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace daxel::ui {

class AppStatusModel;
class SettingsViewModel;

class SettingsPaneAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)

public:
    using QObject::QObject;
    QVariantMap state() const { return state_; }

Q_SIGNALS:
    void changed();

protected:
    void publish(QVariantMap next);
    std::vector<Observation> observations_;

private:
    QVariantMap state_;
};

class GeneralPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    explicit GeneralPaneAdapter(std::unique_ptr<GeneralSettingsPaneModel> model, QObject* parent = nullptr);
    GeneralSettingsPaneModel& model() { return *model_; }

    Q_INVOKABLE void setText(const QString& field, const QString& text);
    Q_INVOKABLE void commit(const QString& field);
    Q_INVOKABLE void setLookups(int value);
    Q_INVOKABLE void setAllowScreenContext(bool on);
    Q_INVOKABLE void setDailyGuide(bool on);
    Q_INVOKABLE void setCallsPerDay(int value);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openSetupGuide();

private:
    void refresh();
    std::unique_ptr<GeneralSettingsPaneModel> model_;
};

class ShortcutsPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    ShortcutsPaneAdapter(SettingsViewModel& settings, QObject* parent = nullptr);

    /// Rows: 0 "Open Daxel", 1 "Pause or resume capture", 2 "Open the Daxel window".
    Q_INVOKABLE void record(int row, int keyCode, int modifiers);
    Q_INVOKABLE void clear(int row);

private:
    void refresh();
    SettingsViewModel& settings_;
};

class DictationPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    explicit DictationPaneAdapter(std::unique_ptr<DictationSettingsPaneModel> model, QObject* parent = nullptr);
    ~DictationPaneAdapter() override;
    DictationSettingsPaneModel& model() { return *model_; }

    Q_INVOKABLE void setSwitch(const QString& field, bool on);
    Q_INVOKABLE void choose(const QString& field, int index);
    Q_INVOKABLE void download();
    Q_INVOKABLE void allowInputMonitoring();

private:
    void refresh();
    std::unique_ptr<DictationSettingsPaneModel> model_;
};

class AppearancePaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    AppearancePaneAdapter(std::unique_ptr<SystemAppearance> appearance,
                          std::function<bool(const std::string&)> openSettings, QObject* parent = nullptr);
    ~AppearancePaneAdapter() override;

    /// Each opens the desktop's settings program; where none opened, the pane's state holds
    /// what to change and where ("appearanceNote", "accessibilityNote").
    Q_INVOKABLE void openAppearance();
    Q_INVOKABLE void openAccessibility();

private:
    void refresh();
    std::unique_ptr<SystemAppearance> appearance_;
    std::function<bool(const std::string&)> openSettings_;
    std::string appearanceNote_, accessibilityNote_;
};

class AboutPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    /// `copyText` puts a text on the clipboard; none copies nothing.
    explicit AboutPaneAdapter(std::unique_ptr<AboutPaneModel> model,
                              std::function<void(const std::string&)> copyText = {}, QObject* parent = nullptr);
    AboutPaneModel& model() { return *model_; }

    Q_INVOKABLE void revealDataFolder();
    Q_INVOKABLE void copyUnrevealedPath();
    Q_INVOKABLE void dismissUnrevealed();

private:
    void refresh();
    std::unique_ptr<AboutPaneModel> model_;
    std::function<void(const std::string&)> copyText_;
};

class ManagedModelsPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    ManagedModelsPaneAdapter(std::shared_ptr<AppStatusModel> status, QObject* parent = nullptr);

private:
    void refresh();
    std::shared_ptr<AppStatusModel> status_;
};

}  // namespace daxel::ui
