#pragma once
// The Privacy & Data section for its QML: the pane picker over the four panes, the settings
// model's banner, and a thin face for the pane shown (Capture, Permissions, Data Flow, Export &
// Delete). Each face shows its pane in one `state` map, rebuilt when what it reads changes, and
// turns each control into one call; it is made anew each time its pane is shown, so the pane's
// own state lives only while it is on screen. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Privacy/LedgerViewModel.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsPaneAdapters.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsPaneContext.hpp"
#include "DaxelUI/Views/Settings/CaptureSettingsPane.hpp"
#include "DaxelUI/Views/Settings/DataSettingsPane.hpp"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace daxel::ui {

class SettingsViewModel;

/// What the section's panes are built from.
struct PrivacySectionSources {
    SettingsViewModel* settings = nullptr;
    LedgerViewModel* ledger = nullptr;
    std::function<void()> requestAccessibilityAccess;
    std::shared_ptr<const WallClock> clock;
    SettingsPaneContext context;
};

class CapturePaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    CapturePaneAdapter(std::unique_ptr<CaptureSettingsPaneModel> model, QObject* parent = nullptr);
    CaptureSettingsPaneModel& model() { return *model_; }

    Q_INVOKABLE void openSystemSettings();
    /// "isEnabled", "captureBrowserURLs" or "captureFocusedFields".
    Q_INVOKABLE void setSwitch(const QString& field, bool on);
    Q_INVOKABLE void setInterval(int seconds);
    /// "newApp" or "newHost".
    Q_INVOKABLE void setText(const QString& field, const QString& text);
    Q_INVOKABLE void addApp();
    Q_INVOKABLE void addHost();
    /// Reads the running applications again (the menu is opening).
    Q_INVOKABLE void refreshRunningApps();
    Q_INVOKABLE void chooseRunningApp(int index);
    Q_INVOKABLE void removeApp(const QString& bundleID);
    Q_INVOKABLE void removeHost(const QString& host);
    Q_INVOKABLE void setDeleteHistory(bool on);

private:
    void refresh();
    std::unique_ptr<CaptureSettingsPaneModel> model_;
    std::vector<RunningAppEntry> runningApps_;
};

class PermissionsPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    PermissionsPaneAdapter(SettingsViewModel& settings, std::function<void()> requestAccessibilityAccess,
                           std::function<bool(const std::string&)> openSettings, QObject* parent = nullptr);

    /// "Open System Settings…" or "Review in System Settings…", as the row shows.
    Q_INVOKABLE void accessibilityButton();
    Q_INVOKABLE void toggleCapture();
    Q_INVOKABLE void setCloudProcessing(bool on);
    Q_INVOKABLE void setConfirmEachCloudSend(bool on);
    Q_INVOKABLE void chooseRetention(int index);

private:
    void refresh();
    SettingsViewModel& settings_;
    std::function<void()> requestAccessibilityAccess_;
    std::function<bool(const std::string&)> openSettings_;
    /// Where no settings program opened for the button: what to change, and where.
    std::string accessibilityNote_;
};

/// The Data Flow pane's rows for its list view, which asks only for the rows in sight: each row
/// is worded when first asked for, as one map under the role "modelData".
class DataFlowRows final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    /// New rows (a reset), or only new expansions when the same rows stay at the same instant.
    void show(std::vector<OutboundTransmission> rows, Date now, const std::set<std::string>& expanded);
    /// The row at `index` as the view gets it.
    QVariantMap at(int index) const;

private:
    std::vector<OutboundTransmission> transmissions_;
    mutable std::vector<std::optional<QVariantMap>> worded_;
    Date now_;
    std::set<std::string> expanded_;
};

class LedgerPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
public:
    /// Reloads the newest page: the pane has come on screen.
    explicit LedgerPaneAdapter(LedgerViewModel& ledger, QObject* parent = nullptr);

    Q_INVOKABLE void choosePurpose(int index);
    Q_INVOKABLE void chooseOutcome(int index);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadOlder();
    /// Expands or collapses the row with this identity.
    Q_INVOKABLE void toggle(const QString& id);
    bool isExpanded(const std::string& id) const { return expanded_.contains(id); }
    QAbstractItemModel* rows() { return &rows_; }
    const DataFlowRows& rowList() const { return rows_; }

private:
    void refresh();
    LedgerViewModel& ledger_;
    std::set<std::string> expanded_;
    DataFlowRows rows_;
};

class DataPaneAdapter final : public SettingsPaneAdapter {
    Q_OBJECT
public:
    DataPaneAdapter(std::unique_ptr<DataSettingsPaneModel> model, SettingsViewModel& settings, QObject* parent = nullptr);
    DataSettingsPaneModel& model() { return *model_; }

    Q_INVOKABLE void exportEverything();
    Q_INVOKABLE void revealDatabase();
    Q_INVOKABLE void copyUnrevealedPath();
    Q_INVOKABLE void dismissUnrevealed();
    /// Shows or closes a dialog: "reset" or "wipe".
    Q_INVOKABLE void ask(const QString& dialog, bool shown);
    Q_INVOKABLE void confirm(const QString& dialog);

private:
    void refresh();
    std::unique_ptr<DataSettingsPaneModel> model_;
    SettingsViewModel& settings_;
};

class PrivacySectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)
    Q_PROPERTY(QObject* paneModel READ paneModel NOTIFY paneModelChanged)

public:
    using Navigate = std::function<void(const NavigationDestination&)>;

    /// Starts the settings model's load: the section has come on screen.
    PrivacySectionAdapter(PrivacySectionSources sources, Navigate navigate, QObject* parent = nullptr);
    ~PrivacySectionAdapter() override;

    QVariantMap state() const { return state_; }
    QObject* paneModel() const;
    SettingsPaneAdapter* pane() const { return paneAdapter_.get(); }
    /// The pane the current destination shows; a new pane gets a fresh face.
    void show(PrivacyPane pane);

    Q_INVOKABLE void pick(const QString& pane);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    void paneModelChanged();

private:
    void refresh();
    void buildPane();

    PrivacySectionSources sources_;
    Navigate navigate_;
    PrivacyPane pane_ = PrivacyPane::exclusions;
    std::unique_ptr<SettingsPaneAdapter> paneAdapter_;
    QVariantMap state_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
