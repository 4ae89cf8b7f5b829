#pragma once
// The data-flow ledger: every request to a language-model provider as the outbound gate is about
// to send it, and the entry the gate writes for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

class CredentialRedactor;

struct SourceRecord;
struct ProviderConfiguration;

/// What became of one request; the raw texts are the ledger's stored values.
enum class TransmissionOutcome {
    pending,          ///< written before sending; replaced by `sent` or `failed`
    sent,             ///< the provider answered
    declinedByUser,   ///< refused in review; nothing left the machine
    blockedByPolicy,  ///< cloud processing is off; nothing left the machine
    failed,           ///< sent or attempted and ended in an error
};
DAXEL_ENUM(TransmissionOutcome, (pending, "pending"), (sent, "sent"), (declinedByUser, "declined_by_user"),
           (blockedByPolicy, "blocked_by_policy"), (failed, "failed"))

/// One request as the gate is about to send it; the review window shows `payloadText`.
struct OutboundPreview {
    ProviderDescriptor provider;
    std::string modelID;
    LLMPurpose purpose = LLMPurpose::extraction;
    std::string payloadText;  ///< the whole request as readable text
    int64_t byteCount = 0;    ///< UTF-8 length of `payloadText`, as the builder worked it out
    std::vector<TypedID<SourceRecord>> includedSourceIDs;
    bool operator==(const OutboundPreview&) const = default;
};
DAXEL_RECORD(OutboundPreview, provider, modelID, purpose, payloadText, byteCount, includedSourceIDs)

/// One ledger entry. Once written only `outcome`, `errorDescription` and `usage` change, from
/// `pending` to `sent` or `failed`.
struct OutboundTransmission {
    /// The most characters of a payload the ledger keeps.
    static constexpr size_t previewCharacters = 4096;

    TypedID<OutboundTransmission> id;
    Date occurredAt;
    TypedID<ProviderConfiguration> providerID;
    std::string providerName;
    std::string endpointHost;  ///< the base address's host, or the whole address text without one
    bool isLocal = false;
    std::string modelID;
    LLMPurpose purpose = LLMPurpose::extraction;
    int64_t byteCount = 0;  ///< of the whole payload, not of the preview
    std::string payloadPreview;
    std::vector<TypedID<SourceRecord>> includedSourceIDs;
    TransmissionOutcome outcome = TransmissionOutcome::pending;
    std::optional<std::string> errorDescription{};  ///< with `failed` only
    std::optional<LLMUsage> usage{};                ///< with `sent`, when reported

    /// The entry for a request the gate handles at `occurredAt`: the preview's fields copied, the
    /// endpoint host read from the base address, and the payload kept as `previewText` gives it.
    static OutboundTransmission recording(const OutboundPreview& preview, Date occurredAt, TransmissionOutcome outcome,
                                          TypedID<OutboundTransmission> id = TypedID<OutboundTransmission>::make());
    /// The payload as the ledger keeps it: every secret the credential redactor finds replaced,
    /// then cut to its first 4096 characters. A text the redactor cannot check is not kept at
    /// all: the preview is then `withheldPreview`.
    static std::string previewText(std::string_view payloadText);
    /// The same with the given redactor in place of the shared one.
    static std::string previewText(std::string_view payloadText, const CredentialRedactor& redactor);
    static constexpr std::string_view withheldPreview = "[REDACTED:unchecked]";
    /// The host part of a base address, or the whole address text when it has none.
    static std::string endpointHostOf(std::string_view baseURL);

    bool operator==(const OutboundTransmission&) const = default;
};
DAXEL_RECORD(OutboundTransmission, id, occurredAt, providerID, providerName, endpointHost, isLocal, modelID, purpose,
             byteCount, payloadPreview, includedSourceIDs, outcome, errorDescription, usage)

}  // namespace daxel
