#pragma once
// The Wiki section's view of the window's Wiki model for its QML: the list (tabs with counts,
// the search text, the error line, the empty-state sentence, the rows) or the open page, all
// in `state`, rebuilt whenever the model changes. Every control calls one invokable, which
// starts the model's work and does not wait for it. Making the adapter, and every switch
// between list and page, tells the model the list appeared. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace daxel::ui {

class WikiViewModel;

class WikiSectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)

public:
    using Navigate = std::function<void(const NavigationDestination&)>;

    WikiSectionAdapter(WikiViewModel& model, std::shared_ptr<const WallClock> clock, Navigate navigate,
                       QObject* parent = nullptr);
    ~WikiSectionAdapter() override;

    QVariantMap state() const { return state_; }

    // The list.
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void clearQuery();
    Q_INVOKABLE void pickTab(const QString& tab);
    Q_INVOKABLE void openNode(const QString& id);
    // The page.
    Q_INVOKABLE void closePage();
    Q_INVOKABLE void openInMemory();
    Q_INVOKABLE void openMemory(const QString& id);

Q_SIGNALS:
    void changed();

private:
    void refresh();
    QVariantMap pageState() const;

    WikiViewModel& model_;
    std::shared_ptr<const WallClock> clock_;
    Navigate navigate_;
    bool showedPage_ = false;
    QVariantMap state_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
