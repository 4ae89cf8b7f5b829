#pragma once
// The About You page as the Qt Quick view reads it: the learned facts by category, the two
// switches with the learned line, the learning status, and one method per page action, each one
// engine call. The page's own state (the add field, the row being edited, the clear dialog)
// lives in the view.
//
// Main actor only. The adapter must not outlive the engine.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <string>
#include <vector>

namespace daxel {
class WallClock;
}

namespace daxel::ui {

class AboutYouEngine;

class AboutYouPageAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY factsChanged)
    Q_PROPERTY(bool hasFacts READ hasFacts NOTIFY factsChanged)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(bool canLearn READ canLearn CONSTANT)
    Q_PROPERTY(bool isLearning READ isLearning NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY statusChanged)
    Q_PROPERTY(bool learns READ learns NOTIFY statusChanged)
    Q_PROPERTY(bool agentUses READ agentUses NOTIFY statusChanged)
    Q_PROPERTY(QString learnedLine READ learnedLine NOTIFY statusChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)

public:
    /// `clock` is the "now" of the learned line; none is the system's.
    explicit AboutYouPageAdapter(std::shared_ptr<AboutYouEngine> engine, std::shared_ptr<const WallClock> clock = nullptr,
                                 QObject* parent = nullptr);
    ~AboutYouPageAdapter() override;

    /// The ICU locale of the learned line; empty (the default) is the user's.
    void setLocale(std::string locale) { locale_ = std::move(locale); }

    /// One card per category that has facts, in category order: {category, title, symbol, facts},
    /// each fact {id, text, mark ("pencil", "sparkles" or ""), tip, moveTargets [{category, title}]}.
    QVariantList cards() const;
    bool hasFacts() const;
    /// {category, title} of the seven categories in order.
    QVariantList categories() const;
    bool canLearn() const;
    bool isLearning() const;
    QString lastError() const;
    bool learns() const;
    bool agentUses() const;
    /// "Learns from what you do, a little at a time." / "Paused." / "Last updated 5 min. ago.".
    QString learnedLine() const;
    QString emptyText() const;
    /// The line under the title, in this computer's words.
    QString subtitle() const;

    /// Adds the trimmed text in the category; false (and nothing added) when only blanks are left.
    Q_INVOKABLE bool add(const QString& text, const QString& category);
    /// Saves the trimmed text when it is not empty and differs from the fact's text.
    Q_INVOKABLE void edit(const QString& id, const QString& text);
    Q_INVOKABLE void move(const QString& id, const QString& category);
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void setLearns(bool on);
    Q_INVOKABLE void setAgentUses(bool on);
    /// "Update now": a forced learning run.
    Q_INVOKABLE void updateNow();

Q_SIGNALS:
    void factsChanged();
    void statusChanged();

private:
    std::shared_ptr<AboutYouEngine> engine_;
    std::shared_ptr<const WallClock> clock_;
    std::string locale_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
