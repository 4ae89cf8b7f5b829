#pragma once
// One text field of another application as the focused-field tracker read it through
// Accessibility.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"
#include "DaxelCore/Models/Insertion/InsertionPlacement.hpp"
#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// What kind of value a field asks for.
enum class FieldInputType {
    email,
    phone,
    url,
    search,
    number,
    date,
    time,
    personName,
    organization,
    address,
    postalCode,
    subject,
    message,
    singleLineText,
    multilineText,
    unknown,
};
DAXEL_ENUM(FieldInputType, (email, "email"), (phone, "phone"), (url, "url"), (search, "search"), (number, "number"),
           (date, "date"), (time, "time"), (personName, "person_name"), (organization, "organization"),
           (address, "address"), (postalCode, "postal_code"), (subject, "subject"), (message, "message"),
           (singleLineText, "single_line_text"), (multilineText, "multiline_text"), (unknown, "unknown"))

/// Where a field's label was found.
enum class FieldLabelSource {
    titleElement,   ///< "AXTitleUIElement"
    title,          ///< "AXTitle"
    axDescription,  ///< "AXDescription"
    placeholder,    ///< "AXPlaceholderValue"
    help,           ///< "AXHelp"
    precedingText,  ///< static text before the field
    domIdentifier,  ///< "AXDOMIdentifier"
    groupHeading,   ///< heading of the containing group or form section
    none,
};
DAXEL_ENUM(FieldLabelSource, (titleElement, "title_element"), (title, "title"), (axDescription, "ax_description"),
           (placeholder, "placeholder"), (help, "help"), (precedingText, "preceding_text"),
           (domIdentifier, "dom_identifier"), (groupHeading, "group_heading"), (none, "none"))

/// The selection inside a field's text ("AXSelectedTextRange"); length 0 for a bare caret.
struct FieldTextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const FieldTextRange&) const = default;
};
DAXEL_RECORD(FieldTextRange, location, length)

struct FieldDescriptor {
    TypedID<FieldDescriptor> id{};
    AppIdentity app{};
    std::optional<std::string> windowTitle{};
    std::optional<std::string> url{};  ///< absolute address of the page, for a field in a browser page
    std::string role{};                ///< "AXTextField", "AXTextArea", ...
    std::optional<std::string> subrole{};
    std::optional<std::string> roleDescription{};
    FieldInputType inputType = FieldInputType::unknown;
    std::optional<std::string> label{};
    FieldLabelSource labelSource = FieldLabelSource::none;
    double labelConfidence = 0;  ///< 0 to 1
    std::optional<std::string> placeholder{};
    std::optional<std::string> help{};
    std::optional<std::string> domIdentifier{};
    std::vector<std::string> domClassList{};
    std::optional<std::string> groupHeading{};
    std::optional<std::string> surroundingText{};
    std::optional<std::string> currentText{};   ///< always absent for a secure field
    std::optional<std::string> selectedText{};  ///< always absent for a secure field
    std::optional<FieldTextRange> selectedRange{};
    bool isMultiline = false;
    bool isSecure = false;
    bool isEditable = false;
    std::optional<ScreenRect> frame{};  ///< Accessibility screen coordinates
    Date observedAt{};
    /// Where the label's text stands (Accessibility screen coordinates), when it was read from
    /// an element on screen: a title element or the text before the field.
    std::optional<ScreenRect> labelFrame{};

    /// Builds a descriptor from the given fields: the label confidence is clamped to 0...1, and
    /// a secure field keeps no current or selected text. Decoding does not pass through here.
    static FieldDescriptor make(FieldDescriptor fields);

    /// The current text is absent, empty or only white space and line breaks.
    bool isEmpty() const;
    /// Where a fill or a draft for this field should go (never `append`).
    InsertionPlacement preferredPlacement() const;
    /// The best short human name of the field: the first non-blank of label, placeholder, help
    /// and group heading, trimmed; else the input type's raw text with spaces for underscores.
    std::string bestDescription() const;

    bool operator==(const FieldDescriptor&) const = default;
};
DAXEL_RECORD(FieldDescriptor, id, app, windowTitle, url, role, subrole, roleDescription, inputType, label, labelSource,
             labelConfidence, placeholder, help, domIdentifier, domClassList, groupHeading, surroundingText,
             currentText, selectedText, selectedRange, isMultiline, isSecure, isEditable, frame, observedAt,
             labelFrame)

}  // namespace daxel
