#include "DaxelAI/Providers/Anthropic/AnthropicProvider.hpp"

#include "DaxelAI/Providers/Anthropic/AnthropicResponse.hpp"
#include "DaxelAI/Providers/JSONOutputParser.hpp"
#include "DaxelAI/Providers/ProviderEndpoint.hpp"
#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

/// A reply the server did not accept: its status, headers and whole body.
struct AnthropicProvider::Failure {
    int64_t status = 0;
    HTTPHeaders headers;
    std::string body;
};

namespace {

bool isSuccess(int64_t status) { return status >= 200 && status <= 299; }

}  // namespace

AnthropicProvider::AnthropicProvider(ProviderConfiguration configuration, std::string_view apiKey,
                                     std::shared_ptr<HTTPTransport> transport, RetryPolicy retryPolicy, double requestTimeout,
                                     bool refusalFallback, AuthStyleCallback onAuthStyleResolved,
                                     WorkspaceCallback onWorkspaceResolved)
    : descriptor_{configuration.id, ProviderKind::anthropic, configuration.displayName, configuration.baseURL,
                  configuration.isLocal()},
      configuration_(std::move(configuration)),
      apiKey_(Text::trimmingWhiteSpace(apiKey)),
      transport_(std::move(transport)),
      retryPolicy_(std::move(retryPolicy)),
      requestTimeout_(requestTimeout),
      refusalFallback_(refusalFallback),
      state_(std::make_shared<AnthropicSessionState>(configuration_.anthropicAuthStyle, configuration_.anthropicWorkspaceID)),
      onAuthStyleResolved_(std::move(onAuthStyleResolved)),
      onWorkspaceResolved_(std::move(onWorkspaceResolved)) {}

// MARK: - Requests

HTTPHeaders AnthropicProvider::authHeaders(AnthropicAuthStyle style, const std::vector<std::string>& extraBetas) const {
    HTTPHeaders headers{{"anthropic-version", std::string(ModelDefaults::anthropicAPIVersion)}};
    std::vector<std::string> betas;
    if (style == AnthropicAuthStyle::bearer) {
        headers["authorization"] = "Bearer " + apiKey_;
        betas.emplace_back(oauthBeta);
    } else {
        headers["x-api-key"] = apiKey_;
    }
    betas.insert(betas.end(), extraBetas.begin(), extraBetas.end());
    if (!betas.empty()) {
        std::string joined;
        for (const auto& beta : betas) joined += (joined.empty() ? "" : ",") + beta;
        headers["anthropic-beta"] = std::move(joined);
    }
    return headers;
}

HTTPRequest AnthropicProvider::makeRequest(const AnthropicRequestBody& body, AnthropicAuthStyle style,
                                           const std::optional<std::string>& workspaceID) const {
    std::string bytes;
    try {
        bytes = AnthropicBodyEncoding::encode(body);
    } catch (const std::exception& e) {
        throw DaxelError::invalidInput("Could not encode the request: " + localizedDescription(e));
    }
    HTTPHeaders headers = authHeaders(style, body.betas());
    headers["content-type"] = "application/json";
    headers["accept"] = body.stream.value_or(false) ? "text/event-stream" : "application/json";
    if (workspaceID) headers[std::string(AnthropicWorkspaces::header)] = *workspaceID;
    return HTTPRequest{ProviderEndpoint::address(configuration_.baseURL, {"v1", "messages"}), "POST", std::move(headers),
                       std::move(bytes), requestTimeout_};
}

AnthropicRequestBody AnthropicProvider::prepared(AnthropicRequestBody body) const {
    const auto features = state_->features();
    const bool fallbackModel = body.model.starts_with("claude-sonnet-5-5") || body.model.starts_with("claude-opus-5");
    if (refusalFallback_ && !features.fallbacksDisabled && fallbackModel) {
        body.fallbacks = "default";
    } else {
        body.fallbacks.reset();
    }
    if (features.bindingControlsDisabled) body.thinking.reset();
    if (features.automaticCachingDisabled) body.cache_control.reset();
    return body;
}

void AnthropicProvider::requireKey() const {
    if (apiKey_.empty()) throw DaxelError::providerNotConfigured(std::string(missingKeyMessage));
}

// MARK: - Exchanges, corrections and failures

namespace {

/// Sending or opening one request; a transport failure becomes the provider's DaxelError.
template <class Reply>
struct Transmission;

template <>
struct Transmission<HTTPResponse> {
    static HTTPResponse run(HTTPTransport& transport, const HTTPRequest& request, const std::stop_token& token) {
        return transport.send(request, token);
    }
    static std::string body(HTTPResponse& reply, const std::stop_token&) { return std::move(reply.body); }
};

template <>
struct Transmission<HTTPStreamResponse> {
    static HTTPStreamResponse run(HTTPTransport& transport, const HTTPRequest& request, const std::stop_token& token) {
        return transport.stream(request, token);
    }
    /// A rejected stream is read whole, to have the server's message.
    static std::string body(HTTPStreamResponse& reply, const std::stop_token& token) { return reply.collectBody(token); }
};

}  // namespace

template <class Reply>
Reply AnthropicProvider::transmit(const AnthropicRequestBody& body, AnthropicAuthStyle style,
                                  const std::stop_token& token) const {
    const HTTPRequest request = makeRequest(body, style, state_->workspaceID());
    try {
        return Transmission<Reply>::run(*transport_, request, token);
    } catch (...) {
        throw ProviderErrorMapping::error(descriptor_.displayName, std::current_exception());
    }
}

template <class Reply>
std::variant<Reply, AnthropicProvider::Failure> AnthropicProvider::exchange(const AnthropicRequestBody& body,
                                                                           const std::stop_token& token) const {
    const auto failureOf = [&](Reply& reply) {
        return Failure{reply.status, reply.headers, Transmission<Reply>::body(reply, token)};
    };
    const auto remembered = state_->authStyle();
    const AnthropicAuthStyle style = remembered.value_or(AnthropicAuthStyle::apiKeyHeader);
    Reply first = transmit<Reply>(body, style, token);
    if (isSuccess(first.status)) {
        accepted(style);
        return first;
    }
    Failure failure = failureOf(first);
    // A key the server takes only as a bearer token: tried once that way, while no style is
    // known. A remembered or configured style is never switched.
    if (first.status != 401 || remembered) return failure;
    Reply second = transmit<Reply>(body, AnthropicAuthStyle::bearer, token);
    if (isSuccess(second.status)) {
        accepted(AnthropicAuthStyle::bearer);
        return second;
    }
    return failureOf(second);
}

void AnthropicProvider::accepted(AnthropicAuthStyle style) const {
    // The style is stored in one step with the test; the owner hears of it outside that step.
    if (state_->storeAcceptedStyle(style) && onAuthStyleResolved_) onAuthStyleResolved_(style);
}

template <class Reply>
Reply AnthropicProvider::sendAuthenticated(AnthropicRequestBody body, const std::stop_token& token) const {
    body = prepared(std::move(body));
    for (;;) {
        auto outcome = exchange<Reply>(body, token);
        if (auto* reply = std::get_if<Reply>(&outcome)) return std::move(*reply);
        const Failure& failure = std::get<Failure>(outcome);
        auto corrected = correction(failure, body, token);
        if (!corrected) throw failureError(failure);
        body = std::move(*corrected);
    }
}

std::optional<AnthropicRequestBody> AnthropicProvider::correction(const Failure& failure, const AnthropicRequestBody& body,
                                                                  const std::stop_token& token) const {
    const std::string message = Text::lowercased(ProviderErrorMapping::apiMessage(failure.body).value_or(""));
    const auto mentions = [&message](std::string_view word) { return message.find(word) != std::string::npos; };
    if (failure.status == 400) {
        if (body.thinking && (mentions("block_binding") || mentions("thinking-binding"))) {
            state_->disableBindingControls();
            AnthropicRequestBody corrected = body;
            corrected.thinking.reset();
            return corrected;
        }
        if (body.cache_control && mentions("cache_control")) {
            state_->disableAutomaticCaching();
            AnthropicRequestBody corrected = body;
            corrected.cache_control.reset();
            return corrected;
        }
        if (body.fallbacks && mentions("fallback")) {
            state_->disableFallbacks();
            AnthropicRequestBody corrected = body;
            corrected.fallbacks.reset();
            return corrected;
        }
    }
    if (AnthropicWorkspaces::isMissingWorkspaceError(failure.status, failure.body)) return discoverWorkspace(body, token);
    return std::nullopt;
}

DaxelError AnthropicProvider::failureError(const Failure& failure) const {
    return ProviderErrorMapping::error(descriptor_.displayName, failure.status, failure.headers, failure.body);
}

// MARK: - Sending

JSONValue AnthropicProvider::send(const AnthropicRequestBody& body, const std::stop_token& token) const {
    requireKey();
    const HTTPResponse response =
        withRetries(retryPolicy_, token, [&](int) { return sendAuthenticated<HTTPResponse>(body, token); });
    auto json = ReplyReading::parsed(response.body);
    if (!json) throw DaxelError::invalidModelOutput("Anthropic returned a response that is not JSON.");
    return std::move(*json);
}

HTTPStreamResponse AnthropicProvider::openStream(const AnthropicRequestBody& body, const std::stop_token& token) const {
    requireKey();
    return withRetries(retryPolicy_, token, [&](int) { return sendAuthenticated<HTTPStreamResponse>(body, token); });
}

// MARK: - One-shot completions

LLMResponse AnthropicProvider::complete(const LLMRequest& request, std::stop_token token) {
    const JSONValue reply = send(AnthropicRequestBody(request, std::nullopt, false), token);
    AnthropicResponse response(reply, request.modelID);
    ReplyReading::checkLength(0, response.text.size(), ReplyReading::maxReplyTextBytes, descriptor_.displayName);
    return LLMResponse{std::move(response.text), std::move(response.modelID), response.stopReason, response.usage};
}

StructuredLLMResponse AnthropicProvider::completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                                            std::stop_token token) {
    const JSONValue reply = send(AnthropicRequestBody(request, schema, false), token);
    AnthropicResponse response(reply, request.modelID);
    ReplyReading::checkLength(0, response.text.size(), ReplyReading::maxReplyTextBytes, descriptor_.displayName);
    return JSONOutputParser::structuredResponse(
        LLMResponse{std::move(response.text), std::move(response.modelID), response.stopReason, response.usage});
}

}  // namespace daxel
