#pragma once
// The Activity section's view of its explorer for QML: the app and time filters, the captures
// page by page with "Load Older", the placeholder, the selected capture's detail (facts, the
// Exclude menu's items, the stored text) and the status banner, each a property rebuilt from
// the explorer's observed fields and announced only when it changed.
//
// Made when the section comes on screen: the explorer switches to its captures and loads them
// again, keeping the older pages shown and the selection. It applies every `activity(id)` destination it is given, and selecting
// a capture replaces the window's destination without history. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <string>
#include <vector>

namespace daxel::ui {

class MainWindowModel;
class MemoryExplorerViewModel;

class ActivitySectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap filters READ filters NOTIFY filtersChanged)
    Q_PROPERTY(QVariantMap list READ list NOTIFY listChanged)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY bannerChanged)

public:
    ActivitySectionAdapter(MemoryExplorerViewModel& explorer, MainWindowModel& window, QObject* parent = nullptr);
    ~ActivitySectionAdapter() override;

    QVariantMap filters() const { return filters_; }
    QVariantMap list() const { return list_; }
    QVariantMap detail() const { return detail_; }
    QVariantMap banner() const { return banner_; }

    /// Selects the capture an `activity(id)` destination names; other destinations change nothing.
    void apply(const NavigationDestination& destination);

    Q_INVOKABLE void setSearchText(const QString& text);
    /// A bundle identifier, or "" for every app.
    Q_INVOKABLE void setAppFilter(const QString& bundleID);
    Q_INVOKABLE void setTimeWindow(const QString& window);
    /// A loaded capture, or none with an empty identifier.
    Q_INVOKABLE void selectRow(const QString& id);
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void deleteCapture();
    /// `target` is "app" or "site".
    Q_INVOKABLE void exclude(const QString& target, bool deleteHistory);
    Q_INVOKABLE void dismissBanner();

Q_SIGNALS:
    void filtersChanged();
    void listChanged();
    void detailChanged();
    void bannerChanged();

private:
    void refresh();
    QVariantMap buildFilters() const;
    QVariantMap buildList() const;
    QVariantMap buildDetail() const;

    MemoryExplorerViewModel& explorer_;
    MainWindowModel& window_;
    QVariantMap filters_, list_, detail_, banner_;
    /// The selected capture's identifier, empty for none.
    std::string selectedID_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
