#include "DaxelUI/MainWindow/Privacy/PrivacySectionAdapter.hpp"

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"
#include "DaxelUI/MainWindow/Privacy/LedgerPane.hpp"
#include "DaxelUI/MainWindow/Privacy/PermissionsPane.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "DaxelUI/Views/Settings/DataFlowLedger.hpp"

#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>

namespace daxel::ui {

namespace {

QString privacyText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString privacyShown(std::string_view text) { return displayQString(text); }

constexpr std::array<PrivacyPane, 4> privacyPanes{PrivacyPane::exclusions, PrivacyPane::permissions,
                                                  PrivacyPane::ledger, PrivacyPane::exportAndWipe};

QVariantList privacyRows(const std::vector<std::string>& rows) {
    QVariantList out;
    for (const auto& r : rows) out.push_back(privacyShown(r));
    return out;
}

}  // namespace

// MARK: - Capture

CapturePaneAdapter::CapturePaneAdapter(std::unique_ptr<CaptureSettingsPaneModel> model, QObject* parent)
    : SettingsPaneAdapter(parent), model_(std::move(model)) {
    auto again = [this](const auto&) { refresh(); };
    auto& status = *model_->model().status;
    observations_.push_back(status.settings().observe(again));
    observations_.push_back(status.captureState().observe(again));
    observations_.push_back(status.pipeline().observe(again));
    refreshRunningApps();
}

void CapturePaneAdapter::openSystemSettings() { model_->openSystemSettings(); }

void CapturePaneAdapter::setSwitch(const QString& field, bool on) {
    if (field == "isEnabled") model_->setCaptureEnabled(on);
    else if (field == "captureBrowserURLs") model_->setCaptureBrowserURLs(on);
    else if (field == "captureFocusedFields") model_->setCaptureFocusedFields(on);
}

void CapturePaneAdapter::setInterval(int seconds) { model_->setMinimumInterval(seconds); }

void CapturePaneAdapter::setText(const QString& field, const QString& text) {
    if (field == "newApp") model_->newApp = text.toStdString();
    else if (field == "newHost") model_->newHost = text.toStdString();
    else return;
    refresh();
}

void CapturePaneAdapter::addApp() {
    model_->addApp();
    refresh();
}

void CapturePaneAdapter::addHost() {
    model_->addHost();
    refresh();
}

void CapturePaneAdapter::refreshRunningApps() {
    runningApps_ = model_->runningApps();
    refresh();
}

void CapturePaneAdapter::chooseRunningApp(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= runningApps_.size()) return;
    model_->chooseRunningApp(runningApps_[static_cast<std::size_t>(index)]);
    refresh();
}

void CapturePaneAdapter::removeApp(const QString& bundleID) { model_->model().removeExcludedApp(bundleID.toStdString()); }

void CapturePaneAdapter::removeHost(const QString& host) { model_->model().removeExcludedHost(host.toStdString()); }

void CapturePaneAdapter::setDeleteHistory(bool on) {
    model_->deleteHistory = on;
    refresh();
}

void CapturePaneAdapter::refresh() {
    const auto& capture = model_->model().settings().capture;
    const auto access = model_->accessibilityRow();
    QVariantList apps, hosts, running;
    for (const auto& a : model_->excludedApps())
        apps.push_back(QVariantMap{{"name", privacyText(a.name)}, {"bundleID", privacyText(a.bundleID)}});
    for (const auto& h : model_->excludedHosts()) hosts.push_back(privacyText(h));
    for (const auto& r : runningApps_)
        running.push_back(QVariantMap{{"name", privacyText(r.name)}, {"bundleID", privacyText(r.bundleID)}});
    const double interval = capture.minimumInterval;
    publish({
        {"accessibilityAllowed", access.allowed},
        {"accessibilityLabel", privacyShown(access.label)},
        {"accessibilityValue", privacyShown(access.value)},
        {"read", privacyRows(AccessScopeList::read())},
        {"neverRead", privacyRows(AccessScopeList::neverRead())},
        {"checkGlyph", symbolGlyph("checkmark")},
        {"crossGlyph", symbolGlyph("xmark")},
        {"isEnabled", capture.isEnabled},
        {"captureBrowserURLs", capture.captureBrowserURLs},
        {"captureFocusedFields", capture.captureFocusedFields},
        {"interval", std::isfinite(interval) ? static_cast<int>(std::clamp(interval, 0.0, 1e6)) : 0},
        {"intervalText", privacyText(CaptureSettingsPaneModel::intervalText(interval))},
        {"excludedApps", apps},
        {"excludedHosts", hosts},
        {"runningApps", running},
        {"newApp", privacyText(model_->newApp)},
        {"newHost", privacyText(model_->newHost)},
        {"deleteHistory", model_->deleteHistory},
    });
}

// MARK: - Permissions

PermissionsPaneAdapter::PermissionsPaneAdapter(SettingsViewModel& settings, std::function<void()> requestAccessibilityAccess,
                                               std::function<bool(const std::string&)> openSettings, QObject* parent)
    : SettingsPaneAdapter(parent),
      settings_(settings),
      requestAccessibilityAccess_(std::move(requestAccessibilityAccess)),
      openSettings_(std::move(openSettings)) {
    auto again = [this](const auto&) { refresh(); };
    observations_.push_back(settings_.status->settings().observe(again));
    observations_.push_back(settings_.status->captureState().observe(again));
    observations_.push_back(settings_.status->pipeline().observe(again));
    refresh();
}

void PermissionsPaneAdapter::accessibilityButton() {
    if (PermissionsPane::accessibilityRow(*settings_.status->captureState()).allowed) {
        const bool opened = PermissionsPane::openAccessibilitySettings(openSettings_);
        accessibilityNote_ = opened ? "" : PermissionsPane::accessibilityWhereToChange;
        refresh();
    } else if (requestAccessibilityAccess_) {
        requestAccessibilityAccess_();
    }
}

void PermissionsPaneAdapter::toggleCapture() { settings_.status->toggleCapture(); }
void PermissionsPaneAdapter::setCloudProcessing(bool on) { settings_.setCloudProcessing(on); }
void PermissionsPaneAdapter::setConfirmEachCloudSend(bool on) { settings_.setConfirmEachCloudSend(on); }

void PermissionsPaneAdapter::chooseRetention(int index) {
    const auto& options = PermissionsPane::retentionOptions();
    if (index < 0 || static_cast<std::size_t>(index) >= options.size()) return;
    settings_.setRetentionDays(PermissionsPane::retentionToStore(options[static_cast<std::size_t>(index)].days));
}

void PermissionsPaneAdapter::refresh() {
    const auto& privacy = settings_.settings().privacy;
    const auto presentation = settings_.status->presentation();
    const auto access = PermissionsPane::accessibilityRow(*settings_.status->captureState());
    const auto now = PermissionsPane::rightNow(presentation.aiFlow);
    QVariantList retention;
    for (const auto& o : PermissionsPane::retentionOptions()) retention.push_back(privacyShown(o.label));
    const auto index = PermissionsPane::retentionIndex(privacy.sourceRetentionDays);
    publish({
        {"accessibilityAllowed", access.allowed},
        {"accessibilityLabel", privacyShown(access.label)},
        {"accessibilityGlyph", symbolGlyph(access.symbol)},
        {"accessibilityButton", privacyShown(access.button)},
        {"accessibilityNote", privacyText(accessibilityNote_)},
        {"captureTitle", privacyShown(presentation.title)},
        {"toggleTitle", privacyShown(presentation.toggleTitle)},
        {"detail", presentation.detail ? privacyShown(*presentation.detail) : QString()},
        {"cloudProcessing", privacy.cloudProcessingEnabled},
        {"confirmEachCloudSend", privacy.confirmEachCloudSend},
        {"rightNow", privacyShown(now.label)},
        {"rightNowSymbol", privacyText(now.symbol)},
        {"rightNowGlyph", symbolGlyph(now.symbol)},
        {"retentionOptions", retention},
        {"retentionIndex", index ? static_cast<int>(*index) : -1},
    });
}

// MARK: - Data Flow

LedgerPaneAdapter::LedgerPaneAdapter(LedgerViewModel& ledger, QObject* parent) : SettingsPaneAdapter(parent), ledger_(ledger) {
    auto again = [this](const auto&) { refresh(); };
    observations_.push_back(ledger_.loaded().observe(again));
    observations_.push_back(ledger_.hasMore().observe(again));
    observations_.push_back(ledger_.isLoading().observe(again));
    observations_.push_back(ledger_.errorMessage().observe(again));
    observations_.push_back(ledger_.purposeFilter.observe(again));
    observations_.push_back(ledger_.outcomeFilter.observe(again));
    refresh();
    ledger_.reload();
}

void LedgerPaneAdapter::choosePurpose(int index) {
    const auto choices = LedgerPane::purposeChoices();
    if (index >= 0 && static_cast<std::size_t>(index) < choices.size())
        ledger_.purposeFilter.set(choices[static_cast<std::size_t>(index)]);
}

void LedgerPaneAdapter::chooseOutcome(int index) {
    const auto choices = LedgerPane::outcomeChoices();
    if (index >= 0 && static_cast<std::size_t>(index) < choices.size())
        ledger_.outcomeFilter.set(choices[static_cast<std::size_t>(index)]);
}

void LedgerPaneAdapter::reload() { ledger_.reload(); }
void LedgerPaneAdapter::loadOlder() { ledger_.loadOlder(); }

void LedgerPaneAdapter::toggle(const QString& id) {
    const auto key = id.toStdString();
    if (!expanded_.erase(key)) expanded_.insert(key);
    refresh();
}

int DataFlowRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(transmissions_.size());
}

QHash<int, QByteArray> DataFlowRows::roleNames() const { return {{Qt::UserRole, "modelData"}}; }

QVariant DataFlowRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::UserRole || index.parent().isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    return at(index.row());
}

QVariantMap DataFlowRows::at(int index) const {
    auto& slot = worded_[static_cast<std::size_t>(index)];
    if (!slot) {
        const auto r = DataFlowLedger::row(transmissions_[static_cast<std::size_t>(index)], now_);
        slot = QVariantMap{
            {"id", privacyText(r.id)},
            {"glyph", symbolGlyph(r.symbol)},
            {"symbol", privacyText(r.symbol)},
            {"purpose", privacyShown(r.purpose)},
            {"providerAndModel", privacyText(r.providerAndModel)},
            {"outcome", privacyShown(r.outcome)},
            {"outcomeIsWarning", r.outcomeIsWarning},
            {"age", privacyText(r.age)},
            {"destination", privacyText(r.destination)},
            {"error", r.error ? privacyText(*r.error) : QString()},
            {"preview", privacyText(r.preview)},
            {"expanded", expanded_.contains(r.id)},
        };
    }
    return *slot;
}

void DataFlowRows::show(std::vector<OutboundTransmission> rows, Date now, const std::set<std::string>& expanded) {
    // The same rows keep their wording (and their age) until the list itself changes.
    const bool same = rows.size() == transmissions_.size() &&
                      std::equal(rows.begin(), rows.end(), transmissions_.begin(),
                                 [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!same) {
        beginResetModel();
        transmissions_ = std::move(rows);
        worded_.assign(transmissions_.size(), std::nullopt);
        now_ = now;
        expanded_ = expanded;
        endResetModel();
        return;
    }
    std::vector<int> changed;
    for (std::size_t i = 0; i < transmissions_.size(); ++i) {
        const auto& id = transmissions_[i].id.rawValue;
        if (expanded_.contains(id) != expanded.contains(id)) changed.push_back(static_cast<int>(i));
    }
    expanded_ = expanded;
    for (int i : changed) {
        worded_[static_cast<std::size_t>(i)].reset();
        Q_EMIT dataChanged(index(i), index(i), {Qt::UserRole});
    }
}

void LedgerPaneAdapter::refresh() {
    const auto visible = ledger_.visible();
    // A row keeps its expansion while it stays in the list.
    std::set<std::string> listed;
    for (const auto& t : visible) listed.insert(t.id.rawValue);
    std::erase_if(expanded_, [&](const std::string& id) { return !listed.contains(id); });

    const auto shown = static_cast<int64_t>(visible.size());
    rows_.show(std::move(visible), ledger_.now(), expanded_);
    QVariantList purposes, outcomes;
    for (const auto& p : LedgerPane::purposeChoices()) purposes.push_back(privacyShown(LedgerPane::label(p)));
    for (const auto& o : LedgerPane::outcomeChoices()) outcomes.push_back(privacyShown(LedgerPane::label(o)));
    const auto purposeChoices = LedgerPane::purposeChoices();
    const auto outcomeChoices = LedgerPane::outcomeChoices();
    const auto purposeAt = std::find(purposeChoices.begin(), purposeChoices.end(), *ledger_.purposeFilter);
    const auto outcomeAt = std::find(outcomeChoices.begin(), outcomeChoices.end(), *ledger_.outcomeFilter);
    const auto& error = *ledger_.errorMessage();
    publish({
        {"purposes", purposes},
        {"purposeIndex", static_cast<int>(purposeAt - purposeChoices.begin())},
        {"outcomes", outcomes},
        {"outcomeIndex", static_cast<int>(outcomeAt - outcomeChoices.begin())},
        {"count", privacyShown(LedgerPane::count(shown))},
        {"rowCount", static_cast<int>(shown)},
        {"hasMore", *ledger_.hasMore()},
        {"isLoading", *ledger_.isLoading()},
        {"error", error ? privacyShown(*error) : QString()},
        {"emptyText", privacyShown(DataFlowLedger::emptyText)},
        {"footer", privacyShown(LedgerPane::footer)},
    });
}

// MARK: - Export & Delete

DataPaneAdapter::DataPaneAdapter(std::unique_ptr<DataSettingsPaneModel> model, SettingsViewModel& settings, QObject* parent)
    : SettingsPaneAdapter(parent), model_(std::move(model)), settings_(settings) {
    auto again = [this](const auto&) { refresh(); };
    observations_.push_back(settings_.statistics().observe(again));
    observations_.push_back(settings_.isWorking().observe(again));
    refresh();
}

void DataPaneAdapter::exportEverything() { model_->exportEverything(); }
void DataPaneAdapter::revealDatabase() {
    model_->revealDatabase();
    refresh();
}

void DataPaneAdapter::copyUnrevealedPath() { model_->copyUnrevealedPath(); }

void DataPaneAdapter::dismissUnrevealed() {
    model_->dismissUnrevealed();
    refresh();
}

void DataPaneAdapter::ask(const QString& dialog, bool shown) {
    if (dialog == "reset") model_->confirmReset = shown;
    else if (dialog == "wipe") model_->confirmWipe = shown;
    refresh();
}

void DataPaneAdapter::confirm(const QString& dialog) {
    if (dialog == "reset") model_->confirmRebuild();
    else if (dialog == "wipe") model_->confirmDeleteEverything();
    refresh();
}

void DataPaneAdapter::refresh() {
    const auto& statistics = *settings_.statistics();
    QVariantList rows;
    if (statistics)
        for (const auto& r : DataSettingsPaneModel::rows(*statistics))
            rows.push_back(QVariantMap{{"label", privacyShown(r.label)}, {"value", privacyText(r.value)}});
    publish({
        {"loading", !statistics.has_value()},
        {"rows", rows},
        {"working", *settings_.isWorking()},
        {"confirmReset", model_->confirmReset},
        {"confirmWipe", model_->confirmWipe},
        {"unrevealed", model_->unrevealed ? privacyText(model_->unrevealed->string()) : QString()},
        {"unrevealedText", privacyShown("No application opened the folder. It is here:")},
    });
}

// MARK: - The section

PrivacySectionAdapter::PrivacySectionAdapter(PrivacySectionSources sources, Navigate navigate, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), navigate_(std::move(navigate)) {
    auto again = [this](const auto&) { refresh(); };
    observations_.push_back(sources_.settings->message().observe(again));
    observations_.push_back(sources_.settings->errorMessage().observe(again));
    buildPane();
    refresh();
    sources_.settings->load();
}

PrivacySectionAdapter::~PrivacySectionAdapter() = default;

QObject* PrivacySectionAdapter::paneModel() const { return paneAdapter_.get(); }

void PrivacySectionAdapter::show(PrivacyPane pane) {
    if (pane == pane_) return;
    pane_ = pane;
    buildPane();
    refresh();
}

void PrivacySectionAdapter::buildPane() {
    auto& settings = *sources_.settings;
    const auto& context = sources_.context;
    std::unique_ptr<SettingsPaneAdapter> next;
    switch (pane_) {
        case PrivacyPane::exclusions:
            next = std::make_unique<CapturePaneAdapter>(std::make_unique<CaptureSettingsPaneModel>(
                settings, CaptureSettingsPaneModel::Desktop{context.runningApplications, context.appName}));
            break;
        case PrivacyPane::permissions:
            next = std::make_unique<PermissionsPaneAdapter>(settings, sources_.requestAccessibilityAccess,
                                                            context.openSettings);
            break;
        case PrivacyPane::ledger: next = std::make_unique<LedgerPaneAdapter>(*sources_.ledger); break;
        case PrivacyPane::exportAndWipe:
            next = std::make_unique<DataPaneAdapter>(
                std::make_unique<DataSettingsPaneModel>(
                    settings, DataSettingsPaneModel::Sources{context.folderChooser, context.workspace, sources_.clock,
                                                             DaxelPaths::processEnvironment, context.copyText}),
                settings);
            break;
    }
    // The old pane goes after QML has let go of it.
    std::swap(paneAdapter_, next);
    Q_EMIT paneModelChanged();
    if (next) next.release()->deleteLater();
}

void PrivacySectionAdapter::pick(const QString& pane) {
    if (auto p = parseEnum<PrivacyPane>(pane.toStdString()); p && navigate_) navigate_(NavigationDestination::privacy(*p));
}

void PrivacySectionAdapter::dismiss() { sources_.settings->dismissMessage(); }

void PrivacySectionAdapter::refresh() {
    QVariantList panes;
    for (auto p : privacyPanes)
        panes.push_back(QVariantMap{{"pane", privacyText(enumText(p))},
                                    {"title", privacyShown(title(p))},
                                    {"glyph", symbolGlyph(symbolName(p))}});
    const auto& error = *sources_.settings->errorMessage();
    const auto& message = *sources_.settings->message();
    QVariantMap next{
        {"pane", privacyText(enumText(pane_))},
        {"panes", panes},
        {"error", error ? privacyShown(*error) : QString()},
        {"message", message ? privacyShown(*message) : QString()},
    };
    if (next == state_) return;
    state_ = std::move(next);
    Q_EMIT changed();
}

}  // namespace daxel::ui
