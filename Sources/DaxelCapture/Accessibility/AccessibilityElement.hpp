#pragma once
// One accessibility element of another application, as the capture engine reads it: an attribute
// as text, address, flag, element or counted list of elements, and a flag it may set. Reads never
// fail: a refused, failed or timed-out request and a value of another type read as absent.

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

enum class AXAttribute {
    role,
    subrole,
    roleDescription,
    title,
    value,
    axDescription,
    identifier,
    placeholder,
    selectedText,
    url,
    document,
    focusedWindow,
    mainWindow,
    focusedUIElement,
    children,
    visibleChildren,
    minimized,
    manualAccessibility,
};
DAXEL_ENUM(AXAttribute, (role, "AXRole"), (subrole, "AXSubrole"), (roleDescription, "AXRoleDescription"),
           (title, "AXTitle"), (value, "AXValue"), (axDescription, "AXDescription"), (identifier, "AXIdentifier"),
           (placeholder, "AXPlaceholderValue"), (selectedText, "AXSelectedText"), (url, "AXURL"),
           (document, "AXDocument"), (focusedWindow, "AXFocusedWindow"), (mainWindow, "AXMainWindow"),
           (focusedUIElement, "AXFocusedUIElement"), (children, "AXChildren"),
           (visibleChildren, "AXVisibleChildren"), (minimized, "AXMinimized"),
           (manualAccessibility, "AXManualAccessibility"))

/// The platform name of an attribute.
inline std::string_view rawValue(AXAttribute a) { return enumText(a); }

/// Role names compared against.
namespace AXRoleName {
inline constexpr std::string_view application = "AXApplication", window = "AXWindow", staticText = "AXStaticText",
                                  textField = "AXTextField", textArea = "AXTextArea", comboBox = "AXComboBox",
                                  secureTextField = "AXSecureTextField", webArea = "AXWebArea",
                                  heading = "AXHeading", link = "AXLink", button = "AXButton",
                                  menuButton = "AXMenuButton", popUpButton = "AXPopUpButton",
                                  checkBox = "AXCheckBox", radioButton = "AXRadioButton",
                                  disclosureTriangle = "AXDisclosureTriangle", menuBar = "AXMenuBar",
                                  menuBarItem = "AXMenuBarItem", menu = "AXMenu", menuItem = "AXMenuItem",
                                  scrollBar = "AXScrollBar", valueIndicator = "AXValueIndicator",
                                  image = "AXImage", toolbar = "AXToolbar", table = "AXTable",
                                  outline = "AXOutline", list = "AXList", group = "AXGroup",
                                  splitter = "AXSplitter", growArea = "AXGrowArea", slider = "AXSlider",
                                  incrementor = "AXIncrementor";
}  // namespace AXRoleName

/// A text trimmed of white space and line breaks; none when that leaves nothing.
std::optional<std::string> trimmedText(const std::optional<std::string>& raw);

class AccessibilityElement;
using AXElementPointer = std::shared_ptr<const AccessibilityElement>;

class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;

    virtual std::optional<std::string> string(AXAttribute attribute) const = 0;
    virtual std::optional<std::string> url(AXAttribute attribute) const = 0;
    virtual std::optional<bool> boolean(AXAttribute attribute) const = 0;
    virtual AXElementPointer element(AXAttribute attribute) const = 0;
    /// At most `limit` elements, in the application's order; empty when there are none.
    virtual std::vector<AXElementPointer> elements(AXAttribute attribute, int64_t limit) const = 0;
    /// Whether the application accepted the value.
    virtual bool setBool(bool value, AXAttribute attribute) const = 0;
    /// A text that names this element whichever handle reaches it; empty when none is known.
    virtual std::string identity() const { return {}; }

    std::optional<std::string> role() const { return string(AXAttribute::role); }
    std::optional<std::string> subrole() const { return string(AXAttribute::subrole); }
    /// The attribute's text trimmed of white space and line breaks; none when that leaves nothing.
    std::optional<std::string> text(AXAttribute attribute) const;
};

}  // namespace daxel
