#include "DaxelCapture/Accessibility/AccessibilityElement.hpp"
#include "DaxelCapture/Accessibility/SystemAccessibilityElement.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

#include <cmath>
#include <limits>

namespace daxel {

std::optional<std::string> AccessibilityElement::text(AXAttribute attribute) const { return trimmedText(string(attribute)); }

std::optional<std::string> trimmedText(const std::optional<std::string>& raw) {
    if (!raw) return std::nullopt;
    auto trimmed = Text::trimmingWhiteSpace(*raw);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

namespace {

std::optional<desktop::RawValue> copy(desktop::Desktop& d, const desktop::ElementHandle& e, std::string_view name) {
    auto result = d.copyAttributeValue(e, name);
    if (result.status != desktop::Status::success) return std::nullopt;
    return std::move(result.value);
}

/// Whether a text parses as an absolute address.
bool isAddress(const std::string& text) {
    auto parts = URLComponents::parse(text);
    return parts && parts->scheme() && !text.empty();
}

/// A string, the characters of styled text, or an address in its absolute form.
std::optional<std::string> textOf(const std::optional<desktop::RawValue>& raw) {
    if (!raw) return std::nullopt;
    if (auto* s = std::get_if<desktop::RawValue::String>(&raw->value)) return s->text;
    if (auto* a = std::get_if<desktop::RawValue::AttributedString>(&raw->value)) return a->text;
    if (auto* u = std::get_if<desktop::RawValue::URL>(&raw->value)) return u->absoluteString;
    return std::nullopt;
}

/// An address, or a string that parses as an absolute one.
std::optional<std::string> addressOf(const std::optional<desktop::RawValue>& raw) {
    if (!raw) return std::nullopt;
    if (auto* u = std::get_if<desktop::RawValue::URL>(&raw->value)) return u->absoluteString;
    if (auto* s = std::get_if<desktop::RawValue::String>(&raw->value); s && isAddress(s->text)) return s->text;
    return std::nullopt;
}

template <class T>
std::optional<T> copyAs(desktop::Desktop& d, const desktop::ElementHandle& e, std::string_view name) {
    auto raw = copy(d, e, name);
    if (!raw) return std::nullopt;
    if (auto* v = std::get_if<T>(&raw->value)) return *v;
    return std::nullopt;
}

ScreenRect screenRect(const desktop::RawValue::Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

std::optional<std::string> SystemAccessibilityElement::string(AXAttribute attribute) const {
    return textOf(copy(*desktop_, reference, rawValue(attribute)));
}

std::optional<std::string> SystemAccessibilityElement::url(AXAttribute attribute) const {
    return addressOf(copy(*desktop_, reference, rawValue(attribute)));
}

std::optional<bool> SystemAccessibilityElement::boolean(AXAttribute attribute) const {
    auto b = copyAs<desktop::RawValue::Boolean>(*desktop_, reference, rawValue(attribute));
    return b ? std::optional(b->value) : std::nullopt;
}

AXElementPointer SystemAccessibilityElement::element(AXAttribute attribute) const {
    auto e = copyAs<desktop::RawValue::Element>(*desktop_, reference, rawValue(attribute));
    if (!e || !e->handle) return nullptr;
    return std::make_shared<SystemAccessibilityElement>(desktop_, e->handle);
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

// MARK: Field reads

std::optional<std::string> SystemAccessibilityElement::fieldString(FieldAXAttribute attribute) const {
    return textOf(copy(*desktop_, reference, rawValue(attribute)));
}

std::vector<std::string> SystemAccessibilityElement::fieldStrings(FieldAXAttribute attribute) const {
    std::vector<std::string> out;
    auto result = desktop_->copyAttributeValues(reference, rawValue(attribute), 0, std::numeric_limits<int32_t>::max());
    if (result.status != desktop::Status::success) return out;
    for (auto& value : result.values)
        if (auto* s = std::get_if<desktop::RawValue::String>(&value.value)) out.push_back(s->text);
    return out;
}

std::optional<bool> SystemAccessibilityElement::fieldBool(FieldAXAttribute attribute) const {
    auto b = copyAs<desktop::RawValue::Boolean>(*desktop_, reference, rawValue(attribute));
    return b ? std::optional(b->value) : std::nullopt;
}

std::optional<std::string> SystemAccessibilityElement::fieldURL(FieldAXAttribute attribute) const {
    return addressOf(copy(*desktop_, reference, rawValue(attribute)));
}

FieldElementPointer SystemAccessibilityElement::fieldElement(FieldAXAttribute attribute) const {
    auto e = copyAs<desktop::RawValue::Element>(*desktop_, reference, rawValue(attribute));
    if (!e || !e->handle) return nullptr;
    return std::make_shared<SystemAccessibilityElement>(desktop_, e->handle);
}

std::vector<FieldElementPointer> SystemAccessibilityElement::fieldChildren(int64_t limit) const {
    std::vector<FieldElementPointer> out;
    for (auto& child : elements(AXAttribute::children, limit))
        if (auto field = asFieldElement(child)) out.push_back(std::move(field));
    return out;
}

std::optional<ScreenRect> SystemAccessibilityElement::screenFrame() const {
    if (auto frame = copyAs<desktop::RawValue::Rect>(*desktop_, reference, rawValue(FieldAXAttribute::frame)))
        return screenRect(*frame);
    auto position = copyAs<desktop::RawValue::Point>(*desktop_, reference, rawValue(FieldAXAttribute::position));
    if (!position) return std::nullopt;
    auto size = copyAs<desktop::RawValue::Size>(*desktop_, reference, rawValue(FieldAXAttribute::size));
    if (!size) return std::nullopt;
    return ScreenRect{position->x, position->y, size->width, size->height};
}

std::optional<FieldTextRange> SystemAccessibilityElement::textRange(FieldAXAttribute attribute) const {
    auto range = copyAs<desktop::RawValue::Range>(*desktop_, reference, rawValue(attribute));
    if (!range || range->location < 0 || range->length < 0) return std::nullopt;
    return FieldTextRange{range->location, range->length};
}

bool SystemAccessibilityElement::isSettable(FieldAXAttribute attribute) const {
    auto result = desktop_->isAttributeSettable(reference, rawValue(attribute));
    return result.status == desktop::Status::success && result.settable;
}

std::optional<ScreenRect> SystemAccessibilityElement::boundsForRange(FieldTextRange range) const {
    if (range.location < 0 || range.length < 0) return std::nullopt;
    const desktop::RawValue parameter{desktop::RawValue::Range{range.location, range.length}};
    auto result = desktop_->copyParameterizedAttributeValue(reference, "AXBoundsForRange", parameter);
    if (result.status != desktop::Status::success || !result.value) return std::nullopt;
    auto* r = std::get_if<desktop::RawValue::Rect>(&result.value->value);
    // Standardised: a negative width or height counts by its size.
    if (!r || !(std::abs(r->height) > 0)) return std::nullopt;
    ScreenRect rect = screenRect(*r);
    if (rect.width < 0) rect = {rect.x + rect.width, rect.y, -rect.width, rect.height};
    if (rect.height < 0) rect = {rect.x, rect.y + rect.height, rect.width, -rect.height};
    return rect;
}

bool SystemAccessibilityElement::setFieldBool(bool value, FieldAXAttribute attribute) const {
    return desktop_->setAttributeValue(reference, rawValue(attribute), value) == desktop::Status::success;
}

bool SystemAccessibilityElement::isSameElement(const FieldAccessibilityElement& other) const {
    auto* system = dynamic_cast<const SystemAccessibilityElement*>(&other);
    return system && desktop::sameElement(reference, system->reference);
}

}  // namespace daxel
