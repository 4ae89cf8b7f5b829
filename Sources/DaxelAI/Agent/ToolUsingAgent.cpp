#include "DaxelAI/Agent/ToolUsingAgent.hpp"

#include "DaxelAI/Agent/AgentPrompt.hpp"
#include "DaxelAI/Agent/AgentTurn.hpp"
#include "DaxelAI/DaxelAIModule.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

ToolUsingAgent::ToolUsingAgent(Services services) : services_(std::move(services)) {
    if (!services_.clock) services_.clock = std::make_shared<SystemWallClock>();
    if (!services_.calendar) services_.calendar = std::make_shared<GregorianCalendar>(GregorianCalendar::current());
    if (!services_.promptBundle) services_.promptBundle = DaxelAIModule::resourceBundle();
    if (!services_.tools) {
        // Read at every call, so a change in Settings holds from the next tool call on.
        ScreenPermission allowScreenContext = [settings = services_.settings] {
            return settings && settings->current().agent.allowScreenContext;
        };
        services_.tools = StandardAgentTools::standard(services_.retriever, services_.store, services_.screenContext,
                                                       std::move(allowScreenContext), services_.voice,
                                                       services_.video);
    }
}

AsyncStream<AgentEvent> ToolUsingAgent::send(const AgentTurnRequest& request) {
    // Not a structured binding: the lambdas below capture the continuation.
    auto made = AsyncStream<AgentEvent>::makeStream(BufferingPolicy::unbounded());
    auto& stream = made.stream;
    auto& continuation = made.continuation;
    auto task = std::make_shared<Task<void>>([agent = *this, request, continuation](std::stop_token token) {
        AgentTurn turn(agent, request, [continuation](AgentEvent event) { continuation.yield(std::move(event)); });
        turn.run(token);
        continuation.finish();
    });
    // The handler owns the task: a consumer that leaves stops it and waits for the turn to save
    // what it has; a turn that ends the stream lets its own task go.
    continuation.onTermination([task = std::move(task)](StreamTermination) mutable {
        task->cancel();
        task.reset();
    });
    return std::move(stream);
}

Conversation ToolUsingAgent::startConversation(const ConversationOrigin& origin,
                                               const std::optional<std::string>& modelID) {
    const Date now = services_.clock->now();
    auto conversation = Conversation::make(TypedID<Conversation>(makeUUIDString()), std::string(AgentPrompt::newChatTitle),
                                           false, Text::trimmedNonEmpty(modelID), origin, std::nullopt, std::nullopt,
                                           false, now);
    return services_.conversations->createConversation(conversation);
}

std::vector<std::string> ToolUsingAgent::profileLines(std::size_t limit, std::size_t characters) const {
    if (!services_.aboutYou) return {};
    try {
        if (services_.settings && !services_.settings->current().aboutYou.agentUses) return {};
        std::vector<std::string> lines;
        std::size_t total = 0;
        for (const auto& fact : services_.aboutYou->facts()) {
            if (lines.size() >= limit) break;
            std::string line = std::string(title(fact.category)) + ": " + fact.text;
            const std::size_t length = Text::graphemeCount(line);
            if (total + length > characters) break;
            total += length;
            lines.push_back(std::move(line));
        }
        return lines;
    } catch (...) {
        return {};
    }
}

std::string ToolUsingAgent::systemPrompt() const { return AgentPrompt::system(services_.promptBundle); }

void ToolUsingAgent::verifyBundledPrompt() const { (void)systemPrompt(); }

bool ToolUsingAgent::isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const DaxelError& e) {
        return e.is<DaxelError::Cancelled>();
    } catch (...) {
        return false;
    }
}

std::optional<RecallDegradation> ToolUsingAgent::degrades(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DaxelError& e) {
        if (e.is<DaxelError::ProviderNotConfigured>() || e.is<DaxelError::ProviderUnavailable>() ||
            e.is<DaxelError::ProviderUnreachable>() || e.is<DaxelError::ProviderRejected>() ||
            e.is<DaxelError::RateLimited>() || e.is<DaxelError::CloudSendBlocked>() || e.is<DaxelError::Keychain>() ||
            e.is<DaxelError::CloudSendDeclined>())
            return RecallDegradation::from(e);
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace daxel
