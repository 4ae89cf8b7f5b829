#pragma once
// The root view of the display-top panel for QML (qml/DaxelRoot.qml reads it as `daxel`): the
// presentation the pill shows and its size under the current metrics, the outline values, what
// the open panel's header and layers read of the model, the click, the accessibility action and
// the file drop. Reading a drop is `DaxelRootView::receive`: one item provider per dragged item,
// loaded on any thread, the URLs handed to the main actor once every load has finished, in the
// order the loads finished. Main actor only, except the provider loads.

#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/MainWindow/Views/WindowMenuButtonAdapter.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"
#include "DaxelUI/Views/Shared/DaxelLayoutModel.hpp"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

/// One dragged item.
class DropItemProvider {
public:
    virtual ~DropItemProvider() = default;
    virtual bool hasFileURL() const = 0;
    /// Loads the item's file URL and calls `done` once, on any thread, with the URL or none.
    virtual void loadFileURL(std::function<void(std::optional<std::string>)> done) = 0;
};

/// An item of a drop that Qt has already read: it answers at once.
class URLItemProvider final : public DropItemProvider {
public:
    explicit URLItemProvider(QUrl url) : url_(std::move(url)) {}
    bool hasFileURL() const override { return url_.isLocalFile(); }
    void loadFileURL(std::function<void(std::optional<std::string>)> done) override;

private:
    QUrl url_;
};

namespace DaxelRootView {
/// Loads every provider that has a file URL and calls `then` on the main actor with the URLs
/// in the order their loads finished; providers without one, and failed loads, add nothing.
void receive(std::vector<std::shared_ptr<DropItemProvider>> providers, MainActor& main,
             std::function<void(std::vector<std::string>)> then);
/// The name of a presentation's case, as QML switches on it.
QString kind(const PillPresentation& presentation);
}  // namespace DaxelRootView

class DaxelRootAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind NOTIFY presentationChanged)
    Q_PROPERTY(bool activity READ activity NOTIFY presentationChanged)
    Q_PROPERTY(double pillWidth READ pillWidth NOTIFY presentationChanged)
    Q_PROPERTY(double pillHeight READ pillHeight NOTIFY presentationChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY presentationChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY presentationChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY presentationChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY presentationChanged)
    Q_PROPERTY(bool hasHousing READ hasHousing NOTIFY presentationChanged)
    Q_PROPERTY(double topFlare READ topFlare NOTIFY presentationChanged)
    Q_PROPERTY(double anchorWidth READ anchorWidth NOTIFY presentationChanged)
    Q_PROPERTY(double anchorHeight READ anchorHeight NOTIFY presentationChanged)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY presentationChanged)
    Q_PROPERTY(QString panelTab READ panelTab WRITE setPanelTab NOTIFY presentationChanged)
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted WRITE setDropTargeted NOTIFY presentationChanged)
    Q_PROPERTY(bool hasDrops READ hasDrops NOTIFY presentationChanged)
    Q_PROPERTY(bool showsTabs READ showsTabs NOTIFY presentationChanged)
    Q_PROPERTY(bool hasChat READ hasChat NOTIFY presentationChanged)
    Q_PROPERTY(bool hasRouter READ hasRouter NOTIFY presentationChanged)
    Q_PROPERTY(bool hasReminders READ hasReminders NOTIFY presentationChanged)
    Q_PROPERTY(bool hasCoverageNote READ hasCoverageNote NOTIFY statusChanged)
    Q_PROPERTY(QString coverageTitle READ coverageTitle NOTIFY statusChanged)
    Q_PROPERTY(QString coverageDetail READ coverageDetail NOTIFY statusChanged)
    Q_PROPERTY(QString captureTitle READ captureTitle NOTIFY statusChanged)
    Q_PROPERTY(bool pipelineBusy READ pipelineBusy NOTIFY statusChanged)
    Q_PROPERTY(int focusToken READ focusToken NOTIFY focusTokenChanged)
    Q_PROPERTY(QObject* chatSessions READ chatSessions NOTIFY presentationChanged)

public:
    DaxelRootAdapter(DaxelViewModel& model, DaxelLayoutModel& layout, MainActor& main, QObject* parent = nullptr);
    ~DaxelRootAdapter() override;

    QString kind() const;
    bool activity() const;
    double pillWidth() const;
    double pillHeight() const;
    bool isOpen() const;
    QString toastText() const;
    QString notice() const;
    QString accessibleName() const;
    bool hasHousing() const { return metrics().hasHardwareDaxel; }
    double topFlare() const { return metrics().topFlare; }
    double anchorWidth() const { return metrics().anchorRect.width; }
    double anchorHeight() const { return metrics().anchorRect.height; }
    double headerHeight() const { return metrics().headerHeight; }
    QString panelTab() const;
    void setPanelTab(const QString& tab);
    bool isDropTargeted() const;
    void setDropTargeted(bool targeted);
    bool hasDrops() const { return model_.drops() != nullptr; }
    /// The tab buttons show only while the drop engine has a store.
    bool showsTabs() const { return model_.drops() && model_.drops()->isAvailable(); }
    bool hasChat() const { return model_.chatSessions() != nullptr; }
    bool hasRouter() const { return !model_.router.expired(); }
    bool hasReminders() const { return model_.reminders() != nullptr; }
    bool hasCoverageNote() const;
    QString coverageTitle() const;
    QString coverageDetail() const;
    QString captureTitle() const;
    bool pipelineBusy() const;
    int focusToken() const { return *model_.focusToken(); }
    /// The compact chat's view of the session store, made for the store the panel has now.
    QObject* chatSessions();

    /// The window button's sections and requests, through the router while it lives.
    WindowMenuButtonAdapter& windowButton() { return windowButton_; }

    /// A click on the pill: opens, except on a reminder or when already open.
    Q_INVOKABLE void click();
    /// The accessibility default action: opens unless already open, also on a reminder.
    Q_INVOKABLE void accessibilityPress();
    /// Whether a drag carries a file URL (only those are taken).
    Q_INVOKABLE bool acceptsDrag(const QList<QUrl>& urls) const;
    /// A drop: its file URLs go to the drop engine once read and the files tab is chosen; true
    /// when the engine has a store to keep them in.
    Q_INVOKABLE bool drop(const QList<QUrl>& urls);
    /// Reads the model again: the window controller calls this for every presentation change.
    void refresh();

Q_SIGNALS:
    void presentationChanged();
    void statusChanged();
    void focusTokenChanged();

private:
    const DaxelMetrics& metrics() const { return *layout_.metrics; }

    // First, since the window button's action holds it.
    std::shared_ptr<DaxelRootAdapter*> self_ = std::make_shared<DaxelRootAdapter*>(this);
    DaxelViewModel& model_;
    DaxelLayoutModel& layout_;
    MainActor& main_;
    WindowMenuButtonAdapter windowButton_;
    std::vector<Observation> watching_;
    std::unique_ptr<ChatSessionsAdapter> chat_;
};

}  // namespace daxel::ui
