#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

std::string OutboundTransmission::previewText(std::string_view payloadText) {
    return previewText(payloadText, CredentialRedactor::shared());
}

std::string OutboundTransmission::previewText(std::string_view payloadText, const CredentialRedactor& redactor) {
    try {
        const RedactionResult redacted = redactor.redact(payloadText);
        return std::string(Text::graphemePrefix(redacted.text, previewCharacters));
    } catch (const RedactionError&) {
        // The request goes on; only its preview is withheld.
        return std::string(withheldPreview);
    }
}

std::string OutboundTransmission::endpointHostOf(std::string_view baseURL) {
    if (auto components = URLComponents::parse(baseURL))
        if (auto host = components->host(); host && !host->empty()) return *host;
    return std::string(baseURL);
}

OutboundTransmission OutboundTransmission::recording(const OutboundPreview& preview, Date occurredAt,
                                                     TransmissionOutcome outcome, TypedID<OutboundTransmission> id) {
    return OutboundTransmission{std::move(id),
                                occurredAt,
                                preview.provider.id,
                                preview.provider.displayName,
                                endpointHostOf(preview.provider.baseURL),
                                preview.provider.isLocal,
                                preview.modelID,
                                preview.purpose,
                                preview.byteCount,
                                previewText(preview.payloadText),
                                preview.includedSourceIDs,
                                outcome};
}

}  // namespace daxel
