#pragma once
// The one road to a model provider: every request is rendered as readable text, allowed or
// refused, and written to the data-flow ledger before anything is sent; when the call ends the
// same ledger entry is rewritten as sent or failed.
//
// Every text of a request (system text, messages, tool calls' string values, tool results) goes
// through the shared credential redactor first: what is sent, and what the ledger shows of it,
// is the redacted request; a request whose text cannot be checked is not sent. A provider's own
// opaque blocks go back unchanged.
//
// A local provider always may send. A cloud provider may not while cloud processing is off, and
// otherwise only when the outbound data gate says yes (the gate may ask the user and wait). A
// cloud request whose pending entry cannot be written is not sent at all.
//
// Every entry that was written ends with a final outcome: a call that is cancelled, or whose
// consumer leaves its stream, ends `failed` ("Cancelled."), and a stream that ends without its
// final event ends `failed` and reaches the consumer as an error.
//
// The wrapper holds no state of its own: any number of requests may run through it at once.

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Protocols/OutboundDataGate.hpp"
#include "DaxelCore/Protocols/ToolUseLLMProvider.hpp"
#include "DaxelCore/Protocols/TransmissionLog.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

/// A provider that can tell whether it streams tool-use turns.
class ToolUseCapabilityReporting {
public:
    virtual ~ToolUseCapabilityReporting() = default;
    virtual bool supportsToolUse() const = 0;
};

class TransmissionGatedProvider final : public ToolUseLLMProvider, public ToolUseCapabilityReporting {
public:
    /// The current privacy settings, read anew at each request.
    using PrivacyReader = std::function<PrivacySettings()>;

    /// The characters of the payload text a ledger entry keeps.
    static constexpr size_t previewLimit = OutboundTransmission::previewCharacters;

    TransmissionGatedProvider(std::shared_ptr<LLMProvider> base, std::shared_ptr<OutboundDataGate> gate,
                              std::shared_ptr<TransmissionLog> log, std::shared_ptr<const WallClock> clock,
                              PrivacyReader privacy);

    const std::shared_ptr<LLMProvider>& base() const noexcept { return parts_.base; }

    /// The base's descriptor, unchanged.
    ProviderDescriptor descriptor() const override;
    /// False unless the base streams tool turns (and, when it reports it, says it can).
    bool supportsToolUse() const override;

    LLMResponse complete(const LLMRequest& request, std::stop_token token) override;
    StructuredLLMResponse completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                             std::stop_token token) override;
    /// Returns at once; the gate, the ledger and the base's stream run on a task of the stream's
    /// own, which stops when the consumer leaves.
    AsyncStream<LLMStreamEvent> stream(const LLMRequest& request) override;
    AsyncStream<LLMToolStreamEvent> streamWithTools(const LLMToolRequest& request) override;

    /// The readable form of a plain request: the system text, each message, and for a
    /// structured call the schema's name, separated by blank lines.
    static std::string payloadText(const LLMRequest& request, const StructuredOutputSchema* schema = nullptr);
    /// The readable form of a tool request: the system text, the tool names, each message with
    /// its blocks; a provider's own block with every text it carries, binary members (signatures,
    /// encrypted or encoded content) by their kind and size.
    static std::string payloadText(const LLMToolRequest& request);
    /// What the ledger keeps of an error: its user-facing description with the credentials the
    /// redactor finds replaced; none when the text cannot be checked.
    static std::optional<std::string> describe(const std::exception_ptr& error);

    struct Parts {
        std::shared_ptr<LLMProvider> base;
        std::shared_ptr<OutboundDataGate> gate;
        std::shared_ptr<TransmissionLog> log;
        std::shared_ptr<const WallClock> clock;
        PrivacyReader privacy;
    };

private:
    Parts parts_;
};

}  // namespace daxel
