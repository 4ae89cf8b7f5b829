#pragma once
// One chat as its QML views read it: the composer's state, the transcript as keyed rows (one map
// per turn holding everything its view decides by the rules of ChatMessageViews.hpp), the scroll
// anchor and the counters, the surface's environment, and the chat's operations. Rows are
// rebuilt when the transcript, the streaming flag or the field change; only the turns whose map
// differs are signalled.

#include "DaxelUI/AppKit/ObservedAdapter.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Views/ChatAnnouncementGate.hpp"
#include "DaxelUI/Chat/ViewModels/ChatViewModel.hpp"
#include "DaxelUI/Chat/Views/ChatComposer.hpp"
#include "DaxelUI/Chat/Views/ChatMarkdownAdapter.hpp"
#include "DaxelUI/Chat/Views/ChatMessageViews.hpp"
#include "DaxelUI/Chat/Views/ChatRowsModel.hpp"
#include "DaxelUI/Chat/Views/ChatSurfaces.hpp"
#include "DaxelUI/Chat/Views/ChipFlowItem.hpp"
#include "DaxelUI/Chat/Views/ComposerController.hpp"

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

namespace daxel::ui {

namespace ChatViews {

/// The chat's own QML types in "Daxel.Chat" 1.0: ChipFlow, ChatRows, ComposerController,
/// ChatAnnouncementGate and ChatMarkdownModel.
inline void install() {
    static const bool registered = [] {
        ChipFlowItem::install();
        ChatAnnouncementGate::install();
        ChatRowsModel::install();
        ComposerController::install();
        qmlRegisterType<ChatMarkdownAdapter>("Daxel.Chat", 1, 0, "ChatMarkdownModel");
        return true;
    }();
    (void)registered;
}

inline QString q(const std::string& text) { return QString::fromStdString(text); }

inline QColor color(const ThemeColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity)); }

/// One tool step as its row draws it.
inline QVariantMap stepRow(const ChatToolStep& step) {
    return {{"id", q(step.id())},
            {"line", q(step.line())},
            {"symbol", q(ToolStepPresentation::symbol(step.call.name))},
            {"running", step.isRunning()}};
}

/// What the turn view draws of one turn. `fieldContext` is the chat's, for the draft cards'
/// Insert help.
inline QVariantMap turnRow(const ChatTurn& turn, bool isLast, bool isLastUserTurn, bool canRegenerate, bool isStreaming,
                           const std::optional<FieldDescriptor>& fieldContext) {
    QVariantMap row;
    row["id"] = q(turn.id);
    row["isUser"] = turn.role != ChatTurn::Role::assistant;
    row["isLast"] = isLast;
    row["isLastUserTurn"] = isLastUserTurn;
    row["pending"] = turn.state.is<ChatTurn::State::Pending>();
    if (turn.role != ChatTurn::Role::assistant) {
        // A question is drawn as far as a reply is, in the same bounded pieces.
        const std::string text = turn.text();
        const auto shown = ChatTextLayout::shown(text);
        row["text"] = q(std::string(shown.text));
        QStringList pieces;
        for (const auto piece : ChatTextLayout::pieces(shown.text)) pieces.push_back(q(std::string(piece)));
        row["pieces"] = pieces;
        const std::string note = shown.hiddenBytes > 0 ? ChatTextLayout::hiddenNote(shown.hiddenBytes, "question") : "";
        row["cutNote"] = q(note);
        row["accessibleName"] = q("You said: " + std::string(shown.text) + (note.empty() ? "" : " " + note));
        return row;
    }
    QVariantList segments;
    const bool streaming = turn.state.is<ChatTurn::State::Streaming>();
    for (std::size_t index = 0; index < turn.segments.size(); ++index) {
        const auto& segment = turn.segments[index];
        QVariantMap s;
        if (const auto* t = std::get_if<ChatSegment::Text>(&segment.value)) {
            // Only the start of a long reply is handed to its view, which draws part of that;
            // the text still arriving shows with the marks it has opened closed.
            const bool arriving = streaming && index + 1 == turn.segments.size();
            const std::string_view handed = ChatTextLayout::handed(t->text);
            const std::size_t omitted = t->text.size() - handed.size();
            std::string visible = ChatTurnRules::visibleText(handed);
            if (arriving) visible = ChatTurnRules::withOpenMarksClosed(std::move(visible));
            s["kind"] = "text";
            s["text"] = q(visible);
            s["omittedBytes"] = qint64(omitted);
            s["arriving"] = arriving;
            std::string said = "Daxel said: " + ChatTextLayout::spokenReply(arriving ? ChatTurnRules::settledText(t->text) : t->text);
            while (said.back() == ' ') said.pop_back();
            s["accessibleName"] = q(said);
        } else if (const auto* tools = std::get_if<ChatSegment::Tools>(&segment.value)) {
            s["kind"] = "tools";
            QVariantList steps;
            for (const auto& step : tools->steps) steps.push_back(stepRow(step));
            s["steps"] = steps;
            s["running"] = ToolStepsRules::anyRunning(tools->steps);
            const std::string summary = ToolStepPresentation::summary(tools->steps);
            s["summary"] = q(summary);
            s["summarySymbol"] = q(ToolStepsRules::summarySymbol(tools->steps));
            s["accessibleName"] = q("Steps: " + summary);
        } else if (const auto* draft = std::get_if<ChatSegment::Draft>(&segment.value)) {
            s["kind"] = "draft";
            // A draft too long to show is shown as far as a reply is, not to be edited; Copy and
            // Insert take it whole.
            const auto shown = ChatTextLayout::shown(draft->draft.text);
            s["text"] = q(std::string(shown.text));
            if (shown.hiddenBytes > 0) {
                QStringList pieces;
                for (const auto piece : ChatTextLayout::pieces(shown.text)) pieces.push_back(q(std::string(piece)));
                s["pieces"] = pieces;
                s["cutNote"] = q(ChatTextLayout::hiddenNote(shown.hiddenBytes, "draft"));
            }
            s["purpose"] = q(draft->draft.purpose);
            s["insertHelp"] = q(DraftCardRules::insertHelp(fieldContext, draft->draft));
        }
        segments.push_back(s);
    }
    row["segments"] = segments;
    row["thinking"] = turn.isAwaitingOutput();

    const auto notice = ChatTurnRules::notice(turn);
    row["hasNotice"] = notice.has_value();
    if (notice) {
        row["noticeMessage"] = q(notice->message);
        row["noticeProblem"] = notice->isProblem;
        row["noticeSymbol"] = q(NoticeRules::symbol(*notice));
        row["noticeLink"] = q(NoticeRules::settingsLink(*notice).value_or(""));
        row["noticeTab"] = notice->settingsTab ? q(std::string(SettingsTabs::rawValue(*notice->settingsTab))) : QString();
    }
    const auto matches = ChatTurnRules::fallbackMatches(turn);
    row["showsMatches"] = matches.has_value();
    QVariantList matchRows;
    if (matches)
        for (const auto& m : *matches)
            matchRows.push_back(QVariantMap{{"excerpt", q(m.excerpt)},
                                            {"app", q(m.appName)},
                                            {"time", q(m.time)},
                                            {"memoryID", m.memoryID ? q(m.memoryID->rawValue) : QString()},
                                            {"sourceID", q(m.sourceRecordID.rawValue)},
                                            {"accessibleName", q(m.appName + ", " + m.time + ": " + m.excerpt)}});
    row["matches"] = matchRows;
    row["noMatchesText"] = matches && matches->empty() ? q(ChatTurnRules::noFallbackMatches) : QString();
    const auto state = ChatTurnRules::stateLine(turn, isLast, canRegenerate);
    row["stateKind"] = state.kind == ChatTurnRules::StateLine::Kind::none      ? "none"
                       : state.kind == ChatTurnRules::StateLine::Kind::stopped ? "stopped"
                                                                               : "retry";
    row["stateText"] = q(state.text);
    row["stateSymbol"] = q(state.symbol);
    row["stateRetry"] = state.offersRetry;

    const auto actions = ChatTurnRules::actionRow(turn, isLast, canRegenerate);
    row["actionPresent"] = actions.present;
    row["actionCopy"] = actions.copy;
    row["actionRegenerate"] = actions.regenerate;
    row["modelLabel"] = q(actions.modelLabel.value_or(""));
    row["usageHelp"] = q(actions.usageHelp);

    QVariantList followUps;
    for (const auto& f : ChatTurnRules::followUps(turn, isLast, isStreaming)) followUps.push_back(q(f));
    row["followUps"] = followUps;
    return row;
}

}  // namespace ChatViews

class ChatViewAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY composerChanged)
    Q_PROPERTY(QVariantMap sendButton READ sendButton NOTIFY composerChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY stateChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY stateChanged)
    Q_PROPERTY(bool isEditingLastMessage READ isEditingLastMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasTurns READ hasTurns NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap fieldChip READ fieldChip NOTIFY stateChanged)
    Q_PROPERTY(bool canEditLast READ canEditLast NOTIFY stateChanged)
    Q_PROPERTY(bool canRegenerate READ canRegenerate NOTIFY stateChanged)
    Q_PROPERTY(int focusToken READ focusToken NOTIFY stateChanged)
    Q_PROPERTY(int scrollToken READ scrollToken NOTIFY scrollTokenChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY scrollChanged)
    Q_PROPERTY(bool hasUnseenContent READ hasUnseenContent NOTIFY scrollChanged)
    Q_PROPERTY(bool isCompact READ isCompact WRITE setCompact NOTIFY environmentChanged)
    Q_PROPERTY(bool allowsInsert READ allowsInsert WRITE setAllowsInsert NOTIFY environmentChanged)
    Q_PROPERTY(QObject* turns READ turns CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY stateChanged)
    Q_PROPERTY(QStringList examples READ examples NOTIFY stateChanged)
    Q_PROPERTY(QStringList hints READ hints NOTIFY footerChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY footerChanged)
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY footerChanged)
    /// The last line the chat spoke, for the transcript's announcement to screen readers.
    Q_PROPERTY(QString spokenLine READ spokenLine NOTIFY lineSpoken)

public:
    ChatViewAdapter(std::shared_ptr<ChatViewModel> chat, ChatEnvironment environment, QObject* parent = nullptr)
        : QObject(parent), chat_(std::move(chat)), environment_(std::move(environment)) {
        turns_.setKeyName("id");
        auto& c = *chat_;
        observations_.push_back(c.composerText().observe([this](const auto&) { Q_EMIT composerChanged(); }));
        observations_.push_back(c.isStreaming().observe([this](const auto&) {
            Q_EMIT composerChanged();
            changed();
        }));
        observations_.push_back(c.transcriptRevision().observe([this](const auto&) { changed(); }));
        observations_.push_back(c.isEditingLastMessage().observe([this](const auto&) { Q_EMIT stateChanged(); }));
        observations_.push_back(c.fieldContext().observe([this](const auto&) { changed(); }));
        observations_.push_back(c.conversation().observe([this](const auto&) { changed(); }));
        observations_.push_back(c.focusToken().observe([this](const auto&) { Q_EMIT stateChanged(); }));
        observations_.push_back(c.scrollToken().observe([this](const auto&) { Q_EMIT scrollTokenChanged(); }));
        observations_.push_back(c.scroll().observe([this](const auto&) { Q_EMIT scrollChanged(); }));
        observations_.push_back(c.examples().observe([this](const auto&) { Q_EMIT stateChanged(); }));
        observations_.push_back(c.toast().observe([this](const auto&) { Q_EMIT footerChanged(); }));
        observations_.push_back(c.notice().observe([this](const auto&) { Q_EMIT footerChanged(); }));
        observations_.push_back(c.spokenLine().observe([this](const auto&) { Q_EMIT lineSpoken(); }));
        connect(this, &ChatViewAdapter::stateChanged, this, &ChatViewAdapter::footerChanged);
        connect(this, &ChatViewAdapter::environmentChanged, this, &ChatViewAdapter::footerChanged);
        rebuildRows();
    }

    const std::shared_ptr<ChatViewModel>& chat() const { return chat_; }
    ChatRowsModel& turnRows() { return turns_; }
    QObject* turns() { return &turns_; }

    QString composerText() const { return ChatViews::q(*chat_->composerText()); }
    void setComposerText(const QString& text) { chat_->setComposerText(text.toStdString()); }
    QVariantMap sendButton() const {
        const auto b = ComposerRules::sendButton(*chat_->isStreaming(), *chat_->composerText());
        return {{"symbol", ChatViews::q(b.symbol)},
                {"symbolSize", b.symbolSize},
                {"fill", ChatViews::color(b.fill)},
                {"symbolColor", ChatViews::color(b.symbolColor)},
                {"enabled", b.enabled},
                {"help", displayQString(b.help)},
                {"accessibleName", ChatViews::q(b.accessibilityLabel)},
                {"stopShortcut", b.stopShortcut}};
    }
    QString placeholder() const {
        return ChatViews::q(ComposerRules::placeholder(*chat_->isEditingLastMessage(), chat_->fieldContext()->has_value(),
                                                       !chat_->transcript().isEmpty()));
    }
    bool isStreaming() const { return *chat_->isStreaming(); }
    bool isEditingLastMessage() const { return *chat_->isEditingLastMessage(); }
    bool hasTurns() const { return !chat_->transcript().isEmpty(); }
    /// Empty without a field; else "description", "app" and "accessibleName".
    QVariantMap fieldChip() const {
        const auto& field = *chat_->fieldContext();
        if (!field) return {};
        const auto chip = ComposerRules::fieldChip(*field);
        return {{"description", ChatViews::q(chip.description)},
                {"app", ChatViews::q(chip.app)},
                {"accessibleName", ChatViews::q(chip.accessibilityLabel)}};
    }
    bool canEditLast() const { return chat_->canEditLast(); }
    bool canRegenerate() const { return chat_->canRegenerate(); }
    int focusToken() const { return int(*chat_->focusToken()); }
    int scrollToken() const { return int(*chat_->scrollToken()); }
    bool isPinned() const { return chat_->scroll()->isPinned(); }
    bool hasUnseenContent() const { return chat_->scroll()->hasUnseenContent(); }

    bool isCompact() const { return environment_.isCompact; }
    void setCompact(bool compact) {
        if (compact == environment_.isCompact) return;
        environment_.isCompact = compact;
        Q_EMIT environmentChanged();
    }
    bool allowsInsert() const { return environment_.allowsInsert; }
    void setAllowsInsert(bool allows) {
        if (allows == environment_.allowsInsert) return;
        environment_.allowsInsert = allows;
        Q_EMIT environmentChanged();
    }

    QString emptyTitle() const { return displayQString(ChatEmptyStateRules::title(*chat_->fieldContext())); }
    QString emptySubtitle() const {
        return displayQString(
            ChatEmptyStateRules::subtitle(chat_->fieldContext()->has_value(), !chat_->examples()->empty()));
    }
    QStringList examples() const {
        QStringList out;
        for (const auto& e : *chat_->examples()) out.push_back(ChatViews::q(e));
        return out;
    }
    QStringList hints() const {
        QStringList out;
        for (const auto& h : ChatFooterRules::hints(*chat_->isStreaming(), chat_->canEditLast(), environment_.isCompact))
            out.push_back(displayQString(h));
        return out;
    }
    QString spokenLine() const { return QString::fromStdString(chat_->spokenLine()->text); }
    QString toast() const { return chat_->toast()->has_value() ? displayQString(**chat_->toast()) : QString(); }
    /// Empty without a notice; else "message", "isProblem", "link" and "tab".
    QVariantMap notice() const {
        const auto& n = *chat_->notice();
        if (!n) return {};
        return {{"message", displayQString(n->message)},
                {"isProblem", n->isProblem},
                {"link", displayQString(NoticeRules::settingsLink(*n).value_or(""))},
                {"tab", n->settingsTab ? ChatViews::q(std::string(SettingsTabs::rawValue(*n->settingsTab))) : QString()}};
    }
    /// An example question of the empty state: replaces the composer's text and sends it;
    /// nothing while a reply streams.
    Q_INVOKABLE void sendExample(const QString& text) { chat_->send(text.toStdString()); }
    Q_INVOKABLE void dismissNotice() { chat_->dismissNotice(); }
    /// The copy action of the surface around this chat.
    Q_INVOKABLE void copyText(const QString& text) { environment_.copy(text.toStdString()); }

    Q_INVOKABLE void send() { chat_->send(); }
    Q_INVOKABLE void sendText(const QString& text) { chat_->send(text.toStdString()); }
    Q_INVOKABLE void stop() { chat_->stop(); }
    Q_INVOKABLE void regenerate() { chat_->regenerate(); }
    Q_INVOKABLE void beginEditingLast() { chat_->beginEditingLast(); }
    Q_INVOKABLE void jumpToLatest() { chat_->jumpToLatest(); }
    Q_INVOKABLE void reportViewport(double distanceFromBottom, double contentHeight) {
        chat_->viewportChanged(distanceFromBottom, contentHeight);
    }
    // The rules the views ask with every input given, so that their bindings follow each one.
    Q_INVOKABLE bool showsEditButton(bool hovering, bool isLast, bool isLastUserTurn, bool canEditLast) const {
        return ChatTurnRules::showsEditButton(hovering, isLast, isLastUserTurn, canEditLast);
    }
    Q_INVOKABLE bool insertEnabled(bool inserting, const QString& text) const {
        return DraftCardRules::insertEnabled(inserting, text.toStdString());
    }
    Q_INVOKABLE double draftEditorHeight(double contentHeight) const { return DraftCardRules::editorHeight(contentHeight); }
    Q_INVOKABLE double composerFrameHeight(bool compact, double measured) const {
        return ComposerRules::frameHeight(compact, measured);
    }
    /// The turn's copy action: its reply without citation markers, then "Copied.".
    Q_INVOKABLE void copyTurn(const QString& turnID) {
        if (const ChatTurn* turn = find(turnID)) chat_->copy(*turn);
    }
    Q_INVOKABLE void copyDraft(const QString& text) { chat_->copyDraft(text.toStdString()); }
    /// Copies the whole proposed text of the draft at `segment` of the turn (a card too long to
    /// show whole holds only its start).
    Q_INVOKABLE void copyWholeDraft(const QString& turnID, int segment) {
        if (const DraftProposal* draft = draftAt(turnID, segment)) chat_->copyDraft(draft->text);
    }
    /// Inserts the card's text for the draft at `segment` of the turn; `done` (a function) is
    /// called when the insertion has returned, whatever its outcome.
    Q_INVOKABLE void insertDraft(const QString& turnID, int segment, const QString& text, QJSValue done) {
        insert(draftAt(turnID, segment), [&](const DraftProposal&) { return text.toStdString(); }, std::move(done));
    }
    /// Inserts the whole proposed text of the draft at `segment` of the turn.
    Q_INVOKABLE void insertWholeDraft(const QString& turnID, int segment, QJSValue done) {
        insert(draftAt(turnID, segment), [](const DraftProposal& draft) { return draft.text; }, std::move(done));
    }
    /// A notice's settings link, by the tab's raw value.
    Q_INVOKABLE void openSettings(const QString& tab) {
        if (const auto t = SettingsTabs::fromRawValue(tab.toStdString())) chat_->actions.openSettings(*t);
    }
    /// A match under an answer that fell back: the memory in Memory, else the capture in Activity.
    Q_INVOKABLE void openMatch(const QString& memoryID, const QString& sourceID) {
        if (!memoryID.isEmpty() && chat_->actions.showMemory)
            chat_->actions.showMemory(TypedID<Memory>(memoryID.toStdString()));
        else if (!sourceID.isEmpty() && chat_->actions.showSource)
            chat_->actions.showSource(TypedID<SourceRecord>(sourceID.toStdString()));
    }
    /// A link of reply text; only web and mail addresses reach the opener.
    Q_INVOKABLE void openURL(const QString& url) {
        if (ChatLinkRoute::of(url.toStdString()).kind == ChatLinkRoute::Kind::open) chat_->actions.openURL(url.toStdString());
    }
    Q_INVOKABLE void copyCode(const QString& code) { environment_.copy(code.toStdString()); }

Q_SIGNALS:
    void composerChanged();
    void stateChanged();
    void scrollTokenChanged();
    void scrollChanged();
    void environmentChanged();
    void footerChanged();
    /// The chat spoke: `spokenLine` holds the line, once more even when in the same words.
    void lineSpoken();

private:
    const DraftProposal* draftAt(const QString& turnID, int segment) const {
        const ChatTurn* turn = find(turnID);
        if (!turn || segment < 0 || std::size_t(segment) >= turn->segments.size()) return nullptr;
        const auto* d = std::get_if<ChatSegment::Draft>(&turn->segments[std::size_t(segment)].value);
        return d ? &d->draft : nullptr;
    }
    template <class TextOf>
    void insert(const DraftProposal* draft, TextOf&& textOf, QJSValue done) {
        if (!draft) {
            if (done.isCallable()) done.call();
            return;
        }
        QPointer<ChatViewAdapter> self(this);
        chat_->insert(*draft, textOf(*draft), [self, done]() mutable {
            if (self && done.isCallable()) done.call();
        });
    }
    const ChatTurn* find(const QString& turnID) const {
        const std::string id = turnID.toStdString();
        for (const auto& turn : chat_->transcript().turns)
            if (turn.id == id) return &turn;
        return nullptr;
    }

    void changed() {
        rebuildRows();
        Q_EMIT stateChanged();
    }

    void rebuildRows() {
        const auto& transcript = chat_->transcript();
        const ChatTurn* lastUser = transcript.lastUserTurn();
        const bool canRegenerate = chat_->canRegenerate();
        const bool streaming = *chat_->isStreaming();
        std::vector<QVariantMap> rows;
        rows.reserve(transcript.turns.size());
        for (std::size_t i = 0; i < transcript.turns.size(); ++i) {
            const auto& turn = transcript.turns[i];
            rows.push_back(ChatViews::turnRow(turn, i + 1 == transcript.turns.size(), lastUser && lastUser->id == turn.id,
                                              canRegenerate, streaming, *chat_->fieldContext()));
        }
        turns_.setRowMaps(std::move(rows));
    }

    std::shared_ptr<ChatViewModel> chat_;
    ChatEnvironment environment_;
    ChatRowsModel turns_;
    std::vector<Observation> observations_;
};

}  // namespace daxel::ui
