// The streaming tool loop of a turn: request, streamed text, a stored tool round, its tools run
// at most four at once within the turn's budget, the results numbered and stored, the next
// request; then the final reply.

#include <mutex>

#include "DaxelAI/Agent/AgentFollowUps.hpp"
#include "DaxelAI/Agent/AgentHistory.hpp"
#include "DaxelAI/Agent/AgentTurn.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

void AgentTurn::toolLoop(ToolUseLLMProvider& provider, const std::string& model) {
    auto& services = agent.services();
    const std::string system = agent.systemPrompt();
    summarizeIfNeeded();
    for (;;) {
        checkCancelled();
        const auto window = AgentHistory::window(history, conversation);
        registry = AgentCitationRegistry(history, window.start);
        auto replay = AgentHistory::replay(window.messages, window.summary);

        ++requestCount;
        LLMToolRequest toolRequest;
        toolRequest.purpose = LLMPurpose::agentChat;
        toolRequest.modelID = model;
        toolRequest.system = system;
        toolRequest.messages = std::move(replay.messages);
        toolRequest.tools = agent.tools().definitions();
        toolRequest.maxTokens = services.maxTokens;
        toolRequest.effort = LLMEffort::medium;
        toolRequest.includedSourceIDs = std::move(replay.includedSourceIDs);
        roundText.clear();

        std::optional<LLMToolResponse> response;
        bool replyBegan = false;  // the model answered something: a tool call counts as shown
        try {
            auto stream = provider.streamWithTools(toolRequest);
            for (;;) {
                auto event = stream.next(token_);
                if (!event) break;
                replyBegan = true;
                if (auto* delta = std::get_if<LLMToolStreamEvent::TextDelta>(&event->value)) {
                    if (delta->text.empty()) continue;
                    if (roundText.empty() && !displayText.empty()) {
                        displayText += roundSeparator;
                        emit(AgentEvent::textDelta(std::string(roundSeparator)));
                    }
                    roundText += delta->text;
                    displayText += delta->text;
                    emit(AgentEvent::textDelta(delta->text));
                } else if (auto* ready = std::get_if<LLMToolStreamEvent::ToolUseReady>(&event->value)) {
                    announcedCall(ready->id, ready->name, ready->input);
                } else if (auto* done = std::get_if<LLMToolStreamEvent::Completed>(&event->value)) {
                    response = done->response;
                }
            }
            checkCancelled();
        } catch (...) {
            const auto error = std::current_exception();
            // Only a model that could not be used at all falls back to the closest sources; a
            // reply that broke off after it began (text, or a tool call announced) fails.
            if (!ToolUsingAgent::isCancellation(error) && requestCount == 1 && displayText.empty() && !replyBegan)
                if (auto reason = ToolUsingAgent::degrades(error)) {
                    degrade(*reason);
                    return;
                }
            throw;
        }
        // A stream that ends without its response is no provider error to fall back from.
        if (!response) throw DaxelError::providerUnavailable(provider.descriptor().displayName, std::string(incompleteReply));

        modelID = response->modelID;
        addUsage(response->usage);
        if (response->stopReason == LLMStopReason::toolUse && !response->toolUses().empty()) {
            runTools(*response);
            if (requestCount >= ToolUsingAgent::maxModelRequestsPerTurn) {
                finalize(std::nullopt, std::string(stepLimitNote));
                return;
            }
            continue;
        }
        if (response->stopReason == LLMStopReason::refusal) {
            finishRefused();
            return;
        }
        finalize(*response, std::nullopt);
        return;
    }
}

void AgentTurn::runTools(const LLMToolResponse& response) {
    auto& services = agent.services();
    std::vector<ToolCall> calls;
    for (const auto& use : response.toolUses()) {
        auto started = startedCalls.find(use.id);
        if (started != startedCalls.end() && started->second.input == use.input)
            calls.push_back(started->second);
        else
            calls.push_back(announcedCall(use.id, use.name, use.input));
    }

    ChatMessage round = ChatMessage::make(TypedID<ChatMessage>(makeUUIDString()), conversation.id, ChatRole::assistant,
                                          AgentHistory::storedBlocks(response.content, calls), {}, response.usage,
                                          response.modelID, ChatMessageStatus::complete(), std::nullopt, {},
                                          stamps.next());
    pendingRound = round;
    (void)save(round);
    history.push_back(round);

    const AgentToolContext context = toolContext();
    std::vector<IndexedCall> selected;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (!agent.tools().tool(calls[i].name)) continue;
        if (toolCallsUsed >= settings.agent.maxToolCallsPerTurn) break;
        ++toolCallsUsed;
        selected.push_back(IndexedCall{i, calls[i]});
    }
    auto outcomes = execute(selected, context);

    std::vector<ChatContentBlock> results;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ToolCall& call = calls[i];
        ToolResult result{call.id, "", true, {}, {}};
        if (!agent.tools().tool(call.name)) {
            std::string names;
            for (const auto& tool : agent.tools().tools)
                names += (names.empty() ? "" : ", ") + tool->definition().name;
            result.content = "Unknown tool `" + call.name + "`. Available tools: " + names + ".";
            call.status = ToolCallStatus::failed;
            call.displayResult = "Unknown tool";
        } else if (auto found = outcomes.find(i); found == outcomes.end()) {
            result.content = std::string(budgetUsedUp);
            call.status = ToolCallStatus::skippedBudget;
            call.displayResult = "Skipped: step limit";
        } else if (auto* failed = std::get_if<ToolOutcome::Failure>(&found->second.value)) {
            result.content = "The tool failed: " + failed->message;
            call.status = ToolCallStatus::failed;
            call.displayResult = "Failed";
        } else {
            const auto& output = std::get<ToolOutcome::Output>(found->second.value).output;
            auto resolved = registry.resolve(output);
            for (const auto& c : resolved.added) emit(AgentEvent::citation(c));
            call.status = output.isError ? ToolCallStatus::failed : ToolCallStatus::succeeded;
            call.displayResult = output.displayResult;
            if (output.draft) {
                DraftProposal draft = completed(*output.draft, call);
                drafts.push_back(draft);
                emit(AgentEvent::draftProposed(std::move(draft)));
            }
            result = ToolResult{call.id, std::move(resolved.content), output.isError, std::move(resolved.citations),
                                output.includedSourceIDs};
        }
        call.finishedAt = services.clock->now();
        startedCalls.insert_or_assign(call.id, call);
        results.push_back(ChatContentBlock::toolResult(result));
        emit(AgentEvent::toolFinished(call, std::move(result)));
    }

    round.blocks = AgentHistory::storedBlocks(response.content, calls);
    round.updatedAt = services.clock->now();
    (void)save(round);
    history.back() = round;

    ChatMessage carrier = ChatMessage::make(TypedID<ChatMessage>(makeUUIDString()), conversation.id, ChatRole::user,
                                            std::move(results), {}, std::nullopt, std::nullopt,
                                            ChatMessageStatus::complete(), std::nullopt, {}, stamps.next());
    (void)save(carrier);
    history.push_back(std::move(carrier));
    pendingRound.reset();
}

std::map<std::size_t, AgentTurn::ToolOutcome> AgentTurn::execute(const std::vector<IndexedCall>& calls,
                                                                 const AgentToolContext& context) {
    std::map<std::size_t, ToolOutcome> outcomes;
    std::mutex mutex;
    {
        TaskGroup group(ToolUsingAgent::maxConcurrentTools, token_);
        for (const auto& [index, call] : calls) {
            auto tool = agent.tools().tool(call.name);
            if (!tool) continue;
            group.add([tool, index = index, input = call.input, context, &outcomes, &mutex](std::stop_token job) {
                AgentToolContext own = context;
                own.stopToken = job;
                std::optional<ToolOutcome> outcome;
                try {
                    outcome = ToolOutcome{ToolOutcome::Output{tool->run(input, own)}};
                } catch (...) {
                    const auto error = std::current_exception();
                    if (ToolUsingAgent::isCancellation(error) || job.stop_requested()) throw CancellationError();
                    outcome = ToolOutcome{ToolOutcome::Failure{describe(error)}};
                }
                std::lock_guard lock(mutex);
                outcomes.insert_or_assign(index, std::move(*outcome));
            });
        }
        group.wait();
    }
    checkCancelled();
    return outcomes;
}

DraftProposal AgentTurn::completed(DraftProposal draft, const ToolCall& call) const {
    if (!draft.fieldID && field) draft.fieldID = field->id;
    draft.citations.clear();
    std::vector<int64_t> numbers;
    if (const JSONValue* evidence = call.input.find("evidence"); evidence && evidence->isArray())
        for (const int64_t n : AgentToolInput{call.input}.integers("evidence"))
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    for (const int64_t n : numbers)
        if (registry.isValid(n))
            if (const Citation* c = registry.citation(n)) draft.citations.push_back(*c);
    return draft;
}

void AgentTurn::finishRefused() {
    reply.blocks.clear();
    if (!displayText.empty()) reply.blocks.push_back(ChatContentBlock::text(displayText));
    reply.status = ChatMessageStatus::failed(std::string(refusedMessage));
    reply.usage = usage;
    reply.modelID = modelID;
    reply.createdAt = reply.updatedAt = stamps.next();
    (void)save(reply);
    finalized = true;
    emit(AgentEvent::failed(AgentFailure::refused()));
}

void AgentTurn::finalize(const std::optional<LLMToolResponse>& response, const std::optional<std::string>& note) {
    std::string text = displayText;
    if (note) {
        const std::string piece = (displayText.empty() ? "" : std::string(roundSeparator)) + *note;
        text += piece;
        emit(AgentEvent::textDelta(piece));
    }
    auto final = registry.finalize(Text::trimmingWhiteSpace(text));
    if (final.text.empty() && drafts.empty()) final.text = std::string(emptyAnswer);

    std::vector<ChatContentBlock> blocks;
    if (response)
        blocks = AgentHistory::storedBlocks(response->content, {});
    else if (note)
        blocks.push_back(ChatContentBlock::providerOpaque(AgentHistory::textObject(*note)));
    blocks.push_back(ChatContentBlock::text(final.text));
    for (const auto& d : drafts) blocks.push_back(ChatContentBlock::draft(d));
    completeReply(std::move(blocks), std::move(final.citations));
}

void AgentTurn::completeReply(std::vector<ChatContentBlock> blocks, std::vector<Citation> citations) {
    auto& services = agent.services();
    reply.followUpSuggestions = AgentFollowUps::suggest(citations, *services.store, *services.store);
    reply.blocks = std::move(blocks);
    reply.citations = std::move(citations);
    reply.usage = usage;
    reply.modelID = modelID;
    reply.status = ChatMessageStatus::complete();
    reply.createdAt = reply.updatedAt = stamps.next();
    reply = save(reply);
    finalized = true;
    applyDeterministicTitle();
    emit(AgentEvent::finished(reply));
    refineTitle();
}

}  // namespace daxel
