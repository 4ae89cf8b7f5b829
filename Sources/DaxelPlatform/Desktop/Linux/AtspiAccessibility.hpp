#pragma once
// The accessibility side of the Linux desktop: AT-SPI 2 through libatspi, owned by one thread
// (libatspi runs on that thread's main context and is touched nowhere else). libatspi is one per
// process, so every handle alive at the same time shares that thread. Reads are posted to
// the thread and awaited; events only feed the observers' callbacks. Elements answer in the
// desktop layer's vocabulary: the role table names their roles, attributes are read from the
// matching AT-SPI properties, and a password text is never read at all.
//
// libatspi has one global request timeout, so each element carries its own and the thread sets
// it before each request.

#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/DesktopEditing.hpp"

#include <memory>
#include <string>
#include <vector>

namespace daxel::desktop::linux_desktop {

class AtspiAccessibility {
public:
    /// A handle on the process's accessibility thread: the first starts it and connects to the
    /// accessibility bus, the last to go ends it.
    static std::shared_ptr<AtspiAccessibility> start();
    ~AtspiAccessibility();

    /// The element standing for the whole desktop; setting its timeout sets the default of
    /// every element made afterwards.
    ElementHandle systemWideElement();
    /// The application with that process id (an element that answers nothing when there is
    /// none, or when it is this process).
    ElementHandle applicationElement(int32_t processID);
    CopyResult copyAttributeValue(const ElementHandle& element, std::string_view attribute);
    CopyValuesResult copyAttributeValues(const ElementHandle& element, std::string_view attribute, int64_t index,
                                         int64_t maxCount);
    /// "AXFocused" true grabs the focus; nothing else can be set.
    Status setAttributeValue(const ElementHandle& element, std::string_view attribute, bool value);
    /// "AXValue" replaces the text; "AXSelectedText" replaces the selection (else inserts at the
    /// caret) and leaves the caret after the text. Never on a password or a terminal.
    Status setStringValue(const ElementHandle& element, std::string_view attribute, std::string_view text);
    /// "AXSelectedTextRange" in UTF-16 units: the selection, or the caret for length 0.
    Status setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range);
    ProcessResult processID(const ElementHandle& element);
    Status setMessagingTimeout(const ElementHandle& element, float seconds);
    ObserverResult createObserver(int32_t processID, AccessibilityCallback callback);
    SettableResult isAttributeSettable(const ElementHandle& element, std::string_view attribute);
    /// "AXBoundsForRange" with a range of UTF-16 units.
    CopyResult copyParameterizedAttributeValue(const ElementHandle& element, std::string_view attribute,
                                               const RawValue& parameter);
    /// Runs `work` later on the accessibility thread, in order.
    void post(std::function<void()> work);
    /// Where screen coordinates start: the primary monitor's corner is (0, 0).
    void setScreenOrigin(int x, int y);
    /// A window of the process moved or changed size (the window system tells, not AT-SPI).
    void windowChanged(int32_t processID, bool moved, bool resized);

    /// One request made through the text interface, kept for tests: the element's AT-SPI role
    /// and what was asked.
    struct TextRequest {
        int atspiRole = 0;
        std::string call;
    };
    std::vector<TextRequest> textRequests() const;

    struct State;

private:
    AtspiAccessibility() = default;
    std::shared_ptr<State> state_;
};

}  // namespace daxel::desktop::linux_desktop
