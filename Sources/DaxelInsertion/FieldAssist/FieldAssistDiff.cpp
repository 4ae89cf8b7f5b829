#include "DaxelCore/Support/Text.hpp"
#include "DaxelInsertion/FieldAssist/FieldAssistUndo.hpp"

namespace daxel::insertion::FieldAssistDiff {

Change change(std::string_view from, std::string_view to) {
    const std::u16string a = Text::toUTF16(from);
    const std::u16string b = Text::toUTF16(to);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return Change{AXTextRange{static_cast<int64_t>(prefix), static_cast<int64_t>(b.size() - prefix - suffix)},
                  Text::toUTF8(std::u16string_view(a).substr(prefix, a.size() - suffix - prefix))};
}

}  // namespace daxel::insertion::FieldAssistDiff
