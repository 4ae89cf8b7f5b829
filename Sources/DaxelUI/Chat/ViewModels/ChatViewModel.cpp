#include "DaxelUI/Chat/ViewModels/ChatViewModel.hpp"

#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/ChatTextLayout.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>
#include <utility>

namespace daxel::ui {

namespace {

/// The toast that tells how an inserted draft arrived.
std::string chatInsertionToast(const InsertionOutcome& outcome) {
    if (std::holds_alternative<InsertionOutcome::InsertedViaAccessibility>(outcome.value)) return "Inserted.";
    if (const auto* pasted = std::get_if<InsertionOutcome::PastedViaClipboard>(&outcome.value))
        return pasted->clipboardRestored ? "Pasted. Your clipboard was restored."
                                         : "Pasted. Your previous clipboard could not be restored.";
    if (std::holds_alternative<InsertionOutcome::PasteUnconfirmed>(outcome.value))
        return "Pasted, but Daxel couldn't confirm it arrived. Check the field before pasting again; the text is "
               "still on your clipboard.";
    return "This app doesn't accept direct insertion. The text is on your clipboard; press \u2318V.";
}

}  // namespace

std::optional<ChatDependencies> ChatDependencies::make(const DaxelServices& services,
                                                       MonotonicClock::Duration deltaInterval, MainActor& main,
                                                       std::shared_ptr<Scheduler> scheduler) {
    if (!services.agent || !services.conversations) return std::nullopt;
    return ChatDependencies{services.agent,      services.conversations, services.store,
                            services.settings,   services.inserter,      services.fieldFocus,
                            services.clock,      deltaInterval,          &main,
                            std::move(scheduler), services.providerTester, services.usesManagedModels};
}

namespace {

/// The models an OpenAI-compatible provider is configured with, the chat's first, each once; empty
/// for any other provider or none.
std::vector<std::string> providerModelsOf(const std::optional<ProviderConfiguration>& provider) {
    std::vector<std::string> out;
    if (!provider || provider->kind != ProviderKind::openAICompatible) return out;
    const auto& m = provider->models;
    for (const std::string* id : {&m.model(LLMPurpose::agentChat), &m.writing,
                                  provider->hardWritingModel ? &*provider->hardWritingModel : nullptr, &m.summarization,
                                  &m.extraction}) {
        if (!id) continue;
        const std::string trimmed(Text::trimmingWhiteSpace(*id));
        if (!trimmed.empty() && std::find(out.begin(), out.end(), trimmed) == out.end()) out.push_back(trimmed);
    }
    return out;
}

}  // namespace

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

void ChatViewModel::readModels(const AppSettings& settings) {
    standardModelID_.set(settings.agent.defaultModelID.value_or(std::string(ModelDefaults::anthropicAgent)));
    strongerModelID_.set(settings.agent.escalatedModelID.value_or(std::string(ModelDefaults::anthropicAgentEscalated)));
    // The hosted gateway speaks for Anthropic whatever provider the settings name; without a
    // provider no model is named at all.
    const auto provider = dependencies_.usesManagedModels ? std::nullopt : settings.ai.activeProvider();
    offersAnthropicModels_.set(dependencies_.usesManagedModels || (provider && provider->kind == ProviderKind::anthropic));
    providerModels_.set(providerModelsOf(provider));
    listServerModels(provider);
}

void ChatViewModel::providerSettingsChanged() {
    readModels(dependencies_.settings->current());
    // A stored chat takes its choice back as on opening; a new one keeps it where the new menu
    // still offers it.
    if (*conversation_ && !*isLoading_) return restoreModelChoice();
    const auto& models = *providerModels_;
    if (*providerModelChoice_ &&
        (models.empty() || std::find(models.begin() + 1, models.end(), **providerModelChoice_) == models.end()))
        providerModelChoice_.set(std::nullopt);
    if (!*offersAnthropicModels_) modelChoice_.set(ModelChoice::standard);
}

void ChatViewModel::load(Done done) {
    readModels(dependencies_.settings->current());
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

void ChatViewModel::listServerModels(const std::optional<ProviderConfiguration>& provider) {
    if (!dependencies_.providers || !provider || provider->kind != ProviderKind::openAICompatible) return;
    std::function<std::vector<std::string>()> blocking = [providers = dependencies_.providers, configuration = *provider] {
        return providers->listModels(configuration);
    };
    auto weak = self_.handle();
    dependencies_.main->runBlocking<std::vector<std::string>>(
        std::move(blocking),
        [weak, providerID = provider->id](std::vector<std::string> listed) {
            ChatViewModel* chat = weak.get();
            if (!chat) return;
            // The provider may have changed while the server answered.
            const auto active = chat->dependencies_.settings->current().ai.activeProvider();
            if (!active || active->id != providerID) return;
            std::vector<std::string> models = *chat->providerModels_;
            for (auto& id : listed)
                if (std::find(models.begin(), models.end(), id) == models.end()) models.push_back(std::move(id));
            if (models.size() == chat->providerModels_->size()) return;
            chat->providerModels_.set(std::move(models));
            // A chat that chose a model only the server lists gets its choice back.
            if (*chat->conversation_ && !*chat->isLoading_) chat->restoreProviderModelChoice();
        },
        [](std::exception_ptr) {});
}

void ChatViewModel::restoreProviderModelChoice() {
    // A model of another provider stored on the chat is not offered here: the default serves.
    const auto& modelID = (*conversation_)->modelID;
    const auto& models = *providerModels_;
    const bool offered = modelID && std::find(models.begin() + 1, models.end(), *modelID) != models.end();
    providerModelChoice_.set(offered ? modelID : std::nullopt);
}

void ChatViewModel::restoreModelChoice() {
    const auto& modelID = (*conversation_)->modelID;
    if (!providerModels_->empty()) return restoreProviderModelChoice();
    providerModelChoice_.set(std::nullopt);
    const bool stronger = *offersAnthropicModels_ && modelID && *modelID == *strongerModelID_ &&
                          *strongerModelID_ != *standardModelID_;
    modelChoice_.set(stronger ? ModelChoice::stronger : ModelChoice::standard);
}

void ChatViewModel::finishLoad(Done done) {
    restoreModelChoice();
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
    if (*conversation_) return ChatMarkdown::plainTitle((*conversation_)->title);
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
    static const std::string none;
    if (!providerModels_->empty()) return *providerModelChoice_ ? **providerModelChoice_ : providerModels_->front();
    if (!*offersAnthropicModels_) return none;
    return *modelChoice_ == ModelChoice::stronger ? *strongerModelID_ : *standardModelID_;
}

std::vector<ChatViewModel::ModelOption> ChatViewModel::modelOptions() const {
    std::vector<ModelOption> out;
    if (providerModels_->empty()) {
        if (!*offersAnthropicModels_) return out;
        out.push_back({*standardModelID_, modelLabel(ModelChoice::standard)});
        out.push_back({*strongerModelID_, modelLabel(ModelChoice::stronger)});
        return out;
    }
    for (const auto& id : *providerModels_)
        out.push_back({id, ChatModelLabel::display(id)});
    return out;
}

std::size_t ChatViewModel::selectedModelOption() const {
    if (providerModels_->empty()) return *modelChoice_ == ModelChoice::stronger ? 1 : 0;
    if (!*providerModelChoice_) return 0;
    const auto& models = *providerModels_;
    const auto at = std::find(models.begin(), models.end(), **providerModelChoice_);
    return at == models.end() ? 0 : static_cast<std::size_t>(at - models.begin());
}

std::string ChatViewModel::selectedModelLabel() const {
    const std::string& id = selectedModelID();
    return id.empty() ? std::string() : ChatModelLabel::display(id);
}

void ChatViewModel::selectModelOption(std::size_t index, Done done) {
    if (providerModels_->empty()) {
        if (index > 1 || !*offersAnthropicModels_) {
            if (done) done();
            return;
        }
        return selectModel(index == 1 ? ModelChoice::stronger : ModelChoice::standard, std::move(done));
    }
    if (index >= providerModels_->size() || index == selectedModelOption()) {
        if (done) done();
        return;
    }
    std::optional<std::string> chosen = index == 0 ? std::nullopt : std::optional((*providerModels_)[index]);
    providerModelChoice_.set(chosen);
    if (!*conversation_) {
        if (done) done();
        return;
    }
    saveModelChoice(std::move(chosen), std::move(done));
}

std::optional<std::string> ChatViewModel::chosenModelID() const {
    if (!providerModels_->empty()) return *providerModelChoice_;
    if (!*offersAnthropicModels_) return std::nullopt;
    return *modelChoice_ == ModelChoice::stronger ? std::optional<std::string>(*strongerModelID_) : std::nullopt;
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
    if (!streamTask_) return;
    streamTask_->cancelled = true;
    streamTask_->stop.request_stop();
}

// MARK: - Turns

void ChatViewModel::send() {
    const std::string text(Text::trimmingWhiteSpace(*composerText_));
    if (text.empty() || *isStreaming_) return;
    composerText_.set("");
    if (*isEditingLastMessage_) {
        isEditingLastMessage_.set(false);
        run(AgentTurnKind::editLastUserMessage(text));
    } else {
        run(AgentTurnKind::send(text));
    }
}

void ChatViewModel::send(const std::string& text) {
    if (*isStreaming_) return;
    composerText_.set(text);
    send();
}

void ChatViewModel::regenerate() {
    if (canRegenerate()) run(AgentTurnKind::regenerate());
}

void ChatViewModel::run(AgentTurnKind kind) {
    notice_.set(std::nullopt);
    const Date now = dependencies_.clock->now();
    if (const auto* ask = std::get_if<AgentTurnKind::Send>(&kind.value)) {
        transcript_.appendPendingUserTurn(ask->question, now);
    } else if (const auto* edit = std::get_if<AgentTurnKind::EditLastUserMessage>(&kind.value)) {
        transcript_.dropFromLastUserTurn();
        transcript_.appendPendingUserTurn(edit->question, now);
    } else {
        transcript_.dropLastAssistantTurn();
    }
    transcriptRevision_.set(*transcriptRevision_ + 1);
    isStreaming_.set(true);
    lastAnnouncedSteps_.clear();
    ChatScrollAnchor anchor = *scroll_;
    anchor.pin();
    scroll_.set(anchor);
    requestScrollToBottom(true);
    layoutMayHaveChanged();
    auto task = std::make_shared<ChatTurnTask>();
    streamTask_ = task;
    dependencies_.main->post([weak = self_.handle(), task, kind = std::move(kind)]() mutable {
        if (ChatViewModel* chat = weak.get()) chat->perform(std::move(task), std::move(kind));
    });
}

void ChatViewModel::perform(std::shared_ptr<ChatTurnTask> task, AgentTurnKind kind) {
    if (task->cancelled) return endTurn(task, nullptr);
    if (*conversation_) return stream(std::move(task), std::move(kind), **conversation_);
    // The stored conversation exists before the first request is sent.
    const std::optional<std::string> modelID = chosenModelID();
    std::function<Conversation()> blocking = [agent = dependencies_.agent, origin = origin_, modelID] {
        return agent->startConversation(origin, modelID);
    };
    auto weak = self_.handle();
    dependencies_.main->runBlocking<Conversation>(
        std::move(blocking),
        [weak, task, kind](Conversation created) mutable {
            ChatViewModel* chat = weak.get();
            if (!chat) return;
            chat->conversation_.set(created);
            if (chat->onConversationCreated) chat->onConversationCreated(*chat);
            if (task->cancelled) return chat->endTurn(task, nullptr);
            chat->stream(std::move(task), std::move(kind), created);
        },
        [weak, task](std::exception_ptr error) {
            if (ChatViewModel* chat = weak.get()) chat->endTurn(task, error);
        });
}

void ChatViewModel::stream(std::shared_ptr<ChatTurnTask> task, AgentTurnKind kind, const Conversation& conversation) {
    AgentTurnRequest request;
    request.conversationID = conversation.id;
    request.kind = std::move(kind);
    request.modelID = requestModelID(conversation);
    auto weak = self_.handle();
    MainActor& main = *dependencies_.main;
    // The field check, the request and the reading run off the main actor; each event is posted
    // to it in order, and the end is posted after the last event.
    main.runBlocking(
        [&main, weak, task, request, context = *fieldContext_, focus = dependencies_.fieldFocus,
         agent = dependencies_.agent]() mutable {
            if (context) {
                request.field = context;
                if (focus)
                    if (auto focused = focus->currentField()) {
                        const bool same = focused->id == context->id ||
                                          (focused->app.bundleID == context->app.bundleID &&
                                           focused->label == context->label && focused->role == context->role);
                        if (same) request.field = std::move(focused);
                    }
            }
            auto events = agent->send(request);
            const std::stop_token token = task->stop.get_token();
            while (auto event = events.next(token))
                main.post([weak, task, event = std::move(*event)] {
                    ChatViewModel* chat = weak.get();
                    if (chat && !task->cancelled) chat->receive(*task, event);
                });
            if (token.stop_requested()) throw CancellationError();
        },
        [weak, task] {
            if (ChatViewModel* chat = weak.get()) chat->endTurn(task, nullptr);
        },
        [weak, task](std::exception_ptr error) {
            if (ChatViewModel* chat = weak.get()) chat->endTurn(task, error);
        });
}

std::optional<std::string> ChatViewModel::requestModelID(const Conversation& conversation) const {
    if (!providerModels_->empty()) {
        if (*providerModelChoice_) return *providerModelChoice_;
        if (!conversation.modelID) return std::nullopt;
        return providerModels_->front();
    }
    // No model of this provider is named: its own default answers.
    if (!*offersAnthropicModels_) return std::nullopt;
    if (*modelChoice_ == ModelChoice::stronger) return *strongerModelID_;
    if (!conversation.modelID) return std::nullopt;
    return *standardModelID_;
}

void ChatViewModel::receive(ChatTurnTask& task, const AgentEvent& event) {
    if (const auto* delta = std::get_if<AgentEvent::TextDelta>(&event.value)) {
        pendingDelta_ += delta->text;
        scheduleFlush();
        return;
    }
    flushDeltas();
    applyEvent(event);
    if (const auto* failed = std::get_if<AgentEvent::Failed>(&event.value)) {
        task.terminal = true;
        if (!std::holds_alternative<AgentFailure::Cancelled>(failed->failure.value)) {
            speak(ChatTranscript::describe(failed->failure));
        }
    } else if (const auto* finished = std::get_if<AgentEvent::Finished>(&event.value)) {
        task.terminal = true;
        speak(ChatTextLayout::spokenAnswer(finished->message.text(), finished->message.citations.size()));
    } else if (const auto* tool = std::get_if<AgentEvent::ToolFinished>(&event.value)) {
        if (lastAnnouncedSteps_.insert(tool->call.id).second && !transcript_.turns.empty() &&
            transcript_.turns.back().role == ChatTurn::Role::assistant)
            for (const auto& step : transcript_.turns.back().toolSteps())
                if (step.id() == tool->call.id) {
                    speak(step.line());
                    break;
                }
    }
    requestScrollToBottom(false);
    layoutMayHaveChanged();
}

void ChatViewModel::applyEvent(const AgentEvent& event) {
    transcript_.apply(event, dependencies_.clock->now());
    transcriptRevision_.set(*transcriptRevision_ + 1);
}

void ChatViewModel::speak(const std::string& line) {
    actions.announce(line);
    spokenLine_.set({spokenLine_->number + 1, line});
}

void ChatViewModel::scheduleFlush() {
    if (dependencies_.deltaInterval <= MonotonicClock::Duration::zero()) return flushDeltas();
    if (flushPending_) return;
    flushPending_ = true;
    flushTask_ = dependencies_.scheduler->scheduleAfter(
        dependencies_.deltaInterval, [&main = *dependencies_.main, weak = self_.handle()] {
            main.post([weak] {
                ChatViewModel* chat = weak.get();
                if (!chat || !chat->flushPending_) return;
                chat->flushDeltas();
            });
        });
}

void ChatViewModel::flushDeltas() {
    flushTask_.cancel();
    flushPending_ = false;
    if (pendingDelta_.empty()) return;
    applyEvent(AgentEvent::textDelta(std::exchange(pendingDelta_, {})));
    requestScrollToBottom(false);
}

void ChatViewModel::endTurn(const std::shared_ptr<ChatTurnTask>& task, std::exception_ptr error) {
    bool cancelledError = false;
    if (error) try {
            std::rethrow_exception(error);
        } catch (const CancellationError&) {
            cancelledError = true;
        } catch (...) {
        }
    flushDeltas();
    const auto lastUserPending = [this] {
        const ChatTurn* user = transcript_.lastUserTurn();
        return user && user->state.is<ChatTurn::State::Pending>();
    };
    const bool lastIsLiveAnswer = !transcript_.turns.empty() &&
                                  transcript_.turns.back().role == ChatTurn::Role::assistant &&
                                  transcript_.turns.back().isLive();
    if (!error || cancelledError) {
        if (!task->terminal) {
            if (task->cancelled || cancelledError || lastIsLiveAnswer) {
                transcript_.markLiveTurnCancelled();
                transcriptRevision_.set(*transcriptRevision_ + 1);
            }
            if (lastUserPending()) restoreUnsentMessage();
        }
    } else {
        // A stream that breaks after the question was saved must not leave its answer live.
        if (!task->terminal && lastIsLiveAnswer) {
            transcript_.markLiveTurnCancelled();
            transcriptRevision_.set(*transcriptRevision_ + 1);
        }
        if (lastUserPending()) restoreUnsentMessage();
        notice_.set(ChatNotice{"The reply failed: " + DisplayText::errorMessage(error), true, std::nullopt});
    }
    isStreaming_.set(false);
    if (streamTask_ == task) streamTask_.reset();
    layoutMayHaveChanged();
    if (onTurnFinished) onTurnFinished(*this);
    refreshConversation();
}

void ChatViewModel::restoreUnsentMessage() {
    auto text = transcript_.removePendingUserTurn();
    transcriptRevision_.set(*transcriptRevision_ + 1);
    if (text && composerText_->empty()) composerText_.set(std::move(*text));
}

void ChatViewModel::refreshConversation() {
    if (!*conversation_) return;
    std::function<std::optional<Conversation>()> blocking = [store = dependencies_.conversations,
                                                             id = (*conversation_)->id] {
        return store->conversation(id);
    };
    dependencies_.main->runBlocking<std::optional<Conversation>>(
        std::move(blocking),
        [weak = self_.handle()](std::optional<Conversation> stored) {
            ChatViewModel* chat = weak.get();
            if (chat && stored) chat->conversation_.set(std::move(stored));
        },
        [](std::exception_ptr) {});
}

// MARK: - Drafts, copies and toasts

void ChatViewModel::insert(const DraftProposal& draft, const std::string& text, Done done) {
    std::string trimmed(Text::trimmingWhiteSpace(text));
    if (trimmed.empty()) {
        if (done) done();
        return;
    }
    auto weak = self_.handle();
    if (!draft.fieldID) return captureAndInsert(std::move(trimmed), std::move(done));

    const std::string name = *fieldContext_ ? (*fieldContext_)->bestDescription() : draft.purpose;
    auto refuse = [weak, name, done] {
        if (ChatViewModel* chat = weak.get())
            chat->notice_.set(ChatNotice{"Click back into \u201C" + name + "\u201D, then press Insert. Nothing was inserted.",
                                         false, std::nullopt});
        if (done) done();
    };
    if (!dependencies_.fieldFocus) return refuse();
    std::function<std::optional<FieldDescriptor>()> blocking = [focus = dependencies_.fieldFocus] {
        return focus->currentField();
    };
    dependencies_.main->runBlocking<std::optional<FieldDescriptor>>(
        std::move(blocking),
        [weak, refuse, done, trimmed, fieldID = *draft.fieldID](std::optional<FieldDescriptor> focused) mutable {
            ChatViewModel* chat = weak.get();
            if (!chat) {
                if (done) done();
                return;
            }
            const auto& context = *chat->fieldContext_;
            const bool passes = focused && (focused->id == fieldID || (context && focused->id == context->id));
            if (!passes) return refuse();
            chat->captureAndInsert(std::move(trimmed), std::move(done));
        },
        [refuse](std::exception_ptr) { refuse(); });
}

void ChatViewModel::captureAndInsert(std::string text, Done done) {
    auto weak = self_.handle();
    // Whatever stops the insertion past the focus check leaves the text on the clipboard.
    auto giveUp = [weak, text, done](std::exception_ptr error) {
        if (ChatViewModel* chat = weak.get()) {
            chat->actions.copy(text);
            chat->showToast("Couldn't insert (" + DisplayText::errorMessage(error) + "). The draft is on your clipboard.");
        }
        if (done) done();
    };
    auto inserter = dependencies_.inserter;
    std::function<std::optional<InsertionTarget>()> capture = [inserter]() -> std::optional<InsertionTarget> {
        if (!inserter) return std::nullopt;
        return inserter->captureTarget();
    };
    dependencies_.main->runBlocking<std::optional<InsertionTarget>>(
        std::move(capture),
        [weak, text, done, giveUp, inserter](std::optional<InsertionTarget> target) {
            ChatViewModel* chat = weak.get();
            if (!chat) {
                if (done) done();
                return;
            }
            if (!target) {
                chat->actions.copy(text);
                chat->showToast("Copied. Nothing editable was focused, so paste with \u2318V.");
                if (done) done();
                return;
            }
            const InsertionPlacement placement =
                *chat->fieldContext_ ? (*chat->fieldContext_)->preferredPlacement() : InsertionPlacement::atCaret;
            const InsertionAuthorization authorization = InsertionAuthorization::userConfirmed(
                text, *target, placement, InsertionAuthorization::Trigger::insertButton, chat->dependencies_.clock->now());
            chat->actions.willInsert();
            std::function<InsertionOutcome()> write = [inserter, text, target = *target, placement, authorization] {
                return inserter->insert(text, target, placement, authorization);
            };
            chat->dependencies_.main->runBlocking<InsertionOutcome>(
                std::move(write),
                [weak, done](InsertionOutcome outcome) {
                    if (ChatViewModel* chat = weak.get()) chat->showToast(chatInsertionToast(outcome));
                    if (done) done();
                },
                giveUp);
        },
        giveUp);
}

void ChatViewModel::copyDraft(const std::string& text) {
    if (text.empty()) return;
    actions.copy(text);
    showToast("Copied.");
}

void ChatViewModel::copy(const ChatTurn& turn) {
    const std::string text = ChatMarkdown::copyText(turn.text());
    if (text.empty()) return;
    actions.copy(text);
    showToast("Copied.");
}

void ChatViewModel::showToast(std::string text, MonotonicClock::Duration duration) {
    toast_.set(std::move(text));
    toastTask_.cancel();
    const uint64_t generation = ++toastGeneration_;
    toastTask_ = dependencies_.scheduler->scheduleAfter(
        duration, [&main = *dependencies_.main, weak = self_.handle(), generation] {
            main.post([weak, generation] {
                ChatViewModel* chat = weak.get();
                if (chat && chat->toastGeneration_ == generation) chat->toast_.set(std::nullopt);
            });
        });
}

// MARK: - Model choice

void ChatViewModel::selectModel(ModelChoice choice, Done done) {
    if (choice == *modelChoice_ || !*offersAnthropicModels_) {
        if (done) done();
        return;
    }
    modelChoice_.set(choice);
    if (!*conversation_) {
        if (done) done();
        return;
    }
    saveModelChoice(chosenModelID(), std::move(done));
}

void ChatViewModel::saveModelChoice(std::optional<std::string> modelID, Done done) {
    Conversation chosen = **conversation_;
    chosen.modelID = std::move(modelID);
    conversation_.set(chosen);
    auto weak = self_.handle();
    std::function<Conversation()> save = [store = dependencies_.conversations, chosen] {
        return store->updateConversation(chosen);
    };
    dependencies_.main->runBlocking<Conversation>(
        std::move(save),
        [weak, done](Conversation saved) {
            if (ChatViewModel* chat = weak.get()) chat->conversation_.set(std::move(saved));
            if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            if (ChatViewModel* chat = weak.get())
                chat->notice_.set(ChatNotice{"Couldn't save the model choice: " + DisplayText::errorMessage(error), true,
                                             std::nullopt});
            if (done) done();
        });
}

void ChatViewModel::beginEditingLast() {
    if (!canEditLast()) return;
    const ChatTurn* last = transcript_.lastUserTurn();
    if (!last) return;
    composerText_.set(last->text());
    isEditingLastMessage_.set(true);
    focusComposer();
}

void ChatViewModel::cancelEditing() {
    isEditingLastMessage_.set(false);
    composerText_.set("");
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
