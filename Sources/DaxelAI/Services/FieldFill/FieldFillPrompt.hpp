#pragma once
// The one request a fill sends to a model: the user message built from the field, what it
// needs, the variant, the previous value, the window and form around it, the user's style or
// voice and the numbered evidence; the "record_field_value" schema of the reply; and the texts
// besides the evidence that a value may legitimately copy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Services/FieldFill/FieldEvidence.hpp"
#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"
#include "DaxelAI/Services/Voice/VoiceContext.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFillRequest.hpp"
#include "DaxelCore/Models/LLM/LLMRequest.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"

namespace daxel {

struct FieldFillPrompt {
    FieldDescriptor field;
    FieldQueryPlan plan;
    FieldFillVariant variant = FieldFillVariant::initial();
    std::optional<std::string> previousValue;
    FieldEvidence evidence;
    std::optional<StyleProfile> profile;
    std::optional<VoiceContext> voice;
    std::optional<std::string> userDisplayName;
    bool includeSurroundingText = true;
    int64_t maxSurroundingCharacters = 1500;
    Date now;
    std::optional<std::string> windowText;
    int64_t maxCharactersPerItem = 900;
    /// The zone of the date line; the user's own unless a caller fixes it.
    TimeZone timeZone = TimeZone::current();

    /// "record_field_value", built once.
    static const StructuredOutputSchema& schema();

    std::string userMessage() const;
    /// The field's own texts, the previous value, the user's name, the form, the instruction and
    /// the style profile's phrases, in that order.
    std::vector<std::string> context() const;

private:
    std::string fieldSection() const;
    std::string needSection() const;
    std::string styleSection() const;
    static std::optional<std::string> clean(const std::optional<std::string>& text);
};

}  // namespace daxel
