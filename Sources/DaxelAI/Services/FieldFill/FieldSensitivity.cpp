#include "DaxelAI/Services/FieldFill/FieldSensitivity.hpp"

#include <string>

#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"

namespace daxel::FieldSensitivity {

bool looksSecret(const FieldDescriptor& field) {
    static const Regex regex(pattern);
    std::string joined;
    auto add = [&](const std::optional<std::string>& text) {
        if (!text) return;
        if (!joined.empty()) joined.append(" | ");
        joined.append(*text);
    };
    add(field.label);
    add(field.placeholder);
    add(field.help);
    if (field.domIdentifier) add(FieldQueryBuilder::tokenizeIdentifier(*field.domIdentifier));
    add(field.roleDescription);
    if (joined.empty()) return false;
    return FieldText::isMatch(regex, joined);
}

}  // namespace daxel::FieldSensitivity
