#pragma once
// The rules of the chat history list and its rows, in plain C++: what the list shows below its
// search row, its messages, which row Return opens, the state each row is drawn in, and of one row
// its marks, detail line (a search excerpt with its matched words marked, or the start of the
// last message) and background.

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/ChatPresentation.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

namespace ConversationListRules {

/// What fills the list below the search row, the first that applies.
enum class Content { error, rows, spinner, noMatch, empty };

inline Content content(bool hasError, bool hasSections, bool isLoading, bool isSearching) {
    if (hasError) return Content::error;
    if (hasSections) return Content::rows;
    if (isLoading) return Content::spinner;
    if (isSearching) return Content::noMatch;
    return Content::empty;
}

/// The search text goes in as typed, spaces and all.
inline std::string noMatchMessage(const std::string& searchText) {
    return "No chats match \u201C" + searchText + "\u201D.";
}
inline constexpr const char* emptyMessage = "No chats yet. Ask something and it shows up here.";

/// The message's symbol for a content without rows.
inline std::string messageSymbol(Content content) {
    switch (content) {
        case Content::error: return "exclamationmark.triangle";
        case Content::noMatch: return "magnifyingglass";
        case Content::empty: return "bubble.left.and.bubble.right";
        default: return "";
    }
}

/// The clear button shows once any character, a space too, is typed.
inline bool showsClearButton(const std::string& searchText) { return !searchText.empty(); }

/// Return in the search field: the highlighted row, else the first row of the first section.
inline std::optional<TypedID<Conversation>> openHighlightedOrFirst(
    const std::optional<TypedID<Conversation>>& highlighted, const std::vector<ConversationSection>& sections) {
    if (highlighted) return highlighted;
    if (!sections.empty() && !sections.front().items.empty()) return sections.front().items.front().id();
    return std::nullopt;
}

/// How one row is drawn: a row asking to confirm its delete wins over one being renamed.
enum class RowState { row, renaming, confirmingDelete };

inline RowState rowState(const TypedID<Conversation>& id, const std::optional<TypedID<Conversation>>& renaming,
                         const std::optional<TypedID<Conversation>>& confirmingDelete) {
    if (confirmingDelete == id) return RowState::confirmingDelete;
    if (renaming == id) return RowState::renaming;
    return RowState::row;
}

inline std::string deleteQuestion(const std::string& title) { return "Delete \u201C" + title + "\u201D?"; }
inline std::string pinAction(bool isPinned) { return isPinned ? "Unpin" : "Pin"; }

}  // namespace ConversationListRules

namespace ConversationRowRules {

/// One piece of a detail line: a matched word or plain text.
struct Run {
    std::string text;
    bool isMatch = false;
    bool operator==(const Run&) const = default;
};

/// A search excerpt whose matched words the store enclosed in "«" and "»", as runs without the
/// markers. An open "«" styles everything after it; a lone "»" only ends styling.
inline std::vector<Run> highlighted(const std::string& snippet) {
    static const std::string open = "\u00AB", close = "\u00BB";
    std::vector<Run> out;
    std::string pending;
    bool inMatch = false;
    auto flush = [&] {
        if (!pending.empty()) out.push_back({pending, inMatch});
        pending.clear();
    };
    for (std::size_t i = 0; i < snippet.size();) {
        if (snippet.compare(i, open.size(), open) == 0) {
            flush();
            inMatch = true;
            i += open.size();
        } else if (snippet.compare(i, close.size(), close) == 0) {
            flush();
            inMatch = false;
            i += close.size();
        } else {
            pending += snippet[i++];
        }
    }
    flush();
    return out;
}

/// The detail line: the search excerpt when there is one, else the last message's start (even
/// an empty one); none leaves the row with its title line only. Either reads as the words the
/// answer shows, without its Markdown, on one line.
inline std::optional<std::vector<Run>> detail(const ConversationSummary& item) {
    // The store folds the message's lines into spaces before it is read here.
    const auto words = [](const std::string& text) { return ChatMarkdown::spokenLine(text); };
    if (item.matchSnippet && !item.matchSnippet->empty()) return highlighted(words(*item.matchSnippet));
    if (item.lastMessagePreview) return std::vector<Run>{{words(*item.lastMessagePreview), false}};
    return std::nullopt;
}

enum class Background { clear, controlFill, highlight };

/// The selected row keeps its stronger fill while highlighted or hovered.
inline Background background(bool isSelected, bool isHighlighted, bool hovering) {
    if (isSelected) return Background::highlight;
    if (isHighlighted || hovering) return Background::controlFill;
    return Background::clear;
}

/// The title line's marks in order: the pin first, then Rader Ivadev's.
inline std::vector<std::string> marks(const Conversation& conversation) {
    std::vector<std::string> out;
    if (conversation.isPinned) out.push_back("pin.fill");
    if (std::holds_alternative<ConversationOrigin::FieldAssist>(conversation.origin.value))
        out.push_back("character.cursor.ibeam");
    return out;
}

}  // namespace ConversationRowRules

}  // namespace daxel::ui
