#include "DaxelUI/AboutYou/AboutYouPageAdapter.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/AboutYou/AboutYouEngine.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <QVariantMap>

namespace daxel::ui {

namespace {

QString aboutText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::optional<AboutCategory> categoryOf(const QString& raw) { return parseEnum<AboutCategory>(raw.toStdString()); }

std::optional<AboutFact> factWithID(const AboutYouEngine& engine, const QString& id) {
    for (const auto& fact : *engine.facts)
        if (fact.id.uuidString() == id.toStdString()) return fact;
    return std::nullopt;
}

/// Trimmed of white space and line breaks at both ends.
std::string trimmedText(const QString& text) { return std::string(Text::trimmingWhiteSpace(text.toStdString())); }

}  // namespace

AboutYouPageAdapter::AboutYouPageAdapter(std::shared_ptr<AboutYouEngine> engine, std::shared_ptr<const WallClock> clock,
                                         QObject* parent)
    : QObject(parent), engine_(std::move(engine)), clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()) {
    const auto status = [this](const auto&) { Q_EMIT statusChanged(); };
    observations_.push_back(engine_->facts.observe([this](const auto&) { Q_EMIT factsChanged(); }));
    observations_.push_back(engine_->isLearning.observe(status));
    observations_.push_back(engine_->learnedAt.observe(status));
    observations_.push_back(engine_->lastError.observe(status));
    if (engine_->status()) observations_.push_back(engine_->status()->settings().observe(status));
}

AboutYouPageAdapter::~AboutYouPageAdapter() = default;

QVariantList AboutYouPageAdapter::cards() const {
    QVariantList cards;
    for (const AboutCategory category : allCases<AboutCategory>()) {
        const auto facts = engine_->factsIn(category);
        if (facts.empty()) continue;
        QVariantList rows;
        for (const auto& fact : facts) {
            QString mark, tip;
            if (fact.isUserEdited) {
                mark = "pencil";
                tip = "You wrote or changed this";
            } else if (fact.evidence) {
                mark = "sparkles";
                tip = QStringLiteral("Learned from: \u201C") + aboutText(*fact.evidence) + QStringLiteral("\u201D");
            }
            QVariantList targets;
            for (const AboutCategory other : allCases<AboutCategory>())
                if (other != fact.category)
                    targets.push_back(QVariantMap{{"category", aboutText(enumText(other))}, {"title", aboutText(title(other))}});
            rows.push_back(QVariantMap{{"id", aboutText(fact.id.uuidString())},
                                       {"text", aboutText(fact.text)},
                                       {"mark", mark},
                                       {"tip", tip},
                                       {"moveTargets", targets}});
        }
        cards.push_back(QVariantMap{{"category", aboutText(enumText(category))},
                                    {"title", aboutText(title(category))},
                                    {"symbol", aboutText(symbolName(category))},
                                    {"facts", rows}});
    }
    return cards;
}

bool AboutYouPageAdapter::hasFacts() const { return !engine_->facts->empty(); }

QVariantList AboutYouPageAdapter::categories() const {
    QVariantList list;
    for (const AboutCategory category : allCases<AboutCategory>())
        list.push_back(QVariantMap{{"category", aboutText(enumText(category))}, {"title", aboutText(title(category))}});
    return list;
}

bool AboutYouPageAdapter::canLearn() const { return engine_->canLearn(); }
bool AboutYouPageAdapter::isLearning() const { return *engine_->isLearning; }

QString AboutYouPageAdapter::lastError() const {
    const auto& error = *engine_->lastError;
    return error ? aboutText(*error) : QString();
}

bool AboutYouPageAdapter::learns() const { return engine_->learns(); }
bool AboutYouPageAdapter::agentUses() const { return engine_->agentUses(); }

QString AboutYouPageAdapter::learnedLine() const {
    const auto& learned = *engine_->learnedAt;
    if (!learned)
        return engine_->learns() ? QStringLiteral("Learns from what you do, a little at a time.") : QStringLiteral("Paused.");
    return QStringLiteral("Last updated ") + aboutText(DisplayText::relative(*learned, clock_->now(), locale_)) +
           QStringLiteral(".");
}

QString AboutYouPageAdapter::emptyText() const {
    return displayQString(engine_->canLearn()
                              ? "Nothing yet. As Daxel learns from your screen it will fill this in: who you work with, "
                                "what you're building, how you like things. You can also add anything yourself."
                              : "Nothing yet. Add anything you'd like the agent to know about you.");
}

QString AboutYouPageAdapter::subtitle() const {
    return displayQString(
        "What Daxel has learned about you. It grows as you use your Mac, and you can change anything.");
}

bool AboutYouPageAdapter::add(const QString& text, const QString& category) {
    const auto trimmed = trimmedText(text);
    const auto chosen = categoryOf(category);
    if (trimmed.empty() || !chosen) return false;
    engine_->add(trimmed, *chosen);
    return true;
}

void AboutYouPageAdapter::edit(const QString& id, const QString& text) {
    const auto fact = factWithID(*engine_, id);
    const auto trimmed = trimmedText(text);
    if (fact && !trimmed.empty() && trimmed != fact->text) engine_->edit(*fact, trimmed);
}

void AboutYouPageAdapter::move(const QString& id, const QString& category) {
    const auto fact = factWithID(*engine_, id);
    const auto chosen = categoryOf(category);
    if (fact && chosen) engine_->move(*fact, *chosen);
}

void AboutYouPageAdapter::remove(const QString& id) {
    if (const auto fact = factWithID(*engine_, id)) engine_->remove(*fact);
}

void AboutYouPageAdapter::clearAll() { engine_->clearAll(); }
void AboutYouPageAdapter::setLearns(bool on) { engine_->setLearns(on); }
void AboutYouPageAdapter::setAgentUses(bool on) { engine_->setAgentUses(on); }
void AboutYouPageAdapter::updateNow() { engine_->learn(true); }

}  // namespace daxel::ui
