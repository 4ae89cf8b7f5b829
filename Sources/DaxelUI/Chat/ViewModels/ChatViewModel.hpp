#pragma once
// One open chat: the conversation it is bound to, the transcript of turns, the composer's text,
// the streaming, loading and edit flags, a notice and a toast, the field a Rader Ivadev chat is
// about, the model mode with the two model identifiers behind it, the example questions of the
// empty state, the focus and scroll counters, the scroll anchor, the application's callbacks and
// three hooks for the session store. Main actor only; store calls run off the main thread and
// continue on it.

#include "DaxelCore/Models/AgentChat/AgentTurnRequest.hpp"
#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/AgentChat/DraftProposal.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Protocols/AgentService.hpp"
#include "DaxelCore/Protocols/ConversationStore.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Chat/Model/ChatKeyMapper.hpp"
#include "DaxelUI/Chat/Model/ChatPresentation.hpp"
#include "DaxelUI/Chat/Model/ChatTranscript.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

/// The services one chat uses, with the main actor and the scheduler of its timers.
struct ChatDependencies {
    std::shared_ptr<AgentService> agent;
    std::shared_ptr<ConversationStore> conversations;
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<TextInserter> inserter;
    std::shared_ptr<FieldFocusSource> fieldFocus;  ///< null when there is none
    std::shared_ptr<const WallClock> clock;
    /// How long streamed text waits before it is shown.
    MonotonicClock::Duration deltaInterval{};
    MainActor* main = nullptr;
    std::shared_ptr<Scheduler> scheduler;
    /// Asks the active provider's server for its models; null when there is none.
    std::shared_ptr<ProviderConnectionTester> providers;
    /// The chat is answered by the hosted model gateway, whatever provider the settings name.
    bool usesManagedModels = false;

    /// None when the container has no agent or no conversation store.
    static std::optional<ChatDependencies> make(const DaxelServices& services, MonotonicClock::Duration deltaInterval,
                                                MainActor& main, std::shared_ptr<Scheduler> scheduler);
};

/// The embedding application's callbacks, each called on the main actor. All do nothing by
/// default; `showSource` and `showMemory` are absent by default.
struct ChatActions {
    std::function<void(const std::string&)> copy = [](const std::string&) {};
    std::function<void(const std::string&)> openURL = [](const std::string&) {};
    std::function<void(const std::string&)> openApp = [](const std::string&) {};
    std::function<void(const TypedID<SourceRecord>&)> showSource;
    std::function<void(const TypedID<Memory>&)> showMemory;
    std::function<void(SettingsTab)> openSettings = [](SettingsTab) {};
    std::function<void()> willInsert = [] {};
    std::function<void(const std::string&)> announce = [](const std::string&) {};
};

/// Made only as a shared object (the session store keeps chats and hands them out).
class ChatViewModel : public std::enable_shared_from_this<ChatViewModel> {
public:
    enum class ModelChoice { standard, stronger };
    static constexpr std::array<ModelChoice, 2> allModelChoices{ModelChoice::standard, ModelChoice::stronger};
    static std::string_view rawValue(ModelChoice choice);

    /// Messages shown of a stored conversation: its most recent ones.
    static constexpr int64_t messageLimit = 400;
    /// How far back the captures behind the example questions reach.
    static constexpr double exampleWindowSeconds = 604800;

    using Done = std::function<void()>;

    ChatViewModel(ChatDependencies dependencies, ConversationOrigin origin, std::optional<Conversation> conversation);
    ChatViewModel(const ChatViewModel&) = delete;
    ChatViewModel& operator=(const ChatViewModel&) = delete;

    const std::string& id() const { return id_; }

    const Observed<std::optional<Conversation>>& conversation() const { return conversation_; }
    /// The turns shown. Changed in place; `transcriptRevision` rises once per applied change.
    const ChatTranscript& transcript() const { return transcript_; }
    const Observed<uint64_t>& transcriptRevision() const { return transcriptRevision_; }
    const Observed<std::string>& composerText() const { return composerText_; }
    void setComposerText(std::string text) { composerText_.set(std::move(text)); }
    const Observed<bool>& isStreaming() const { return isStreaming_; }
    const Observed<bool>& isLoading() const { return isLoading_; }
    const Observed<bool>& isEditingLastMessage() const { return isEditingLastMessage_; }
    const Observed<std::optional<ChatNotice>>& notice() const { return notice_; }
    const Observed<std::optional<std::string>>& toast() const { return toast_; }
    const Observed<std::optional<FieldDescriptor>>& fieldContext() const { return fieldContext_; }
    const Observed<ModelChoice>& modelChoice() const { return modelChoice_; }
    const Observed<std::string>& standardModelID() const { return standardModelID_; }
    const Observed<std::string>& strongerModelID() const { return strongerModelID_; }
    /// True while the chat is answered by Anthropic or the hosted gateway: then, and only then,
    /// the menu offers the standard and the stronger model.
    const Observed<bool>& offersAnthropicModels() const { return offersAnthropicModels_; }
    /// The models of the active provider when it is OpenAI-compatible: those it is configured
    /// with, the one it answers the chat with first, then those its server lists; empty under
    /// Anthropic, the hosted gateway or no provider.
    const Observed<std::vector<std::string>>& providerModels() const { return providerModels_; }
    /// The provider model chosen for this chat other than the first; none for the first.
    const Observed<std::optional<std::string>>& providerModelChoice() const { return providerModelChoice_; }
    const Observed<std::vector<std::string>>& examples() const { return examples_; }
    const Observed<int64_t>& focusToken() const { return focusToken_; }
    /// The last line the chat spoke through its `announce` action (a finished tool step, the
    /// answer in plain text, or why a turn failed), numbered so that the same words said twice
    /// are two announcements. A view on screen shows it to screen readers in the action's place.
    struct SpokenLine {
        int64_t number = 0;
        std::string text;
        bool operator==(const SpokenLine&) const = default;
    };
    const Observed<SpokenLine>& spokenLine() const { return spokenLine_; }
    const Observed<int64_t>& scrollToken() const { return scrollToken_; }
    const Observed<ChatScrollAnchor>& scroll() const { return scroll_; }
    /// The transcript view reports its scroll geometry here.
    void viewportChanged(double distanceFromBottom, double contentHeight);

    ChatActions actions;
    std::function<void(ChatViewModel&)> onConversationCreated;
    std::function<void(ChatViewModel&)> onTurnFinished;
    std::function<void()> onLayoutChange;

    const ChatDependencies& dependencies() const { return dependencies_; }
    const ConversationOrigin& origin() const { return origin_; }

    /// Reads the model settings, the stored conversation and its messages, and the example
    /// questions, then reports the layout and scrolls to the bottom. Never fails: a failure
    /// becomes the notice. `done` runs on the main actor at the end.
    void load(Done done = {});
    /// Fills the example questions; the four memory reads run at once, each failure counting
    /// as an empty list.
    void loadExamples(Done done = {});

    std::string title() const;
    bool isEmpty() const { return transcript_.isEmpty(); }
    /// Untouched: no conversation, no turns, an empty composer and no running turn.
    bool isBlank() const;
    std::optional<TypedID<Conversation>> conversationID() const;
    const std::string& selectedModelID() const;
    bool canRegenerate() const;
    bool canEditLast() const;
    std::string modelLabel(ModelChoice choice) const;

    /// Leaves edit mode (emptying the composer); true when the key was used.
    bool handleEscape();
    /// Cancels the running turn.
    void stop();
    void focusComposer();
    /// Puts the field prompt of a Rader Ivadev chat into an empty composer of an empty chat.
    void seedFieldPrompt();
    /// Takes over a changed record of the bound conversation.
    void conversationDidChange(const Conversation& conversation);
    /// Reports a switch between an empty and a non-empty transcript through `onLayoutChange`.
    void layoutMayHaveChanged();
    void requestScrollToBottom(bool force);

    /// Stops the running turn, if any (the session store cancels a deleted chat's turn).
    void cancelTurn();

    /// Sends the trimmed composer text as a question (or as the edited last question); nothing
    /// when it is empty or a turn is running.
    void send();
    /// Puts `text` into the composer and sends it (example questions, follow-up chips); nothing
    /// while a turn is running.
    void send(const std::string& text);
    /// Answers the last question again, when `canRegenerate`.
    void regenerate();
    /// Pins the transcript to its end and scrolls there.
    void jumpToLatest() { requestScrollToBottom(true); }
    /// Starts one agent turn; the chat is streaming from this call until the turn has ended.
    void run(AgentTurnKind kind);
    /// Puts the last question into the composer for editing.
    void beginEditingLast();
    void cancelEditing();
    void dismissNotice() { notice_.set(std::nullopt); }

    /// How long a toast stays.
    static constexpr MonotonicClock::Duration toastDuration = std::chrono::seconds(3);
    /// Writes `text` (the card's text, perhaps edited; trimmed here) for `draft` into the field
    /// the user works in, under an authorization for exactly that text. A draft written for a
    /// field is inserted only while that field (or the chat's own field) has focus. Never fails:
    /// every outcome ends in a toast or a notice, and every path that gives up after the focus
    /// check leaves the text on the clipboard. `done` runs on the main actor at the end.
    void insert(const DraftProposal& draft, const std::string& text, Done done = {});
    /// Copies the text as it is; nothing when it is empty.
    void copyDraft(const std::string& text);
    /// Copies a turn's reply as plain text; nothing when it has none.
    void copy(const ChatTurn& turn);
    /// Shows `text` as the toast for `duration`; a newer toast replaces it at once.
    void showToast(std::string text, MonotonicClock::Duration duration = toastDuration);

    /// Switches the model mode and saves it on the stored conversation, when there is one: the
    /// conversation changes at once and takes the stored record when the save returns; a failed
    /// save becomes the notice and keeps the choice. `done` runs on the main actor after the save.
    void selectModel(ModelChoice choice, Done done = {});

    /// One entry of the model menu.
    struct ModelOption {
        std::string modelID;
        std::string label;
        bool operator==(const ModelOption&) const = default;
    };
    /// The model menu in order: the active OpenAI-compatible provider's models, or the standard
    /// and the stronger model under Anthropic or the hosted gateway; empty without a provider
    /// (and for an OpenAI-compatible one that names no model and whose server lists none).
    std::vector<ModelOption> modelOptions() const;
    std::size_t selectedModelOption() const;
    /// The label of the model the chat uses now; empty when the menu offers none.
    std::string selectedModelLabel() const;
    /// The active provider or its models changed in the settings: the menu is read again (its
    /// server asked again); the chat keeps its choice where the new menu offers it.
    void providerSettingsChanged();
    /// Chooses an entry of `modelOptions()` and saves it on the stored conversation like
    /// `selectModel`; an index past the menu does nothing.
    void selectModelOption(std::size_t index, Done done = {});

private:
    /// One running turn: the stop that ends its reading and the flags of its end.
    struct ChatTurnTask {
        std::stop_source stop;
        bool cancelled = false;
        bool terminal = false;  ///< a finished or failed event came
    };

    void perform(std::shared_ptr<ChatTurnTask> task, AgentTurnKind kind);
    void stream(std::shared_ptr<ChatTurnTask> task, AgentTurnKind kind, const Conversation& conversation);
    void receive(ChatTurnTask& task, const AgentEvent& event);
    void endTurn(const std::shared_ptr<ChatTurnTask>& task, std::exception_ptr error);
    void applyEvent(const AgentEvent& event);
    /// Announces `line` and makes it the spoken line.
    void speak(const std::string& line);
    void scheduleFlush();
    void flushDeltas();
    void restoreUnsentMessage();
    void refreshConversation();
    std::optional<std::string> requestModelID(const Conversation& conversation) const;
    /// The model id a new conversation is created with: the chosen one, none for the default.
    std::optional<std::string> chosenModelID() const;
    /// Puts the chosen model id on the stored conversation (none for the default).
    void saveModelChoice(std::optional<std::string> modelID, Done done);
    void replaceTranscript(ChatTranscript transcript);
    void finishLoad(Done done);
    /// The models offered under `settings`; asks the active provider's server for its own.
    void readModels(const AppSettings& settings);
    /// The stored conversation's model as the menu's choice, where the menu offers it.
    void restoreModelChoice();
    /// Adds the models the active provider's server lists to `providerModels`, once it answers.
    void listServerModels(const std::optional<ProviderConfiguration>& provider);
    /// The provider model stored on the chat, when the menu offers it.
    void restoreProviderModelChoice();
    /// Past the focus check: captures the target and writes the trimmed text.
    void captureAndInsert(std::string text, Done done);
    /// The end of a load: the layout check and the forced scroll, then `done`.
    Done reportLoaded(Done done);

    std::string id_;
    Observed<std::optional<Conversation>> conversation_;
    ChatTranscript transcript_;
    Observed<uint64_t> transcriptRevision_{0};
    Observed<std::string> composerText_;
    Observed<bool> isStreaming_{false};
    Observed<bool> isLoading_{false};
    Observed<bool> isEditingLastMessage_{false};
    Observed<std::optional<ChatNotice>> notice_;
    Observed<std::optional<std::string>> toast_;
    Observed<std::optional<FieldDescriptor>> fieldContext_;
    Observed<ModelChoice> modelChoice_{ModelChoice::standard};
    Observed<std::string> standardModelID_;
    Observed<std::string> strongerModelID_;
    Observed<bool> offersAnthropicModels_{false};
    Observed<std::vector<std::string>> providerModels_;
    Observed<std::optional<std::string>> providerModelChoice_;
    Observed<std::vector<std::string>> examples_;
    Observed<int64_t> focusToken_{0};
    Observed<SpokenLine> spokenLine_;
    Observed<int64_t> scrollToken_{0};
    Observed<ChatScrollAnchor> scroll_;

    ChatDependencies dependencies_;
    ConversationOrigin origin_;
    std::shared_ptr<ChatTurnTask> streamTask_;
    TimerHandle flushTask_;
    TimerHandle toastTask_;
    uint64_t toastGeneration_ = 0;
    bool flushPending_ = false;
    std::string pendingDelta_;
    std::set<std::string> lastAnnouncedSteps_;
    bool wasEmpty_ = true;
    WeakSelf<ChatViewModel> self_{this};
};

}  // namespace daxel::ui
