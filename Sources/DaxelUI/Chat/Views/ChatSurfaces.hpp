#pragma once
// The rules of the pieces around a conversation, in plain C++: the empty state's title and
// subtitle, and the footer's keyboard hints. The texts stay as the system writes them; the views
// show them through the platform's wording.

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"

#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

namespace ChatEmptyStateRules {

inline std::string title(const std::optional<FieldDescriptor>& fieldContext) {
    if (!fieldContext) return "Ask your memory";
    return "Fill \u201C" + fieldContext->bestDescription() + "\u201D";
}

inline std::string subtitle(bool hasFieldContext, bool hasExamples) {
    if (hasFieldContext)
        return "Daxel searches your memory and drafts a value you review. Nothing is typed into the field until you "
               "press Insert.";
    if (hasExamples) return "Answers come from what you\u2019ve seen and done on this Mac, with the sources they used.";
    return "Nothing is in your memory yet. As you work, Daxel keeps what you see on screen, and you can ask about it "
           "here.";
}

}  // namespace ChatEmptyStateRules

namespace ChatFooterRules {

/// The keyboard hints under the composer; a toast replaces the whole line (the view's).
inline std::vector<std::string> hints(bool isStreaming, bool canEditLast, bool compact) {
    if (isStreaming) return {"\u2318. Stop"};
    std::vector<std::string> out{"\u21A9 Send", "\u21E7\u21A9 New line"};
    if (canEditLast) out.push_back("\u2191 Edit");
    out.push_back(compact ? "esc Close" : "\u2318N New");
    return out;
}

}  // namespace ChatFooterRules

}  // namespace daxel::ui
