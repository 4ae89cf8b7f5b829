#include "DaxelAI/Providers/OpenAICompatible/OpenAICompatibleProvider.hpp"

#include "DaxelAI/Providers/JSONOutputParser.hpp"
#include "DaxelAI/Providers/ProviderEndpoint.hpp"
#include "DaxelAI/Providers/ProviderErrorMapping.hpp"
#include "DaxelAI/Providers/ProviderStreaming.hpp"
#include "DaxelAI/Providers/ReplyReading.hpp"
#include "DaxelAI/Transport/StructuredSchemaEncoding.hpp"
#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

namespace {

std::string encodedBody(const OpenAIRequestBody& body) {
    const bool carriesSchema = body.response_format && body.response_format->json_schema;
    if (!carriesSchema) return encodeToJSON(body).compact();
    // The schema keeps the schema writer's order: the body is written with a unique placeholder
    // in its place, which the written schema then replaces.
    OpenAIRequestBody working = body;
    const std::string placeholder = "daxel-structured-schema-" + UUID::make().uuidString();
    const JSONValue schema = std::exchange(working.response_format->json_schema->schema, JSONValue(placeholder));
    return StructuredSchemaEncoding::encode(working, placeholder, schema);
}

StructuredLLMResponse structured(OpenAIResponse response) {
    return JSONOutputParser::structuredResponse(
        LLMResponse{std::move(response.text), std::move(response.modelID), response.stopReason, response.usage});
}

}  // namespace

OpenAICompatibleProvider::OpenAICompatibleProvider(ProviderConfiguration configuration, const std::optional<std::string>& apiKey,
                                                   std::shared_ptr<HTTPTransport> transport, RetryPolicy retryPolicy,
                                                   double requestTimeout)
    : descriptor_{configuration.id, ProviderKind::openAICompatible, configuration.displayName, configuration.baseURL,
                  configuration.isLocal()},
      configuration_(std::move(configuration)),
      apiKey_(Text::trimmedNonEmpty(apiKey)),
      transport_(std::move(transport)),
      retryPolicy_(std::move(retryPolicy)),
      requestTimeout_(requestTimeout) {}

HTTPRequest OpenAICompatibleProvider::makeRequest(const OpenAIRequestBody& body) const {
    std::string bytes;
    try {
        bytes = encodedBody(body);
    } catch (const std::exception& e) {
        throw DaxelError::invalidInput("Could not encode the request: " + localizedDescription(e));
    }
    HTTPHeaders headers{{"content-type", "application/json"},
                        {"accept", body.stream.value_or(false) ? "text/event-stream" : "application/json"}};
    if (apiKey_) headers["authorization"] = "Bearer " + *apiKey_;
    return HTTPRequest{ProviderEndpoint::address(configuration_.baseURL, {"chat", "completions"}), "POST", std::move(headers),
                       std::move(bytes), requestTimeout_};
}

std::vector<std::string> OpenAICompatibleProvider::listModels(std::stop_token token) const {
    HTTPHeaders headers{{"accept", "application/json"}};
    if (apiKey_) headers["authorization"] = "Bearer " + *apiKey_;
    const HTTPRequest request{ProviderEndpoint::address(configuration_.baseURL, {"models"}), "GET", std::move(headers), {},
                              requestTimeout_};
    HTTPResponse reply(0, {}, {});
    try {
        reply = transport_->send(request, token);
    } catch (...) {
        throw transportFailure();
    }
    if (!reply.isSuccess()) throw ProviderErrorMapping::error(descriptor_.displayName, reply.status, reply.headers, reply.body);
    const auto json = ReplyReading::parsed(reply.body);
    const JSONValue* data = json ? json->find("data") : nullptr;
    if (!data || !data->arrayValue())
        throw DaxelError::invalidModelOutput(descriptor_.displayName + " returned a model list that is not in the usual form.");
    std::vector<std::string> models;
    for (const JSONValue& entry : *data->arrayValue()) {
        const JSONValue* id = entry.find("id");
        if (!id || !id->isString()) continue;
        const std::string trimmed(Text::trimmingWhiteSpace(*id->stringValue()));
        if (trimmed.empty() || std::find(models.begin(), models.end(), trimmed) != models.end()) continue;
        models.push_back(trimmed);
        if (models.size() == maxListedModels) break;
    }
    return models;
}

DaxelError OpenAICompatibleProvider::transportFailure() const {
    return ProviderErrorMapping::error(descriptor_.displayName, std::current_exception());
}

OpenAIResponse OpenAICompatibleProvider::send(const OpenAIRequestBody& body, const std::string& model,
                                              const std::stop_token& token) const {
    const HTTPRequest request = makeRequest(body);
    const HTTPResponse response = withRetries(retryPolicy_, token, [&](int) {
        HTTPResponse reply(0, {}, {});
        try {
            reply = transport_->send(request, token);
        } catch (...) {
            throw transportFailure();
        }
        if (!reply.isSuccess())
            throw ProviderErrorMapping::error(descriptor_.displayName, reply.status, reply.headers, reply.body);
        return reply;
    });
    const auto json = ReplyReading::parsed(response.body);
    if (!json) throw DaxelError::invalidModelOutput(descriptor_.displayName + " returned a response that is not JSON.");
    OpenAIResponse read(*json, model);
    ReplyReading::checkLength(0, read.text.size(), ReplyReading::maxReplyTextBytes, descriptor_.displayName);
    return read;
}

LLMResponse OpenAICompatibleProvider::complete(const LLMRequest& request, std::stop_token token) {
    OpenAIResponse response = send(OpenAIRequestBody(request, std::nullopt, false, std::nullopt), request.modelID, token);
    return LLMResponse{std::move(response.text), std::move(response.modelID), response.stopReason, response.usage};
}

StructuredLLMResponse OpenAICompatibleProvider::completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                                                   std::stop_token token) {
    try {
        return structured(send(OpenAIRequestBody(request, OpenAIRequestBody::ResponseFormat::jsonSchema(schema), false, std::nullopt),
                               request.modelID, token));
    } catch (const DaxelError& error) {
        const auto* rejected = error.as<DaxelError::ProviderRejected>();
        if (!rejected || (rejected->status != 400 && rejected->status != 422)) throw;
    }
    // The server refused the schema: ask for any JSON object and describe the schema instead.
    std::string schemaText;
    try {
        schemaText = schema.schema.compact();
    } catch (const CodingError&) {
    }
    const std::string instruction = std::string(schemaInstruction) + "\n" + schemaText;
    return structured(send(OpenAIRequestBody(request, OpenAIRequestBody::ResponseFormat::jsonObject(), false, instruction),
                           request.modelID, token));
}

// MARK: - Streaming

HTTPStreamResponse OpenAICompatibleProvider::openStream(const OpenAIRequestBody& body, const std::stop_token& token) const {
    const HTTPRequest request = makeRequest(body);
    return withRetries(retryPolicy_, token, [&](int) {
        std::optional<HTTPStreamResponse> reply;
        try {
            reply.emplace(transport_->stream(request, token));
        } catch (...) {
            throw transportFailure();
        }
        if (reply->status < 200 || reply->status > 299) {
            const std::string body = reply->collectBody(token);
            throw ProviderErrorMapping::error(descriptor_.displayName, reply->status, reply->headers, body);
        }
        return std::move(*reply);
    });
}

AsyncStream<LLMStreamEvent> OpenAICompatibleProvider::stream(const LLMRequest& request) {
    return ProviderStreaming::start<LLMStreamEvent>(
        [provider = *this, request](const AsyncStream<LLMStreamEvent>::Continuation& out, const std::stop_token& token) {
            provider.runStream(request, out, token);
        });
}

void OpenAICompatibleProvider::runStream(const LLMRequest& request, const AsyncStream<LLMStreamEvent>::Continuation& out,
                                         const std::stop_token& token) const {
    using ReplyReading::member;
    using ReplyReading::stringMember;
    try {
        HTTPStreamResponse open = openStream(OpenAIRequestBody(request, std::nullopt, true, std::nullopt), token);
        LLMResponse response{{}, request.modelID, LLMStopReason::other, std::nullopt};
        bool sawDone = false;
        bool sawFinishReason = false;
        ProviderStreaming::readEvents(open, token, [&](const ServerSentEvent& event) {
            if (event.data == "[DONE]") return sawDone = true;
            const auto parsedChunk = ReplyReading::parsed(event.data);
            if (!parsedChunk) return false;
            const JSONValue& chunk = *parsedChunk;
            if (chunk.find("error")) {
                const std::string* message = stringMember(chunk.find("error"), "message");
                throw DaxelError::providerUnavailable(
                    descriptor_.displayName,
                    ProviderErrorMapping::redacted(message ? *message : "stream error").value_or("stream error"));
            }
            if (const std::string* model = stringMember(&chunk, "model")) response.modelID = *model;
            if (auto usage = OpenAIResponse::readUsage(chunk.find("usage"))) response.usage = usage;
            const JSONValue* choices = chunk.find("choices");
            if (choices && choices->isArray() && !choices->arrayValue()->empty()) {
                const JSONValue& choice = choices->arrayValue()->front();
                if (const std::string* piece = stringMember(member(&choice, "delta"), "content"); piece && !piece->empty()) {
                    ReplyReading::checkLength(response.text.size(), piece->size(), ReplyReading::maxReplyTextBytes,
                                              descriptor_.displayName);
                    response.text += *piece;
                    out.yield(LLMStreamEvent::textDelta(*piece));
                }
                if (const JSONValue* reason = choice.find("finish_reason"); reason && reason->stringValue()) {
                    response.stopReason = OpenAIResponse::readStopReason(reason);
                    sawFinishReason = true;
                }
            }
            return false;
        });
        // A reply whose lines stop before the server said it was done is not a complete answer.
        if (!sawDone && !sawFinishReason)
            throw DaxelError::providerUnavailable(descriptor_.displayName, "the response stream ended early");
        out.yield(LLMStreamEvent::completed(std::move(response)));
        out.finish();
    } catch (...) {
        out.finish(std::make_exception_ptr(transportFailure()));
    }
}

}  // namespace daxel
