#pragma once
// What kind of value a focused text field asks for, from its accessibility signals: the subrole,
// the role description, keyword phrases in its own texts, the window of a mail compose, then the
// single-line or multi-line fallback. First match wins; the answer is never `unknown`.

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Hashing.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daxel {

struct FieldTypeSignals {
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> roleDescription;
    bool isMultiline = false;
    std::optional<std::string> label;
    std::optional<std::string> placeholder;
    std::optional<std::string> help;
    std::optional<std::string> domIdentifier;
    std::optional<std::string> windowTitle;
    std::optional<std::string> bundleID;
    bool operator==(const FieldTypeSignals&) const = default;
};
DAXEL_HASHABLE(FieldTypeSignals, role, subrole, roleDescription, isMultiline, label, placeholder, help, domIdentifier,
               windowTitle, bundleID)

namespace FieldInputTypeClassifier {

struct KeywordRule {
    FieldInputType type;
    std::vector<std::string_view> phrases;
};
/// In priority order.
const std::vector<KeywordRule>& keywordRules();
const std::vector<std::pair<std::string_view, FieldInputType>>& roleDescriptionTypes();
bool isGenericRoleDescription(std::string_view lowercased);
const std::vector<std::string_view>& composeTitleWords();
bool isMailBundleID(std::string_view bundleID);

FieldInputType classify(const FieldTypeSignals& signals);

}  // namespace FieldInputTypeClassifier

}  // namespace daxel
