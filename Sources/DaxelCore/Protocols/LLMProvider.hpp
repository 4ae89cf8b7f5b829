#pragma once
// One configured language-model endpoint.

#include <memory>
#include <stop_token>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once. Calls throw DaxelError on
/// failure and CancellationError when stopped.
///
/// A provider held by a shared_ptr is kept alive by the streams its default stream() made, for
/// as long as their call runs; one that is not must outlive those streams.
class LLMProvider : public std::enable_shared_from_this<LLMProvider> {
public:
    virtual ~LLMProvider() = default;

    /// The endpoint's identity, kind, display name, base address and whether it is local.
    virtual ProviderDescriptor descriptor() const = 0;
    virtual LLMResponse complete(const LLMRequest& request, std::stop_token token) = 0;
    /// The model's output in the shape the schema asks for.
    virtual StructuredLLMResponse completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                                     std::stop_token token) = 0;
    /// The answer as it is made; the stream may end with the call's error. The default, for
    /// providers that cannot stream, runs complete() on a task of its own and yields the whole
    /// text as one delta (even when it is empty), then the completed response. Its call is
    /// stopped when the consumer leaves, and leaving waits until the call has returned.
    virtual AsyncStream<LLMStreamEvent> stream(const LLMRequest& request);
};

}  // namespace daxel
