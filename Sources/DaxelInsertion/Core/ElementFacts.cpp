#include "DaxelInsertion/Core/ElementFacts.hpp"

#include "DaxelCore/Privacy/SecureFieldPolicy.hpp"
#include "DaxelCore/Privacy/SensitiveDefaults.hpp"

namespace daxel::insertion {

const std::set<std::string, std::less<>>& ElementFacts::textRoles() {
    static const std::set<std::string, std::less<>> roles{"AXTextField", "AXTextArea", "AXComboBox", "AXSearchField"};
    return roles;
}

const std::set<std::string, std::less<>>& ElementFacts::singleLineRoles() {
    static const std::set<std::string, std::less<>> roles{"AXTextField", "AXComboBox", "AXSearchField"};
    return roles;
}

const std::set<std::string, std::less<>>& ElementFacts::nonTextRoles() {
    static const std::set<std::string, std::less<>> roles{
        "AXSlider",    "AXCheckBox",    "AXRadioButton",     "AXPopUpButton",    "AXIncrementor",
        "AXStepper",   "AXScrollBar",   "AXDisclosureTriangle", "AXColorWell",   "AXMenuButton",
        "AXButton",    "AXLevelIndicator", "AXValueIndicator", "AXSplitter",     "AXTabGroup"};
    return roles;
}

namespace {

std::optional<std::string> read(AccessibilityBackend& backend, AXTextAttribute attribute,
                                const AccessibilityElement& element) {
    return unlessFailing([&] { return backend.string(attribute, element); });
}

bool secure(const std::optional<std::string>& role, const std::optional<std::string>& subrole,
            const AccessibilityElement& element, AccessibilityBackend& backend) {
    auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    if (SecureFieldPolicy::isSecure(view(role), view(subrole), std::nullopt)) return true;
    const auto description = read(backend, AXTextAttribute::roleDescription, element);
    return SecureFieldPolicy::isSecure(view(role), view(subrole), view(description));
}

}  // namespace

ElementFacts ElementFacts::inspect(const AccessibilityElement& element, AccessibilityBackend& backend,
                                   bool readsContent) {
    ElementFacts facts;
    facts.role = read(backend, AXTextAttribute::role, element);
    facts.subrole = read(backend, AXTextAttribute::subrole, element);
    facts.isSecure = secure(facts.role, facts.subrole, element, backend);
    facts.canSetSelectedText = backend.isSettable(AXTextAttribute::selectedText, element);
    facts.canSetValue = backend.isSettable(AXTextAttribute::value, element);
    facts.canSetSelectedRange = backend.isSettable(AXTextAttribute::selectedTextRange, element);
    if (!facts.isSecure) {
        facts.selection = unlessFailing([&] { return backend.selectedRange(element); });
        if (readsContent) facts.selectedText = read(backend, AXTextAttribute::selectedText, element);
    }
    return facts;
}

bool ElementFacts::isSecureElement(const AccessibilityElement& element, AccessibilityBackend& backend) {
    return secure(read(backend, AXTextAttribute::role, element), read(backend, AXTextAttribute::subrole, element),
                  element, backend);
}

bool ElementFacts::isSingleLine(const std::optional<ElementFacts>& facts) {
    if (!facts || !facts->role) return false;
    return singleLineRoles().count(*facts->role) > 0 || facts->subrole == "AXSearchField";
}

bool ElementFacts::looksEditable() const {
    if (role && textRoles().count(*role)) return true;
    if (role && nonTextRoles().count(*role)) return false;
    return canSetSelectedText || canSetValue;
}

ContextReadDecision SensitiveAppReadPolicy::decision(const AppIdentity& app) {
    if (app.bundleID && SensitiveDefaults::isSensitiveBundleID(*app.bundleID))
        return ContextReadDecision::excluded(DropReason::sensitiveApp(*app.bundleID));
    return ContextReadDecision::allowed();
}

}  // namespace daxel::insertion
