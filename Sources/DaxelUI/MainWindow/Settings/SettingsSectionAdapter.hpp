#pragma once
// The Settings section's view of the scene's settings model for its QML: the pane picker, the
// banner, and the Models pane with its provider rows and the provider editor. Everything shown
// is in `state`, rebuilt whenever the settings model or the stored settings change; every
// control calls one invokable, which starts the model's operation and does not wait for it.
// The editor's draft lives here while its provider stays selected. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsPaneContext.hpp"
#include "DaxelUI/Views/Settings/ProviderEditorState.hpp"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace daxel::ui {

class AppStatusModel;
class SettingsViewModel;
class SettingsPaneAdapter;

/// What the panes other than Models are built from.
struct SettingsPaneSources {
    DaxelServices services;
    std::shared_ptr<AppStatusModel> status;
    std::function<void()> showOnboarding;
    MainActor* main = nullptr;
    Scheduler* scheduler = nullptr;
    SettingsPaneContext context;
};

class SettingsSectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)
    Q_PROPERTY(QObject* paneModel READ paneModel NOTIFY paneModelChanged)

public:
    using Navigate = std::function<void(const NavigationDestination&)>;

    /// Starts the model's load: the section has come on screen. Without `sources` the panes
    /// other than Models show a stand-in.
    SettingsSectionAdapter(SettingsViewModel& model, bool usesManagedModels, Navigate navigate,
                           std::optional<SettingsPaneSources> sources = std::nullopt, QObject* parent = nullptr);
    ~SettingsSectionAdapter() override;

    QVariantMap state() const { return state_; }
    /// The shown pane's own face (General, Shortcuts, Dictation, Appearance, About, the managed
    /// models); none for the provider pane, which is this object.
    QObject* paneModel() const;
    SettingsPaneAdapter* pane() const { return paneAdapter_.get(); }
    /// The pane the current destination shows.
    void show(SettingsPane pane);
    /// The editor's state, while a provider is selected.
    const std::optional<ProviderEditorState>& editor() const { return editor_; }

    // The picker and the banner.
    Q_INVOKABLE void pick(const QString& pane);
    Q_INVOKABLE void dismiss();
    // The Models pane.
    Q_INVOKABLE void addAnthropic();
    Q_INVOKABLE void addOpenAICompatible(int preset);
    Q_INVOKABLE void makeActive(const QString& id);
    Q_INVOKABLE void edit(const QString& id);
    Q_INVOKABLE void chooseEmbedding(int index);
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void showEveryRequest();
    // The provider editor.
    Q_INVOKABLE void setField(const QString& field, const QVariant& value);
    Q_INVOKABLE void saveChanges();
    Q_INVOKABLE void testConnection();
    Q_INVOKABLE void saveKey();
    Q_INVOKABLE void removeKey();
    Q_INVOKABLE void askRemove(bool shown);
    Q_INVOKABLE void confirmRemove();

Q_SIGNALS:
    void changed();
    void paneModelChanged();

private:
    void refresh();
    void buildPane();
    QVariantMap editorState() const;

    SettingsViewModel& model_;
    bool usesManagedModels_;
    Navigate navigate_;
    SettingsPane pane_ = SettingsPane::general;
    std::optional<ProviderEditorState> editor_;
    std::optional<SettingsPaneSources> sources_;
    std::unique_ptr<SettingsPaneAdapter> paneAdapter_;
    QVariantMap state_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
