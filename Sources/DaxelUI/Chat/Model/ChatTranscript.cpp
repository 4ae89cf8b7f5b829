#include "DaxelUI/Chat/Model/ChatTranscript.hpp"

#include <algorithm>
#include <unordered_map>

#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui {

namespace {

constexpr std::string_view ellipsis = "\u2026";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string newTurnID(std::string_view prefix) {
    return std::string(prefix) + uppercasedUUID(makeUUIDString());
}

ChatTurn::State finishedState(const ChatMessageStatus& status) {
    return std::visit(
        [](const auto& s) -> ChatTurn::State {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, ChatMessageStatus::Cancelled>) return ChatTurn::State::cancelled();
            else if constexpr (std::is_same_v<S, ChatMessageStatus::Failed>) return ChatTurn::State::failed(s.message);
            else return ChatTurn::State::complete();
        },
        status.value);
}

ChatTurn::State rebuiltState(const ChatMessageStatus& status) {
    if (std::holds_alternative<ChatMessageStatus::Streaming>(status.value)) return ChatTurn::State::interrupted();
    return finishedState(status);
}

LLMUsage summed(const std::optional<LLMUsage>& earlier, const LLMUsage& added) {
    if (!earlier) return added;
    return LLMUsage{earlier->inputTokens + added.inputTokens, earlier->outputTokens + added.outputTokens};
}

/// Appends one segment to `segments` by the joining rules.
void appendSegment(std::vector<ChatSegment>& segments, ChatSegment segment) {
    if (segments.empty()) {
        segments.push_back(std::move(segment));
        return;
    }
    auto& last = segments.back().value;
    if (auto* lastText = std::get_if<ChatSegment::Text>(&last)) {
        if (auto* text = std::get_if<ChatSegment::Text>(&segment.value)) {
            lastText->text += "\n\n";
            lastText->text += text->text;
            return;
        }
    } else if (auto* lastTools = std::get_if<ChatSegment::Tools>(&last)) {
        if (auto* tools = std::get_if<ChatSegment::Tools>(&segment.value)) {
            for (auto& step : tools->steps) {
                auto same = std::find_if(lastTools->steps.begin(), lastTools->steps.end(),
                                         [&](const ChatToolStep& s) { return s.call.id == step.call.id; });
                if (same != lastTools->steps.end()) *same = std::move(step);
                else lastTools->steps.push_back(std::move(step));
            }
            return;
        }
    }
    segments.push_back(std::move(segment));
}

ChatTurn userTurn(const ChatMessage& message) {
    ChatTurn turn;
    turn.id = message.id.rawValue;
    turn.role = ChatTurn::Role::user;
    turn.messageID = message.id;
    turn.segments.push_back(ChatSegment::text(message.text()));
    turn.state = ChatTurn::State::complete();
    turn.createdAt = message.createdAt;
    return turn;
}

bool isStreamingAnswer(const ChatTurn& turn) {
    return turn.role == ChatTurn::Role::assistant && turn.state.is<ChatTurn::State::Streaming>();
}

/// What of a stored answer the transcript shows: a reply that fell back holds its notice and
/// matches as text for the history, which the turn's notice and match rows show already.
std::vector<ChatSegment> shownSegments(std::vector<ChatSegment> segments, const ChatMessage& message) {
    if (message.degradation)
        std::erase_if(segments, [](const ChatSegment& s) { return std::holds_alternative<ChatSegment::Text>(s.value); });
    return segments;
}

}  // namespace

// MARK: - Steps and turns

std::string ChatToolStep::line() const {
    switch (call.status) {
    case ToolCallStatus::running:
        return endsWith(call.displayTitle, ellipsis) ? call.displayTitle : call.displayTitle + std::string(ellipsis);
    case ToolCallStatus::succeeded:
        return call.displayResult.value_or(call.displayTitle);
    case ToolCallStatus::failed:
        return call.displayTitle + ": failed";
    case ToolCallStatus::cancelled:
        return call.displayTitle + ": stopped";
    case ToolCallStatus::skippedBudget:
        return call.displayTitle + ": skipped, step limit reached";
    }
    return call.displayTitle;
}

bool ChatTurn::hasText() const {
    return std::any_of(segments.begin(), segments.end(), [](const ChatSegment& segment) {
        const auto* t = std::get_if<ChatSegment::Text>(&segment.value);
        return t != nullptr && !t->text.empty();
    });
}

std::string ChatTurn::text() const {
    std::string out;
    bool first = true;
    for (const auto& segment : segments) {
        auto* t = std::get_if<ChatSegment::Text>(&segment.value);
        if (t == nullptr || t->text.empty()) continue;
        if (!first) out += "\n\n";
        out += t->text;
        first = false;
    }
    return out;
}

std::vector<ChatToolStep> ChatTurn::toolSteps() const {
    std::vector<ChatToolStep> out;
    for (const auto& segment : segments)
        if (auto* tools = std::get_if<ChatSegment::Tools>(&segment.value))
            out.insert(out.end(), tools->steps.begin(), tools->steps.end());
    return out;
}

std::vector<DraftProposal> ChatTurn::drafts() const {
    std::vector<DraftProposal> out;
    for (const auto& segment : segments)
        if (auto* d = std::get_if<ChatSegment::Draft>(&segment.value)) out.push_back(d->draft);
    return out;
}

bool ChatTurn::isLive() const noexcept {
    return state.is<State::Pending>() || state.is<State::Streaming>();
}

bool ChatTurn::isAwaitingOutput() const {
    if (!state.is<State::Streaming>()) return false;
    for (const auto& segment : segments) {
        if (auto* t = std::get_if<ChatSegment::Text>(&segment.value)) {
            if (!t->text.empty()) return false;
        } else if (auto* tools = std::get_if<ChatSegment::Tools>(&segment.value)) {
            if (std::any_of(tools->steps.begin(), tools->steps.end(), [](const auto& s) { return s.isRunning(); }))
                return false;
        } else {
            return false;  // a draft
        }
    }
    return true;
}

// MARK: - Derived values of the transcript

const ChatTurn* ChatTranscript::lastUserTurn() const {
    for (auto it = turns.rbegin(); it != turns.rend(); ++it)
        if (it->role == ChatTurn::Role::user) return &*it;
    return nullptr;
}

const ChatTurn* ChatTranscript::lastAssistantTurn() const {
    if (turns.empty() || turns.back().role != ChatTurn::Role::assistant) return nullptr;
    return &turns.back();
}

std::optional<std::string> ChatTranscript::lastUserText() const {
    if (const auto* turn = lastUserTurn()) return turn->text();
    return std::nullopt;
}

// MARK: - Small operations

void ChatTranscript::appendPendingUserTurn(std::string question, Date at) {
    ChatTurn turn;
    turn.id = newTurnID("pending-");
    turn.role = ChatTurn::Role::user;
    turn.segments.push_back(ChatSegment::text(std::move(question)));
    turn.state = ChatTurn::State::pending();
    turn.createdAt = at;
    turns.push_back(std::move(turn));
}

void ChatTranscript::dropLastAssistantTurn() {
    if (!turns.empty() && turns.back().role == ChatTurn::Role::assistant) turns.pop_back();
}

void ChatTranscript::dropFromLastUserTurn() {
    for (std::size_t i = turns.size(); i-- > 0;) {
        if (turns[i].role == ChatTurn::Role::user) {
            turns.erase(turns.begin() + static_cast<std::ptrdiff_t>(i), turns.end());
            return;
        }
    }
}

std::optional<std::string> ChatTranscript::removePendingUserTurn() {
    for (std::size_t i = turns.size(); i-- > 0;) {
        if (turns[i].role == ChatTurn::Role::user && turns[i].state.is<ChatTurn::State::Pending>()) {
            std::string text = turns[i].text();
            turns.erase(turns.begin() + static_cast<std::ptrdiff_t>(i), turns.end());
            return text;
        }
    }
    return std::nullopt;
}

void ChatTranscript::markLiveTurnCancelled() {
    if (turns.empty() || !isStreamingAnswer(turns.back())) return;
    auto& turn = turns.back();
    turn.state = ChatTurn::State::cancelled();
    for (auto& segment : turn.segments)
        if (auto* tools = std::get_if<ChatSegment::Tools>(&segment.value))
            for (auto& step : tools->steps)
                if (step.call.status == ToolCallStatus::running) step.call.status = ToolCallStatus::cancelled;
}

std::string ChatTranscript::describe(const AgentFailure& failure) {
    return std::visit(
        [](const auto& f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, AgentFailure::ModelUnavailable>)
                return DisplayText::recallDegradation(f.degradation).text;
            else if constexpr (std::is_same_v<F, AgentFailure::Storage>)
                return "Couldn't save the chat: " + f.message;
            else if constexpr (std::is_same_v<F, AgentFailure::Other>)
                return f.message;
            else if constexpr (std::is_same_v<F, AgentFailure::Refused>)
                return "The model declined to answer this.";
            else
                return "Stopped.";
        },
        failure.value);
}

// MARK: - Segments

std::vector<ChatSegment> ChatTranscript::appending(std::vector<ChatSegment> newSegments,
                                                   std::vector<ChatSegment> existing) {
    for (auto& segment : newSegments) appendSegment(existing, std::move(segment));
    return existing;
}

std::vector<ChatSegment> ChatTranscript::segments(const std::vector<ChatContentBlock>& blocks) {
    std::vector<ChatSegment> out;
    for (const auto& block : blocks) {
        if (auto* t = std::get_if<ChatContentBlock::Text>(&block.value)) {
            if (!t->text.empty()) appendSegment(out, ChatSegment::text(t->text));
        } else if (auto* c = std::get_if<ChatContentBlock::ToolCallBlock>(&block.value)) {
            appendSegment(out, ChatSegment::tools({ChatToolStep{c->call, std::nullopt}}));
        } else if (auto* d = std::get_if<ChatContentBlock::Draft>(&block.value)) {
            out.push_back(ChatSegment::draft(d->draft));
        }
    }
    return out;
}

bool ChatTranscript::updatingStep(const std::string& id, std::vector<ChatSegment>& segments,
                                  const std::function<void(ChatToolStep&)>& change) {
    bool found = false;
    for (auto& segment : segments) {
        auto* tools = std::get_if<ChatSegment::Tools>(&segment.value);
        if (tools == nullptr) continue;
        auto step = std::find_if(tools->steps.begin(), tools->steps.end(),
                                 [&](const ChatToolStep& s) { return s.call.id == id; });
        if (step == tools->steps.end()) continue;
        change(*step);
        found = true;
    }
    return found;
}

// MARK: - Live fold

std::size_t ChatTranscript::ensureLiveTurn(Date now) {
    if (!turns.empty() && isStreamingAnswer(turns.back())) return turns.size() - 1;
    ChatTurn turn;
    turn.id = newTurnID("live-");
    turn.role = ChatTurn::Role::assistant;
    turn.state = ChatTurn::State::streaming();
    turn.createdAt = now;
    turns.push_back(std::move(turn));
    return turns.size() - 1;
}

void ChatTranscript::apply(const AgentEvent& event, Date now) {
    using E = AgentEvent;
    if (auto* saved = std::get_if<E::UserMessageSaved>(&event.value)) {
        ChatTurn turn = userTurn(saved->message);
        for (std::size_t i = turns.size(); i-- > 0;) {
            if (turns[i].role == ChatTurn::Role::user && turns[i].state.is<ChatTurn::State::Pending>()) {
                turns[i] = std::move(turn);
                return;
            }
        }
        for (auto& existing : turns) {
            if (existing.messageID == saved->message.id) {
                existing = std::move(turn);
                return;
            }
        }
        turns.push_back(std::move(turn));
        return;
    }
    if (auto* started = std::get_if<E::AssistantMessageStarted>(&event.value)) {
        if (!turns.empty() && isStreamingAnswer(turns.back())) return;
        ChatTurn turn;
        turn.id = started->messageID.rawValue;
        turn.role = ChatTurn::Role::assistant;
        turn.messageID = started->messageID;
        turn.state = ChatTurn::State::streaming();
        turn.createdAt = now;
        turns.push_back(std::move(turn));
        return;
    }
    if (auto* delta = std::get_if<E::TextDelta>(&event.value); delta != nullptr && delta->text.empty()) return;

    ChatTurn& live = turns[ensureLiveTurn(now)];
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::TextDelta>) {
                if (!live.segments.empty())
                    if (auto* last = std::get_if<ChatSegment::Text>(&live.segments.back().value)) {
                        last->text += e.text;
                        return;
                    }
                live.segments.push_back(ChatSegment::text(e.text));
            } else if constexpr (std::is_same_v<T, E::ToolStarted>) {
                appendSegment(live.segments, ChatSegment::tools({ChatToolStep{e.call, std::nullopt}}));
            } else if constexpr (std::is_same_v<T, E::ToolFinished>) {
                bool known = updatingStep(e.call.id, live.segments, [&](ChatToolStep& step) {
                    step.call = e.call;
                    step.result = e.result;
                });
                if (!known) appendSegment(live.segments, ChatSegment::tools({ChatToolStep{e.call, e.result}}));
            } else if constexpr (std::is_same_v<T, E::CitationAdded>) {
                bool repeated = std::any_of(live.citations.begin(), live.citations.end(), [&](const Citation& c) {
                    return c.sourceRecordID == e.citation.sourceRecordID && c.excerpt == e.citation.excerpt;
                });
                if (!repeated) live.citations.push_back(e.citation);
            } else if constexpr (std::is_same_v<T, E::DraftProposed>) {
                bool repeated = false;
                for (const auto& segment : live.segments)
                    if (auto* d = std::get_if<ChatSegment::Draft>(&segment.value); d && d->draft.text == e.draft.text)
                        repeated = true;
                if (!repeated) live.segments.push_back(ChatSegment::draft(e.draft));
            } else if constexpr (std::is_same_v<T, E::Usage>) {
                live.usage = summed(live.usage, e.usage);
            } else if constexpr (std::is_same_v<T, E::Degraded>) {
                live.degradation = e.degradation;
            } else if constexpr (std::is_same_v<T, E::Finished>) {
                live = finalize(std::move(live), e.message);
            } else if constexpr (std::is_same_v<T, E::Failed>) {
                if (auto* unavailable = std::get_if<AgentFailure::ModelUnavailable>(&e.failure.value)) {
                    live.degradation = unavailable->degradation;
                    live.state = ChatTurn::State::failed(describe(e.failure));
                } else if (std::holds_alternative<AgentFailure::Cancelled>(e.failure.value)) {
                    live.state = ChatTurn::State::streaming();
                    markLiveTurnCancelled();
                } else {
                    live.state = ChatTurn::State::failed(describe(e.failure));
                }
            }
        },
        event.value);
}

// MARK: - Closing a live answer

ChatTurn ChatTranscript::finalize(ChatTurn live, const ChatMessage& message) {
    ChatTurn result = std::move(live);
    auto stored = shownSegments(segments(message.blocks), message);
    bool storedHasTools = std::any_of(stored.begin(), stored.end(), [](const ChatSegment& s) {
        return std::holds_alternative<ChatSegment::Tools>(s.value);
    });

    if (storedHasTools) {
        std::unordered_map<std::string, const ChatToolStep*> liveSteps;
        for (const auto& segment : result.segments)
            if (auto* tools = std::get_if<ChatSegment::Tools>(&segment.value))
                for (const auto& step : tools->steps) liveSteps[step.call.id] = &step;
        for (auto& segment : stored) {
            auto* tools = std::get_if<ChatSegment::Tools>(&segment.value);
            if (tools == nullptr) continue;
            for (auto& step : tools->steps) {
                auto partner = liveSteps.find(step.call.id);
                if (partner == liveSteps.end()) continue;
                if (!step.result) step.result = partner->second->result;
                if (step.call.status == ToolCallStatus::running) step.call = partner->second->call;
            }
        }
        result.segments = std::move(stored);
    } else {
        std::size_t headEnd = 0;  // one past the last tool group
        for (std::size_t i = 0; i < result.segments.size(); ++i)
            if (std::holds_alternative<ChatSegment::Tools>(result.segments[i].value)) headEnd = i + 1;

        std::vector<DraftProposal> liveDrafts;
        std::vector<DraftProposal> drafts;
        for (std::size_t i = 0; i < result.segments.size(); ++i) {
            if (auto* d = std::get_if<ChatSegment::Draft>(&result.segments[i].value)) {
                liveDrafts.push_back(d->draft);
                if (i >= headEnd) drafts.push_back(d->draft);
            }
        }
        std::vector<ChatSegment> head(std::make_move_iterator(result.segments.begin()),
                                      std::make_move_iterator(result.segments.begin() + static_cast<std::ptrdiff_t>(headEnd)));
        // A reply whose stored text repeats every text shown before its tool groups, in order and
        // from its start, is the whole answer: the head keeps only its tools and drafts, so the
        // round texts are not shown twice and the turn reads as it will after a reload.
        if (const auto* first = stored.empty() ? nullptr : std::get_if<ChatSegment::Text>(&stored.front().value)) {
            std::size_t at = 0;
            bool repeats = false;
            for (const auto& segment : head)
                if (const auto* shown = std::get_if<ChatSegment::Text>(&segment.value)) {
                    const std::size_t found = first->text.find(shown->text, at);
                    repeats = found != std::string::npos && (at > 0 || found == 0);
                    if (!repeats) break;
                    at = found + shown->text.size();
                }
            if (repeats)
                head.erase(std::remove_if(head.begin(), head.end(),
                                          [](const ChatSegment& s) { return std::holds_alternative<ChatSegment::Text>(s.value); }),
                           head.end());
        }
        auto sameText = [](const std::string& text) {
            return [&text](const DraftProposal& d) { return d.text == text; };
        };
        for (auto& segment : stored) {
            if (std::holds_alternative<ChatSegment::Text>(segment.value)) {
                appendSegment(head, std::move(segment));
            } else if (auto* d = std::get_if<ChatSegment::Draft>(&segment.value)) {
                if (std::none_of(drafts.begin(), drafts.end(), sameText(d->draft.text)) &&
                    std::none_of(liveDrafts.begin(), liveDrafts.end(), sameText(d->draft.text)))
                    drafts.push_back(d->draft);
            }
        }
        for (auto& draft : drafts) head.push_back(ChatSegment::draft(std::move(draft)));
        result.segments = std::move(head);
    }

    result.citations = message.citations;
    result.followUps = message.followUpSuggestions;
    if (message.usage) result.usage = message.usage;
    if (message.modelID) result.modelID = message.modelID;
    if (message.degradation) result.degradation = message.degradation;
    result.state = finishedState(message.status);
    if (!result.messageID) result.messageID = message.id;
    return result;
}

// MARK: - Rebuild

void ChatTranscript::absorbMetadata(const ChatMessage& message, ChatTurn& turn, bool isFinal) {
    if (!message.citations.empty()) turn.citations = message.citations;
    else if (message.degradation && isFinal) turn.citations.clear();
    if (!message.followUpSuggestions.empty()) turn.followUps = message.followUpSuggestions;
    if (message.usage) turn.usage = summed(turn.usage, *message.usage);
    if (message.modelID) turn.modelID = message.modelID;
    if (message.degradation) turn.degradation = message.degradation;
}

void ChatTranscript::mergeStored(const ChatMessage& message) {
    if (!turns.empty() && turns.back().role == ChatTurn::Role::assistant) {
        auto& turn = turns.back();
        for (auto& segment : shownSegments(segments(message.blocks), message))
            appendSegment(turn.segments, std::move(segment));
        absorbMetadata(message, turn, true);
        turn.state = rebuiltState(message.status);
        return;
    }
    ChatTurn turn;
    turn.id = message.id.rawValue;
    turn.role = ChatTurn::Role::assistant;
    turn.messageID = message.id;
    turn.segments = shownSegments(segments(message.blocks), message);
    absorbMetadata(message, turn, true);
    turn.state = rebuiltState(message.status);
    turn.createdAt = message.createdAt;
    turns.push_back(std::move(turn));
}

ChatTranscript ChatTranscript::build(const std::vector<ChatMessage>& messages) {
    ChatTranscript transcript;
    auto& turns = transcript.turns;
    for (const auto& message : messages) {
        if (message.isToolResultCarrier()) {
            if (turns.empty() || turns.back().role != ChatTurn::Role::assistant) continue;
            for (const auto& block : message.blocks) {
                const auto& result = std::get<ChatContentBlock::ToolResultBlock>(block.value).result;
                updatingStep(result.toolCallID, turns.back().segments, [&](ChatToolStep& step) {
                    step.result = result;
                    if (step.call.status == ToolCallStatus::running)
                        step.call.status = result.isError ? ToolCallStatus::failed : ToolCallStatus::succeeded;
                });
            }
        } else if (message.role == ChatRole::user) {
            if (!message.text().empty()) turns.push_back(userTurn(message));
        } else {
            transcript.mergeStored(message);
        }
    }
    return transcript;
}

}  // namespace daxel::ui
