// What a turn stores at its edges: the question with its context block, the reply of an
// interrupted turn, and the degraded reply when no model can answer.

#include "DaxelAI/Agent/AgentHistory.hpp"
#include "DaxelAI/Agent/AgentPrompt.hpp"
#include "DaxelAI/Agent/AgentTurn.hpp"

#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

namespace {

constexpr std::size_t profileLineLimit = 40;
constexpr std::size_t profileCharacterLimit = 2000;

/// A fallback reply's text where the application gives none: that no model answered, and the
/// matches found instead, one a line.
std::string plainFallbackText(const std::vector<Citation>& citations) {
    std::string text = "No model answered this question.";
    text += citations.empty() ? " Nothing in the memory matches." : " Matching memories:";
    for (const auto& c : citations) text += "\n- " + std::string(Text::trimmingWhiteSpace(c.excerpt)) + " (" + c.appName + ")";
    return text;
}

}  // namespace

void AgentTurn::appendUserMessage(std::string_view text) {
    validate(text);
    // What the user typed is kept as it leaves: with the secrets the redactor finds replaced, so
    // neither the stored chat nor a later replay holds a key pasted into a question. A question
    // that cannot be checked is not stored (RedactionError ends the turn).
    const std::string trimmed = CredentialRedactor::shared().redact(Text::trimmingWhiteSpace(text)).text;
    const Date now = stamps.next();
    const auto profile = agent.profileLines(profileLineLimit, profileCharacterLimit);
    const std::string contextText = AgentPrompt::context(now, *agent.services().calendar, field, profile);
    ChatMessage message = ChatMessage::make(
        TypedID<ChatMessage>(makeUUIDString()), conversation.id, ChatRole::user,
        {ChatContentBlock::providerOpaque(AgentHistory::textObject(contextText)), ChatContentBlock::text(trimmed)}, {},
        std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, now);
    ChatMessage stored = save(message);
    history.push_back(stored);
    question = trimmed;
    emit(AgentEvent::userMessageSaved(std::move(stored)));
}

void AgentTurn::saveInterrupted(const ChatMessageStatus& status) {
    if (finalized) return;
    const Date now = stamps.next();
    std::optional<ChatMessage> round = pendingRound;
    if (round)
        for (auto& block : round->blocks)
            if (auto* c = std::get_if<ChatContentBlock::ToolCallBlock>(&block.value);
                c && c->call.status == ToolCallStatus::running) {
                c->call.status = ToolCallStatus::cancelled;
                c->call.finishedAt = now;
            }
    ChatMessage interrupted = reply;
    interrupted.blocks.clear();
    if (!roundText.empty()) interrupted.blocks.push_back(ChatContentBlock::providerOpaque(AgentHistory::textObject(roundText)));
    if (!displayText.empty()) interrupted.blocks.push_back(ChatContentBlock::text(displayText));
    for (const auto& d : drafts) interrupted.blocks.push_back(ChatContentBlock::draft(d));
    interrupted.status = status;
    interrupted.usage = usage;
    interrupted.modelID = modelID;
    interrupted.createdAt = interrupted.updatedAt = now;

    // On a task of its own, which the turn's cancellation does not reach.
    auto conversations = agent.services().conversations;
    Task<void> saving([conversations, round = std::move(round), interrupted = std::move(interrupted)](std::stop_token) {
        if (round) try {
                (void)conversations->saveMessage(*round);
            } catch (...) {
            }
        try {
            (void)conversations->saveMessage(interrupted);
        } catch (...) {
        }
    });
    saving.value();
    finalized = true;
}

void AgentTurn::degrade(const RecallDegradation& reason) {
    auto& services = agent.services();
    std::vector<Citation> citations;
    if (!question.empty()) {
        try {
            RetrievalQuery query{question, SearchFilters::unfiltered(), 8, 1, 50};
            auto retrieved = services.retriever->retrieve(query, token_);
            const auto catalog = EvidenceCatalog::load(std::move(retrieved.items), services.store.get(), settings.capture);
            for (const auto& item : catalog.items)
                if (auto c = catalog.citation(item); c && std::find(citations.begin(), citations.end(), *c) == citations.end())
                    citations.push_back(std::move(*c));
        } catch (...) {
            citations.clear();
        }
    }
    // Stored as the user saw it, so the conversation's history and its search hold what was
    // shown: a later turn's model reads that this question went unanswered, and what matched.
    const auto& fallbackText = services.fallbackText;
    reply.blocks = {ChatContentBlock::text(fallbackText ? fallbackText(reason, citations) : plainFallbackText(citations))};
    reply.citations = citations;
    reply.degradation = reason;
    reply.status = ChatMessageStatus::complete();
    reply.usage = usage;
    reply.modelID.reset();
    reply.createdAt = reply.updatedAt = stamps.next();
    reply = save(reply);
    finalized = true;
    applyDeterministicTitle();
    emit(AgentEvent::degraded(reason));
    for (const auto& c : citations) emit(AgentEvent::citation(c));
    emit(AgentEvent::finished(reply));
}

}  // namespace daxel
