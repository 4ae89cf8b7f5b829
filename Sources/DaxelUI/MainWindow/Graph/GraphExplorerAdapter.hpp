#pragma once
// The Graph section's model as the Qt Quick views read it: the search field and its results, the
// scope with its depth, the filters, and the camera's buttons. Every property is derived from the
// model when read and is announced as changed when the model parts it comes from change; every
// method is one model operation. Also the QML kind swatch, drawn like the canvas's.
//
// Main actor only. The adapter holds the model by reference and must not outlive it.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <memory>
#include <string>

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace daxel {
class WallClock;
}

namespace daxel::ui {

class GraphExplorerViewModel;

class GraphExplorerAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)
    Q_PROPERTY(QVariantList searchResults READ searchResults NOTIFY searchChanged)
    Q_PROPERTY(bool canSearchMemory READ canSearchMemory CONSTANT)
    Q_PROPERTY(bool isSearchingMemory READ isSearchingMemory NOTIFY searchChanged)
    Q_PROPERTY(QString memorySearchTitle READ memorySearchTitle NOTIFY searchChanged)
    Q_PROPERTY(bool hasFocusNode READ hasFocusNode NOTIFY scopeChanged)
    Q_PROPERTY(QString focusName READ focusName NOTIFY scopeChanged)
    Q_PROPERTY(QString focusKind READ focusKind NOTIFY scopeChanged)
    Q_PROPERTY(int depth READ depth NOTIFY scopeChanged)
    Q_PROPERTY(QVariantList depthOptions READ depthOptions CONSTANT)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList kindOptions READ kindOptions NOTIFY filtersChanged)
    Q_PROPERTY(bool anyKindChosen READ anyKindChosen NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList timeOptions READ timeOptions NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList confidenceOptions READ confidenceOptions NOTIFY filtersChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList selectedFacts READ selectedFacts NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList selectedConnections READ selectedConnections NOTIFY selectionChanged)
    Q_PROPERTY(QString moreConnections READ moreConnections NOTIFY selectionChanged)
    Q_PROPERTY(QString emptyState READ emptyState NOTIFY screenChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY screenChanged)
    Q_PROPERTY(bool hasNodes READ hasNodes NOTIFY screenChanged)
    Q_PROPERTY(QString statusCounts READ statusCounts NOTIFY screenChanged)
    Q_PROPERTY(QString truncationNote READ truncationNote NOTIFY screenChanged)
    Q_PROPERTY(bool isArranging READ isArranging NOTIFY screenChanged)
    Q_PROPERTY(QVariantList legendRows READ legendRows NOTIFY screenChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QObject* interaction READ interaction NOTIFY canvasAttached)

public:
    /// `clock` times the detail panel's "Updated"; none is the system's.
    explicit GraphExplorerAdapter(GraphExplorerViewModel& model, std::shared_ptr<const WallClock> clock = nullptr,
                                  QObject* parent = nullptr);
    ~GraphExplorerAdapter() override;

    /// Registers the QML kind swatch ("Daxel.Graph" 1.0 GraphKindSwatch); once per process.
    static void registerTypes();

    GraphExplorerViewModel& model() const { return model_; }
    /// The ICU locale of numbers and times; empty (the default) is the user's.
    void setLocale(std::string locale) { locale_ = std::move(locale); }
    /// Keeps the model's owner alive as long as the adapter.
    void retain(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }

    QString searchText() const;
    void setSearchText(const QString& text);
    /// {id, name, kind, kindTitle} of each entity in view that matches, best first.
    QVariantList searchResults() const;
    bool canSearchMemory() const;
    bool isSearchingMemory() const;
    /// "Find “" + the search text exactly as typed + "” in memory".
    QString memorySearchTitle() const;
    /// The results row shows: the field has focus and its text, trimmed of spaces and tabs, is
    /// not empty.
    Q_INVOKABLE bool showsResults(bool searchFocused) const;

    bool hasFocusNode() const;
    QString focusName() const;
    QString focusKind() const;
    int depth() const;
    /// {depth, title}: "1 hop", "2 hops", "3 hops".
    QVariantList depthOptions() const;

    bool filtersActive() const;
    /// {kind, title, on} per entity kind in declaration order.
    QVariantList kindOptions() const;
    bool anyKindChosen() const;
    /// {window, title, on} per time window.
    QVariantList timeOptions() const;
    /// {value, title, on}: "Any confidence", "50% or more", "75% or more", "90% or more".
    QVariantList confidenceOptions() const;

    Q_INVOKABLE void reveal(const QString& id);
    Q_INVOKABLE void submitSearch();
    /// Escape in the search field.
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void showOverview();
    Q_INVOKABLE void setDepth(int depth);
    Q_INVOKABLE void toggleKind(const QString& kind);
    Q_INVOKABLE void showAllKinds();
    Q_INVOKABLE void setTimeWindow(const QString& window);
    Q_INVOKABLE void setMinimumConfidence(double value);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void fitToContent();
    /// Ways of keeping clear of the overlays: each {top, left, bottom, right}, the room they take.
    Q_INVOKABLE void setOverlayRoom(const QVariantList& ways);

    /// Connection rows the detail panel lists; the rest are counted in `moreConnections`.
    static constexpr int connectionRowLimit = 60;

    bool hasSelection() const;
    /// {id, name, kind, kindTitle, verified} of the selected entity in view; empty without one.
    QVariantMap selected() const;
    /// {label, value}: "Connections", "Memories", "Confidence", "Updated".
    QVariantList selectedFacts() const;
    /// The first 60 connections in view: {edgeId, otherId, otherName, otherKind, label}, the label
    /// with "← " before an edge that ends at the selected entity.
    QVariantList selectedConnections() const;
    /// "and 1,000 more" past the first 60; empty otherwise.
    QString moreConnections() const;
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void openSelected();
    Q_INVOKABLE void centerOnSelected();
    Q_INVOKABLE void expandSelected();

    /// Which empty state the screen shows, the first that holds: "loading", "failed", "filters",
    /// "gone", "empty"; "" while the snapshot has entities.
    QString emptyState() const;
    QString failureMessage() const;
    bool hasNodes() const;
    /// "1,234 entities · 1 connection".
    QString statusCounts() const;
    /// "· closest only" (with a focus) or "· most connected only" for a cut snapshot; else "".
    QString truncationNote() const;
    bool isArranging() const;
    /// {kind, title, count (grouped), plainCount} of the kinds in the shown graph, in kind order.
    QVariantList legendRows() const;
    QString notice() const;
    /// The pointer layer over the canvas, once attached.
    QObject* interaction() const;

    /// The screen's first appearance: the model takes the reduce-motion setting, and an idle
    /// model starts its first load.
    Q_INVOKABLE void appeared(bool reduceMotion);
    Q_INVOKABLE void setReduceMotion(bool on);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void dismissNotice();
    /// Puts the canvas and its pointer layer into `host`, filling it; the model learns the
    /// host's size now and on every change.
    Q_INVOKABLE void attachCanvas(QQuickItem* host);
    /// The colour the canvas is drawn over, from which its text and outline colours follow.
    Q_INVOKABLE void setCanvasBackground(const QColor& color);
    /// The desktop's high-contrast switch: stronger edges and outlines on the canvas.
    Q_INVOKABLE void setCanvasContrast(bool increased);

    /// "Style profile" or the capitalised raw value, for a raw kind value.
    static QString kindTitle(const QString& kind);

Q_SIGNALS:
    void searchChanged();
    void scopeChanged();
    void filtersChanged();
    void selectionChanged();
    void screenChanged();
    void noticeChanged();
    void canvasAttached();

private:
    // Declared first, so the model's owner goes last.
    std::shared_ptr<const void> owner_;
    GraphExplorerViewModel& model_;
    std::shared_ptr<const WallClock> clock_;
    std::string locale_;
    std::vector<Observation> observations_;
    QQuickItem* canvas_ = nullptr;
    QQuickItem* interaction_ = nullptr;
};

/// One kind's swatch for QML: the canvas's shape in the palette's colour.
class GraphKindSwatchItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY kindChanged)

public:
    explicit GraphKindSwatchItem(QQuickItem* parent = nullptr);
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void kindChanged();

private:
    QString kind_ = QStringLiteral("person");
    bool dark_ = true;
};

}  // namespace daxel::ui
