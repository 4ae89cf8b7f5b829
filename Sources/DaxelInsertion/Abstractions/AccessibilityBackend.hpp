#pragma once
// The inserter's one narrow door to other applications' elements: synchronous reads and writes
// on opaque element handles, failures as accessibility codes with a reason for the user.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel::insertion {

enum class AXTextAttribute {
    role,
    subrole,
    roleDescription,
    value,
    selectedText,
    selectedTextRange,
    numberOfCharacters,
    focused,
};
DAXEL_ENUM(AXTextAttribute, (role, "AXRole"), (subrole, "AXSubrole"), (roleDescription, "AXRoleDescription"),
           (value, "AXValue"), (selectedText, "AXSelectedText"), (selectedTextRange, "AXSelectedTextRange"),
           (numberOfCharacters, "AXNumberOfCharacters"), (focused, "AXFocused"))

/// a + b, or none when the sum does not fit.
std::optional<int64_t> checkedSum(int64_t a, int64_t b) noexcept;

/// A range of a field's value in UTF-16 code units.
struct AXTextRange {
    int64_t location = 0;
    int64_t length = 0;

    /// location + length; none when another application reports numbers whose sum does not fit.
    std::optional<int64_t> end() const noexcept { return checkedSum(location, length); }
    bool isEmpty() const noexcept { return length == 0; }
    static AXTextRange caret(int64_t at) noexcept { return {at, 0}; }
    bool operator==(const AXTextRange&) const = default;
};
DAXEL_RECORD(AXTextRange, location, length)

/// The error of every failing backend operation.
class AccessibilityFailure : public std::exception {
public:
    enum class Kind {
        failure,
        apiDisabled,
        invalidElement,
        attributeUnsupported,
        notImplemented,
        cannotComplete,
        illegalArgument,
        noValue,
    };

    explicit AccessibilityFailure(Kind kind, int32_t code = 0);
    /// The failure a non-zero status code stands for.
    static AccessibilityFailure fromCode(int32_t code);
    static AccessibilityFailure failure(int32_t code) { return AccessibilityFailure(Kind::failure, code); }

    Kind kind() const noexcept { return kind_; }
    /// The code of a `failure(code:)`; 0 for the other cases.
    int32_t code() const noexcept { return code_; }
    /// The reason the strategies put into their messages.
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }
    bool operator==(const AccessibilityFailure& other) const noexcept {
        return kind_ == other.kind_ && code_ == other.code_;
    }

private:
    Kind kind_;
    int32_t code_;
    std::string reason_;
};

/// A handle on one element of another application, shared by reference.
class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;
    virtual int32_t processID() const = 0;
    virtual bool isSameElement(const AccessibilityElement& other) const = 0;
};
using ElementRef = std::shared_ptr<const AccessibilityElement>;

/// Operations that "may fail" throw AccessibilityFailure and nothing else; an absent answer is
/// none (or a null handle).
class AccessibilityBackend {
public:
    virtual ~AccessibilityBackend() = default;
    virtual int32_t ownProcessID() const = 0;
    virtual bool isProcessTrusted() = 0;
    virtual ElementRef systemFocusedElement() = 0;
    virtual ElementRef focusedElement(int32_t processID) = 0;
    virtual std::optional<AppIdentity> application(int32_t processID) = 0;
    virtual std::optional<AppIdentity> lastExternalApplication() = 0;
    virtual std::optional<std::string> string(AXTextAttribute attribute, const AccessibilityElement& element) = 0;
    virtual std::optional<int64_t> integer(AXTextAttribute attribute, const AccessibilityElement& element) = 0;
    virtual std::optional<AXTextRange> selectedRange(const AccessibilityElement& element) = 0;
    virtual bool isSettable(AXTextAttribute attribute, const AccessibilityElement& element) = 0;
    virtual void setString(std::string_view text, AXTextAttribute attribute, const AccessibilityElement& element) = 0;
    virtual void setSelectedRange(AXTextRange range, const AccessibilityElement& element) = 0;
    virtual void setFocused(const AccessibilityElement& element) = 0;
    /// A backend that cannot tell answers none.
    virtual std::optional<std::string> focusedWindowTitle(int32_t) { return std::nullopt; }
};

/// Runs a backend call and turns a failure into none.
template <class F>
auto unlessFailing(F&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const AccessibilityFailure&) {
        return {};
    }
}

}  // namespace daxel::insertion
