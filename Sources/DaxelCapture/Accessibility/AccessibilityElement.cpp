#include "DaxelCapture/Accessibility/AccessibilityElement.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

std::optional<std::string> AccessibilityElement::text(AXAttribute attribute) const {
    auto raw = string(attribute);
    if (!raw) return std::nullopt;
    auto trimmed = Text::trimmingWhiteSpace(*raw);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

namespace {

std::optional<desktop::RawValue> copy(desktop::Desktop& d, const desktop::ElementHandle& e, AXAttribute attribute) {
    auto result = d.copyAttributeValue(e, rawValue(attribute));
    if (result.status != desktop::Status::success) return std::nullopt;
    return std::move(result.value);
}

/// Whether a text parses as an absolute address.
bool isAddress(const std::string& text) {
    auto parts = URLComponents::parse(text);
    return parts && parts->scheme() && !text.empty();
}

}  // namespace

std::optional<std::string> SystemAccessibilityElement::string(AXAttribute attribute) const {
    auto raw = copy(*desktop_, reference, attribute);
    if (!raw) return std::nullopt;
    if (auto* s = std::get_if<desktop::RawValue::String>(&raw->value)) return s->text;
    if (auto* a = std::get_if<desktop::RawValue::AttributedString>(&raw->value)) return a->text;
    if (auto* u = std::get_if<desktop::RawValue::URL>(&raw->value)) return u->absoluteString;
    return std::nullopt;
}

std::optional<std::string> SystemAccessibilityElement::url(AXAttribute attribute) const {
    auto raw = copy(*desktop_, reference, attribute);
    if (!raw) return std::nullopt;
    if (auto* u = std::get_if<desktop::RawValue::URL>(&raw->value)) return u->absoluteString;
    if (auto* s = std::get_if<desktop::RawValue::String>(&raw->value); s && isAddress(s->text)) return s->text;
    return std::nullopt;
}

std::optional<bool> SystemAccessibilityElement::boolean(AXAttribute attribute) const {
    auto raw = copy(*desktop_, reference, attribute);
    if (!raw) return std::nullopt;
    if (auto* b = std::get_if<desktop::RawValue::Boolean>(&raw->value)) return b->value;
    return std::nullopt;
}

AXElementPointer SystemAccessibilityElement::element(AXAttribute attribute) const {
    auto raw = copy(*desktop_, reference, attribute);
    if (!raw) return nullptr;
    if (auto* e = std::get_if<desktop::RawValue::Element>(&raw->value); e && e->handle)
        return std::make_shared<SystemAccessibilityElement>(desktop_, e->handle);
    return nullptr;
}

std::vector<AXElementPointer> SystemAccessibilityElement::elements(AXAttribute attribute, int64_t limit) const {
    std::vector<AXElementPointer> out;
    if (limit <= 0) return out;
    auto result = desktop_->copyAttributeValues(reference, rawValue(attribute), 0, limit);
    if (result.status != desktop::Status::success) return out;
    for (auto& value : result.values)
        if (auto* e = std::get_if<desktop::RawValue::Element>(&value.value); e && e->handle)
            out.push_back(std::make_shared<SystemAccessibilityElement>(desktop_, e->handle));
    return out;
}

bool SystemAccessibilityElement::setBool(bool value, AXAttribute attribute) const {
    return desktop_->setAttributeValue(reference, rawValue(attribute), value) == desktop::Status::success;
}

}  // namespace daxel
