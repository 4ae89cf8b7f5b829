#include "DaxelUI/MainWindow/Explorer/ActivitySectionAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Explorer/ExplorerPresentation.hpp"
#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"

namespace daxel::ui {

namespace {

/// Captured text, shown exactly as stored.
QString capturedText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ActivitySectionAdapter::ActivitySectionAdapter(MemoryExplorerViewModel& explorer, MainWindowModel& window,
                                               QObject* parent)
    : QObject(parent), explorer_(explorer), window_(window) {
    auto redraw = [this](const auto&) { refresh(); };
    auto& e = explorer_;
    observations_.push_back(e.searchText.observe(redraw));
    observations_.push_back(e.activityAppFilter.observe(redraw));
    observations_.push_back(e.timeWindow.observe(redraw));
    observations_.push_back(e.activity().observe(redraw));
    observations_.push_back(e.activityApps().observe(redraw));
    observations_.push_back(e.hasMoreActivity().observe(redraw));
    observations_.push_back(e.isLoading().observe(redraw));
    observations_.push_back(e.message().observe(redraw));
    observations_.push_back(e.errorMessage().observe(redraw));
    observations_.push_back(e.selectedSource().observe([this](const auto& source) {
        const bool changed = (source ? source->id.rawValue : std::string()) != selectedID_;
        selectedID_ = source ? source->id.rawValue : std::string();
        refresh();
        // A new selection names itself in the window's destination; clearing it leaves that be.
        if (changed && source) window_.replace(NavigationDestination::activity(source->id));
    }));
    selectedID_ = *e.selectedSource() ? (*e.selectedSource())->id.rawValue : std::string();
    // Coming on screen: the captures, current whatever was captured while the section was away.
    if (*e.section != ExplorerSection::activity) e.section.set(ExplorerSection::activity);
    e.appeared();
    refresh();
    apply(*window_.destination);
}

ActivitySectionAdapter::~ActivitySectionAdapter() = default;

void ActivitySectionAdapter::apply(const NavigationDestination& destination) {
    auto* activity = destination.as<NavigationDestination::Activity>();
    if (!activity || !activity->sourceRecordID) return;
    if (activity->sourceRecordID->rawValue == selectedID_) return;
    explorer_.focusSource(*activity->sourceRecordID);
}

void ActivitySectionAdapter::refresh() {
    auto update = [this](QVariantMap& held, QVariantMap next, void (ActivitySectionAdapter::*signal)()) {
        if (next == held) return;
        held = std::move(next);
        Q_EMIT(this->*signal)();
    };
    update(filters_, buildFilters(), &ActivitySectionAdapter::filtersChanged);
    update(list_, buildList(), &ActivitySectionAdapter::listChanged);
    update(detail_, buildDetail(), &ActivitySectionAdapter::detailChanged);
    update(banner_,
           QVariantMap{{"message", capturedText(explorer_.message()->value_or(""))},
                       {"error", capturedText(explorer_.errorMessage()->value_or(""))}},
           &ActivitySectionAdapter::bannerChanged);
}

QVariantMap ActivitySectionAdapter::buildFilters() const {
    QVariantList apps{QVariantMap{{"value", ""}, {"label", displayQString("All apps")}}};
    for (const auto& app : *explorer_.activityApps())
        apps.push_back(QVariantMap{{"value", capturedText(app.bundleID.value_or(""))}, {"label", capturedText(app.name)}});
    QVariantList windows;
    for (TimeWindowFilter w : allCases<TimeWindowFilter>())
        windows.push_back(QVariantMap{{"value", capturedText(enumText(w))}, {"label", displayQString(title(w))}});
    return QVariantMap{{"appOptions", apps},
                       {"app", capturedText(explorer_.activityAppFilter->value_or(""))},
                       {"windowOptions", windows},
                       {"window", capturedText(enumText(*explorer_.timeWindow))}};
}

QVariantMap ActivitySectionAdapter::buildList() const {
    QVariantList rows;
    const Date now = explorer_.now();
    for (const auto& record : *explorer_.activity())
        rows.push_back(QVariantMap{{"id", capturedText(record.id.rawValue)},
                                   {"title", capturedText(ExplorerPresentation::captureTitle(record))},
                                   {"detail", capturedText(ExplorerPresentation::captureRowDetail(record, now))}});
    QVariantMap out{{"rows", rows},
                    {"selectedID", capturedText(selectedID_)},
                    {"hasMore", *explorer_.hasMoreActivity()},
                    {"searchText", capturedText(*explorer_.searchText)},
                    {"prompt", displayQString("Search captured activity")}};
    if (explorer_.activity()->empty() && !*explorer_.isLoading())
        out["placeholder"] = QVariantMap{{"title", displayQString("No activity")},
                                         {"glyph", symbolGlyph("clock")},
                                         {"description", displayQString("Captured windows and pages appear here.")}};
    return out;
}

QVariantMap ActivitySectionAdapter::buildDetail() const {
    const auto& source = *explorer_.selectedSource();
    if (!source)
        return QVariantMap{{"kind", "none"},
                           {"empty", QVariantMap{{"title", displayQString("Select a capture")},
                                                 {"glyph", symbolGlyph("doc.text.magnifyingglass")},
                                                 {"description", displayQString("Raw evidence exactly as stored, already redacted.")}}}};
    QVariantList facts;
    for (const auto& row : ExplorerPresentation::captureFacts(*source))
        facts.push_back(QVariantMap{{"label", displayQString(row.label)},
                                    {"value", capturedText(row.value)},
                                    {"selectable", row.selectable}});
    const auto menu = ExplorerPresentation::excludeMenu(*source);
    return QVariantMap{{"kind", "capture"},
                       {"id", capturedText(source->id.rawValue)},
                       {"title", capturedText(ExplorerPresentation::captureTitle(*source))},
                       {"facts", facts},
                       {"excludeApp", capturedText(menu.appTitle)},
                       {"excludeAppEnabled", menu.appEnabled},
                       {"excludeSite", capturedText(menu.siteTitle)},
                       {"excludeSiteEnabled", menu.siteEnabled},
                       {"text", capturedText(source->text)}};
}

void ActivitySectionAdapter::setSearchText(const QString& text) {
    if (explorer_.searchText.set(text.toStdString())) explorer_.scheduleReload();
}

void ActivitySectionAdapter::setAppFilter(const QString& bundleID) {
    explorer_.activityAppFilter.set(bundleID.isEmpty() ? std::nullopt : std::optional(bundleID.toStdString()));
    explorer_.reload();
}

void ActivitySectionAdapter::setTimeWindow(const QString& window) {
    if (auto parsed = parseEnum<TimeWindowFilter>(window.toStdString())) explorer_.timeWindow.set(*parsed);
    explorer_.reload();
}

void ActivitySectionAdapter::selectRow(const QString& id) {
    const std::string wanted = id.toStdString();
    std::optional<SourceRecord> found;
    if (!wanted.empty())
        for (const auto& record : *explorer_.activity())
            if (record.id.rawValue == wanted) {
                found = record;
                break;
            }
    explorer_.selectSource(found);
}

void ActivitySectionAdapter::loadOlder() { explorer_.loadMoreActivity(); }

void ActivitySectionAdapter::deleteCapture() {
    if (const auto& source = *explorer_.selectedSource()) explorer_.deleteSource(*source);
}

void ActivitySectionAdapter::exclude(const QString& target, bool deleteHistory) {
    if (const auto& source = *explorer_.selectedSource())
        explorer_.exclude(*source,
                          target == "app" ? MemoryExplorerViewModel::ExclusionTarget::app
                                          : MemoryExplorerViewModel::ExclusionTarget::site,
                          deleteHistory);
}

void ActivitySectionAdapter::dismissBanner() { explorer_.dismissMessage(); }

}  // namespace daxel::ui
