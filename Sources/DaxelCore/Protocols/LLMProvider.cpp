#include "DaxelCore/Protocols/LLMProvider.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "DaxelCore/Support/Task.hpp"

namespace daxel {

AsyncStream<LLMStreamEvent> LLMProvider::stream(const LLMRequest& request) {
    auto [stream, continuation] = AsyncStream<LLMStreamEvent>::makeStream(BufferingPolicy::unbounded());
    // Held by shared_ptr, the provider stays alive while the call runs.
    std::shared_ptr<LLMProvider> keepAlive = weak_from_this().lock();
    LLMProvider* provider = this;
    auto task = std::make_shared<Task<void>>(
        // The continuation is captured by an initialiser: a lambda may not name a structured
        // binding in every compiler this builds with.
        [provider, keepAlive = std::move(keepAlive), request,
         continuation = continuation](std::stop_token token) mutable {
            std::optional<LLMResponse> response;
            std::exception_ptr error;
            try {
                response.emplace(provider->complete(request, token));
            } catch (...) {
                error = std::current_exception();
            }
            // The provider is let go before the consumer can see the end.
            keepAlive.reset();
            if (error) {
                continuation.finish(error);
                return;
            }
            continuation.yield(LLMStreamEvent::textDelta(response->text));
            continuation.yield(LLMStreamEvent::completed(std::move(*response)));
            continuation.finish();
        });
    // The handler owns the task: when the consumer leaves, dropping it stops the call and waits
    // for it; when the call has finished the stream, the task ends by itself.
    continuation.onTermination([task = std::move(task)](StreamTermination) mutable {
        task->cancel();
        task.reset();
    });
    return std::move(stream);
}

}  // namespace daxel
