#include "DaxelCapture/FieldFocus/FieldAccessibilityElement.hpp"

#include "DaxelCapture/Accessibility/SystemAccessibilityElement.hpp"

namespace daxel {

std::optional<std::string> FieldAccessibilityElement::fieldText(FieldAXAttribute attribute) const {
    return trimmedText(fieldString(attribute));
}

FieldElementPointer asFieldElement(const AXElementPointer& element) {
    return std::dynamic_pointer_cast<const FieldAccessibilityElement>(element);
}

}  // namespace daxel
