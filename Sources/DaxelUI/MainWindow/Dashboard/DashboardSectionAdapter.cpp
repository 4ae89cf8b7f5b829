#include "DaxelUI/MainWindow/Dashboard/DashboardSectionAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardPresentation.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardText.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardViewModel.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteItem.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiPresentation.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/Reminders/ReminderTime.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <QVariantList>

#include <algorithm>
#include <charconv>

namespace daxel::ui {

namespace {

namespace DashText = DashboardText;

/// Stored text (titles, names, statements), shown as it is.
QString dashText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
/// The system's own wording, as a Linux user reads it.
QString dashWords(std::string_view text) { return displayQString(text); }
QString dashCount(int64_t value) { return dashText(DisplayText::integer(value)); }

QVariantMap dashMetric(int64_t value, std::string_view label) {
    return {{"value", dashCount(value)}, {"label", dashWords(label)}};
}

QVariantList dashMemoryRows(const std::vector<Memory>& memories, Date now) {
    QVariantList rows;
    for (const auto& memory : memories)
        rows.push_back(QVariantMap{{"id", dashText(memory.id.rawValue)},
                                   {"symbol", dashText(WikiPresentation::memorySymbol(memory.kind))},
                                   {"title", dashText(memory.statement)},
                                   {"detail", dashText(DisplayText::relative(memory.updatedAt, now))}});
    return rows;
}

QVariantList dashEntityRows(const std::vector<EntityActivity>& entities) {
    QVariantList rows;
    for (const auto& entity : entities)
        rows.push_back(QVariantMap{{"id", dashText(entity.node.id.rawValue)},
                                   {"symbol", dashText(MainWindowSymbols::nodeKind(entity.node.kind))},
                                   {"title", dashText(entity.node.name)},
                                   {"detail", dashText(DashText::memories(entity.mentionCount))}});
    return rows;
}

QVariantMap dashUsageState(const DashboardSnapshot& snapshot, Date now) {
    const auto& u = snapshot.usage;
    QVariantMap usage{{"today", dashMetric(u.callsToday, DashText::callsTodayLabel(u))},
                      {"week", dashMetric(u.callsThisWeek, "this week")},
                      {"hasCalls", u.callsThisWeek != 0},
                      {"sent", dashWords(DisplayText::byteCount(u.bytesSentThisWeek) + " sent off this Mac this week")},
                      {"purposes", dashText(DashText::purposes(u))}};
    if (auto fraction = DashboardPresentation::callBudgetFraction(u)) {
        usage["hasBar"] = true;
        usage["fraction"] = *fraction;
        usage["barFull"] = *fraction >= 1;
        usage["barValue"] = dashWords(DashText::budgetValue(*fraction));
    } else {
        usage["hasBar"] = false;
    }
    const auto tokens = DashboardPresentation::tokenSummary(u);
    usage["tokens"] = tokens ? dashText("Tokens: " + *tokens) : QString();
    const auto problems = DashText::problemLine(u);
    usage["problems"] = problems ? dashWords(*problems) : QString();
    const auto last = DashText::lastSend(snapshot.recentTransmissions, now);
    usage["last"] = last ? dashText(*last) : QString();
    return usage;
}

QVariantMap dashPipelineState(const DashboardSnapshot& snapshot, const PipelineStatus& status, Date now) {
    const auto health = DashboardPresentation::health(snapshot.pipeline, status);
    QVariantMap pipeline;
    switch (health.kind) {
        case DashboardPresentation::Health::Kind::healthy:
            pipeline["health"] = "healthy";
            pipeline["healthText"] = dashWords("Keeping up");
            break;
        case DashboardPresentation::Health::Kind::working:
            pipeline["health"] = "working";
            pipeline["healthText"] = dashWords("Processing captures");
            break;
        case DashboardPresentation::Health::Kind::attention:
            pipeline["health"] = "attention";
            pipeline["healthText"] = dashWords(health.message);
            break;
    }
    pipeline["waiting"] = dashText(DashText::captures(snapshot.pipeline.pendingExtraction));
    pipeline["lastRun"] = dashText(DashText::lastRun(snapshot.pipeline.lastRun, now));
    pipeline["failed"] = QString::number(snapshot.pipeline.failedRunsThisWeek);
    return pipeline;
}

QVariantMap dashActivityState(const DashboardSnapshot& snapshot) {
    QVariantList figures{dashMetric(snapshot.capturesToday, "Captured today"),
                         dashMetric(DashText::memoryTotal(snapshot.memoryCountsByKind), "Memories"),
                         dashMetric(snapshot.statistics.nodeCount, "People & things"),
                         dashMetric(static_cast<int64_t>(snapshot.openCommitments.size()), "Commitments")};
    const auto heights = DashboardPresentation::barHeights(snapshot.todayTimeline);
    QVariantList bars;
    for (std::size_t i = 0; i < snapshot.todayTimeline.size(); ++i)
        bars.push_back(QVariantMap{
            {"height", std::max(heights[i] * 26, 3.0)},
            {"hasCaptures", snapshot.todayTimeline[i].sourceCount != 0},
            {"caption", dashText(DashText::hourCaption(snapshot.todayTimeline, static_cast<int>(i)))}});
    QVariantList apps;
    int rank = 0;
    for (const auto& app : DashText::topApps(snapshot.todayTimeline))
        apps.push_back(QVariantMap{{"rank", QString::number(++rank)},
                                   {"name", dashText(app.name)},
                                   {"count", dashText(DashText::captures(app.count))}});
    return {{"figures", figures},
            {"bars", bars},
            {"caption", dashWords(DashText::hourCaption(snapshot.todayTimeline, std::nullopt))},
            {"apps", apps}};
}

}  // namespace

DashboardSectionAdapter::DashboardSectionAdapter(DashboardViewModel& model, std::shared_ptr<ReminderEngine> reminders,
                                                 std::shared_ptr<const GregorianCalendar> calendar,
                                                 std::optional<std::string> fullName, Navigate navigate,
                                                 QObject* parent)
    : QObject(parent),
      model_(model),
      reminders_(std::move(reminders)),
      calendar_(std::move(calendar)),
      fullName_(std::move(fullName)),
      navigate_(std::move(navigate)) {
    auto redraw = [this](const auto&) { rebuild(); };
    observations_.push_back(model_.snapshot.observe(redraw));
    observations_.push_back(model_.isLoading.observe(redraw));
    observations_.push_back(model_.errorMessage.observe(redraw));
    if (const auto& status = model_.status()) {
        observations_.push_back(status->captureState().observe(redraw));
        observations_.push_back(status->settings().observe(redraw));
        observations_.push_back(status->pipeline().observe(redraw));
        observations_.push_back(status->isLocked().observe(redraw));
    }
    if (reminders_) {
        observations_.push_back(reminders_->items.observe(redraw));
        observations_.push_back(reminders_->isScanning.observe(redraw));
    }
    rebuild();
    model_.appeared();
}

DashboardSectionAdapter::~DashboardSectionAdapter() = default;

void DashboardSectionAdapter::rebuild() {
    const Date now = model_.now();
    const auto& status = model_.status();
    const AppSettings settings = status ? *status->settings() : AppSettings::defaults();
    const PipelineStatus pipeline = status ? *status->pipeline() : PipelineStatus{};
    const auto presentation = status ? status->presentation()
                                     : CaptureStatusPresentation::make(CaptureState::stopped(), settings, std::nullopt);
    QVariantMap next;
    const auto& snapshot = *model_.snapshot;
    // The name set in Settings wins over the account's; "back" only once something was captured.
    const bool named = settings.userDisplayName &&
                       settings.userDisplayName->find_first_not_of(" \t") != std::string::npos;
    const bool returning = snapshot && snapshot->statistics.sourceCount > 0;
    next["greeting"] = dashText((returning ? "Welcome back, " : "Welcome, ") +
                                DashText::firstName(named ? settings.userDisplayName : fullName_) + ".");
    next["isLoading"] = *model_.isLoading;
    if (snapshot) next["phase"] = "loaded";
    else if (model_.errorMessage->has_value()) next["phase"] = "error";
    else next["phase"] = "loading";
    // A snapshot on screen hides the error.
    next["error"] = snapshot ? QString() : dashWords(model_.errorMessage->value_or(""));

    next["capture"] = QVariantMap{
        {"title", dashWords(presentation.title)},
        {"detail", presentation.detail ? dashWords(*presentation.detail) : QString()},
        {"symbol", dashText(presentation.symbolName)},
        {"toggleTitle", dashWords(presentation.toggleTitle)},
        {"isCapturing", presentation.isCapturing},
        {"updated", snapshot ? dashText("Updated " + DisplayText::relative(snapshot->generatedAt, now)) : QString()}};
    next["quick"] = QVariantMap{
        {"capture", presentation.isCapturing},
        {"voice", settings.voice.writesInMyVoice},
        {"dictation", settings.dictation.isEnabled},
        {"fieldAssist", settings.fieldAssist.isEnabled},
        {"dictationDetail",
         dashWords("Hold " + DashText::dictationKeyWord(settings.dictation.key) + " to talk, anywhere.")}};

    if (snapshot) {
        next["activity"] = dashActivityState(*snapshot);
        next["recent"] = dashMemoryRows(snapshot->recentMemories, now);
        next["decisions"] = dashMemoryRows(snapshot->recentDecisions, now);
        next["people"] = dashEntityRows(snapshot->topPeopleThisWeek);
        next["projects"] = dashEntityRows(snapshot->topProjectsThisWeek);
        QVariantList kinds;
        for (const auto& item : DashText::memoryKindItems(snapshot->memoryCountsByKind)) kinds.push_back(dashText(item));
        next["memoryCounts"] = QVariantMap{
            {"figures", QVariantList{dashMetric(DashText::memoryTotal(snapshot->memoryCountsByKind), "active memories"),
                                     dashMetric(snapshot->statistics.nodeCount, "entities"),
                                     dashMetric(snapshot->statistics.sourceCount, "captures")}},
            {"kinds", kinds}};
        const double horizon = model_.request().dueSoonHorizon;
        QVariantList commitments;
        for (const auto& item : snapshot->openCommitments) {
            const auto badge = DashText::commitmentBadge(item, now, horizon);
            commitments.push_back(QVariantMap{{"id", dashText(item.memory.id.rawValue)},
                                              {"title", dashText(item.memory.statement)},
                                              {"detail", item.dueAt ? dashText(DisplayText::date(*item.dueAt)) : QString()},
                                              {"badge", badge ? dashWords(badge->text) : QString()},
                                              {"badgeWarning", badge && badge->isWarning}});
        }
        next["commitments"] = commitments;
        next["pipeline"] = dashPipelineState(*snapshot, pipeline, now);
        next["usage"] = dashUsageState(*snapshot, now);
    }
    next["hasReminders"] = reminders_ != nullptr;
    if (reminders_) {
        auto reminders = remindersState();
        if (reminders != remindersState_) {
            remindersState_ = std::move(reminders);
            Q_EMIT remindersChanged();
        }
    }
    if (next == state_) return;
    state_ = next;
    Q_EMIT changed();
}

QVariantMap DashboardSectionAdapter::remindersState() const {
    const Date now = reminders_->now();
    auto rows = [&](const std::vector<TodoItem>& items) {
        QVariantList list;
        for (const auto& item : items) {
            QVariantMap row{{"id", dashText(item.id.uuidString())},
                            {"title", dashText(item.title)},
                            {"isDone", item.isDone},
                            {"hasDue", item.dueAt.has_value()},
                            {"due", item.dueAt ? dashText(DashText::dueText(*item.dueAt, now, *calendar_)) : QString()},
                            {"overdue", DashText::isOverdue(item, now)}};
            if (auto origin = DashText::reminderOrigin(item)) {
                row["origin"] = dashText(origin->text);
                row["originHelp"] = dashText(origin->help);
            } else {
                row["origin"] = QString();
            }
            list.push_back(row);
        }
        return list;
    };
    const auto open = reminders_->open();
    const auto done = reminders_->done();
    return {{"count", QString::number(open.size())},
            {"isScanning", *reminders_->isScanning},
            {"canScan", reminders_->canFindInMemory() && !*reminders_->isScanning},
            {"open", rows(open)},
            {"done", rows(done)},
            {"doneLabel", dashText(std::to_string(done.size()) + " done")}};
}

std::optional<TodoItem> DashboardSectionAdapter::reminder(const QString& id) const {
    if (!reminders_) return std::nullopt;
    const std::string wanted = id.toStdString();
    for (const auto& item : *reminders_->items)
        if (item.id.uuidString() == wanted) return item;
    return std::nullopt;
}

void DashboardSectionAdapter::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) return;
    onScreen_ = onScreen;
    if (onScreen) model_.appeared();
    else model_.disappeared();
}

void DashboardSectionAdapter::refresh() { model_.refresh(); }
void DashboardSectionAdapter::toggleCapture() { model_.toggleCapture(); }
void DashboardSectionAdapter::setWritesInMyVoice(bool on) {
    model_.update([on](AppSettings& s) { s.voice.writesInMyVoice = on; });
}
void DashboardSectionAdapter::setDictation(bool on) {
    model_.update([on](AppSettings& s) { s.dictation.isEnabled = on; });
}
void DashboardSectionAdapter::setFieldAssist(bool on) {
    model_.update([on](AppSettings& s) { s.fieldAssist.isEnabled = on; });
}
void DashboardSectionAdapter::openMemory(const QString& id) {
    if (navigate_) navigate_(NavigationDestination::memory(TypedID<Memory>(id.toStdString())));
}
void DashboardSectionAdapter::openEntity(const QString& id) {
    if (navigate_) navigate_(NavigationDestination::entity(TypedID<Node>(id.toStdString())));
}
void DashboardSectionAdapter::openMemoryList() {
    if (navigate_) navigate_(NavigationDestination::memoryList());
}
void DashboardSectionAdapter::openLedger() {
    if (navigate_) navigate_(NavigationDestination::privacy(PrivacyPane::ledger));
}

bool DashboardSectionAdapter::addReminder(const QString& draft) {
    return reminders_ && reminders_->add(draft.toStdString());
}

QString DashboardSectionAdapter::reminderPreview(const QString& draft) const {
    if (!reminders_ || draft.isEmpty()) return {};
    const auto due = ReminderTime::detect(draft.toStdString(), reminders_->now(), calendar_->timeZone());
    return due ? dashText(DisplayText::timestamp(*due, {}, calendar_->timeZone().identifier)) : QString();
}

void DashboardSectionAdapter::scanReminders() {
    if (reminders_) reminders_->scan();
}
void DashboardSectionAdapter::toggleReminder(const QString& id) {
    if (auto item = reminder(id)) reminders_->toggle(*item);
}
void DashboardSectionAdapter::deleteReminder(const QString& id) {
    if (auto item = reminder(id)) reminders_->remove(*item);
}
void DashboardSectionAdapter::clearDoneReminders() {
    if (reminders_) reminders_->clearDone();
}

QVariantMap DashboardSectionAdapter::dueEditorStart(const QString& id) const {
    const auto item = reminder(id);
    if (!item) return {};
    const Date start = DashText::dueEditorStart(*item, reminders_->now());
    // Whole fields of the user's calendar, read from a fixed pattern.
    const std::string fields = formatDate(start, "yyyy MM dd HH mm", calendar_->timeZone());
    int values[5] = {};
    const char* cursor = fields.data();
    const char* end = fields.data() + fields.size();
    for (int& value : values) {
        while (cursor < end && *cursor == ' ') ++cursor;
        cursor = std::from_chars(cursor, end, value).ptr;
    }
    return {{"year", values[0]}, {"month", values[1]}, {"day", values[2]}, {"hour", values[3]}, {"minute", values[4]}};
}

void DashboardSectionAdapter::setReminderDue(const QString& id, int year, int month, int day, int hour, int minute) {
    const auto item = reminder(id);
    if (!item) return;
    if (auto due = calendar_->date(year, month, day, hour, minute)) reminders_->setDue(*item, *due);
}

void DashboardSectionAdapter::clearReminderDue(const QString& id) {
    if (auto item = reminder(id)) reminders_->setDue(*item, std::nullopt);
}

}  // namespace daxel::ui
