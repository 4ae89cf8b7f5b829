#include "DaxelAI/Services/FieldFill/FieldFillCacheKey.hpp"

#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

FieldFillCacheKey::FieldFillCacheKey(const FieldDescriptor& field, FieldInputType type)
    : bundleID(field.app.bundleID ? field.app.bundleID : std::optional<std::string>(field.app.name)),
      windowTitle(field.windowTitle),
      label(field.label),
      placeholder(field.placeholder),
      domIdentifier(field.domIdentifier),
      inputType(type),
      currentText(field.currentText),
      selectedText(field.selectedText),
      surroundingText(field.surroundingText) {
    if (!field.url) return;
    if (const auto components = URLComponents::parse(*field.url)) {
        if (auto h = components->host(); h && !h->empty()) host = std::move(h);
        path = components->path();
    }
}

}  // namespace daxel
