#pragma once
// What one reading of a focused element says it is and allows, what the inserter remembers of a
// captured target, and the small read policy that refuses sensitive applications.

#include <optional>
#include <set>
#include <string>

#include "DaxelCore/Models/Runtime/FilterDecision.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"

namespace daxel::insertion {

struct ElementFacts {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    bool isSecure = false;
    bool canSetSelectedText = false;
    bool canSetValue = false;
    bool canSetSelectedRange = false;
    std::optional<AXTextRange> selection;  ///< never for a secure field
    std::optional<std::string> selectedText;  ///< only when content may be read
    bool operator==(const ElementFacts&) const = default;

    static const std::set<std::string, std::less<>>& textRoles();
    static const std::set<std::string, std::less<>>& singleLineRoles();
    static const std::set<std::string, std::less<>>& nonTextRoles();

    static ElementFacts inspect(const AccessibilityElement& element, AccessibilityBackend& backend, bool readsContent);
    static bool isSecureElement(const AccessibilityElement& element, AccessibilityBackend& backend);

    /// A role in the single-line set or the search-field subrole; no facts or no role: multi-line.
    static bool isSingleLine(const std::optional<ElementFacts>& facts);
    /// An editable text field by role, or by a settable selected text or value.
    bool looksEditable() const;
};

struct CapturedTarget {
    InsertionTarget target;
    ElementRef element;  ///< null when the capture found no element
    std::optional<ElementFacts> facts;
};

class SensitiveAppReadPolicy final : public ContextReadPolicy {
public:
    ContextReadDecision decision(const AppIdentity& app) override;
};

}  // namespace daxel::insertion
