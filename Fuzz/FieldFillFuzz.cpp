// Field fill: a field described by any texts (its label, placeholder, help, identifiers and the
// text around it, split from the input at NUL bytes) gives one query plan, the same each time,
// of valid text within the word limit, and its descriptor comes back whole through its coding;
// any value sanitized for any type is valid text within the type's limit, one line where the
// type takes one, and never carries a redaction marker.

#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/FieldFill/FieldValueSanitizer.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

namespace {
std::vector<std::string> pieces(std::string_view input, std::size_t count) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = start <= input.size() ? input.find('\0', start) : std::string_view::npos;
        out.emplace_back(start <= input.size() ? input.substr(start, end == std::string_view::npos ? end : end - start)
                                               : std::string_view());
        start = end == std::string_view::npos ? input.size() + 1 : end + 1;
    }
    return out;
}

std::optional<std::string> present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const std::vector<FieldInputType> types = allCases<FieldInputType>();
    const FieldInputType declared = types[data[0] % types.size()];
    const bool multiline = data[1] & 1;
    const std::string input = Text::repairingUTF8(fuzz::text(data + 2, size - 2));
    const auto p = pieces(input, 9);

    FieldDescriptor fields;
    fields.id = TypedID<FieldDescriptor>("f1");
    fields.app = AppIdentity{"org.example.mail", "Mail", std::nullopt};
    fields.role = multiline ? "AXTextArea" : "AXTextField";
    fields.inputType = declared;
    fields.label = present(p[0]);
    fields.labelSource = FieldLabelSource::title;
    fields.labelConfidence = 0.8;
    fields.placeholder = present(p[1]);
    fields.help = present(p[2]);
    fields.domIdentifier = present(p[3]);
    fields.groupHeading = present(p[4]);
    fields.surroundingText = present(p[5]);
    fields.currentText = present(p[6]);
    fields.windowTitle = present(p[7]);
    fields.isMultiline = multiline;
    fields.isEditable = true;
    const FieldDescriptor field = FieldDescriptor::make(fields);

    DAXEL_FUZZ_CHECK(decodeFromString<FieldDescriptor>(encodeToString(field)) == field);
    DAXEL_FUZZ_CHECK(Text::isValidUTF8(field.bestDescription()));

    const FieldQueryBuilder builder;
    const auto plan = builder.plan(field, std::string("Sam Carter"), present(p[8]));
    DAXEL_FUZZ_CHECK(plan == builder.plan(field, std::string("Sam Carter"), present(p[8])));
    DAXEL_FUZZ_CHECK(plan.inputType == FieldQueryBuilder::effectiveType(field));
    DAXEL_FUZZ_CHECK(Text::isValidUTF8(plan.query.text) && Text::isValidUTF8(plan.need));
    DAXEL_FUZZ_CHECK(static_cast<int64_t>(Text::splitOnWhiteSpace(plan.query.text).size()) <= builder.maxQueryWords);
    DAXEL_FUZZ_CHECK(plan.mentionedEntities.size() <= 4);

    for (const FieldInputType type : types) {
        const std::string value = FieldValueSanitizer::sanitize(input, type, multiline);
        DAXEL_FUZZ_CHECK(Text::isValidUTF8(value));
        DAXEL_FUZZ_CHECK(FieldText::length(value) <= FieldValueSanitizer::maxLength(type));
        DAXEL_FUZZ_CHECK(value.find("[REDACTED") == std::string::npos);
        const bool keepsLines = type == FieldInputType::address ? multiline
                                                                : type == FieldInputType::message ||
                                                                      type == FieldInputType::multilineText;
        if (!keepsLines) DAXEL_FUZZ_CHECK(value.find('\n') == std::string::npos);
    }
    return 0;
}
