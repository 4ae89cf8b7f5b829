// The streamed operations: a reply read line by line as server-sent events and folded by an
// accumulator. Each stream has one task of its own; the consumer's leaving cancels it, which
// ends the pending read and gives up the connection.

#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"

#include "DaxelAI/Providers/Anthropic/AnthropicStreamAccumulator.hpp"
#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/ProviderStreaming.hpp"

namespace daxel {

namespace {

/// What an accumulator returned for one event, passed on in order.
void deliver(const AsyncStream<LLMStreamEvent>::Continuation& out, std::optional<std::string> delta) {
    if (delta) out.yield(LLMStreamEvent::textDelta(std::move(*delta)));
}

void deliver(const AsyncStream<LLMToolStreamEvent>::Continuation& out, std::vector<LLMToolStreamEvent> events) {
    for (auto& event : events) out.yield(std::move(event));
}

}  // namespace

AsyncStream<LLMStreamEvent> AnthropicProvider::stream(const LLMRequest& request) {
    return ProviderStreaming::start<LLMStreamEvent>(
        [provider = *this, request](const AsyncStream<LLMStreamEvent>::Continuation& out, const std::stop_token& token) {
            provider.runStream(request, out, token);
        });
}

AsyncStream<LLMToolStreamEvent> AnthropicProvider::streamWithTools(const LLMToolRequest& request) {
    return ProviderStreaming::start<LLMToolStreamEvent>(
        [provider = *this, request](const AsyncStream<LLMToolStreamEvent>::Continuation& out, const std::stop_token& token) {
            provider.runToolStream(request, out, token);
        });
}

void AnthropicProvider::runStream(const LLMRequest& request, const AsyncStream<LLMStreamEvent>::Continuation& out,
                                  const std::stop_token& token) const {
    readAccumulating<LLMStreamEvent>(AnthropicRequestBody(request, std::nullopt, true), AnthropicStreamAccumulator(request.modelID), out, token);
}

void AnthropicProvider::runToolStream(const LLMToolRequest& request, const AsyncStream<LLMToolStreamEvent>::Continuation& out,
                                      const std::stop_token& token) const {
    readAccumulating<LLMToolStreamEvent>(AnthropicRequestBody(request, true, true, true), AnthropicToolStreamAccumulator(request.modelID), out, token);
}

template <class Event, class Accumulator>
void AnthropicProvider::readAccumulating(const AnthropicRequestBody& body, Accumulator accumulator,
                                         const typename AsyncStream<Event>::Continuation& out,
                                         const std::stop_token& token) const {
    try {
        HTTPStreamResponse open = openStream(body, token);
        ProviderStreaming::readEvents(open, token, [&](const ServerSentEvent& event) {
            deliver(out, accumulator.consume(event, descriptor_.displayName));
            return accumulator.isFinished;
        });
        // A reply cut before its final event is not a complete answer.
        if (!accumulator.isFinished) throw DaxelError::providerUnavailable(descriptor_.displayName, "the response stream ended early");
        out.yield(Event::completed(accumulator.response()));
        out.finish();
    } catch (...) {
        out.finish(std::make_exception_ptr(ProviderErrorMapping::error(descriptor_.displayName, std::current_exception())));
    }
}

}  // namespace daxel
