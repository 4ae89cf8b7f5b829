// The answer for a provider that cannot use tools: the turn runs the memory search itself,
// once, puts the numbered evidence into the latest user message and streams one plain answer.

#include "DaxelAI/Agent/AgentHistory.hpp"
#include "DaxelAI/Agent/AgentPrompt.hpp"
#include "DaxelAI/Agent/AgentTurn.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

namespace {

constexpr std::string_view toolsUnavailableNote =
    "Tools are not available with the current model provider. The relevant evidence from memory has already been "
    "retrieved and is included in the user's latest message, numbered for citation. Answer from it alone.";
constexpr std::string_view evidenceHeading = "\n\nEvidence from memory (cite by number):\n";
constexpr std::string_view noSearch = "No search was possible.";
constexpr std::string_view questionLabel = "\n\nUser: ";

}  // namespace

void AgentTurn::answerWithoutTools(LLMProvider& provider, const std::string& model) {
    auto& services = agent.services();
    const auto window = AgentHistory::window(history, conversation);
    registry = AgentCitationRegistry(history, window.start);

    std::string evidence(noSearch);
    std::vector<ChatContentBlock> replyBlocks;
    std::vector<TypedID<SourceRecord>> included;
    if (auto tool = agent.tools().tool(AgentToolName::searchMemory)) {
        const JSONValue input = JSONValue::object({{"query", question}, {"limit", 10}});
        ToolCall call{"local_" + makeUUIDString(), tool->definition().name, input, ToolCallStatus::running,
                      tool->displayTitle(input), std::nullopt, services.clock->now(), std::nullopt};
        emit(AgentEvent::toolStarted(call));
        const AgentToolOutput output = tool->run(input, toolContext());
        auto resolved = registry.resolve(output);
        call.status = output.isError ? ToolCallStatus::failed : ToolCallStatus::succeeded;
        call.displayResult = output.displayResult;
        call.finishedAt = services.clock->now();
        for (const auto& c : resolved.added) emit(AgentEvent::citation(c));
        ToolResult result{call.id, resolved.content, output.isError, resolved.citations, output.includedSourceIDs};
        emit(AgentEvent::toolFinished(call, result));
        evidence = std::move(resolved.content);
        replyBlocks = {ChatContentBlock::toolCall(std::move(call)), ChatContentBlock::toolResult(std::move(result))};
        included = output.includedSourceIDs;
    }

    std::vector<LLMMessage> messages;
    if (window.summary)
        messages.push_back(LLMMessage::user(std::string(AgentHistory::summaryHeading) + "\n" + *window.summary));
    for (const auto& m : window.messages) {
        std::string text = m.text();
        if (m.role == ChatRole::assistant) {
            if (!std::holds_alternative<ChatMessageStatus::Complete>(m.status.value)) continue;
            text = AgentCitationText::renumber(text, {});
        }
        if (text.empty()) continue;
        const LLMRole role = m.role == ChatRole::user ? LLMRole::user : LLMRole::assistant;
        if (!messages.empty() && messages.back().role == role)
            messages.back().content += "\n\n" + text;
        else
            messages.push_back(LLMMessage{role, std::move(text)});
    }
    while (!messages.empty() && messages.front().role == LLMRole::assistant) messages.erase(messages.begin());
    const std::string userText = AgentPrompt::context(services.clock->now(), *services.calendar, field, {}) +
                                 std::string(evidenceHeading) + evidence + std::string(questionLabel) + question;
    if (!messages.empty() && messages.back().role == LLMRole::user)
        messages.back().content = userText;
    else
        messages.push_back(LLMMessage::user(userText));

    LLMRequest plain;
    plain.purpose = LLMPurpose::agentChat;
    plain.modelID = model;
    plain.system = agent.systemPrompt() + "\n\n" + std::string(toolsUnavailableNote);
    plain.messages = std::move(messages);
    plain.maxTokens = 4096;
    plain.effort = LLMEffort::medium;
    plain.includedSourceIDs = included;
    ++requestCount;

    bool replyBegan = false;
    try {
        auto stream = provider.stream(plain);
        for (;;) {
            auto event = stream.next(token_);
            if (!event) break;
            replyBegan = true;
            if (auto* delta = std::get_if<LLMStreamEvent::TextDelta>(&event->value)) {
                if (delta->text.empty()) continue;
                roundText += delta->text;
                displayText += delta->text;
                emit(AgentEvent::textDelta(delta->text));
            } else if (auto* done = std::get_if<LLMStreamEvent::Completed>(&event->value)) {
                modelID = done->response.modelID;
                if (done->response.usage) {
                    usage = done->response.usage;
                    emit(AgentEvent::usage(*usage));
                }
                if (done->response.stopReason == LLMStopReason::refusal) {
                    finishRefused();
                    return;
                }
            }
        }
        checkCancelled();
    } catch (...) {
        const auto error = std::current_exception();
        if (ToolUsingAgent::isCancellation(error)) throw;
        // A reply that broke off after it began fails; only a model that could not answer at
        // all falls back to the closest sources.
        if (displayText.empty() && !replyBegan)
            if (auto reason = ToolUsingAgent::degrades(error)) {
                degrade(*reason);
                return;
            }
        throw;
    }

    auto final = registry.finalize(Text::trimmingWhiteSpace(displayText));
    if (final.text.empty()) final.text = std::string(emptyAnswer);
    replyBlocks.push_back(ChatContentBlock::text(final.text));
    completeReply(std::move(replyBlocks), std::move(final.citations));
}

}  // namespace daxel
