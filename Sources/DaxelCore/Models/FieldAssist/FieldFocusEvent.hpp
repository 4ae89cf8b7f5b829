#pragma once
// One change of the focused field, as the focused-field tracker sends it to its listeners. It
// travels only inside the running application and has no stored form.

#include <optional>
#include <variant>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/FieldSuppressionReason.hpp"

namespace daxel {

struct FieldFocusEvent {
    /// A field became the tracked focused field; the description carries a fresh id.
    struct Focused {
        FieldDescriptor field;
        bool operator==(const Focused&) const = default;
    };
    /// The tracked field moved or changed size by a point or more.
    struct Moved {
        TypedID<FieldDescriptor> fieldID;
        ScreenRect frame;
        bool operator==(const Moved&) const = default;
    };
    /// The tracked field, read again under the same id, changed its content or label.
    struct Updated {
        FieldDescriptor field;
        bool operator==(const Updated&) const = default;
    };
    /// The field is no longer tracked; no identifier when nothing is focused at all.
    struct Blurred {
        std::optional<TypedID<FieldDescriptor>> fieldID;
        bool operator==(const Blurred&) const = default;
    };
    struct Suppressed {
        FieldSuppressionReason reason;
        bool operator==(const Suppressed&) const = default;
    };

    using Value = std::variant<Focused, Moved, Updated, Blurred, Suppressed>;
    Value value;

    static FieldFocusEvent focused(FieldDescriptor f) { return {Focused{std::move(f)}}; }
    static FieldFocusEvent moved(TypedID<FieldDescriptor> id, ScreenRect frame) { return {Moved{std::move(id), frame}}; }
    static FieldFocusEvent updated(FieldDescriptor f) { return {Updated{std::move(f)}}; }
    static FieldFocusEvent blurred(std::optional<TypedID<FieldDescriptor>> id = std::nullopt) {
        return {Blurred{std::move(id)}};
    }
    static FieldFocusEvent suppressed(FieldSuppressionReason r) { return {Suppressed{std::move(r)}}; }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const FieldFocusEvent&) const = default;
};

DAXEL_HASHABLE(FieldFocusEvent::Focused, field)
DAXEL_HASHABLE(FieldFocusEvent::Moved, fieldID, frame)
DAXEL_HASHABLE(FieldFocusEvent::Updated, field)
DAXEL_HASHABLE(FieldFocusEvent::Blurred, fieldID)
DAXEL_HASHABLE(FieldFocusEvent::Suppressed, reason)
inline size_t hashValue(const FieldFocusEvent& e) { return hashOf(e.value); }

}  // namespace daxel
