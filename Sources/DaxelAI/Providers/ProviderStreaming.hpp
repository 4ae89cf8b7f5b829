#pragma once
// What the providers' streamed operations share: the output stream with its one producing task,
// which ends with the stream (the consumer's leaving cancels it), and the reading of a streamed
// reply as server-sent events.

#include <memory>
#include <stop_token>
#include <utility>

#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelAI/Transport/ServerSentEventParser.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"

namespace daxel::ProviderStreaming {

/// An unbounded stream whose values `run(continuation, token)` produces on a task of its own;
/// returns at once. `run` must finish the continuation. When the stream ends, however it ends,
/// the task is stopped and let go.
template <class Event, class Run>
AsyncStream<Event> start(Run run) {
    auto made = AsyncStream<Event>::makeStream(BufferingPolicy::unbounded());
    auto out = made.continuation;
    auto task = std::make_shared<Task<void>>(
        [run = std::move(run), out](std::stop_token token) { run(out, token); });
    out.onTermination([task](StreamTermination) mutable { task.reset(); });
    return std::move(made.stream);
}

/// Feeds each event of the reply to `onEvent` until it returns true (the reply's final event)
/// or the lines end. Throws the error that ends the lines, and CancellationError when `token`
/// stops.
template <class OnEvent>
void readEvents(HTTPStreamResponse& reply, const std::stop_token& token, OnEvent&& onEvent) {
    ServerSentEventParser parser;
    while (auto line = reply.lines.next(token))
        if (auto event = parser.consume(*line))
            if (onEvent(*event)) return;
    checkCancellation(token);  // a stop ends next() like the end of the lines would
}

}  // namespace daxel::ProviderStreaming
