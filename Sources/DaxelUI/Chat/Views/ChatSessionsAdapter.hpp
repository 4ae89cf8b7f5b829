#pragma once
// The chat session store as the chat surfaces read it: the history list (its rows in sections,
// what fills it, the search text and the highlight), the current chat as a ChatViewAdapter made
// anew for each chat with the surface's environment, the headers' texts, and the keyboard
// commands of the surface. One adapter per surface: the panel's is compact and may insert into
// other applications, a window's is neither.

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUI/Chat/Views/ChatSurfaces.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Chat/Views/ConversationListView.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QTimer>
#include <QVariantMap>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace daxel::ui {

/// The history list of one surface over the store's list model.
class ConversationListAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showsClearButton READ showsClearButton NOTIFY searchTextChanged)
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)
    Q_PROPERTY(QString messageSymbol READ messageSymbol NOTIFY contentChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY contentChanged)
    Q_PROPERTY(QString highlightedID READ highlightedID NOTIFY highlightChanged)
    Q_PROPERTY(int searchFocusToken READ searchFocusToken NOTIFY searchFocusTokenChanged)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(bool compact READ compact CONSTANT)

public:
    ConversationListAdapter(ConversationListModel& list, std::shared_ptr<const WallClock> clock, bool compact,
                            QObject* parent = nullptr)
        : QObject(parent), list_(list), clock_(std::move(clock)), compact_(compact) {
        observations_.push_back(list_.items().observe([this](const auto&) { rebuild(); }));
        observations_.push_back(list_.isLoading().observe([this](const auto&) { rebuild(); }));
        observations_.push_back(list_.errorMessage().observe([this](const auto&) { rebuild(); }));
        observations_.push_back(list_.searchText().observe([this](const auto&) {
            Q_EMIT searchTextChanged();
            rebuild();
        }));
        observations_.push_back(list_.highlightedID().observe([this](const auto&) { Q_EMIT highlightChanged(); }));
        observations_.push_back(
            list_.searchFocusToken().observe([this](const auto&) { Q_EMIT searchFocusTokenChanged(); }));
        rebuild();
    }

    /// The host's: open a conversation, start a new chat.
    std::function<void(const TypedID<Conversation>&)> onOpen = [](const TypedID<Conversation>&) {};
    std::function<void()> onNew = [] {};

    QString searchText() const { return ChatViews::q(*list_.searchText()); }
    void setSearchText(const QString& text) { list_.setSearchText(text.toStdString()); }
    bool showsClearButton() const { return ConversationListRules::showsClearButton(*list_.searchText()); }
    QString content() const { return content_; }
    QString message() const { return message_; }
    QString messageSymbol() const { return messageSymbol_; }
    QVariantList sections() const { return sections_; }
    QString highlightedID() const {
        return *list_.highlightedID() ? ChatViews::q((*list_.highlightedID())->rawValue) : QString();
    }
    int searchFocusToken() const { return int(*list_.searchFocusToken()); }
    QString selectedID() const { return selectedID_; }
    void setSelectedID(const std::optional<TypedID<Conversation>>& id) {
        const QString next = id ? ChatViews::q(id->rawValue) : QString();
        if (next == selectedID_) return;
        selectedID_ = next;
        Q_EMIT selectedIDChanged();
    }
    bool compact() const { return compact_; }
    const std::vector<ConversationSection>& shownSections() const { return shown_; }

    /// The rows' ages against the clock now; the view calls it while it is on screen. Nothing is
    /// redrawn when every row reads as before.
    Q_INVOKABLE void refreshTimes() { rebuild(true); }
    Q_INVOKABLE void moveHighlight(int offset) { list_.moveHighlight(offset); }
    Q_INVOKABLE void openHighlightedOrFirst() {
        if (const auto id = ConversationListRules::openHighlightedOrFirst(*list_.highlightedID(), list_.sections()))
            onOpen(*id);
    }
    Q_INVOKABLE void open(const QString& id) { onOpen(TypedID<Conversation>(id.toStdString())); }
    Q_INVOKABLE void newChat() { onNew(); }
    Q_INVOKABLE void rename(const QString& id, const QString& title) {
        list_.rename(TypedID<Conversation>(id.toStdString()), title.toStdString());
    }
    Q_INVOKABLE void togglePin(const QString& id) { list_.togglePin(TypedID<Conversation>(id.toStdString())); }
    Q_INVOKABLE void remove(const QString& id) { list_.remove(TypedID<Conversation>(id.toStdString())); }
    /// "Row", "renaming" or "confirmingDelete" for a row, by the view's two states.
    Q_INVOKABLE QString rowState(const QString& id, const QString& renaming, const QString& confirming) const {
        auto opt = [](const QString& s) {
            return s.isEmpty() ? std::nullopt : std::optional(TypedID<Conversation>(s.toStdString()));
        };
        switch (ConversationListRules::rowState(TypedID<Conversation>(id.toStdString()), opt(renaming), opt(confirming))) {
            case ConversationListRules::RowState::confirmingDelete: return "confirmingDelete";
            case ConversationListRules::RowState::renaming: return "renaming";
            default: return "row";
        }
    }
    /// "clear", "controlFill" or "highlight".
    Q_INVOKABLE QString background(bool selected, bool highlighted, bool hovering) const {
        switch (ConversationRowRules::background(selected, highlighted, hovering)) {
            case ConversationRowRules::Background::highlight: return "highlight";
            case ConversationRowRules::Background::controlFill: return "controlFill";
            default: return "clear";
        }
    }
    Q_INVOKABLE QString deleteQuestion(const QString& title) const {
        return ChatViews::q(ConversationListRules::deleteQuestion(title.toStdString()));
    }

Q_SIGNALS:
    void searchTextChanged();
    void contentChanged();
    void highlightChanged();
    void searchFocusTokenChanged();
    void selectedIDChanged();

private:
    static QVariantMap row(const ConversationSummary& item, Date now) {
        const auto& c = item.conversation;
        QVariantList runs;
        const auto detail = ConversationRowRules::detail(item);
        if (detail)
            for (const auto& run : *detail) runs.push_back(QVariantMap{{"text", ChatViews::q(run.text)}, {"isMatch", run.isMatch}});
        QStringList marks;
        for (const auto& m : ConversationRowRules::marks(c)) marks.push_back(ChatViews::q(m));
        return {{"id", ChatViews::q(c.id.rawValue)},
                {"title", ChatViews::q(ChatMarkdown::plainTitle(c.title))},
                {"isPinned", c.isPinned},
                {"pinAction", ChatViews::q(ConversationListRules::pinAction(c.isPinned))},
                {"marks", marks},
                {"time", ChatViews::q(DisplayText::age(c.updatedAt, now))},
                {"hasDetail", detail.has_value()},
                {"detail", runs}};
    }

    void rebuild(bool onlyWhenChanged = false) {
        shown_ = list_.sections();
        const auto kind = ConversationListRules::content(list_.errorMessage()->has_value(), !shown_.empty(),
                                                         *list_.isLoading(), list_.isSearching());
        using K = ConversationListRules::Content;
        static const char* names[] = {"error", "rows", "spinner", "noMatch", "empty"};
        QString content = names[int(kind)];
        QString message = kind == K::error     ? displayQString(**list_.errorMessage())
                   : kind == K::noMatch ? displayQString(ConversationListRules::noMatchMessage(*list_.searchText()))
                   : kind == K::empty   ? displayQString(ConversationListRules::emptyMessage)
                                        : QString();
        QString messageSymbol = ChatViews::q(ConversationListRules::messageSymbol(kind));
        const Date now = clock_->now();
        QVariantList sections;
        for (const auto& section : shown_) {
            QVariantList items;
            for (const auto& item : section.items) items.push_back(row(item, now));
            sections.push_back(QVariantMap{{"title", displayQString(section.title)}, {"items", items}});
        }
        const bool same = sections == sections_ && content_ == content && message_ == message &&
                          messageSymbol_ == messageSymbol;
        sections_ = std::move(sections);
        content_ = std::move(content);
        message_ = std::move(message);
        messageSymbol_ = std::move(messageSymbol);
        if (!same || !onlyWhenChanged) Q_EMIT contentChanged();
    }

    ConversationListModel& list_;
    std::shared_ptr<const WallClock> clock_;
    bool compact_;
    std::vector<ConversationSection> shown_;
    QString content_, message_, messageSymbol_, selectedID_;
    QVariantList sections_;
    std::vector<Observation> observations_;
};

/// One chat surface over the session store.
class ChatSessionsAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* chat READ chat NOTIFY currentChanged)
    Q_PROPERTY(QObject* list READ list CONSTANT)
    Q_PROPERTY(bool isShowingHistory READ isShowingHistory NOTIFY historyChanged)
    Q_PROPERTY(bool compact READ compact CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QVariantMap titleButton READ titleButton NOTIFY headerChanged)
    Q_PROPERTY(QString modelLabel READ modelLabel NOTIFY headerChanged)
    Q_PROPERTY(QString modelAccessibleName READ modelAccessibleName NOTIFY headerChanged)
    Q_PROPERTY(QStringList modelOptions READ modelOptions NOTIFY headerChanged)
    Q_PROPERTY(int modelIndex READ modelIndex NOTIFY headerChanged)
    Q_PROPERTY(bool windowShortcuts READ windowShortcuts CONSTANT)

public:
    /// What the panel does for the chat: close itself, and open the chat window.
    struct PanelHooks {
        std::function<void()> dismiss = [] {};
        std::function<void()> openChatWindow = [] {};
    };

    /// A panel surface when `panel` is given, else a window's.
    ChatSessionsAdapter(std::shared_ptr<ChatSessionStore> sessions, std::optional<PanelHooks> panel = std::nullopt,
                        QObject* parent = nullptr)
        : QObject(parent),
          sessions_(std::move(sessions)),
          panel_(std::move(panel)),
          list_(sessions_->list(), sessions_->dependencies().clock, panel_.has_value(), this) {
        list_.onOpen = [this](const TypedID<Conversation>& id) { sessions_->open(id); };
        list_.onNew = [this] { sessions_->newChat(); };
        observations_.push_back(sessions_->current().observe([this](const auto&) { follow(); }));
        observations_.push_back(sessions_->isShowingHistory().observe([this](const auto&) {
            Q_EMIT historyChanged();
            Q_EMIT headerChanged();
        }));
        follow();
    }

    const std::shared_ptr<ChatSessionStore>& sessions() const { return sessions_; }
    ChatViewAdapter* currentAdapter() const { return chat_.get(); }
    QObject* chat() const { return chat_.get(); }
    QObject* list() { return &list_; }
    ConversationListAdapter& listAdapter() { return list_; }
    bool isShowingHistory() const { return *sessions_->isShowingHistory(); }
    bool compact() const { return panel_.has_value(); }
    /// Whether the window header's own shortcuts are on; off where the window's menus carry them.
    bool windowShortcuts() const { return windowShortcuts_; }
    void setWindowShortcuts(bool on) { windowShortcuts_ = on; }
    QString title() const { return displayQString(current()->title()); }
    /// The panel's title button: "symbol", "text", "downChevron", "accessibleName", "help".
    QVariantMap titleButton() const {
        const auto b = ChatHeaderRules::titleButton(isShowingHistory(), current()->title());
        return {{"symbol", ChatViews::q(b.symbol)},
                {"text", displayQString(b.text)},
                {"downChevron", b.showsDownChevron},
                {"accessibleName", displayQString(b.accessibilityLabel)},
                {"help", displayQString(b.help)}};
    }
    QString modelLabel() const { return ChatViews::q(current()->selectedModelLabel()); }
    QString modelAccessibleName() const {
        return ChatViews::q(ChatHeaderRules::modelMenuAccessibilityLabel(modelLabel().toStdString()));
    }
    QStringList modelOptions() const {
        QStringList out;
        std::vector<std::string> labels;
        for (const auto& o : current()->modelOptions()) labels.push_back(o.label);
        for (const auto& label : ChatHeaderRules::modelOptions(std::move(labels))) out.push_back(ChatViews::q(label));
        return out;
    }
    int modelIndex() const { return int(current()->selectedModelOption()); }

    Q_INVOKABLE void selectModel(int index) {
        if (index >= 0) current()->selectModelOption(std::size_t(index));
    }
    Q_INVOKABLE void newChat() { sessions_->newChat(); }
    Q_INVOKABLE void toggleHistory() { sessions_->toggleHistory(); }
    Q_INVOKABLE void focusSearch() { sessions_->list().focusSearch(); }
    Q_INVOKABLE void openChatWindow() {
        if (panel_) panel_->openChatWindow();
    }
    /// Each time a window shows the workspace.
    Q_INVOKABLE void refreshList() { sessions_->list().refresh(); }
    /// An icon button's tooltip, in the platform's wording.
    Q_INVOKABLE QString iconHelp(const QString& label, const QString& shortcut) const {
        return displayQString(ChatHeaderRules::iconHelp(label.toStdString(), shortcut.toStdString()));
    }
    Q_INVOKABLE QString help(const QString& text) const { return displayQString(text.toStdString()); }

    /// A keyboard command of the surface's composer, by name: "" when not handled, else what the
    /// window around the chat is to do ("none", "clearFocus", "nextKeyView", "previousKeyView").
    /// The panel closes itself or opens the chat window here.
    Q_INVOKABLE QString handle(const QString& name) {
        const auto command = commandNamed(name.toStdString());
        if (!command) return {};
        const auto outcome = handle(*command);
        if (!outcome.handled) return {};
        switch (outcome.effect) {
            case ChatWindowEffect::dismiss:
                if (panel_) panel_->dismiss();
                return "none";
            case ChatWindowEffect::openWindow:
                if (panel_) panel_->openChatWindow();
                return "none";
            case ChatWindowEffect::clearFocus: return "clearFocus";
            case ChatWindowEffect::nextKeyView: return "nextKeyView";
            case ChatWindowEffect::previousKeyView: return "previousKeyView";
            default: return "none";
        }
    }
    ChatKeyOutcome handle(ChatKeyCommand command) {
        if (panel_) return ChatSurfaceKeys::panel(command, *sessions_);
        return ChatSurfaceKeys::window(command, *sessions_, *current());
    }

    static std::optional<ChatKeyCommand> commandNamed(const std::string& name) {
        for (auto c : {ChatKeyCommand::send, ChatKeyCommand::editLast, ChatKeyCommand::escape, ChatKeyCommand::newChat,
                       ChatKeyCommand::focusSearch, ChatKeyCommand::stop, ChatKeyCommand::openInWindow,
                       ChatKeyCommand::nextMode, ChatKeyCommand::previousMode})
            if (ComposerRules::commandName(c) == name) return c;
        return std::nullopt;
    }

Q_SIGNALS:
    void currentChanged();
    void historyChanged();
    void headerChanged();

private:
    std::shared_ptr<ChatViewModel> current() const { return *sessions_->current(); }

    /// A new adapter for a new current chat, with this surface's environment and copy action.
    void follow() {
        const auto chat = current();
        if (chat_ && chat_->chat() == chat) return;
        chatObservations_.clear();
        ChatEnvironment environment;
        environment.isCompact = compact();
        environment.allowsInsert = compact();
        environment.copy = [weak = std::weak_ptr<ChatViewModel>(chat)](const std::string& text) { chatCopy(weak, text); };
        auto next = std::make_unique<ChatViewAdapter>(chat, std::move(environment));
        chatObservations_.push_back(chat->conversation().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(chat->modelChoice().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(chat->standardModelID().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(chat->strongerModelID().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(chat->offersAnthropicModels().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(chat->providerModels().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(
            chat->providerModelChoice().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        chatObservations_.push_back(chat->fieldContext().observe([this](const auto&) { Q_EMIT headerChanged(); }));
        previous_ = std::move(chat_);
        chat_ = std::move(next);
        list_.setSelectedID(chat->conversationID());
        chatObservations_.push_back(chat->conversation().observe([this](const auto&) {
            list_.setSelectedID(current()->conversationID());
        }));
        Q_EMIT currentChanged();
        Q_EMIT headerChanged();
        // The views let go of the old chat's adapter in this pass; it goes in the next one, and
        // with it what its views drew. The heap's free pages then go back to the system, so a
        // long conversation left does not stay in the process's size.
        if (previous_) {
            previous_.release()->deleteLater();
            QTimer::singleShot(0, this, [] { releaseFreeMemory(); });
        }
    }
    static void releaseFreeMemory() {
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
    }
    std::shared_ptr<ChatSessionStore> sessions_;
    std::optional<PanelHooks> panel_;
    bool windowShortcuts_ = true;
    ConversationListAdapter list_;
    std::unique_ptr<ChatViewAdapter> chat_, previous_;
    std::vector<Observation> observations_, chatObservations_;
};

}  // namespace daxel::ui
