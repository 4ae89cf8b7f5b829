#include "DaxelUI/MainWindow/Settings/SettingsSectionAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsPaneAdapters.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>

namespace daxel::ui {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString shown(std::string_view text) { return displayQString(text); }

constexpr std::array<SettingsPane, 6> allPanes{SettingsPane::general,    SettingsPane::models,
                                               SettingsPane::shortcuts,  SettingsPane::dictation,
                                               SettingsPane::appearance, SettingsPane::about};

constexpr std::array<std::optional<AnthropicAuthStyle>, 3> authChoices{
    std::nullopt, AnthropicAuthStyle::apiKeyHeader, AnthropicAuthStyle::bearer};

}  // namespace

SettingsSectionAdapter::SettingsSectionAdapter(SettingsViewModel& model, bool usesManagedModels, Navigate navigate,
                                               std::optional<SettingsPaneSources> sources, QObject* parent)
    : QObject(parent),
      model_(model),
      usesManagedModels_(usesManagedModels),
      navigate_(std::move(navigate)),
      sources_(std::move(sources)) {
    auto again = [this](const auto&) { refresh(); };
    observations_.push_back(model_.keyStatus().observe(again));
    observations_.push_back(model_.health().observe(again));
    observations_.push_back(model_.testingProviders().observe(again));
    observations_.push_back(model_.message().observe(again));
    observations_.push_back(model_.errorMessage().observe(again));
    observations_.push_back(model_.selectedProviderID.observe(again));
    observations_.push_back(model_.status->settings().observe(again));
    buildPane();
    refresh();
    model_.load();
}

SettingsSectionAdapter::~SettingsSectionAdapter() = default;

QObject* SettingsSectionAdapter::paneModel() const { return paneAdapter_.get(); }

void SettingsSectionAdapter::show(SettingsPane pane) {
    if (pane == pane_) return;
    pane_ = pane;
    // Leaving the Models pane drops the editor's unsaved draft; coming back starts afresh.
    if (pane_ != SettingsPane::models) editor_.reset();
    // Each pane's own state lives only while it is shown.
    buildPane();
    refresh();
}

void SettingsSectionAdapter::buildPane() {
    std::unique_ptr<SettingsPaneAdapter> next;
    if (sources_) {
        const auto& src = *sources_;
        switch (pane_) {
            case SettingsPane::general:
                next = std::make_unique<GeneralPaneAdapter>(std::make_unique<GeneralSettingsPaneModel>(
                    src.status, src.services.account, src.showOnboarding, *src.main));
                break;
            case SettingsPane::models:
                if (usesManagedModels_) next = std::make_unique<ManagedModelsPaneAdapter>(src.status);
                break;
            case SettingsPane::shortcuts: next = std::make_unique<ShortcutsPaneAdapter>(model_); break;
            case SettingsPane::dictation:
                next = std::make_unique<DictationPaneAdapter>(std::make_unique<DictationSettingsPaneModel>(
                    src.status, src.services.dictation, src.context.inputMonitoring, *src.main, *src.scheduler));
                break;
            case SettingsPane::appearance:
                next = std::make_unique<AppearancePaneAdapter>(
                    src.context.appearance ? src.context.appearance() : nullptr, src.context.openSettings);
                break;
            case SettingsPane::about:
                next = std::make_unique<AboutPaneAdapter>(
                    std::make_unique<AboutPaneModel>(src.services.store, src.context.workspace, *src.main),
                    src.context.copyText);
                break;
        }
    }
    // The old pane goes after QML has let go of it.
    std::swap(paneAdapter_, next);
    Q_EMIT paneModelChanged();
    if (next) next.release()->deleteLater();
}

void SettingsSectionAdapter::pick(const QString& pane) {
    if (auto p = parseEnum<SettingsPane>(pane.toStdString()); p && navigate_) navigate_(NavigationDestination::settings(*p));
}

void SettingsSectionAdapter::dismiss() { model_.dismissMessage(); }

void SettingsSectionAdapter::addAnthropic() { model_.addAnthropic(); }

void SettingsSectionAdapter::addOpenAICompatible(int preset) {
    if (preset < 0 || static_cast<std::size_t>(preset) >= ProviderSetup::allPresets.size()) return;
    model_.addOpenAICompatible(ProviderSetup::allPresets[static_cast<std::size_t>(preset)]);
}

void SettingsSectionAdapter::makeActive(const QString& id) {
    model_.setActiveProvider(SettingsViewModel::ProviderID(id.toStdString()));
}

void SettingsSectionAdapter::edit(const QString& id) {
    model_.selectedProviderID.set(SettingsViewModel::ProviderID(id.toStdString()));
}

void SettingsSectionAdapter::chooseEmbedding(int index) {
    const auto& choices = SettingsViewModel::embeddingChoices();
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    model_.setEmbeddingBackend(choices[static_cast<std::size_t>(index)].backend);
}

void SettingsSectionAdapter::openPrivacy() {
    if (navigate_) navigate_(NavigationDestination::privacy(PrivacyPane::permissions));
}

void SettingsSectionAdapter::showEveryRequest() {
    if (navigate_) navigate_(NavigationDestination::privacy(PrivacyPane::ledger));
}

void SettingsSectionAdapter::setField(const QString& field, const QVariant& value) {
    if (!editor_) return;
    auto& d = editor_->draft;
    const std::string text = value.toString().toStdString();
    if (field == "displayName") d.displayName = text;
    else if (field == "endpoint") editor_->baseURLText = text;
    else if (field == "workspaceID") d.anthropicWorkspaceID = text;
    else if (field == "keyEntry") editor_->keyEntry = text;
    else if (field == "extraction") d.models.extraction = text;
    else if (field == "summarization") d.models.summarization = text;
    else if (field == "recall") d.models.recall = text;
    else if (field == "writing") d.models.writing = text;
    else if (field == "hardWriting") editor_->setHardWritingModel(text);
    else if (field == "enabled") d.isEnabled = value.toBool();
    else if (field == "authentication") {
        const int i = value.toInt();
        if (i >= 0 && static_cast<std::size_t>(i) < authChoices.size())
            d.anthropicAuthStyle = authChoices[static_cast<std::size_t>(i)];
    } else {
        return;
    }
    refresh();
}

void SettingsSectionAdapter::saveChanges() {
    if (!editor_) return;
    model_.updateProvider(editor_->save());
    refresh();
}

void SettingsSectionAdapter::testConnection() {
    if (!editor_) return;
    const auto tested = editor_->save();
    // The test starts once the draft is stored: storing it clears the provider's health, so a
    // quick answer that came first would vanish. The model outlives its own callbacks.
    model_.updateProvider(tested, [model = &model_, tested] { model->testConnection(tested); });
    refresh();
}

void SettingsSectionAdapter::saveKey() {
    if (!editor_) return;
    const std::string key = editor_->takeKey();
    const auto provider = editor_->draft;
    refresh();
    model_.saveKey(key, provider);
}

void SettingsSectionAdapter::removeKey() {
    if (editor_) model_.removeKey(editor_->draft);
}

void SettingsSectionAdapter::askRemove(bool shown) {
    if (!editor_ || editor_->confirmRemove == shown) return;
    editor_->confirmRemove = shown;
    refresh();
}

void SettingsSectionAdapter::confirmRemove() {
    if (!editor_) return;
    editor_->confirmRemove = false;
    const auto provider = editor_->draft;
    refresh();
    model_.removeProvider(provider);
}

void SettingsSectionAdapter::refresh() {
    const AppSettings& settings = model_.settings();
    const auto& ai = settings.ai;
    // The editor follows the selected provider: a new one starts afresh, the same one keeps
    // its draft.
    const auto selected = pane_ == SettingsPane::models ? model_.selectedProvider() : std::nullopt;
    if (!selected) editor_.reset();
    else if (!editor_ || editor_->draft.id != selected->id) editor_.emplace(*selected);

    QVariantList panes;
    for (auto p : allPanes)
        panes.push_back(QVariantMap{{"pane", q(enumText(p))},
                                    {"title", shown(title(p))},
                                    {"glyph", symbolGlyph(symbolName(p))}});
    QString view = "placeholder";
    if (pane_ == SettingsPane::models) view = usesManagedModels_ ? "managed" : "models";
    else if (sources_) view = q(enumText(pane_));
    if (view == "managed" && !sources_) view = "placeholder";

    QVariantList providers;
    for (const auto& p : ai.providers)
        providers.push_back(QVariantMap{
            {"id", q(p.id.rawValue)},
            {"name", q(p.displayName)},
            {"subtitle", shown(ProviderRowText::subtitle(p, *model_.keyStatus()))},
            {"local", p.isLocal()},
            {"active", ai.activeProviderID && *ai.activeProviderID == p.id}});
    QVariantList presets;
    for (auto preset : ProviderSetup::allPresets) presets.push_back(shown(ProviderSetup::displayName(preset)));
    QVariantList embeddings;
    int embeddingIndex = 0;
    const auto displayed = SettingsViewModel::displayedEmbeddingBackend(ai.embeddingBackend);
    const auto& choices = SettingsViewModel::embeddingChoices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        embeddings.push_back(shown(choices[i].title));
        if (choices[i].backend == displayed) embeddingIndex = static_cast<int>(i);
    }
    const auto& error = *model_.errorMessage();
    const auto& message = *model_.message();
    QVariantMap next{
        {"pane", q(enumText(pane_))},
        {"panes", panes},
        {"view", view},
        {"placeholderTitle", shown(title(pane_))},
        {"error", error ? shown(*error) : QString()},
        {"message", message ? shown(*message) : QString()},
        {"cloudWarning",
         model_.cloudProcessingBlocksActiveProvider() ? shown(ProviderRowText::cloudWarning(ai)) : QString()},
        {"providers", providers},
        {"canAddAnthropic", !model_.hasAnthropicProvider()},
        {"presets", presets},
        {"embeddings", embeddings},
        {"embeddingIndex", embeddingIndex},
        {"editor", editorState()},
    };
    if (next == state_) return;
    state_ = std::move(next);
    Q_EMIT changed();
}

QVariantMap SettingsSectionAdapter::editorState() const {
    if (!editor_) return {};
    const auto& e = *editor_;
    const auto& d = e.draft;
    const auto& keys = *model_.keyStatus();
    const auto key = keys.find(d.id);
    const bool hasKey = key != keys.end() && key->second;
    const bool testing = model_.testingProviders()->contains(d.id);
    QVariantMap health;
    if (auto h = model_.health()->find(d.id); h != model_.health()->end()) {
        const auto text = DisplayText::health(h->second);
        health = {{"text", shown(text.text)}, {"healthy", text.isHealthy}};
    }
    QStringList suggestions;
    for (const auto& s : e.suggestions()) suggestions.push_back(q(s));
    const auto auth = std::find(authChoices.begin(), authChoices.end(), d.anthropicAuthStyle);
    return {
        {"id", q(d.id.rawValue)},
        {"header", q(d.displayName) + shown(" settings")},
        {"name", q(d.displayName)},
        {"endpoint", q(e.baseURLText)},
        {"anthropic", d.kind == ProviderKind::anthropic},
        {"authentication", static_cast<int>(auth - authChoices.begin())},
        {"workspaceID", q(d.anthropicWorkspaceID.value_or(""))},
        {"keyEntry", q(e.keyEntry)},
        {"hasKey", hasKey},
        {"keyPlaceholder", shown(hasKey ? "Key saved. Enter a new one to replace it" : "API key")},
        {"extraction", q(d.models.extraction)},
        {"summarization", q(d.models.summarization)},
        {"recall", q(d.models.recall)},
        {"writing", q(d.models.writing)},
        {"hardWriting", q(d.hardWritingModel.value_or(""))},
        {"enabled", d.isEnabled},
        {"hasChanges", e.hasChanges(model_.settings().ai.providers)},
        {"testing", testing},
        {"health", health},
        {"suggestions", suggestions},
        {"confirmRemove", e.confirmRemove},
        {"removeTitle", shown("Remove ") + q(d.displayName) + shown("?")},
    };
}

}  // namespace daxel::ui
