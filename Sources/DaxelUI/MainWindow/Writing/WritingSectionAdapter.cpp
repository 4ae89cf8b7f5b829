#include "DaxelUI/MainWindow/Writing/WritingSectionAdapter.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"
#include "DaxelUI/MainWindow/Writing/VoiceViewModel.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <QVariantList>

#include <chrono>
#include <cmath>

namespace daxel::ui {

namespace {

/// What the user or the store wrote, shown as it is.
QString writingText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string writingUTF8(const QString& text) { return text.toStdString(); }

std::string joinedItems(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

std::string headlineText(const VoiceCorpusSummary& summary) {
    if (summary.included < 1)
        return "Daxel learns how you write from messages you type, so what it writes for you sounds like you.";
    std::string text = "Learned from " + std::to_string(summary.included) + " of your messages";
    if (summary.corrections > 0)
        text += ", including " + std::to_string(summary.corrections) + " draft" +
                (summary.corrections == 1 ? "" : "s") + " you edited";
    return text + ".";
}

/// "Version 7 (current) · edited".
std::string versionLabel(const StyleProfile& entry, const StyleProfile* first) {
    std::string label = "Version " + std::to_string(entry.version);
    if (first && entry.version == first->version) label += " (current)";
    if (entry.isUserEdited) label += " \u00B7 edited";
    return label;
}

}  // namespace

WritingSectionAdapter::WritingSectionAdapter(WritingProfilesViewModel& writing, VoiceViewModel& voice,
                                             MainWindowModel& model, WritingSectionSources sources, QObject* parent)
    : QObject(parent), writing_(writing), voice_(voice), model_(model), sources_(std::move(sources)) {
    auto redraw = [this](const auto&) { refresh(); };
    observations_.push_back(writing_.audiences.observe(redraw));
    observations_.push_back(writing_.history.observe(redraw));
    observations_.push_back(writing_.selectedVersion.observe(redraw));
    observations_.push_back(writing_.isLoading.observe(redraw));
    observations_.push_back(writing_.message.observe(redraw));
    observations_.push_back(writing_.errorMessage.observe(redraw));
    observations_.push_back(writing_.selectedAudience.observe([this](const std::optional<std::string>& audience) {
        // The destination follows the selection, without a history entry.
        if (audience && !showsVoice()) model_.replace(NavigationDestination::writing(*audience));
        refresh();
    }));
    observations_.push_back(voice_.summary.observe(redraw));
    observations_.push_back(voice_.samples.observe(redraw));
    observations_.push_back(voice_.settings.observe(redraw));
    observations_.push_back(voice_.isLoading.observe(redraw));
    observations_.push_back(voice_.message.observe(redraw));
    observations_.push_back(voice_.errorMessage.observe(redraw));
    observations_.push_back(voice_.register_().observe(redraw));
    observations_.push_back(voice_.searchText.observe(redraw));
    observations_.push_back(voice_.fingerprint.observe(redraw));
    observations_.push_back(voice_.tryInstruction.observe(redraw));
    observations_.push_back(voice_.tryAudience.observe(redraw));
    observations_.push_back(voice_.tryRegister.observe(redraw));
    observations_.push_back(voice_.isWriting.observe(redraw));
    observations_.push_back(voice_.tryResult.observe(redraw));
    observations_.push_back(voice_.tryError.observe(redraw));
    refresh();
    pageShown();
}

WritingSectionAdapter::~WritingSectionAdapter() = default;

std::string WritingSectionAdapter::tab() const { return model_.preferences().writingTab(); }

bool WritingSectionAdapter::showsVoice() const { return voice_.isAvailable() && tab() == "voice"; }

void WritingSectionAdapter::pageShown() {
    if (showsVoice()) return voice_.load();
    const auto* destination = model_.destination->as<NavigationDestination::Writing>();
    const std::optional<std::string> wanted = destination ? destination->audience : std::nullopt;
    if (wanted && wanted != *writing_.selectedAudience) return writing_.load(wanted);
    writing_.load();
}

void WritingSectionAdapter::apply(const std::optional<std::string>& audience) {
    if (showsVoice() || !audience || audience == *writing_.selectedAudience) return;
    writing_.load(audience);
}

void WritingSectionAdapter::pickTab(const QString& tab) {
    if (!voice_.isAvailable()) return;
    const bool before = showsVoice();
    model_.preferences().setWritingTab(writingUTF8(tab));
    if (showsVoice() != before) pageShown();
    refresh();
}

// MARK: - Style profiles

void WritingSectionAdapter::selectAudience(const QString& audience) { writing_.select(writingUTF8(audience)); }

void WritingSectionAdapter::pickVersion(int version) { writing_.selectedVersion.set(version); }

void WritingSectionAdapter::startEdit(const StyleProfile& profile) {
    edit_ = Edit{profile.id.rawValue, StyleProfileDraft(profile), joinedItems(profile.toneDescriptors),
                 joinedItems(profile.typicalGreetings), joinedItems(profile.typicalSignOffs)};
}

StyleProfileDraft WritingSectionAdapter::edited() const {
    StyleProfileDraft draft = edit_->draft;
    draft.toneDescriptors = StyleProfileDraft::list(edit_->tone);
    draft.typicalGreetings = StyleProfileDraft::list(edit_->greetings);
    draft.typicalSignOffs = StyleProfileDraft::list(edit_->signOffs);
    return draft;
}

bool WritingSectionAdapter::hasChanges() const {
    const StyleProfile* profile = writing_.selectedProfile();
    if (!edit_ || !profile) return false;
    const StyleProfileDraft draft = edited();
    return draft.formality != profile->formality || draft.toneDescriptors != profile->toneDescriptors ||
           draft.typicalGreetings != profile->typicalGreetings || draft.typicalSignOffs != profile->typicalSignOffs ||
           draft.usesEmoji != profile->usesEmoji || draft.instructions != profile->instructions;
}

void WritingSectionAdapter::changeEdit(const std::function<void(Edit&)>& change) {
    if (!edit_) return;
    change(*edit_);
    refresh();
}
void WritingSectionAdapter::setFormality(double value) {
    changeEdit([&](Edit& e) { e.draft.formality = value; });
}
void WritingSectionAdapter::setTone(const QString& text) {
    changeEdit([&](Edit& e) { e.tone = writingUTF8(text); });
}
void WritingSectionAdapter::setGreetings(const QString& text) {
    changeEdit([&](Edit& e) { e.greetings = writingUTF8(text); });
}
void WritingSectionAdapter::setSignOffs(const QString& text) {
    changeEdit([&](Edit& e) { e.signOffs = writingUTF8(text); });
}
void WritingSectionAdapter::setUsesEmoji(bool on) {
    changeEdit([&](Edit& e) { e.draft.usesEmoji = on; });
}
void WritingSectionAdapter::setInstructions(const QString& text) {
    changeEdit([&](Edit& e) { e.draft.instructions = writingUTF8(text); });
}

void WritingSectionAdapter::revert() {
    if (const StyleProfile* profile = writing_.selectedProfile()) startEdit(*profile);
    refresh();
}

void WritingSectionAdapter::saveDraft() {
    const StyleProfile* profile = writing_.selectedProfile();
    const StyleProfile* latest = writing_.latest();
    if (!edit_ || !profile || !latest || profile->version != latest->version || !hasChanges()) return;
    writing_.save(edited());
}

void WritingSectionAdapter::restoreShown() {
    if (const StyleProfile* profile = writing_.selectedProfile()) writing_.rollBack(*profile);
}

void WritingSectionAdapter::removeSample(int index) {
    const StyleProfile* profile = writing_.selectedProfile();
    if (!profile || index < 0 || static_cast<std::size_t>(index) >= profile->examples.size()) return;
    writing_.removeExample(profile->examples[static_cast<std::size_t>(index)]);
}

void WritingSectionAdapter::dismissProfilesMessage() { writing_.dismissMessage(); }

// MARK: - Your Voice

void WritingSectionAdapter::setLearns(bool on) {
    voice_.setLearns(on);
    refresh();  // the switch shows the model's value again until the write ends
}
void WritingSectionAdapter::setWrites(bool on) {
    voice_.setWrites(on);
    refresh();
}
void WritingSectionAdapter::setRepairs(bool on) {
    voice_.setRepairs(on);
    refresh();
}

void WritingSectionAdapter::setRegister(const QString& value) {
    voice_.setRegister(value.isEmpty() ? std::nullopt : parseEnum<WritingRegister>(writingUTF8(value)));
}
void WritingSectionAdapter::setSearch(const QString& text) { voice_.searchText.set(writingUTF8(text)); }
void WritingSectionAdapter::setTryInstruction(const QString& text) { voice_.tryInstruction.set(writingUTF8(text)); }
void WritingSectionAdapter::setTryAudience(const QString& text) { voice_.tryAudience.set(writingUTF8(text)); }
void WritingSectionAdapter::setTryRegister(const QString& value) {
    if (auto kind = parseEnum<WritingRegister>(writingUTF8(value))) voice_.tryRegister.set(*kind);
}
void WritingSectionAdapter::tryWrite() { voice_.tryWrite(); }

void WritingSectionAdapter::copyDraft() {
    const auto& draft = *voice_.tryResult;
    if (!draft || !sources_.pasteboard) return;
    sources_.pasteboard->replaceContents({desktop::PasteboardItem{{desktop::PasteboardType::plainText, draft->text}}});
    copied_ = true;
    refresh();
    if (!sources_.scheduler || !sources_.mainActor) return;
    // Each copy starts its own timer; the first to end shows "Copy" again.
    copyTimers_.push_back(sources_.scheduler->scheduleAfter(
        std::chrono::milliseconds(1500), [main = sources_.mainActor, weak = self_.handle()] {
            main->post([weak] {
                if (auto* self = weak.get()) {
                    self->copied_ = false;
                    self->refresh();
                }
            });
        }));
}

void WritingSectionAdapter::deleteCategory(const QString& category) {
    if (auto kind = parseEnum<AppCategory>(writingUTF8(category))) voice_.deleteCategory(*kind);
}
void WritingSectionAdapter::deleteAll() { voice_.deleteAll(); }

const AuthoredSample* WritingSectionAdapter::sampleByID(const QString& id) const {
    const std::string raw = writingUTF8(id);
    for (const auto& sample : *voice_.samples)
        if (sample.id.rawValue == raw) return &sample;
    return nullptr;
}

void WritingSectionAdapter::toggleExcluded(const QString& id) {
    if (const auto* sample = sampleByID(id)) voice_.toggleExcluded(AuthoredSample(*sample));
}
void WritingSectionAdapter::deleteSample(const QString& id) {
    if (const auto* sample = sampleByID(id)) voice_.remove(AuthoredSample(*sample));
}
void WritingSectionAdapter::dismissVoiceMessage() { voice_.dismissMessage(); }

// MARK: - State

QVariantMap WritingSectionAdapter::profilesState() {
    QVariantMap page;
    QVariantList audiences;
    for (const auto& audience : *writing_.audiences)
        audiences.push_back(QVariantMap{
            {"audience", writingText(audience)},
            {"title", writingText(WritingProfilesViewModel::displayName(audience))},
            {"symbol", audience == StyleProfile::defaultAudience ? "person.3" : "person"},
            {"selected", *writing_.selectedAudience == audience}});
    page["audiences"] = audiences;
    page["showNoStyle"] = writing_.audiences->empty() && !*writing_.isLoading;
    page["message"] = writingText(writing_.message->value_or(""));
    page["error"] = writingText(writing_.errorMessage->value_or(""));
    const StyleProfile* profile = writing_.selectedProfile();
    const StyleProfile* latest = writing_.latest();
    page["hasDetail"] = profile != nullptr && latest != nullptr;
    if (!profile || !latest) {
        edit_.reset();
        return page;
    }
    if (!edit_ || edit_->profileID != profile->id.rawValue) startEdit(*profile);
    QVariantMap detail;
    detail["id"] = writingText(profile->id.rawValue);
    detail["isLatest"] = profile->version == latest->version;
    detail["version"] = static_cast<int>(profile->version);
    QVariantList versions;
    for (const auto& entry : *writing_.history)
        versions.push_back(QVariantMap{{"version", static_cast<int>(entry.version)},
                                       {"label", displayQString(versionLabel(entry, latest))}});
    detail["versions"] = versions;
    detail["shownVersion"] = static_cast<int>(writing_.selectedVersion->value_or(latest->version));
    detail["recorded"] = writingText(DisplayText::timestamp(profile->createdAt) + " by " + profile->provenance.producer);
    detail["formality"] = edit_->draft.formality;
    detail["formalityValue"] = writingText(
        std::to_string(static_cast<int64_t>(std::trunc(edit_->draft.formality * 100))) + " percent formal");
    detail["tone"] = writingText(edit_->tone);
    detail["greetings"] = writingText(edit_->greetings);
    detail["signOffs"] = writingText(edit_->signOffs);
    detail["usesEmoji"] = edit_->draft.usesEmoji;
    detail["instructions"] = writingText(edit_->draft.instructions);
    detail["averageSentence"] =
        profile->averageSentenceLength ? writingText(wholeNumberText(*profile->averageSentenceLength) + " words") : "";
    detail["hasChanges"] = hasChanges();
    detail["samplesTitle"] = displayQString("Approved samples (" + std::to_string(profile->examples.size()) + ")");
    QVariantList samples;
    for (const auto& example : profile->examples) samples.push_back(writingText(example.text));
    detail["samples"] = samples;
    detail["restoreTitle"] = displayQString("Restore version " + std::to_string(profile->version) + "?");
    page["detail"] = detail;
    return page;
}

QVariantMap WritingSectionAdapter::voiceState() const {
    QVariantMap page;
    const VoiceCorpusSummary& summary = *voice_.summary;
    page["headline"] = displayQString(headlineText(summary));
    page["learns"] = voice_.settings->learnsFromTyping;
    page["writes"] = voice_.settings->writesInMyVoice;
    page["repairs"] = voice_.settings->repairsOffStyleDrafts;
    page["hasCorpus"] = summary.included != 0 || summary.total != 0;
    page["message"] = writingText(voice_.message->value_or(""));
    page["error"] = writingText(voice_.errorMessage->value_or(""));

    const auto kind = *voice_.register_();
    page["register"] = kind ? writingText(enumText(*kind)) : QString();
    QVariantList registers{QVariantMap{{"value", ""}, {"title", displayQString("Everything")}}};
    QVariantList tryRegisters;
    for (WritingRegister r : allCases<WritingRegister>()) {
        QVariantMap choice{{"value", writingText(enumText(r))}, {"title", displayQString(title(r))}};
        registers.push_back(choice);
        tryRegisters.push_back(choice);
    }
    page["registers"] = registers;
    page["tryRegisters"] = tryRegisters;
    QVariantList tiles;
    for (const auto& h : voice_.highlights())
        tiles.push_back(QVariantMap{{"title", displayQString(h.title)},
                                    {"value", writingText(h.value)},
                                    {"detail", writingText(h.detail.value_or(" "))}});
    page["highlights"] = tiles;
    page["reliable"] = voice_.isReliable();
    QVariantList rules;
    for (const auto& rule : voice_.rules()) rules.push_back(writingText(rule));
    page["rules"] = rules;

    page["tryInstruction"] = writingText(*voice_.tryInstruction);
    page["tryAudience"] = writingText(*voice_.tryAudience);
    page["tryRegister"] = writingText(enumText(*voice_.tryRegister));
    page["isWriting"] = *voice_.isWriting;
    page["canWrite"] =
        voice_.canTry() && !*voice_.isWriting && !Text::trimmingSpacesAndTabs(*voice_.tryInstruction).empty();
    page["tryError"] = writingText(voice_.tryError->value_or(""));
    page["hasResult"] = voice_.tryResult->has_value();
    if (const auto& draft = *voice_.tryResult) {
        std::string fixes;
        for (const auto& deviation : draft->conformance.deviations)
            fixes += (fixes.empty() ? "" : " ") + deviation.fix;
        page["result"] = QVariantMap{
            {"text", writingText(draft->text)},
            {"usedVoice", draft->usedVoice},
            {"match", displayQString("Matches your habits " + wholeNumberText(draft->conformance.score * 100) + "%")},
            {"good", draft->conformance.score >= 0.8},
            {"repaired", draft->repaired},
            {"fixes", writingText(fixes)}};
    }
    page["copied"] = copied_;

    page["search"] = writingText(*voice_.searchText);
    const auto visible = voice_.visibleSamples();
    const Date now = sources_.clock ? sources_.clock->now() : Date();
    QVariantList rows;
    for (std::size_t i = 0; i < visible.size() && i < static_cast<std::size_t>(shownSampleLimit); ++i) {
        const auto& s = visible[i];
        std::string where = s.app.name;
        if (s.audience && *s.audience != s.app.name) where += " \u00B7 " + *s.audience;
        rows.push_back(QVariantMap{{"id", writingText(s.id.rawValue)},
                                   {"text", writingText(s.text)},
                                   {"where", writingText(where)},
                                   {"age", displayQString(VoiceViewModel::relativeAge(s.writtenAt, now))},
                                   {"edited", s.origin.isCorrection()},
                                   {"ignored", s.isExcluded},
                                   {"toggleTitle", displayQString(s.isExcluded ? "Use for learning" : "Ignore for learning")}});
    }
    page["rows"] = rows;
    page["more"] = visible.size() > static_cast<std::size_t>(shownSampleLimit)
                       ? displayQString("Showing the newest 60 of " + std::to_string(visible.size()) + ".")
                       : QString();
    page["emptyText"] =
        displayQString(voice_.searchText->empty() ? "No messages of this kind yet." : "No messages match.");
    QVariantList categories;
    for (AppCategory c : allCases<AppCategory>()) {
        if (c == AppCategory::code || c == AppCategory::terminal || c == AppCategory::aiAssistant ||
            c == AppCategory::ownApp)
            continue;
        categories.push_back(QVariantMap{
            {"value", writingText(enumText(c))},
            {"title", displayQString("Delete " + Text::lowercased(title(c)) + " messages\u2026")}});
    }
    page["deleteCategories"] = categories;
    page["deleteAllTitle"] = displayQString("Delete " + std::to_string(summary.total) + " messages");
    return page;
}

void WritingSectionAdapter::refresh() {
    QVariantMap next;
    next["hasTabs"] = voice_.isAvailable();
    next["tab"] = writingText(tab());
    next["showsVoice"] = showsVoice();
    next["profiles"] = profilesState();
    if (voice_.isAvailable()) next["voice"] = voiceState();
    if (next == state_) return;
    state_ = next;
    Q_EMIT changed();
}

}  // namespace daxel::ui
