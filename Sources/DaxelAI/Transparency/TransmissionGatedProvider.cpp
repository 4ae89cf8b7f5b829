#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"

namespace daxel {

namespace {

using Parts = TransmissionGatedProvider::Parts;

std::string_view roleName(LLMRole role) { return role == LLMRole::user ? "user" : "assistant"; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

void addSystemPart(std::vector<std::string>& parts, const std::optional<std::string>& system) {
    if (system && !system->empty()) parts.push_back("[system]\n" + *system);
}

/// A member whose text is not for reading: a signature, encrypted content, encoded bytes.
bool isBinaryMember(std::string_view key) {
    return key == "data" || key == "signature" || key.starts_with("encrypted_");
}

/// Every text a provider block carries, in the order the body writes them (members by key,
/// arrays in order), one to a line. Binary members are named by their kind and size only.
void collectTexts(const JSONValue& value, std::string_view key, const JSONValue::Object* parent,
                  std::vector<std::string>& out) {
    if (const std::string* text = value.stringValue()) {
        if (!isBinaryMember(key)) {
            out.push_back(*text);
            return;
        }
        std::string kind(key);
        if (parent)
            if (auto media = parent->find("media_type"); media != parent->end() && media->second.stringValue())
                kind += ", " + *media->second.stringValue();
        out.push_back("[" + kind + ": " + std::to_string(text->size()) + " bytes]");
    } else if (const JSONValue::Array* array = value.arrayValue()) {
        for (const JSONValue& element : *array) collectTexts(element, key, nullptr, out);
    } else if (const JSONValue::Object* object = value.objectValue()) {
        for (const auto& [member, inner] : *object) collectTexts(inner, member, object, out);
    }
}

/// "[type block]" (or "[provider block]" without a text type), then the block's texts: the
/// block goes to the provider whole, so the ledger shows whatever it holds.
std::string opaqueText(const JSONValue& json) {
    const JSONValue* type = json.find("type");
    const std::string* name = type ? type->stringValue() : nullptr;
    std::vector<std::string> lines{"[" + (name ? *name : std::string("provider")) + " block]"};
    if (const JSONValue::Object* object = json.objectValue()) {
        for (const auto& [member, inner] : *object)
            if (member != "type" || !name) collectTexts(inner, member, object, lines);
    } else {
        collectTexts(json, {}, nullptr, lines);
    }
    return joined(lines, "\n");
}

std::string blockText(const LLMContentBlock& block) {
    return std::visit(
        [](const auto& b) -> std::string {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, LLMContentBlock::Text>) {
                return b.text;
            } else if constexpr (std::is_same_v<B, LLMContentBlock::ToolUse>) {
                std::string input;
                try {
                    input = b.input.compact();
                } catch (...) {
                    input = "{}";
                }
                return "[tool call: " + b.name + "] " + input;
            } else if constexpr (std::is_same_v<B, LLMContentBlock::ToolResult>) {
                return std::string("[tool result") + (b.isError ? " (error)" : "") + "]\n" + b.content;
            } else {
                return opaqueText(b.json);
            }
        },
        block.value);
}

/// The text with the credentials the shared redactor finds replaced. A text that cannot be
/// checked is not sent: the request fails before anything leaves.
std::string redacted(std::string_view text, const std::string& provider) {
    try {
        return CredentialRedactor::shared().redact(text).text;
    } catch (const RedactionError&) {
        throw DaxelError::invalidInput("The request could not be checked for secrets, so nothing was sent to " +
                                       provider + ".");
    }
}

/// A tool call's input with every string value redacted; keys and other values stay.
JSONValue redactedJSON(const JSONValue& value, const std::string& provider) {
    if (const std::string* text = value.stringValue()) return JSONValue(redacted(*text, provider));
    if (const JSONValue::Array* array = value.arrayValue()) {
        JSONValue::Array out;
        out.reserve(array->size());
        for (const JSONValue& element : *array) out.push_back(redactedJSON(element, provider));
        return JSONValue(std::move(out));
    }
    if (const JSONValue::Object* object = value.objectValue()) {
        JSONValue::Object out;
        for (const auto& [key, member] : *object) out.emplace(key, redactedJSON(member, provider));
        return JSONValue(std::move(out));
    }
    return value;
}

void redactSystem(std::optional<std::string>& system, const std::string& provider) {
    if (system) system = redacted(*system, provider);
}

/// The request as it may leave: every text in it redacted. A provider's own opaque blocks
/// (thinking with its signature) go back unchanged, as the provider requires.
LLMRequest redactedRequest(LLMRequest request, const std::string& provider) {
    redactSystem(request.system, provider);
    for (auto& message : request.messages) message.content = redacted(message.content, provider);
    return request;
}

LLMToolRequest redactedRequest(LLMToolRequest request, const std::string& provider) {
    redactSystem(request.system, provider);
    for (auto& message : request.messages)
        for (auto& block : message.content) {
            if (auto* text = std::get_if<LLMContentBlock::Text>(&block.value)) {
                text->text = redacted(text->text, provider);
            } else if (auto* use = std::get_if<LLMContentBlock::ToolUse>(&block.value)) {
                use->input = redactedJSON(use->input, provider);
            } else if (auto* result = std::get_if<LLMContentBlock::ToolResult>(&block.value)) {
                result->content = redacted(result->content, provider);
            }
        }
    return request;
}

OutboundPreview previewOf(const ProviderDescriptor& provider, const std::string& modelID, LLMPurpose purpose,
                          std::string payload, const std::vector<TypedID<SourceRecord>>& sources) {
    const auto bytes = static_cast<int64_t>(payload.size());
    return OutboundPreview{provider, modelID, purpose, std::move(payload), bytes, sources};
}

/// The entry for the preview. When the payload cannot be checked for secrets the entry keeps
/// no preview text rather than an unchecked one.
OutboundTransmission entryFor(const Parts& parts, const OutboundPreview& preview, TransmissionOutcome outcome) {
    const Date now = parts.clock->now();
    try {
        return OutboundTransmission::recording(preview, now, outcome);
    } catch (...) {
        OutboundPreview unchecked = preview;
        unchecked.payloadText.clear();
        return OutboundTransmission::recording(unchecked, now, outcome);
    }
}

bool write(const Parts& parts, const OutboundTransmission& entry) noexcept {
    try {
        parts.log->recordTransmission(entry);
        return true;
    } catch (...) {
        return false;
    }
}

/// Decides whether the request may go and writes its first ledger entry; throws the refusal.
OutboundTransmission authorize(const Parts& parts, const OutboundPreview& preview, const std::stop_token& token) {
    if (preview.provider.isLocal) {
        OutboundTransmission entry = entryFor(parts, preview, TransmissionOutcome::pending);
        write(parts, entry);  // a local send goes ahead without its pending row
        return entry;
    }
    const PrivacySettings privacy = parts.privacy();
    if (!privacy.cloudProcessingEnabled) {
        write(parts, entryFor(parts, preview, TransmissionOutcome::blockedByPolicy));
        throw DaxelError::cloudSendBlocked("Cloud processing is turned off in Settings \u203A Privacy.");
    }
    const bool approved = parts.gate->authorize(preview, token);
    if (!approved) {
        write(parts, entryFor(parts, preview, TransmissionOutcome::declinedByUser));
        throw DaxelError::cloudSendDeclined();
    }
    OutboundTransmission entry = entryFor(parts, preview, TransmissionOutcome::pending);
    if (!write(parts, entry)) {
        throw DaxelError::cloudSendBlocked("The data-flow log could not be written, so nothing was sent to " +
                                           preview.provider.displayName + ".");
    }
    return entry;
}

/// Rewrites the entry with the call's end; a failing write changes nothing for the caller.
void finish(const Parts& parts, OutboundTransmission entry, TransmissionOutcome outcome,
            std::optional<std::string> error, std::optional<LLMUsage> usage) {
    entry.outcome = outcome;
    entry.errorDescription = std::move(error);
    entry.usage = usage;
    write(parts, entry);
}

/// Runs one whole call between authorizing and the final rewrite.
template <class Call>
auto gated(const Parts& parts, const OutboundPreview& preview, const std::stop_token& token, Call&& call) {
    OutboundTransmission entry = authorize(parts, preview, token);
    try {
        auto response = call();
        finish(parts, std::move(entry), TransmissionOutcome::sent, std::nullopt, response.usage);
        return response;
    } catch (...) {
        finish(parts, std::move(entry), TransmissionOutcome::failed, TransmissionGatedProvider::describe(std::current_exception()),
               std::nullopt);
        throw;
    }
}

std::exception_ptr incompleteStream() {
    return std::make_exception_ptr(DaxelError::invalidModelOutput("the answer ended before it was complete."));
}

/// The usage of a completed event, or none for any other event.
std::optional<std::optional<LLMUsage>> completion(const LLMStreamEvent& event) {
    if (auto* c = std::get_if<LLMStreamEvent::Completed>(&event.value)) return c->response.usage;
    return std::nullopt;
}
std::optional<std::optional<LLMUsage>> completion(const LLMToolStreamEvent& event) {
    if (auto* c = std::get_if<LLMToolStreamEvent::Completed>(&event.value)) return c->response.usage;
    return std::nullopt;
}

/// A stream that ends at once with `error`, before any event.
template <class Event>
AsyncStream<Event> failedStream(std::exception_ptr error) {
    auto [stream, continuation] = AsyncStream<Event>::makeStream(BufferingPolicy::unbounded());
    continuation.finish(std::move(error));
    return std::move(stream);
}

/// `open(redacted request, its preview)`, or a stream that fails at once when the request
/// cannot be redacted.
template <class Event, class Request, class Open>
AsyncStream<Event> redactedStream(const Request& original, const ProviderDescriptor& provider, Open open) {
    std::optional<Request> request;
    try {
        request = redactedRequest(original, provider.displayName);
    } catch (...) {
        return failedStream<Event>(std::current_exception());
    }
    auto preview = previewOf(provider, request->modelID, request->purpose, TransmissionGatedProvider::payloadText(*request),
                             request->includedSourceIDs);
    return open(std::move(*request), std::move(preview));
}

/// Makes the gated stream: `open(token)` authorizes and opens the base's stream on the task;
/// `keepsUsage` says whether the sent row carries the usage of the last completed event.
template <class Event, class Open>
AsyncStream<Event> gatedStream(Parts parts, OutboundPreview preview, bool keepsUsage, Open open) {
    auto [stream, continuation] = AsyncStream<Event>::makeStream(BufferingPolicy::unbounded());
    auto task = std::make_shared<Task<void>>([parts = std::move(parts), preview = std::move(preview), keepsUsage,
                                              open = std::move(open), continuation = continuation](std::stop_token token) {
        std::optional<OutboundTransmission> entry;
        try {
            entry = authorize(parts, preview, token);
        } catch (...) {
            continuation.finish(std::current_exception());
            return;
        }
        std::exception_ptr error;
        bool completed = false;
        std::optional<LLMUsage> usage;
        bool consumerLeft = false;
        try {
            AsyncStream<Event> base = open();
            for (;;) {
                std::optional<Event> event = base.next(token);
                if (!event) break;
                if (auto finished = completion(*event)) {
                    completed = true;
                    usage = *finished;
                }
                if (continuation.yield(std::move(*event)) == YieldResult::terminated) {
                    consumerLeft = true;
                    break;
                }
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (!error && (consumerLeft || token.stop_requested())) {
            error = std::make_exception_ptr(DaxelError::cancelled());
        } else if (!error && !completed) {
            error = incompleteStream();
        }
        if (error) {
            finish(parts, std::move(*entry), TransmissionOutcome::failed, TransmissionGatedProvider::describe(error),
                   std::nullopt);
            continuation.finish(error);
        } else {
            finish(parts, std::move(*entry), TransmissionOutcome::sent, std::nullopt,
                   keepsUsage ? usage : std::nullopt);
            continuation.finish();
        }
    });
    // The handler owns the task: when the consumer leaves, the task is stopped and waited for,
    // so the entry is final by then; when the task ends the stream, it lets itself go.
    continuation.onTermination([task = std::move(task)](StreamTermination) mutable {
        task->cancel();
        task.reset();
    });
    return std::move(stream);
}

}  // namespace

TransmissionGatedProvider::TransmissionGatedProvider(std::shared_ptr<LLMProvider> base,
                                                     std::shared_ptr<OutboundDataGate> gate,
                                                     std::shared_ptr<TransmissionLog> log,
                                                     std::shared_ptr<const WallClock> clock, PrivacyReader privacy)
    : parts_{std::move(base), std::move(gate), std::move(log), std::move(clock), std::move(privacy)} {}

ProviderDescriptor TransmissionGatedProvider::descriptor() const { return parts_.base->descriptor(); }

bool TransmissionGatedProvider::supportsToolUse() const {
    if (!dynamic_cast<const ToolUseLLMProvider*>(parts_.base.get())) return false;
    if (auto* reporting = dynamic_cast<const ToolUseCapabilityReporting*>(parts_.base.get())) {
        return reporting->supportsToolUse();
    }
    return true;
}

std::string TransmissionGatedProvider::payloadText(const LLMRequest& request, const StructuredOutputSchema* schema) {
    std::vector<std::string> parts;
    addSystemPart(parts, request.system);
    for (const auto& message : request.messages) {
        parts.push_back("[" + std::string(roleName(message.role)) + "]\n" + message.content);
    }
    if (schema) parts.push_back("[structured output: " + schema->name + "]");
    return joined(parts, "\n\n");
}

std::string TransmissionGatedProvider::payloadText(const LLMToolRequest& request) {
    std::vector<std::string> parts;
    addSystemPart(parts, request.system);
    if (!request.tools.empty()) {
        std::vector<std::string> names;
        for (const auto& tool : request.tools) names.push_back(tool.name);
        parts.push_back("[tools] " + joined(names, ", "));
    }
    for (const auto& message : request.messages) {
        std::vector<std::string> blocks;
        for (const auto& block : message.content) blocks.push_back(blockText(block));
        parts.push_back("[" + std::string(roleName(message.role)) + "]\n" + joined(blocks, "\n"));
    }
    return joined(parts, "\n\n");
}

std::optional<std::string> TransmissionGatedProvider::describe(const std::exception_ptr& error) {
    std::string text;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CancellationError&) {
        text = DaxelError::cancelled().errorDescription();
    } catch (...) {
        text = localizedDescription(std::current_exception());
    }
    try {
        return CredentialRedactor::shared().redact(text).text;
    } catch (...) {
        return std::nullopt;  // nothing unchecked reaches the ledger
    }
}

LLMResponse TransmissionGatedProvider::complete(const LLMRequest& original, std::stop_token token) {
    const ProviderDescriptor provider = descriptor();
    const LLMRequest request = redactedRequest(original, provider.displayName);
    auto preview = previewOf(provider, request.modelID, request.purpose, payloadText(request), request.includedSourceIDs);
    return gated(parts_, preview, token, [&] { return parts_.base->complete(request, token); });
}

StructuredLLMResponse TransmissionGatedProvider::completeStructured(const LLMRequest& original,
                                                                    const StructuredOutputSchema& schema,
                                                                    std::stop_token token) {
    const ProviderDescriptor provider = descriptor();
    const LLMRequest request = redactedRequest(original, provider.displayName);
    auto preview = previewOf(provider, request.modelID, request.purpose, payloadText(request, &schema),
                             request.includedSourceIDs);
    return gated(parts_, preview, token, [&] { return parts_.base->completeStructured(request, schema, token); });
}

AsyncStream<LLMStreamEvent> TransmissionGatedProvider::stream(const LLMRequest& original) {
    return redactedStream<LLMStreamEvent>(original, descriptor(), [&](LLMRequest request, OutboundPreview preview) {
        return gatedStream<LLMStreamEvent>(parts_, std::move(preview), false,
                                           [base = parts_.base, request] { return base->stream(request); });
    });
}

AsyncStream<LLMToolStreamEvent> TransmissionGatedProvider::streamWithTools(const LLMToolRequest& original) {
    const ProviderDescriptor provider = descriptor();
    auto toolBase = std::dynamic_pointer_cast<ToolUseLLMProvider>(parts_.base);
    if (!toolBase || !supportsToolUse())
        return failedStream<LLMToolStreamEvent>(
            std::make_exception_ptr(DaxelError::invalidInput(provider.displayName + " doesn't support tools.")));
    return redactedStream<LLMToolStreamEvent>(original, provider, [&](LLMToolRequest request, OutboundPreview preview) {
        return gatedStream<LLMToolStreamEvent>(parts_, std::move(preview), true,
                                               [toolBase, request] { return toolBase->streamWithTools(request); });
    });
}

}  // namespace daxel
