#pragma once
// Rader Ivadev's pane of the main window: the switches and the fill shortcut, how a fill
// behaves, the data flow, the apps and websites where the logo stays hidden, this run's fills
// with their reasons and undo, the apps whose fields cannot be read, and what Rader Ivadev
// reads. The QML pane (qml/FieldAssistSettingsView.qml, with its fill rows and scope list)
// draws this adapter; it only shows what the settings model and the status model hold and hands
// every change to exactly one model operation. Its three local states (the two texts being
// typed and the one expanded fill row) are never saved.
//
// Main actor only.

#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsModel.hpp"
#include "DaxelUI/Presentation/RunningApps.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

/// One line of the list of what Rader Ivadev reads and never reads.
struct FieldAssistScopeItem {
    std::string_view symbol;
    std::string_view text;
    bool reads = true;
};

/// The scope list: the four things read, then the four never read or done.
const std::array<FieldAssistScopeItem, 8>& fieldAssistScopeList();

class FieldAssistSettingsView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool hasFillShortcut READ hasFillShortcut NOTIFY settingsChanged)
    Q_PROPERTY(int fillKeyCode READ fillKeyCode NOTIFY settingsChanged)
    Q_PROPERTY(int fillModifiers READ fillModifiers NOTIFY settingsChanged)
    Q_PROPERTY(bool showOptionsWhenMemoryMissing READ showOptionsWhenMemoryMissing NOTIFY settingsChanged)
    Q_PROPERTY(bool playsSounds READ playsSounds NOTIFY settingsChanged)
    Q_PROPERTY(bool includeSurroundingText READ includeSurroundingText NOTIFY settingsChanged)
    Q_PROPERTY(int undoSeconds READ undoSeconds NOTIFY settingsChanged)
    Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY settingsChanged)
    Q_PROPERTY(bool confirmEachCloudSend READ confirmEachCloudSend NOTIFY settingsChanged)
    Q_PROPERTY(bool cloudProcessingEnabled READ cloudProcessingEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString flowLabel READ flowLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString flowGlyph READ flowGlyph NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList hiddenApps READ hiddenApps NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList hiddenSites READ hiddenSites NOTIFY settingsChanged)
    Q_PROPERTY(QString newApp READ newApp WRITE setNewApp NOTIFY newAppChanged)
    Q_PROPERTY(QString newHost READ newHost WRITE setNewHost NOTIFY newHostChanged)
    Q_PROPERTY(QVariantList fills READ fills NOTIFY fillsChanged)
    Q_PROPERTY(QVariantList appsWithoutFieldAccess READ appsWithoutFieldAccess NOTIFY appsChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerIsError READ bannerIsError NOTIFY bannerChanged)
    Q_PROPERTY(QVariantList scopeItems READ scopeItems CONSTANT)
    Q_PROPERTY(QString exampleWebsite READ exampleWebsite CONSTANT)

public:
    /// `desktop` lists the running apps; `applicationFolders` name the hidden apps.
    FieldAssistSettingsView(std::shared_ptr<FieldAssistSettingsModel> model, std::shared_ptr<desktop::Desktop> desktop,
                            std::vector<std::filesystem::path> applicationFolders, QObject* parent = nullptr);

    /// The QML component of the pane.
    static constexpr const char* component = "qrc:/DaxelUI/FieldAssist/Settings/qml/FieldAssistSettingsView.qml";
    /// Makes the pane's resources and type known; once per process.
    static void registerTypes();

    /// The ordinary running applications with a bundle identifier, without this one, by name in
    /// the user's locale ignoring case; equal names keep the desktop's order.
    static std::vector<RunningAppEntry> runningApps(desktop::Desktop& desktop);
    /// The name of the installed application with that identifier; none when none has it.
    static std::optional<std::string> appName(const std::string& bundleID,
                                              const std::vector<std::filesystem::path>& folders);
    /// The undo time's label for a stored value: the whole seconds of the time in effect (3 ... 15),
    /// fraction dropped, then " s".
    static std::string undoLabel(double seconds);

    bool isAvailable() const { return model_->isAvailable(); }
    bool isEnabled() const { return model_->settings().isEnabled; }
    bool hasFillShortcut() const { return model_->shortcuts().fillFocusedFieldEnabled; }
    int fillKeyCode() const { return static_cast<int>(model_->shortcuts().fillFocusedField.keyCode); }
    int fillModifiers() const { return static_cast<int>(model_->shortcuts().fillFocusedField.modifiers); }
    bool showOptionsWhenMemoryMissing() const { return model_->settings().showOptionsWhenMemoryMissing; }
    bool playsSounds() const { return model_->settings().playsSounds; }
    bool includeSurroundingText() const { return model_->settings().includeSurroundingFormText; }
    int undoSeconds() const;
    QString undoLabel() const;
    bool confirmEachCloudSend() const;
    bool cloudProcessingEnabled() const;
    QString flowLabel() const;
    QString flowGlyph() const;
    QVariantList hiddenApps() const;
    QVariantList hiddenSites() const;
    QString newApp() const { return newApp_; }
    void setNewApp(const QString& text);
    QString newHost() const { return newHost_; }
    void setNewHost(const QString& text);
    QVariantList fills() const;
    QVariantList appsWithoutFieldAccess() const;
    QString bannerText() const;
    bool bannerIsError() const { return model_->errorMessage()->has_value(); }
    QVariantList scopeItems() const;
    QString exampleWebsite() const { return QStringLiteral("mail.example.com"); }

    /// The pane came on screen.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void recordFillShortcut(int keyCode, int modifiers);
    Q_INVOKABLE void clearFillShortcut();
    Q_INVOKABLE void setShowOptionsWhenMemoryMissing(bool show);
    Q_INVOKABLE void setPlaysSounds(bool plays);
    Q_INVOKABLE void setIncludeSurroundingText(bool include);
    Q_INVOKABLE void setUndoSeconds(int seconds);
    Q_INVOKABLE void setConfirmEachCloudSend(bool confirm);
    Q_INVOKABLE void showAppAgain(const QString& bundleID);
    Q_INVOKABLE void showSiteAgain(const QString& host);
    /// Hands the typed identifier to the model as typed and empties the field.
    Q_INVOKABLE void addApp();
    Q_INVOKABLE void addHost();
    /// The "Running Apps" menu's entries, built afresh: [{name, bundleID}].
    Q_INVOKABLE QVariantList runningAppEntries() const;
    /// Hides a running app at once.
    Q_INVOKABLE void chooseRunningApp(const QString& bundleID);
    Q_INVOKABLE void toggleWhy(const QString& recordID);
    Q_INVOKABLE void undo(const QString& recordID);
    Q_INVOKABLE void refreshFills();
    Q_INVOKABLE void dismissBanner();

    const std::optional<UUID>& expandedRecord() const { return expandedRecord_; }

Q_SIGNALS:
    void settingsChanged();
    void newAppChanged();
    void newHostChanged();
    void fillsChanged();
    void appsChanged();
    void bannerChanged();

private:
    void followCoordinator();

    std::shared_ptr<FieldAssistSettingsModel> model_;
    std::shared_ptr<desktop::Desktop> desktop_;
    std::vector<std::filesystem::path> folders_;
    QString newApp_;
    QString newHost_;
    std::optional<UUID> expandedRecord_;
    std::vector<Observation> observations_;
    Observation appsObservation_;
};

}  // namespace daxel::ui
