#include "DaxelUI/Chat/ViewModels/ChatViewModel.hpp"

#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <utility>

namespace daxel::ui {

std::optional<ChatDependencies> ChatDependencies::make(const DaxelServices& services,
                                                       MonotonicClock::Duration deltaInterval, MainActor& main,
                                                       std::shared_ptr<Scheduler> scheduler) {
    if (!services.agent || !services.conversations) return std::nullopt;
    return ChatDependencies{services.agent,      services.conversations, services.store,
                            services.settings,   services.inserter,      services.fieldFocus,
                            services.clock,      deltaInterval,          &main,
                            std::move(scheduler)};
}

std::string_view ChatViewModel::rawValue(ModelChoice choice) {
    return choice == ModelChoice::stronger ? "stronger" : "standard";
}

ChatViewModel::ChatViewModel(ChatDependencies dependencies, ConversationOrigin origin,
                             std::optional<Conversation> conversation)
    : id_(makeUUIDString()),
      standardModelID_(std::string(ModelDefaults::anthropicAgent)),
      strongerModelID_(std::string(ModelDefaults::anthropicAgentEscalated)),
      dependencies_(std::move(dependencies)),
      origin_(conversation ? conversation->origin : std::move(origin)) {
    conversation_.set(std::move(conversation));
    if (const auto* field = std::get_if<ConversationOrigin::FieldAssist>(&origin_.value))
        fieldContext_.set(field->field);
}

void ChatViewModel::replaceTranscript(ChatTranscript transcript) {
    transcript_ = std::move(transcript);
    transcriptRevision_.set(*transcriptRevision_ + 1);
}

void ChatViewModel::viewportChanged(double distanceFromBottom, double contentHeight) {
    ChatScrollAnchor anchor = *scroll_;
    anchor.viewportChanged(distanceFromBottom, contentHeight);
    scroll_.set(anchor);
}

void ChatViewModel::load(Done done) {
    const AppSettings settings = dependencies_.settings->current();
    standardModelID_.set(settings.agent.defaultModelID.value_or(std::string(ModelDefaults::anthropicAgent)));
    strongerModelID_.set(settings.agent.escalatedModelID.value_or(std::string(ModelDefaults::anthropicAgentEscalated)));
    if (!*conversation_) {
        loadExamples(reportLoaded(std::move(done)));
        return;
    }
    isLoading_.set(true);
    struct Stored {
        std::optional<Conversation> conversation;
        std::vector<ChatMessage> messages;
    };
    const TypedID<Conversation> id = (*conversation_)->id;
    std::function<Stored()> blocking = [store = dependencies_.conversations, id] {
        Stored stored;
        stored.conversation = store->conversation(id);
        stored.messages = store->messages(id, messageLimit, std::nullopt);
        return stored;
    };
    auto weak = self_.handle();
    dependencies_.main->runBlocking<Stored>(
        std::move(blocking),
        [weak, done](Stored stored) {
            ChatViewModel* chat = weak.get();
            if (!chat) {
                if (done) done();
                return;
            }
            if (stored.conversation) {
                if (const auto* field = std::get_if<ConversationOrigin::FieldAssist>(&stored.conversation->origin.value))
                    chat->fieldContext_.set(field->field);
                chat->conversation_.set(std::move(stored.conversation));
            }
            if (!*chat->isStreaming_) chat->replaceTranscript(ChatTranscript::build(stored.messages));
            chat->finishLoad(done);
        },
        [weak, done](std::exception_ptr error) {
            ChatViewModel* chat = weak.get();
            if (!chat) {
                if (done) done();
                return;
            }
            chat->notice_.set(ChatNotice{"Couldn't load this chat: " + DisplayText::errorMessage(error), true, std::nullopt});
            chat->finishLoad(done);
        });
}

void ChatViewModel::finishLoad(Done done) {
    const auto& modelID = (*conversation_)->modelID;
    if (modelID && *modelID == *strongerModelID_ && *strongerModelID_ != *standardModelID_)
        modelChoice_.set(ModelChoice::stronger);
    isLoading_.set(false);
    loadExamples(reportLoaded(std::move(done)));
}

ChatViewModel::Done ChatViewModel::reportLoaded(Done done) {
    return [weak = self_.handle(), done = std::move(done)] {
        if (ChatViewModel* chat = weak.get()) {
            chat->layoutMayHaveChanged();
            chat->requestScrollToBottom(true);
        }
        if (done) done();
    };
}

void ChatViewModel::loadExamples(Done done) {
    if (*fieldContext_) {
        examples_.set(ChatSuggestions::fieldExamples(**fieldContext_));
        if (done) done();
        return;
    }
    const Date now = dependencies_.clock->now();
    const DateInterval week = DateInterval::between(now.adding(-exampleWindowSeconds), now);

    // The four reads run at once; their results are applied together after the last one.
    struct Gathered {
        std::vector<SourceRecord> recent;
        std::vector<Node> people;
        std::vector<Node> projects;
        std::vector<Memory> commitments;
        int remaining = 4;
    };
    auto gathered = std::make_shared<Gathered>();
    auto weak = self_.handle();
    auto finishOne = [weak, gathered, now, done] {
        if (--gathered->remaining > 0) return;
        if (ChatViewModel* chat = weak.get())
            chat->examples_.set(ChatSuggestions::examples(gathered->recent, gathered->people, gathered->projects,
                                                          gathered->commitments, now, GregorianCalendar::current(),
                                                          std::string(DaxelPaths::bundleIdentifier)));
        if (done) done();
    };
    auto read = [this, finishOne]<class T>(std::function<std::vector<T>()> query, std::vector<T> Gathered::*slot,
                                           std::shared_ptr<Gathered> into) {
        dependencies_.main->runBlocking<std::vector<T>>(
            std::move(query),
            [finishOne, slot, into](std::vector<T> rows) {
                (*into).*slot = std::move(rows);
                finishOne();
            },
            [finishOne](std::exception_ptr) { finishOne(); });
    };
    auto store = dependencies_.store;

    ActivityQuery recent;
    recent.within = week;
    recent.limit = 60;
    read(std::function<std::vector<SourceRecord>()>([store, recent] { return store->activity(recent); }),
         &Gathered::recent, gathered);

    NodeQuery people;
    people.kinds = std::set<NodeKind>{NodeKind::person};
    people.limit = 40;
    read(std::function<std::vector<Node>()>([store, people] { return store->nodes(people); }), &Gathered::people,
         gathered);

    NodeQuery projects;
    projects.kinds = std::set<NodeKind>{NodeKind::project};
    projects.limit = 40;
    read(std::function<std::vector<Node>()>([store, projects] { return store->nodes(projects); }),
         &Gathered::projects, gathered);

    MemoryQuery commitments;
    commitments.kinds = std::set<MemoryKind>{MemoryKind::commitment};
    commitments.statuses = {MemoryStatus::active};
    commitments.updatedWithin = week;
    commitments.limit = 5;
    read(std::function<std::vector<Memory>()>([store, commitments] { return store->memories(commitments); }),
         &Gathered::commitments, gathered);
}

std::string ChatViewModel::title() const {
    if (*conversation_) return (*conversation_)->title;
    if (*fieldContext_) return "Fill \u201C" + (*fieldContext_)->bestDescription() + "\u201D";
    return "New chat";
}

bool ChatViewModel::isBlank() const {
    return !*conversation_ && transcript_.isEmpty() && composerText_->empty() && !*isStreaming_;
}

std::optional<TypedID<Conversation>> ChatViewModel::conversationID() const {
    if (*conversation_) return (*conversation_)->id;
    return std::nullopt;
}

const std::string& ChatViewModel::selectedModelID() const {
    return *modelChoice_ == ModelChoice::stronger ? *strongerModelID_ : *standardModelID_;
}

bool ChatViewModel::canRegenerate() const {
    return !*isStreaming_ && transcript_.lastAssistantTurn() != nullptr && conversation_->has_value();
}

bool ChatViewModel::canEditLast() const {
    if (*isStreaming_) return false;
    const ChatTurn* last = transcript_.lastUserTurn();
    return last && last->state.is<ChatTurn::State::Complete>();
}

std::string ChatViewModel::modelLabel(ModelChoice choice) const {
    return ChatModelLabel::display(choice == ModelChoice::stronger ? *strongerModelID_ : *standardModelID_);
}

bool ChatViewModel::handleEscape() {
    if (!*isEditingLastMessage_) return false;
    isEditingLastMessage_.set(false);
    composerText_.set("");
    return true;
}

void ChatViewModel::stop() {
    if (*isStreaming_) cancelTurn();
}

void ChatViewModel::cancelTurn() {
    if (streamTask_) streamTask_->request_stop();
}

void ChatViewModel::focusComposer() { focusToken_.set(*focusToken_ + 1); }

void ChatViewModel::seedFieldPrompt() {
    if (!*fieldContext_ || !transcript_.isEmpty() || !composerText_->empty()) return;
    composerText_.set(ChatSuggestions::fieldPrompt(**fieldContext_));
    focusComposer();
}

void ChatViewModel::conversationDidChange(const Conversation& conversation) {
    if (*conversation_ && (*conversation_)->id == conversation.id) conversation_.set(conversation);
}

void ChatViewModel::layoutMayHaveChanged() {
    const bool empty = transcript_.isEmpty();
    if (empty == wasEmpty_) return;
    wasEmpty_ = empty;
    if (onLayoutChange) onLayoutChange();
}

void ChatViewModel::requestScrollToBottom(bool force) {
    ChatScrollAnchor anchor = *scroll_;
    if (force) {
        anchor.pin();
        scroll_.set(anchor);
        scrollToken_.set(*scrollToken_ + 1);
        return;
    }
    const bool scrolls = anchor.contentDidGrow();
    scroll_.set(anchor);
    if (scrolls) scrollToken_.set(*scrollToken_ + 1);
}

}  // namespace daxel::ui
