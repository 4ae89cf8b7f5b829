#pragma once
// The provider for any server that speaks OpenAI-compatible chat completions: a cloud service
// reached with a key, or a model server on this machine, which usually needs none (the
// authorization header is sent only when a key is set). Plain and structured completions, the
// latter with one fallback to "json_object" for servers that refuse schema-constrained output,
// and streamed replies. No tools are sent.
//
// The provider is an immutable value without shared state; copies share the transport. One-shot
// operations run on the calling thread and stop when `token` stops; a stream returns at once and
// does its work on a task of its own, which the consumer's leaving cancels. Only opening is
// retried.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "DaxelAI/Providers/OpenAICompatible/OpenAIRequestBody.hpp"
#include "DaxelAI/Providers/RetryPolicy.hpp"
#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Protocols/LLMProvider.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

class OpenAICompatibleProvider final : public LLMProvider {
public:
    /// The first line of the instruction that replaces a refused schema.
    static constexpr std::string_view schemaInstruction =
        "Reply with only a JSON object (no prose, no Markdown) that matches this JSON Schema:";

    /// `apiKey` is trimmed of white space at both ends; a blank key counts as none. The
    /// descriptor's kind is always `openAICompatible`.
    OpenAICompatibleProvider(ProviderConfiguration configuration, const std::optional<std::string>& apiKey,
                             std::shared_ptr<HTTPTransport> transport, RetryPolicy retryPolicy, double requestTimeout);

    ProviderDescriptor descriptor() const override { return descriptor_; }
    const ProviderConfiguration& configuration() const { return configuration_; }
    const std::optional<std::string>& apiKey() const { return apiKey_; }

    /// A refusal is no error here: it comes back as the text, with stop reason `refusal`.
    LLMResponse complete(const LLMRequest& request, std::stop_token token = {}) override;
    /// A schema refused with HTTP 400 or 422 is asked for once more as "json_object" with the
    /// schema in the system text. Fails with invalidModelOutput when the model declined or
    /// stopped at the token limit, whatever its text holds, and when the reply holds no object.
    StructuredLLMResponse completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                             std::stop_token token = {}) override;
    /// Text pieces, then `completed`. The reply is complete at "[DONE]" or once a chunk has
    /// given a finish reason; lines that end before either end the stream with
    /// providerUnavailable ("the response stream ended early"). A chunk with an "error" member
    /// ends it with providerUnavailable.
    AsyncStream<LLMStreamEvent> stream(const LLMRequest& request) override;

    /// The models the server itself lists ("GET …/models", OpenAI's list form: "data" holding
    /// objects with an "id"), in the server's order, each once, blanks left out; at most
    /// `maxListedModels`. One attempt; a failed request or a reply of another form throws as a
    /// completion does.
    std::vector<std::string> listModels(std::stop_token token = {}) const;
    static constexpr std::size_t maxListedModels = 200;

    /// The HTTP request for a body. Throws invalidInput when the body cannot be encoded.
    HTTPRequest makeRequest(const OpenAIRequestBody& body) const;

private:
    OpenAIResponse send(const OpenAIRequestBody& body, const std::string& model, const std::stop_token& token) const;
    HTTPStreamResponse openStream(const OpenAIRequestBody& body, const std::stop_token& token) const;
    void runStream(const LLMRequest& request, const AsyncStream<LLMStreamEvent>::Continuation& out,
                   const std::stop_token& token) const;
    DaxelError transportFailure() const;

    ProviderDescriptor descriptor_;
    ProviderConfiguration configuration_;
    std::optional<std::string> apiKey_;
    std::shared_ptr<HTTPTransport> transport_;
    RetryPolicy retryPolicy_;
    double requestTimeout_;
};

}  // namespace daxel
