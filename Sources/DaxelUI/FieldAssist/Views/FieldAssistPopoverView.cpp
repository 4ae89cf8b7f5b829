#include "DaxelUI/FieldAssist/Views/FieldAssistPopoverView.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/Overloaded.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <QVariantMap>

namespace daxel::ui {

namespace FieldAssistPopover {

namespace {

/// Shorter and Longer make sense for free text, not for an address or a number.
bool popoverRewritesLength(const std::optional<FieldDescriptor>& field) {
    if (!field) return true;
    switch (field->inputType) {
        case FieldInputType::search:
        case FieldInputType::subject:
        case FieldInputType::message:
        case FieldInputType::singleLineText:
        case FieldInputType::multilineText:
        case FieldInputType::unknown: return true;
        default: return false;
    }
}

void popoverActivate(FieldAssistCoordinator& coordinator, FieldFillVariant variant, FieldAssistGesture gesture) {
    coordinator.send(FieldAssistInput::activate(FieldAssistIntent{UUID::make(), std::move(variant), gesture, std::nullopt}));
}

std::optional<std::string> nonEmptyPopoverText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

}  // namespace

std::vector<Row> optionRows(const FieldAssistState& state, const std::optional<std::string>& siteHost) {
    std::vector<Row> rows;
    const bool hasFill = state.lastFill.has_value();
    if (hasFill) {
        rows.push_back({"Regenerate", "arrow.clockwise", 1, false, true, RowAction::regenerate});
        if (popoverRewritesLength(state.field)) {
            rows.push_back({"Shorter", "text.badge.minus", 1, false, true, RowAction::shorter});
            rows.push_back({"Longer", "text.badge.plus", 1, false, true, RowAction::longer});
        }
    } else {
        rows.push_back({"Fill from memory", "text.insert", 1, false, true, RowAction::fillFromMemory});
    }
    rows.push_back({"Custom instruction…", "text.cursor", 1, false, true, RowAction::customInstruction});
    rows.push_back({"Why this?", "info.circle", 1, false, state.lastResult.has_value(), RowAction::why});
    rows.push_back({"Ask agent about this field", "bubble.left.and.text.bubble.right", 1, false, true,
                    RowAction::askAgent});
    if (state.field && state.field->app.bundleID)
        rows.push_back({"Hide for " + state.field->app.name, "eye.slash", 2, true, true, RowAction::hideForApp});
    if (siteHost) rows.push_back({"Hide on " + *siteHost, "globe", 2, true, true, RowAction::hideForSite});
    rows.push_back({"Turn off Rader Ivadev", "power", 2, true, true, RowAction::turnOff});
    rows.push_back({"Rader Ivadev settings…", "gearshape", 2, true, true, RowAction::settings});
    return rows;
}

void perform(RowAction action, FieldAssistCoordinator& coordinator) {
    switch (action) {
        case RowAction::regenerate:
            popoverActivate(coordinator, FieldFillVariant::regenerate(), FieldAssistGesture::popoverAction);
            break;
        case RowAction::shorter:
            popoverActivate(coordinator, FieldFillVariant::shorter(), FieldAssistGesture::popoverAction);
            break;
        case RowAction::longer:
            popoverActivate(coordinator, FieldFillVariant::longer(), FieldAssistGesture::popoverAction);
            break;
        case RowAction::fillFromMemory:
            popoverActivate(coordinator, FieldFillVariant::initial(), FieldAssistGesture::click);
            break;
        case RowAction::customInstruction:
            coordinator.send(FieldAssistInput::openPopover(FieldAssistPopoverMode::instruction()));
            break;
        case RowAction::why: coordinator.send(FieldAssistInput::openPopover(FieldAssistPopoverMode::why())); break;
        case RowAction::askAgent: coordinator.askAgent(); break;
        // The coordinator's settings writes run off the main actor and return at once.
        case RowAction::hideForApp: coordinator.hideForApp(); break;
        case RowAction::hideForSite: coordinator.hideForSite(); break;
        case RowAction::turnOff: coordinator.turnOff(); break;
        case RowAction::settings:
            openInMainWindow(coordinator, WindowRequest::mainWindow(NavigationDestination::fieldAssist()));
            break;
    }
}

void openInMainWindow(FieldAssistCoordinator& coordinator, const WindowRequest& request) {
    coordinator.send(FieldAssistInput::closePopover());
    if (coordinator.openWindow) coordinator.openWindow(request);
}

std::string title(const FieldAssistState& state) {
    return state.field ? state.field->bestDescription() : std::string("This field");
}

std::string subtitle(const FieldDescriptor& field, const std::optional<std::string>& siteHost) {
    std::string out = FieldAssistText::inputType(field.inputType) + " · " + field.app.name;
    if (siteHost) out += " · " + *siteHost;
    return out;
}

std::string cleanedExcerpt(std::string_view excerpt) {
    std::string out(excerpt);
    for (std::string_view mark : {std::string_view("«"), std::string_view("»")})
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) out.erase(at, mark.size());
    return out;
}

CitationLine citationLine(int64_t index, const Citation& citation, Date now) {
    CitationLine line;
    line.index = index;
    line.appName = citation.appName;
    line.time = DisplayText::relative(citation.capturedAt, now);
    line.excerpt = cleanedExcerpt(citation.excerpt);
    line.accessibilityLabel =
        "Source " + std::to_string(index) + ": " + line.appName + ", " + line.time + ". " + line.excerpt;
    return line;
}

Why why(const FieldAssistState& state, Date now) {
    Why out;
    if (state.lastFill) out.fillText = state.lastFill->text;
    if (!state.lastResult) return out;
    const auto& explanation = state.lastResult->explanation;
    out.rationale = nonEmptyPopoverText(explanation.rationale);
    const size_t shown = std::min(explanation.citations.size(), maxCitations);
    for (size_t i = 0; i < shown; ++i)
        out.citations.push_back(citationLine(static_cast<int64_t>(i + 1), explanation.citations[i], now));
    if (!explanation.query.empty()) out.searchedFor = "Searched for “" + explanation.query + "”";
    out.modelID = explanation.modelID;
    return out;
}

std::string noMemoryHint(const FieldNoMemoryReason& reason) {
    if (std::holds_alternative<FieldNoMemoryReason::FieldUnclear>(reason.value))
        return "Tell it what this field is for, or ask the agent.";
    return "Nothing you've captured states this, so Rader Ivadev won't guess. Ask the agent, or say what to write.";
}

std::optional<std::string> instruction(std::string_view typed) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(typed);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace FieldAssistPopover

namespace {

QString popoverText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

FieldAssistPopoverView::FieldAssistPopoverView(std::shared_ptr<FieldAssistCoordinator> coordinator,
                                               FieldAssistPopoverMode mode, Date now, QObject* parent)
    : QObject(parent), coordinator_(std::move(coordinator)), mode_(std::move(mode)), now_(now) {
    observation_ = coordinator_->state().observe([this](const FieldAssistState&) { Q_EMIT changed(); });
}

QString FieldAssistPopoverView::mode() const {
    return std::visit(Overloaded{
                          [](const FieldAssistPopoverMode::Options&) { return QStringLiteral("options"); },
                          [](const FieldAssistPopoverMode::Why&) { return QStringLiteral("why"); },
                          [](const FieldAssistPopoverMode::Instruction&) { return QStringLiteral("instruction"); },
                          [](const FieldAssistPopoverMode::Preview&) { return QStringLiteral("preview"); },
                          [](const FieldAssistPopoverMode::NoMemory&) { return QStringLiteral("noMemory"); },
                          [](const FieldAssistPopoverMode::Notice&) { return QStringLiteral("notice"); },
                      },
                      mode_.value);
}

QString FieldAssistPopoverView::title() const { return popoverText(FieldAssistPopover::title(state())); }

QString FieldAssistPopoverView::subtitle() const {
    const auto& field = state().field;
    return field ? popoverText(FieldAssistPopover::subtitle(*field, coordinator_->siteHost())) : QString();
}

QVariantList FieldAssistPopoverView::rows() const {
    QVariantList out;
    for (const auto& row : FieldAssistPopover::optionRows(state(), coordinator_->siteHost())) {
        QVariantMap entry;
        entry["title"] = popoverText(row.title);
        entry["glyph"] = symbolGlyph(row.symbol);
        entry["group"] = row.group;
        entry["secondary"] = row.isSecondary;
        entry["enabled"] = row.isEnabled;
        entry["action"] = static_cast<int>(row.action);
        out.push_back(entry);
    }
    return out;
}

QString FieldAssistPopoverView::fillText() const {
    return state().lastFill ? popoverText(state().lastFill->text) : QString();
}

bool FieldAssistPopoverView::hasFill() const { return state().lastFill.has_value(); }

QString FieldAssistPopoverView::rationale() const {
    return popoverText(FieldAssistPopover::why(state(), now_).rationale.value_or(""));
}

QVariantList FieldAssistPopoverView::citations() const {
    QVariantList out;
    for (const auto& line : FieldAssistPopover::why(state(), now_).citations) {
        QVariantMap entry;
        entry["number"] = static_cast<qlonglong>(line.index);
        entry["appName"] = popoverText(line.appName);
        entry["time"] = popoverText(line.time);
        entry["excerpt"] = popoverText(line.excerpt);
        entry["accessibleLabel"] = popoverText(line.accessibilityLabel);
        out.push_back(entry);
    }
    return out;
}

QString FieldAssistPopoverView::searchedFor() const {
    return popoverText(FieldAssistPopover::why(state(), now_).searchedFor.value_or(""));
}

QString FieldAssistPopoverView::modelID() const {
    return popoverText(FieldAssistPopover::why(state(), now_).modelID.value_or(""));
}

QString FieldAssistPopoverView::message() const {
    if (const auto* noMemory = std::get_if<FieldAssistPopoverMode::NoMemory>(&mode_.value))
        return popoverText(FieldAssistText::noMemory(noMemory->reason, FieldAssistPopover::title(state())));
    if (const auto* notice = std::get_if<FieldAssistPopoverMode::Notice>(&mode_.value))
        return popoverText(FieldAssistText::notice(notice->notice).message);
    return {};
}

QString FieldAssistPopoverView::hint() const {
    if (const auto* noMemory = std::get_if<FieldAssistPopoverMode::NoMemory>(&mode_.value))
        return popoverText(FieldAssistPopover::noMemoryHint(noMemory->reason));
    return {};
}

bool FieldAssistPopoverView::opensSettings() const {
    const auto* notice = std::get_if<FieldAssistPopoverMode::Notice>(&mode_.value);
    return notice && FieldAssistText::notice(notice->notice).opensSettings;
}

void FieldAssistPopoverView::performRow(int action) {
    const auto rows = FieldAssistPopover::optionRows(state(), coordinator_->siteHost());
    for (const auto& row : rows)
        if (static_cast<int>(row.action) == action) {
            // A disabled row never acts, whatever the drawing let through.
            if (row.isEnabled) FieldAssistPopover::perform(row.action, *coordinator_);
            return;
        }
}

void FieldAssistPopoverView::openCitation(int position) {
    if (!state().lastResult || position < 0) return;
    const auto& citations = state().lastResult->explanation.citations;
    if (static_cast<size_t>(position) >= std::min(citations.size(), FieldAssistPopover::maxCitations)) return;
    const auto id = citations[static_cast<size_t>(position)].sourceRecordID;
    FieldAssistPopover::openInMainWindow(*coordinator_, WindowRequest::mainWindow(NavigationDestination::activity(id)));
}

void FieldAssistPopoverView::closePopover() { coordinator_->send(FieldAssistInput::closePopover()); }

void FieldAssistPopoverView::cancel() { coordinator_->send(FieldAssistInput::cancel()); }

void FieldAssistPopoverView::askAgent() { coordinator_->askAgent(); }

void FieldAssistPopoverView::copyLastFill() { coordinator_->copyLastFill(); }

void FieldAssistPopoverView::addInstruction() {
    coordinator_->send(FieldAssistInput::openPopover(FieldAssistPopoverMode::instruction()));
}

void FieldAssistPopoverView::openSettings() {
    FieldAssistPopover::openInMainWindow(*coordinator_,
                                         WindowRequest::mainWindow(NavigationDestination::settings(SettingsPane::models)));
}

bool FieldAssistPopoverView::canSubmit(const QString& typed) const {
    return FieldAssistPopover::instruction(typed.toStdString()).has_value();
}

void FieldAssistPopoverView::submitInstruction(const QString& typed) {
    if (auto text = FieldAssistPopover::instruction(typed.toStdString()))
        coordinator_->send(FieldAssistInput::submitInstruction(std::move(*text)));
}

}  // namespace daxel::ui
