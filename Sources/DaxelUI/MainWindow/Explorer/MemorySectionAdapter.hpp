#pragma once
// The Memory section's view of its explorer for QML: the filter bar, the entity or memory list
// with its placeholder, the detail pane (an entity with its diagram, memories and inspector, or
// one memory with its newer versions), the toolbar's Show in Graph and the status banner, each
// a property rebuilt from the explorer's observed fields and announced only when it changed.
//
// It keeps the window's destination and the explorer's selection in step: made when the
// section comes on screen (the explorer leaves the activity list and loads when both lists are
// empty), it applies every destination it is given (`entity(id)`, `memory(id)`), and a new
// selection in the shown list replaces the destination without history. Every control calls
// one invokable, which starts the explorer's work and does not wait for it. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace daxel::ui {

class MainWindowModel;
class MemoryExplorerViewModel;

class MemorySectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap filters READ filters NOTIFY filtersChanged)
    Q_PROPERTY(QVariantMap list READ list NOTIFY listChanged)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap toolbar READ toolbar NOTIFY toolbarChanged)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY bannerChanged)

public:
    MemorySectionAdapter(MemoryExplorerViewModel& explorer, MainWindowModel& window, QObject* parent = nullptr);
    ~MemorySectionAdapter() override;

    QVariantMap filters() const { return filters_; }
    QVariantMap list() const { return list_; }
    QVariantMap detail() const { return detail_; }
    QVariantMap toolbar() const { return toolbar_; }
    QVariantMap banner() const { return banner_; }

    /// Opens what the destination names; other destinations change nothing.
    void apply(const NavigationDestination& destination);

    // The list and its filters.
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void show(const QString& section);
    Q_INVOKABLE void setKindFilter(const QString& kind);
    Q_INVOKABLE void setMemoryKindFilter(const QString& kind);
    Q_INVOKABLE void setLayerFilter(const QString& layer);
    Q_INVOKABLE void setStatusFilter(const QString& status);
    Q_INVOKABLE void setTimeWindow(const QString& window);
    /// A row of the shown list, or none with an empty identifier.
    Q_INVOKABLE void selectRow(const QString& id);
    // The entity detail.
    /// The diagram's labels and lines for a drawing area of that size.
    Q_INVOKABLE QVariantMap neighborhoodLayout(double width, double height) const;
    Q_INVOKABLE void selectNeighbor(const QString& id);
    Q_INVOKABLE void selectMemory(const QString& id);
    Q_INVOKABLE void renameEntity(const QString& name);
    Q_INVOKABLE void verifyEntity();
    Q_INVOKABLE void deleteEntity();
    // The memory inspector.
    Q_INVOKABLE void editMemory(const QString& statement);
    Q_INVOKABLE void retractMemory();
    Q_INVOKABLE void restoreMemory();
    Q_INVOKABLE void deleteMemory();
    Q_INVOKABLE void openNewerVersion(const QString& id);
    Q_INVOKABLE void showInGraph();
    Q_INVOKABLE void dismissBanner();

Q_SIGNALS:
    void filtersChanged();
    void listChanged();
    void detailChanged();
    void toolbarChanged();
    void bannerChanged();

private:
    void refresh();
    QVariantMap buildFilters() const;
    QVariantMap buildList() const;
    QVariantMap buildDetail() const;
    QVariantMap inspectorState() const;
    QVariantMap chainState() const;
    void followSelection();
    /// The filter's value is stored, then the list reloads at once.
    template <class Write>
    void reloadingWrite(Write&& write);

    MemoryExplorerViewModel& explorer_;
    MainWindowModel& window_;
    QVariantMap filters_, list_, detail_, toolbar_, banner_;
    /// The destination being applied; a newer one ends the earlier one's remaining steps.
    uint64_t applying_ = 0;
    std::vector<Observation> observations_;
    WeakSelf<MemorySectionAdapter> self_{this};
};

}  // namespace daxel::ui
