#pragma once
// One chat thread with the agent: its header, where it was started, a row of the history list
// and what the history list asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct ChatMessage;

/// Where a conversation was started.
struct ConversationOrigin {
    /// In the display-top panel.
    struct Daxel {
        static constexpr std::string_view caseName = "daxel";
        bool operator==(const Daxel&) const = default;
    };
    struct MainWindow {
        static constexpr std::string_view caseName = "mainWindow";
        bool operator==(const MainWindow&) const = default;
    };
    /// From Rader Ivadev, for the described text field.
    struct FieldAssist {
        static constexpr std::string_view caseName = "fieldAssist";
        FieldDescriptor field;
        bool operator==(const FieldAssist&) const = default;
    };
    using Value = std::variant<Daxel, MainWindow, FieldAssist>;
    Value value;

    static ConversationOrigin daxel() { return {Daxel{}}; }
    static ConversationOrigin mainWindow() { return {MainWindow{}}; }
    static ConversationOrigin fieldAssist(FieldDescriptor field) { return {FieldAssist{std::move(field)}}; }

    bool operator==(const ConversationOrigin&) const = default;
};
DAXEL_RECORD(ConversationOrigin::Daxel)
DAXEL_RECORD(ConversationOrigin::MainWindow)
DAXEL_SINGLE_PAYLOAD(ConversationOrigin::FieldAssist, field)
DAXEL_PAYLOAD_ENUM(ConversationOrigin)

struct Conversation {
    TypedID<Conversation> id;
    std::string title;
    bool isTitleUserSet = false;
    std::optional<std::string> modelID;
    ConversationOrigin origin = ConversationOrigin::daxel();
    std::optional<std::string> summary;  ///< stands for every message up to `summaryThrough`
    std::optional<TypedID<ChatMessage>> summaryThrough;
    bool isPinned = false;
    Date createdAt;
    Date updatedAt;

    /// A conversation whose `updatedAt` is `createdAt` unless given.
    static Conversation make(TypedID<Conversation> id, std::string title, bool isTitleUserSet,
                             std::optional<std::string> modelID, ConversationOrigin origin,
                             std::optional<std::string> summary, std::optional<TypedID<ChatMessage>> summaryThrough,
                             bool isPinned, Date createdAt, std::optional<Date> updatedAt = std::nullopt) {
        return Conversation{std::move(id),      std::move(title),          isTitleUserSet, std::move(modelID),
                            std::move(origin),  std::move(summary),        std::move(summaryThrough),
                            isPinned,           createdAt,                 updatedAt.value_or(createdAt)};
    }

    bool operator==(const Conversation&) const = default;
};
DAXEL_RECORD(Conversation, id, title, isTitleUserSet, modelID, origin, summary, summaryThrough, isPinned, createdAt,
             updatedAt)

/// One row of the conversation history list.
struct ConversationSummary {
    Conversation conversation;
    int64_t messageCount = 0;
    std::optional<std::string> lastMessagePreview;
    std::optional<std::string> matchSnippet;  ///< an excerpt of a matching message, for a search

    const TypedID<Conversation>& id() const noexcept { return conversation.id; }

    bool operator==(const ConversationSummary&) const = default;
};
DAXEL_RECORD(ConversationSummary, conversation, messageCount, lastMessagePreview, matchSnippet)

/// Where a page of the history list ended: the last conversation of that page, by the list's
/// order (pinned first, then the latest update, then identifier).
struct ConversationCursor {
    bool isPinned = false;
    Date updatedAt;
    TypedID<Conversation> id;

    static ConversationCursor after(const Conversation& c) { return ConversationCursor{c.isPinned, c.updatedAt, c.id}; }

    bool operator==(const ConversationCursor&) const = default;
};
DAXEL_RECORD(ConversationCursor, isPinned, updatedAt, id)

/// What the history list asks for.
struct ConversationQuery {
    std::optional<std::string> text;
    std::optional<Date> updatedBefore;  ///< only conversations updated strictly earlier
    int64_t limit = 0;
    /// Only conversations that come after the cursor in list order: the next page, with no row
    /// skipped or repeated where updates share a time or the page crosses from pinned to not.
    std::optional<ConversationCursor> after{};
    bool operator==(const ConversationQuery&) const = default;
};
DAXEL_RECORD(ConversationQuery, text, updatedBefore, limit, after)

}  // namespace daxel
