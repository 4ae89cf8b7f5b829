#pragma once
// Names one field in one place with the same contents, for the short-lived cache of decided
// values: a change of the field's text, selection, surroundings, page path or window title
// gives another key; a new reading of an unchanged field gives the same one.

#include <optional>
#include <string>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct FieldFillCacheKey {
    /// The application's bundle identifier, or its name when it has none.
    std::optional<std::string> bundleID;
    std::optional<std::string> host;
    std::optional<std::string> path;
    std::optional<std::string> windowTitle;
    std::optional<std::string> label;
    std::optional<std::string> placeholder;
    std::optional<std::string> domIdentifier;
    FieldInputType inputType = FieldInputType::unknown;
    std::optional<std::string> currentText;
    std::optional<std::string> selectedText;
    std::optional<std::string> surroundingText;

    FieldFillCacheKey() = default;
    /// `inputType` is the effective type of the field's plan.
    FieldFillCacheKey(const FieldDescriptor& field, FieldInputType inputType);

    bool operator==(const FieldFillCacheKey&) const = default;
};
DAXEL_HASHABLE(FieldFillCacheKey, bundleID, host, path, windowTitle, label, placeholder, domIdentifier, inputType,
               currentText, selectedText, surroundingText)

}  // namespace daxel
