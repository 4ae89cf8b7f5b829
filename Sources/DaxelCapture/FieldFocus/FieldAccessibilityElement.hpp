#pragma once
// The reads and writes the field tracker makes on one accessibility element: texts, lists of
// texts, flags, addresses, elements, children, the frame, text ranges and their bounds, settable
// queries and one kind of write. Reads never fail: an error, a timeout or a value of another type
// reads as absent (or an empty list); a write reports whether it was taken.

#include "DaxelCapture/Accessibility/AccessibilityElement.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"

namespace daxel {

enum class FieldAXAttribute {
    role,
    subrole,
    roleDescription,
    title,
    value,
    axDescription,
    help,
    placeholder,
    titleUIElement,
    domIdentifier,
    domClassList,
    identifier,
    parent,
    children,
    window,
    enabled,
    frame,
    position,
    size,
    selectedText,
    selectedTextRange,
    url,
    minimized,
    manualAccessibility,
    enhancedUserInterface,
};
DAXEL_ENUM(FieldAXAttribute, (role, "AXRole"), (subrole, "AXSubrole"), (roleDescription, "AXRoleDescription"),
           (title, "AXTitle"), (value, "AXValue"), (axDescription, "AXDescription"), (help, "AXHelp"),
           (placeholder, "AXPlaceholderValue"), (titleUIElement, "AXTitleUIElement"),
           (domIdentifier, "AXDOMIdentifier"), (domClassList, "AXDOMClassList"), (identifier, "AXIdentifier"),
           (parent, "AXParent"), (children, "AXChildren"), (window, "AXWindow"), (enabled, "AXEnabled"),
           (frame, "AXFrame"), (position, "AXPosition"), (size, "AXSize"), (selectedText, "AXSelectedText"),
           (selectedTextRange, "AXSelectedTextRange"), (url, "AXURL"), (minimized, "AXMinimized"),
           (manualAccessibility, "AXManualAccessibility"), (enhancedUserInterface, "AXEnhancedUserInterface"))

/// The platform name of a field attribute.
inline std::string_view rawValue(FieldAXAttribute a) { return enumText(a); }

class FieldAccessibilityElement;
using FieldElementPointer = std::shared_ptr<const FieldAccessibilityElement>;

class FieldAccessibilityElement : public AccessibilityElement {
public:
    virtual std::optional<std::string> fieldString(FieldAXAttribute attribute) const = 0;
    /// The string items of a list value, in order; other items are skipped.
    virtual std::vector<std::string> fieldStrings(FieldAXAttribute attribute) const = 0;
    virtual std::optional<bool> fieldBool(FieldAXAttribute attribute) const = 0;
    /// An address value, or a string that parses as an absolute address.
    virtual std::optional<std::string> fieldURL(FieldAXAttribute attribute) const = 0;
    virtual FieldElementPointer fieldElement(FieldAXAttribute attribute) const = 0;
    /// At most `limit` children, in order.
    virtual std::vector<FieldElementPointer> fieldChildren(int64_t limit) const = 0;
    /// "AXFrame", else the rectangle of "AXPosition" and "AXSize".
    virtual std::optional<ScreenRect> screenFrame() const = 0;
    /// A range value with a location and length of zero or more.
    virtual std::optional<FieldTextRange> textRange(FieldAXAttribute attribute) const = 0;
    virtual bool isSettable(FieldAXAttribute attribute) const = 0;
    /// The screen rectangle of a range of the text; none unless its height is above zero.
    virtual std::optional<ScreenRect> boundsForRange(FieldTextRange range) const = 0;
    virtual bool setFieldBool(bool value, FieldAXAttribute attribute) const = 0;
    virtual bool isSameElement(const FieldAccessibilityElement& other) const = 0;

    std::optional<std::string> fieldRole() const { return fieldString(FieldAXAttribute::role); }
    /// The attribute's text trimmed of white space and line breaks; none when that leaves nothing.
    std::optional<std::string> fieldText(FieldAXAttribute attribute) const;
};

/// The same element as a field element when its kind offers the field reads, else none.
FieldElementPointer asFieldElement(const AXElementPointer& element);

}  // namespace daxel
