#include "DaxelUI/MainWindow/Settings/SettingsPaneAdapters.hpp"

#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Settings/AppearanceSettingsPane.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "DaxelUI/Views/Settings/ShortcutRecorder.hpp"

#include <QVariantList>

#include <array>
#include <cmath>
#include <variant>

namespace daxel::ui {

namespace {

QString paneText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString paneShown(std::string_view text) { return displayQString(text); }

constexpr std::array<DictationMode, 2> paneModes{DictationMode::pushToTalk, DictationMode::toggle};
constexpr std::array<DictationKey, 4> paneKeys{DictationKey::fn, DictationKey::rightOption, DictationKey::rightCommand,
                                               DictationKey::rightControl};
constexpr std::array<SpeechEngineKind, 2> paneEngines{SpeechEngineKind::appleOnDevice, SpeechEngineKind::parakeet};

template <class T, std::size_t N>
int paneIndex(const std::array<T, N>& all, T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (all[i] == value) return static_cast<int>(i);
    return 0;
}

template <class T, std::size_t N>
QVariantList paneTitles(const std::array<T, N>& all) {
    QVariantList out;
    for (auto v : all) out.push_back(paneShown(title(v)));
    return out;
}

QVariantMap shortcutRow(std::string_view label, const std::optional<KeyboardShortcut>& shortcut, bool allowsClearing) {
    return {{"label", paneShown(label)},
            {"hasShortcut", shortcut.has_value()},
            {"keyCode", shortcut ? static_cast<int>(shortcut->keyCode) : 0},
            {"modifiers", shortcut ? static_cast<int>(shortcut->modifiers) : 0},
            {"allowsClearing", allowsClearing}};
}

}  // namespace

void SettingsPaneAdapter::publish(QVariantMap next) {
    if (next == state_) return;
    state_ = std::move(next);
    Q_EMIT changed();
}

// MARK: - General

GeneralPaneAdapter::GeneralPaneAdapter(std::unique_ptr<GeneralSettingsPaneModel> model, QObject* parent)
    : SettingsPaneAdapter(parent), model_(std::move(model)) {
    auto again = [this](const auto&) { refresh(); };
    model_->appear();
    observations_.push_back(model_->account().observe(again));
    observations_.push_back(model_->errorMessage().observe(again));
    observations_.push_back(model_->status().settings().observe(again));
    refresh();
}

void GeneralPaneAdapter::setText(const QString& field, const QString& text) {
    const auto value = text.toStdString();
    if (field == "name") model_->name = value;
    else if (field == "defaultModel") model_->defaultModel = value;
    else if (field == "strongerModel") model_->strongerModel = value;
    else return;
    refresh();
}

void GeneralPaneAdapter::commit(const QString& field) {
    if (field == "name") model_->commitName();
    else if (field == "defaultModel") model_->commitDefaultModel();
    else if (field == "strongerModel") model_->commitStrongerModel();
}

void GeneralPaneAdapter::setLookups(int value) { model_->setLookupsPerAnswer(value); }
void GeneralPaneAdapter::setAllowScreenContext(bool on) { model_->setAllowScreenContext(on); }
void GeneralPaneAdapter::setDailyGuide(bool on) { model_->setDailyGuide(on); }
void GeneralPaneAdapter::setCallsPerDay(int value) { model_->setCallsPerDay(value); }
void GeneralPaneAdapter::signOut() { model_->signOut(); }
void GeneralPaneAdapter::openSetupGuide() { model_->openSetupGuide(); }

void GeneralPaneAdapter::refresh() {
    const auto& s = model_->settings();
    const auto& account = *model_->account();
    const auto& error = *model_->errorMessage();
    const auto placeholders = GeneralSettingsPaneModel::modelPlaceholders(s, account.has_value());
    publish({
        {"hasAccount", account.has_value()},
        {"email", account ? paneText(account->email) : QString()},
        {"plan", account ? paneText(GeneralSettingsPaneModel::planTitle(account->plan)) : QString()},
        {"name", paneText(model_->name)},
        {"defaultModel", paneText(model_->defaultModel)},
        {"strongerModel", paneText(model_->strongerModel)},
        {"defaultModelPlaceholder", paneText(placeholders.standard)},
        {"strongerModelPlaceholder", paneText(placeholders.stronger)},
        {"lookups", static_cast<int>(s.agent.maxToolCallsPerTurn)},
        {"allowScreenContext", s.agent.allowScreenContext},
        {"dailyGuide", s.ai.dailyCallSoftLimit.has_value()},
        {"callsPerDay", static_cast<int>(s.ai.dailyCallSoftLimit.value_or(0))},
        {"error", error ? paneShown(*error) : QString()},
    });
}

// MARK: - Shortcuts

ShortcutsPaneAdapter::ShortcutsPaneAdapter(SettingsViewModel& settings, QObject* parent)
    : SettingsPaneAdapter(parent), settings_(settings) {
    observations_.push_back(settings_.status->settings().observe([this](const auto&) { refresh(); }));
    observations_.push_back(settings_.status->refusedShortcuts().observe([this](const auto&) { refresh(); }));
    refresh();
}

void ShortcutsPaneAdapter::record(int row, int keyCode, int modifiers) {
    const KeyboardShortcut chord{static_cast<uint32_t>(keyCode), static_cast<uint32_t>(modifiers)};
    switch (row) {
        case 0: settings_.setToggleShortcut(chord); return;
        case 1: settings_.setCaptureShortcut(chord); return;
        case 2: settings_.setOpenMainWindowShortcut(chord); return;
        default: return;
    }
}

void ShortcutsPaneAdapter::clear(int row) {
    // "Open Daxel" has no "Clear": a report without a chord is ignored there.
    if (row == 1) settings_.setCaptureShortcut(std::nullopt);
    else if (row == 2) settings_.setOpenMainWindowShortcut(std::nullopt);
}

void ShortcutsPaneAdapter::refresh() {
    const auto& s = settings_.status->settings()->shortcuts;
    QVariantList rows{
        shortcutRow("Open Daxel", s.togglePanel, false),
        shortcutRow("Pause or resume capture", s.toggleCapture, true),
        shortcutRow("Open the Daxel window",
                    s.openMainWindowEnabled ? std::optional<KeyboardShortcut>(s.openMainWindow) : std::nullopt, true),
    };
    // A chord another application holds is marked with the notice it was refused with.
    for (const auto& [row, notice] : *settings_.status->refusedShortcuts()) {
        if (row < 0 || row >= rows.size()) continue;
        auto entry = rows[row].toMap();
        entry["refused"] = paneShown(notice);
        rows[row] = entry;
    }
    QVariantList panel;
    for (const auto& r : panelKeyRows())
        panel.push_back(QVariantMap{{"keys", paneText(r.keys)}, {"meaning", paneShown(r.meaning)}});
    publish({{"rows", rows}, {"panelKeys", panel}});
}

// MARK: - Dictation

DictationPaneAdapter::DictationPaneAdapter(std::unique_ptr<DictationSettingsPaneModel> model, QObject* parent)
    : SettingsPaneAdapter(parent), model_(std::move(model)) {
    auto again = [this](const auto&) { refresh(); };
    observations_.push_back(model_->parakeet().observe(again));
    observations_.push_back(model_->errorMessage().observe(again));
    observations_.push_back(model_->hasInputMonitoring().observe(again));
    observations_.push_back(model_->status().settings().observe(again));
    model_->appear();
    refresh();
}

DictationPaneAdapter::~DictationPaneAdapter() { model_->disappear(); }

void DictationPaneAdapter::setSwitch(const QString& field, bool on) {
    if (field == "enabled") model_->setEnabled(on);
    else if (field == "tidiesText") model_->setTidiesText(on);
    else if (field == "playsSounds") model_->setPlaysSounds(on);
}

void DictationPaneAdapter::choose(const QString& field, int index) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (field == "mode" && i < paneModes.size()) model_->setMode(paneModes[i]);
    else if (field == "key" && i < paneKeys.size()) model_->setKey(paneKeys[i]);
    else if (field == "engine" && i < paneEngines.size()) model_->setEngine(paneEngines[i]);
    else if (field == "language") model_->setLanguage(i);
}

void DictationPaneAdapter::download() { model_->downloadModel(); }
void DictationPaneAdapter::allowInputMonitoring() { model_->requestInputMonitoring(); }

void DictationPaneAdapter::refresh() {
    const auto& d = model_->settings();
    QVariantList languages;
    for (const auto& l : DictationSettingsPaneModel::languages()) languages.push_back(paneShown(l.label));
    QVariantMap parakeet;
    std::visit(
        [&](const auto& state) {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, SpeechModelState::NotDownloaded>) {
                parakeet = {{"kind", "notDownloaded"}};
            } else if constexpr (std::is_same_v<S, SpeechModelState::Downloading>) {
                parakeet = {{"kind", "downloading"},
                            {"fraction", std::isfinite(state.fraction) ? state.fraction : 0.0},
                            {"text", paneShown(DictationSettingsPaneModel::downloadingText(state.fraction))}};
            } else if constexpr (std::is_same_v<S, SpeechModelState::Ready>) {
                parakeet = {{"kind", "ready"}};
            } else {
                parakeet = {{"kind", "failed"}, {"message", paneShown(state.message)}};
            }
        },
        model_->parakeet()->value);
    const auto& error = *model_->errorMessage();
    publish({
        {"hasService", model_->hasService()},
        {"enabled", d.isEnabled},
        {"modes", paneTitles(paneModes)},
        {"mode", paneIndex(paneModes, d.mode)},
        {"footer", paneShown(DictationSettingsPaneModel::footer(d.mode))},
        {"keys", paneTitles(paneKeys)},
        {"key", paneIndex(paneKeys, d.key)},
        {"fnNote", d.key == DictationKey::fn},
        {"engines", paneTitles(paneEngines)},
        {"engine", paneIndex(paneEngines, d.engine)},
        {"engineDetail", paneShown(detailText(d.engine))},
        {"showsModel", d.engine == SpeechEngineKind::parakeet},
        {"parakeet", parakeet},
        {"languages", languages},
        {"language", static_cast<int>(DictationSettingsPaneModel::languageRow(d.languageCode))},
        {"tidiesText", d.tidiesText},
        {"playsSounds", d.playsSounds},
        {"hasInputMonitoring", *model_->hasInputMonitoring()},
        {"error", error ? paneShown(*error) : QString()},
    });
}

// MARK: - Appearance

AppearancePaneAdapter::AppearancePaneAdapter(std::unique_ptr<SystemAppearance> appearance,
                                             std::function<bool(const std::string&)> openSettings, QObject* parent)
    : SettingsPaneAdapter(parent), appearance_(std::move(appearance)), openSettings_(std::move(openSettings)) {
    if (appearance_) appearance_->onChange([this](const AppearanceValues&) { refresh(); });
    refresh();
}

AppearancePaneAdapter::~AppearancePaneAdapter() {
    if (appearance_) appearance_->onChange({});
}

void AppearancePaneAdapter::openAppearance() {
    using namespace AppearanceSettingsPane;
    const bool opened = open(appearanceSettingsURL, openSettings_);
    appearanceNote_ = opened ? "" : whereToChange(appearanceSettingsURL);
    refresh();
}

void AppearancePaneAdapter::openAccessibility() {
    using namespace AppearanceSettingsPane;
    const bool opened = open(accessibilityDisplaySettingsURL, openSettings_);
    accessibilityNote_ = opened ? "" : whereToChange(accessibilityDisplaySettingsURL);
    refresh();
}

void AppearancePaneAdapter::refresh() {
    const auto values = appearance_ ? appearance_->current() : AppearanceValues{};
    const auto rows = AppearanceSettingsPane::rows(values);
    publish({{"appearance", paneShown(rows.appearance)},
             {"appearanceSource", paneShown(AppearanceSettingsPane::appearanceSource(values))},
             {"reduceMotion", paneShown(rows.reduceMotion)},
             {"reduceTransparency", paneShown(rows.reduceTransparency)},
             {"increaseContrast", paneShown(rows.increaseContrast)},
             {"appearanceNote", paneText(appearanceNote_)},
             {"accessibilityNote", paneText(accessibilityNote_)}});
}

// MARK: - About

AboutPaneAdapter::AboutPaneAdapter(std::unique_ptr<AboutPaneModel> model,
                                   std::function<void(const std::string&)> copyText, QObject* parent)
    : SettingsPaneAdapter(parent), model_(std::move(model)), copyText_(std::move(copyText)) {
    observations_.push_back(model_->statistics().observe([this](const auto&) { refresh(); }));
    model_->appear();
    refresh();
}

void AboutPaneAdapter::revealDataFolder() {
    model_->revealDataFolder();
    refresh();
}

void AboutPaneAdapter::copyUnrevealedPath() {
    if (model_->unrevealed && copyText_) copyText_(model_->unrevealed->string());
}

void AboutPaneAdapter::dismissUnrevealed() {
    model_->unrevealed.reset();
    refresh();
}

void AboutPaneAdapter::refresh() {
    const auto& figures = *model_->statistics();
    QVariantMap next{{"version", paneShown(AboutPaneModel::versionText())},
                     {"dataFolder", QString::fromStdString(model_->dataFolder().string())},
                     {"hasStatistics", figures.has_value()},
                     {"unrevealed", model_->unrevealed ? QString::fromStdString(model_->unrevealed->string()) : QString()},
                     {"unrevealedText", paneShown("No application opened the folder. It is here:")}};
    if (figures) {
        next["database"] = paneText(DisplayText::byteCount(figures->databaseBytes));
        next["captures"] = paneText(DisplayText::integer(static_cast<int64_t>(figures->sourceCount)));
        next["memories"] = paneText(DisplayText::integer(static_cast<int64_t>(figures->memoryCount)));
    }
    publish(std::move(next));
}

// MARK: - Managed models

ManagedModelsPaneAdapter::ManagedModelsPaneAdapter(std::shared_ptr<AppStatusModel> status, QObject* parent)
    : SettingsPaneAdapter(parent), status_(std::move(status)) {
    observations_.push_back(status_->settings().observe([this](const auto&) { refresh(); }));
    refresh();
}

void ManagedModelsPaneAdapter::refresh() {
    publish({{"sentToDaxel",
              paneShown(ManagedModelsPane::sentToDaxel(status_->settings()->privacy.cloudProcessingEnabled))}});
}

}  // namespace daxel::ui
