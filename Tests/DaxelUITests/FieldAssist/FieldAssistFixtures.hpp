#pragma once
// Small values for the Rader Ivadev tests: fields, receipts, results and intents.

#include "DaxelUI/FieldAssist/State/FieldAssistState.hpp"

#include <optional>
#include <string>

namespace daxel::ui::fieldassist_test {

inline FieldDescriptor textField(std::string id = "field-1", std::optional<ScreenRect> frame = ScreenRect{300, 200, 240, 30},
                                 std::string label = "Email") {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>(std::move(id));
    f.app = AppIdentity{"com.example.mail", "Mail", 42};
    f.role = "AXTextField";
    f.label = std::move(label);
    f.inputType = FieldInputType::email;
    f.isEditable = true;
    f.frame = frame;
    return f;
}

/// Another element: different id, label and place.
inline FieldDescriptor otherField() {
    return textField("field-2", ScreenRect{300, 400, 240, 30}, "Subject");
}

inline FieldInsertionReceipt receiptFor(const FieldDescriptor& field,
                                        InsertionOutcome outcome = InsertionOutcome::insertedViaAccessibility()) {
    FieldInsertionReceipt r;
    r.fieldID = field.id;
    r.targetToken = UUID::make();
    r.app = field.app;
    r.insertedText = "ada@example.com";
    r.outcome = std::move(outcome);
    r.insertedAt = Date(1000);
    return r;
}

inline FieldFillResult resultFor(const FieldDescriptor& field, FieldFillOutcome outcome,
                                 FieldFillVariant variant = FieldFillVariant::initial()) {
    FieldFillResult r{field.id, std::move(variant), std::move(outcome), {}, Date(1000), Date(1001)};
    return r;
}

inline FieldAssistIntent intentOf(FieldAssistGesture gesture = FieldAssistGesture::click,
                                  FieldFillVariant variant = FieldFillVariant::initial(),
                                  std::optional<FieldInsertionReceipt> replacing = std::nullopt) {
    return FieldAssistIntent{UUID::make(), std::move(variant), gesture, std::move(replacing)};
}

}  // namespace daxel::ui::fieldassist_test
