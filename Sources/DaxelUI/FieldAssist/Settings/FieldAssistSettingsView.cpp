#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsView.hpp"

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

static void initialiseFieldAssistSettingsResources() {
    Q_INIT_RESOURCE(FieldAssistSettingsViews);
    Q_INIT_RESOURCE(MainWindowViews);
}

namespace daxel::ui {

void FieldAssistSettingsView::registerTypes() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        initialiseFieldAssistSettingsResources();
        qmlRegisterUncreatableType<FieldAssistSettingsView>("Daxel.FieldAssist.Settings", 1, 0,
                                                            "FieldAssistSettingsView", "made by the controller");
    });
}

const std::array<FieldAssistScopeItem, 8>& fieldAssistScopeList() {
    static const std::array<FieldAssistScopeItem, 8> items{{
        {"checkmark", "Only the text field you're focused in: its label, placeholder and hints, and the text already in it",
         true},
        {"checkmark", "Other labels in the same form, when that option is on", true},
        {"checkmark", "The app, window title and page address, to apply your exclusions", true},
        {"checkmark", "Your memory, searched on this Mac for what the field asks for", true},
        {"xmark", "Password, passcode and card-number fields: no logo, nothing read", false},
        {"xmark", "Apps and sites you excluded, and private browser windows", false},
        {"xmark", "Anything before you click: nothing is sent until you ask", false},
        {"xmark", "Pressing Return or submitting a form", false},
    }};
    return items;
}

namespace {

QString paneText(std::string_view text) { return displayQString(text); }

/// The record's why block: rationale, citations, what was searched for, which model wrote it.
QVariantMap fillWhyOf(const FieldFillRecord& record) {
    const auto& e = record.result.explanation;
    QVariantMap why;
    why["rationale"] = e.rationale ? QString::fromStdString(*e.rationale) : QString();
    QVariantList citations;
    int64_t number = 1;
    for (const auto& c : e.citations) {
        QVariantMap entry;
        entry["heading"] = QString::fromStdString(std::to_string(number++) + ". " + c.appName + " · " +
                                                  DisplayText::timestamp(c.capturedAt));
        entry["excerpt"] = QString::fromStdString(FieldAssistPopover::cleanedExcerpt(c.excerpt));
        citations.push_back(entry);
    }
    why["citations"] = citations;
    why["searchedFor"] = e.query.empty() ? QString() : QString::fromStdString("Searched for “" + e.query + "”");
    why["modelID"] = e.modelID ? QString::fromStdString(*e.modelID) : QString();
    return why;
}

}  // namespace

FieldAssistSettingsView::FieldAssistSettingsView(std::shared_ptr<FieldAssistSettingsModel> model,
                                                 std::shared_ptr<desktop::Desktop> desktop,
                                                 std::vector<std::filesystem::path> applicationFolders, QObject* parent)
    : QObject(parent), model_(std::move(model)), desktop_(std::move(desktop)), folders_(std::move(applicationFolders)) {
    observations_.push_back(model_->status()->settings().observe([this](const AppSettings&) { Q_EMIT settingsChanged(); }));
    observations_.push_back(model_->recentFills().observe([this](const auto&) { Q_EMIT fillsChanged(); }));
    observations_.push_back(model_->undoneRecordIDs().observe([this](const auto&) { Q_EMIT fillsChanged(); }));
    observations_.push_back(model_->undoingRecordID().observe([this](const auto&) { Q_EMIT fillsChanged(); }));
    observations_.push_back(model_->message().observe([this](const auto&) { Q_EMIT bannerChanged(); }));
    observations_.push_back(model_->errorMessage().observe([this](const auto&) { Q_EMIT bannerChanged(); }));
    observations_.push_back(model_->observeCoordinator([this] { followCoordinator(); }));
    followCoordinator();
}

void FieldAssistSettingsView::followCoordinator() {
    appsObservation_ = model_->coordinator()
                           ? model_->coordinator()->appsWithoutFieldAccess().observe(
                                 [this](const auto&) { Q_EMIT appsChanged(); })
                           : Observation();
    Q_EMIT appsChanged();
}

std::vector<RunningAppEntry> FieldAssistSettingsView::runningApps(desktop::Desktop& desktop) {
    return offeredRunningApps(desktop.runningApplications(), std::string(DaxelPaths::bundleIdentifier));
}

std::optional<std::string> FieldAssistSettingsView::appName(const std::string& bundleID,
                                                            const std::vector<std::filesystem::path>& folders) {
    return desktop::linux_desktop::localizedApplicationName(bundleID, folders, desktop::linux_desktop::messagesLocale());
}

std::string FieldAssistSettingsView::undoLabel(double seconds) {
    return std::to_string(static_cast<int>(std::trunc(FieldAssistSettings::clampedUndoSeconds(seconds)))) + " s";
}

int FieldAssistSettingsView::undoSeconds() const {
    return static_cast<int>(std::trunc(model_->settings().undoSeconds()));
}

QString FieldAssistSettingsView::undoLabel() const {
    return QString::fromStdString(undoLabel(model_->settings().undoChipSeconds));
}

bool FieldAssistSettingsView::confirmEachCloudSend() const { return model_->status()->settings()->privacy.confirmEachCloudSend; }

bool FieldAssistSettingsView::cloudProcessingEnabled() const {
    return model_->status()->settings()->privacy.cloudProcessingEnabled;
}

QString FieldAssistSettingsView::flowLabel() const { return paneText(model_->status()->presentation().aiFlow.label()); }

QString FieldAssistSettingsView::flowGlyph() const {
    return symbolGlyph(model_->status()->presentation().aiFlow.sendsDataOffDevice() ? "cloud" : "lock");
}

QVariantList FieldAssistSettingsView::hiddenApps() const {
    QVariantList out;
    // The set is in code-point order: capitals first.
    for (const auto& id : model_->settings().disabledBundleIDs) {
        QVariantMap row;
        row["bundleID"] = QString::fromStdString(id);
        row["name"] = QString::fromStdString(appName(id, folders_).value_or(id));
        out.push_back(row);
    }
    return out;
}

QVariantList FieldAssistSettingsView::hiddenSites() const {
    QVariantList out;
    for (const auto& host : model_->settings().disabledHosts) out.push_back(QString::fromStdString(host));
    return out;
}

void FieldAssistSettingsView::setNewApp(const QString& text) {
    if (text == newApp_) return;
    newApp_ = text;
    Q_EMIT newAppChanged();
}

void FieldAssistSettingsView::setNewHost(const QString& text) {
    if (text == newHost_) return;
    newHost_ = text;
    Q_EMIT newHostChanged();
}

QVariantList FieldAssistSettingsView::fills() const {
    QVariantList out;
    for (const auto& record : *model_->recentFills()) {
        QVariantMap row;
        row["id"] = QString::fromStdString(record.id.uuidString());
        row["summary"] = paneText(FieldAssistSettingsModel::outcomeSummary(record));
        row["detail"] = QString::fromStdString(record.field.app.name + " · " + DisplayText::timestamp(record.result.finishedAt));
        const auto text = FieldAssistSettingsModel::filledText(record);
        row["hasText"] = text.has_value();
        row["text"] = QString::fromStdString(text.value_or(""));
        row["expanded"] = expandedRecord_ == record.id;
        row["hasUndo"] = FieldAssistSettingsModel::receipt(record).has_value();
        row["undone"] = model_->undoneRecordIDs()->contains(record.id);
        row["undoing"] = *model_->undoingRecordID() == record.id;
        row["why"] = fillWhyOf(record);
        out.push_back(row);
    }
    return out;
}

QVariantList FieldAssistSettingsView::appsWithoutFieldAccess() const {
    QVariantList out;
    for (const auto& app : model_->appsWithoutFieldAccess()) {
        QVariantMap row;
        row["name"] = QString::fromStdString(app.name);
        row["bundleID"] = QString::fromStdString(app.bundleID.value_or(""));
        out.push_back(row);
    }
    return out;
}

QString FieldAssistSettingsView::bannerText() const {
    if (const auto& e = *model_->errorMessage()) return paneText(*e);
    if (const auto& m = *model_->message()) return paneText(*m);
    return {};
}

QVariantList FieldAssistSettingsView::scopeItems() const {
    QVariantList out;
    for (const auto& item : fieldAssistScopeList()) {
        QVariantMap row;
        row["glyph"] = symbolGlyph(item.symbol);
        row["text"] = paneText(item.text);
        row["reads"] = item.reads;
        out.push_back(row);
    }
    return out;
}

void FieldAssistSettingsView::appear() { model_->load(); }
void FieldAssistSettingsView::setEnabled(bool enabled) { model_->setEnabled(enabled); }

void FieldAssistSettingsView::recordFillShortcut(int keyCode, int modifiers) {
    model_->setFillShortcut(KeyboardShortcut{static_cast<uint32_t>(keyCode), static_cast<uint32_t>(modifiers)});
    // A refused chord changes nothing stored: the recorder goes back to the stored one.
    Q_EMIT settingsChanged();
}

void FieldAssistSettingsView::clearFillShortcut() { model_->setFillShortcutEnabled(false); }
void FieldAssistSettingsView::setShowOptionsWhenMemoryMissing(bool show) { model_->setShowOptionsWhenMemoryMissing(show); }
void FieldAssistSettingsView::setPlaysSounds(bool plays) { model_->setPlaysSounds(plays); }
void FieldAssistSettingsView::setIncludeSurroundingText(bool include) { model_->setIncludeSurroundingText(include); }
void FieldAssistSettingsView::setUndoSeconds(int seconds) { model_->setUndoChipSeconds(seconds); }
void FieldAssistSettingsView::setConfirmEachCloudSend(bool confirm) { model_->setConfirmEachCloudSend(confirm); }
void FieldAssistSettingsView::showAppAgain(const QString& bundleID) { model_->enableApp(bundleID.toStdString()); }
void FieldAssistSettingsView::showSiteAgain(const QString& host) { model_->enableHost(host.toStdString()); }

void FieldAssistSettingsView::addApp() {
    const std::string typed = newApp_.toStdString();
    setNewApp({});
    model_->disableApp(typed);
}

void FieldAssistSettingsView::addHost() {
    const std::string typed = newHost_.toStdString();
    setNewHost({});
    model_->disableHost(typed);
}

QVariantList FieldAssistSettingsView::runningAppEntries() const {
    QVariantList out;
    if (!desktop_) return out;
    for (const auto& entry : runningApps(*desktop_)) {
        QVariantMap row;
        row["name"] = QString::fromStdString(entry.name);
        row["bundleID"] = QString::fromStdString(entry.bundleID);
        out.push_back(row);
    }
    return out;
}

void FieldAssistSettingsView::chooseRunningApp(const QString& bundleID) {
    setNewApp(bundleID);
    addApp();
}

void FieldAssistSettingsView::toggleWhy(const QString& recordID) {
    const auto id = UUID::parse(recordID.toStdString());
    expandedRecord_ = expandedRecord_ == id ? std::nullopt : id;
    Q_EMIT fillsChanged();
}

void FieldAssistSettingsView::undo(const QString& recordID) {
    const auto id = UUID::parse(recordID.toStdString());
    for (const auto& record : *model_->recentFills())
        if (record.id == id) return model_->undo(record);
}

void FieldAssistSettingsView::refreshFills() { model_->loadRecentFills(); }
void FieldAssistSettingsView::dismissBanner() { model_->dismissMessage(); }

}  // namespace daxel::ui
