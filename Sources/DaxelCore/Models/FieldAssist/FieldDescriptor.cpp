#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

FieldDescriptor FieldDescriptor::make(FieldDescriptor f) {
    if (f.labelConfidence <= 0) f.labelConfidence = 0;
    else if (f.labelConfidence > 1) f.labelConfidence = 1;
    if (f.isSecure) {
        f.currentText.reset();
        f.selectedText.reset();
    }
    return f;
}

bool FieldDescriptor::isEmpty() const {
    return !currentText || Text::trimmingWhiteSpace(*currentText).empty();
}

InsertionPlacement FieldDescriptor::preferredPlacement() const {
    if (selectedText && !selectedText->empty()) return InsertionPlacement::replaceSelection;
    if (!isEmpty()) return InsertionPlacement::replaceField;
    return InsertionPlacement::atCaret;
}

std::string FieldDescriptor::bestDescription() const {
    for (const auto* candidate : {&label, &placeholder, &help, &groupHeading}) {
        if (!*candidate) continue;
        auto trimmed = Text::trimmingWhiteSpace(**candidate);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    std::string words(enumText(inputType));
    for (auto& ch : words)
        if (ch == '_') ch = ' ';
    return words;
}

}  // namespace daxel
