#pragma once
// An element of the desktop's accessibility interface, read for capture and for the field tracker.

#include "DaxelCapture/FieldFocus/FieldAccessibilityElement.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"

namespace daxel {

/// An element of the desktop's accessibility interface.
class SystemAccessibilityElement final : public FieldAccessibilityElement {
public:
    SystemAccessibilityElement(std::shared_ptr<desktop::Desktop> desktop, desktop::ElementHandle reference)
        : desktop_(std::move(desktop)), reference(std::move(reference)) {}

    std::optional<std::string> string(AXAttribute attribute) const override;
    std::optional<std::string> url(AXAttribute attribute) const override;
    std::optional<bool> boolean(AXAttribute attribute) const override;
    AXElementPointer element(AXAttribute attribute) const override;
    std::vector<AXElementPointer> elements(AXAttribute attribute, int64_t limit) const override;
    bool setBool(bool value, AXAttribute attribute) const override;
    std::string identity() const override { return reference ? reference->identity() : std::string(); }

    std::optional<std::string> fieldString(FieldAXAttribute attribute) const override;
    std::vector<std::string> fieldStrings(FieldAXAttribute attribute) const override;
    std::optional<bool> fieldBool(FieldAXAttribute attribute) const override;
    std::optional<std::string> fieldURL(FieldAXAttribute attribute) const override;
    FieldElementPointer fieldElement(FieldAXAttribute attribute) const override;
    std::vector<FieldElementPointer> fieldChildren(int64_t limit) const override;
    std::optional<ScreenRect> screenFrame() const override;
    std::optional<FieldTextRange> textRange(FieldAXAttribute attribute) const override;
    bool isSettable(FieldAXAttribute attribute) const override;
    std::optional<ScreenRect> boundsForRange(FieldTextRange range) const override;
    bool setFieldBool(bool value, FieldAXAttribute attribute) const override;
    bool isSameElement(const FieldAccessibilityElement& other) const override;

private:
    std::shared_ptr<desktop::Desktop> desktop_;

public:
    const desktop::ElementHandle reference;
};

}  // namespace daxel
