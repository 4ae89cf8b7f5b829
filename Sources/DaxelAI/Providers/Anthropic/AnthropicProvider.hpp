#pragma once
// The client of the Anthropic Messages protocol, for a user's own key and for the maker's hosted
// gateway alike. Callers hand in provider-neutral requests and get responses, streams of events
// or a DaxelError whose text can be shown.
//
// The provider is a cheap value; its copies share one AnthropicSessionState, so what one copy
// learns about the server every copy uses: which header the key needs (tried as "x-api-key"
// first, then once as a bearer token after a 401, and remembered), the workspace of a key that
// works only inside one (found by listing the key's workspaces once), and the optional request
// features the server refused (the server-side fallback, the thinking binding controls, the
// top-level caching marker), which are then left out of every later request. The two learning
// callbacks are how the style and the workspace outlive the provider; they run on the request's
// thread, outside every lock, and the request waits for them.
//
// One-shot operations run on the calling thread and stop when `token` stops. The streams return
// at once and do their work on a task of their own, which the consumer's leaving cancels. Only
// opening is retried; a stream that breaks while it is read ends with an error.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "DaxelAI/Providers/Anthropic/AnthropicRequestBody.hpp"
#include "DaxelAI/Providers/Anthropic/AnthropicSessionState.hpp"
#include "DaxelAI/Providers/Anthropic/AnthropicWorkspaces.hpp"
#include "DaxelAI/Providers/RetryPolicy.hpp"
#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Protocols/ToolUseLLMProvider.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

class AnthropicProvider final : public ToolUseLLMProvider {
public:
    using AuthStyleCallback = std::function<void(AnthropicAuthStyle)>;
    using WorkspaceCallback = std::function<void(const AnthropicWorkspace&)>;

    static constexpr std::string_view oauthBeta = "oauth-2025-04-20";
    static constexpr std::string_view refusalFallbackBeta = AnthropicRequestBody::serverSideFallbackBeta;
    static constexpr std::string_view thinkingBindingBeta = AnthropicRequestBody::thinkingBindingBeta;
    static constexpr std::string_view missingKeyMessage = "Add an Anthropic API key in Settings \u203A Model providers.";

    /// `apiKey` is trimmed of white space at both ends. With `refusalFallback`, requests for the
    /// strongest models ask the server for its server-side fallback.
    AnthropicProvider(ProviderConfiguration configuration, std::string_view apiKey, std::shared_ptr<HTTPTransport> transport,
                      RetryPolicy retryPolicy, double requestTimeout, bool refusalFallback,
                      AuthStyleCallback onAuthStyleResolved = {}, WorkspaceCallback onWorkspaceResolved = {});

    ProviderDescriptor descriptor() const override { return descriptor_; }
    const ProviderConfiguration& configuration() const { return configuration_; }

    LLMResponse complete(const LLMRequest& request, std::stop_token token = {}) override;
    /// Fails with invalidModelOutput when the model declined or stopped at the token limit,
    /// whatever its text holds, and when the reply holds no JSON object.
    StructuredLLMResponse completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                             std::stop_token token = {}) override;
    /// Text pieces, then `completed`. A reply that ends before its final event ends the stream
    /// with providerUnavailable ("the response stream ended early").
    AsyncStream<LLMStreamEvent> stream(const LLMRequest& request) override;
    /// Text pieces, tool calls as they start and once their input is complete, then `completed`
    /// with every block (thinking blocks with their signatures kept for the next turn).
    AsyncStream<LLMToolStreamEvent> streamWithTools(const LLMToolRequest& request) override;

    /// The workspaces the key can see (the first 100), under the remembered style; neither
    /// retried nor corrected.
    std::vector<AnthropicWorkspace> listWorkspaces(std::stop_token token = {}) const;

    std::optional<AnthropicAuthStyle> currentAuthStyle() const { return state_->authStyle(); }
    std::optional<std::string> currentWorkspaceID() const { return state_->workspaceID(); }
    const AnthropicSessionState& state() const { return *state_; }

    /// The headers that authenticate a request under `style` and announce the betas.
    HTTPHeaders authHeaders(AnthropicAuthStyle style, const std::vector<std::string>& extraBetas) const;
    /// The Messages request for a body. Throws invalidInput when the body cannot be encoded.
    HTTPRequest makeRequest(const AnthropicRequestBody& body, AnthropicAuthStyle style,
                            const std::optional<std::string>& workspaceID) const;
    /// The body adjusted to the shared state: the server-side fallback asked for where it
    /// applies and not refused, refused features left out.
    AnthropicRequestBody prepared(AnthropicRequestBody body) const;

private:
    struct Failure;

    // Reply is HTTPResponse for one-shot requests and HTTPStreamResponse for streams.
    template <class Reply>
    Reply sendAuthenticated(AnthropicRequestBody body, const std::stop_token& token) const;
    template <class Reply>
    std::variant<Reply, Failure> exchange(const AnthropicRequestBody& body, const std::stop_token& token) const;
    template <class Reply>
    Reply transmit(const AnthropicRequestBody& body, AnthropicAuthStyle style, const std::stop_token& token) const;
    void accepted(AnthropicAuthStyle style) const;
    /// A corrected body for a failure the server may accept changed, or none.
    std::optional<AnthropicRequestBody> correction(const Failure& failure, const AnthropicRequestBody& body,
                                                   const std::stop_token& token) const;
    std::optional<AnthropicRequestBody> discoverWorkspace(const AnthropicRequestBody& body, const std::stop_token& token) const;
    DaxelError failureError(const Failure& failure) const;
    void requireKey() const;

    JSONValue send(const AnthropicRequestBody& body, const std::stop_token& token) const;
    HTTPStreamResponse openStream(const AnthropicRequestBody& body, const std::stop_token& token) const;
    void runStream(const LLMRequest& request, const AsyncStream<LLMStreamEvent>::Continuation& out,
                   const std::stop_token& token) const;
    void runToolStream(const LLMToolRequest& request, const AsyncStream<LLMToolStreamEvent>::Continuation& out,
                       const std::stop_token& token) const;
    /// Opens the stream and feeds its events to the accumulator until its final event.
    template <class Event, class Accumulator>
    void readAccumulating(const AnthropicRequestBody& body, Accumulator accumulator,
                          const typename AsyncStream<Event>::Continuation& out, const std::stop_token& token) const;

    ProviderDescriptor descriptor_;
    ProviderConfiguration configuration_;
    std::string apiKey_;
    std::shared_ptr<HTTPTransport> transport_;
    RetryPolicy retryPolicy_;
    double requestTimeout_;
    bool refusalFallback_;
    std::shared_ptr<AnthropicSessionState> state_;
    AuthStyleCallback onAuthStyleResolved_;
    WorkspaceCallback onWorkspaceResolved_;
};

}  // namespace daxel
