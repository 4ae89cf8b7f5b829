#pragma once
// The wording and grouping the chat shows around its transcript: example questions of an empty
// chat, the sections of the conversation history, the short label of a model, the label and
// spoken description of a citation, the symbol and one-line summary of tool steps, and the
// notice of an answer that had to fall back. Stateless functions; those that depend on the date
// take the current time and the calendar.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/AgentChat/Conversation.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelUI/Chat/Model/ChatTranscript.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

namespace daxel::ui {

namespace ChatSuggestions {

/// The most example questions offered at once.
inline constexpr std::size_t maximum = 4;

/// Questions about the latest person and project, commitments, today's main application (or the
/// latest window) and yesterday, from the given captures without the application's own.
std::vector<std::string> examples(const std::vector<SourceRecord>& recent, const std::vector<Node>& people,
                                  const std::vector<Node>& projects, const std::vector<Memory>& commitments, Date now,
                                  const Calendar& calendar, const std::optional<std::string>& ownBundleID);
/// One to three questions about a focused field.
std::vector<std::string> fieldExamples(const FieldDescriptor& field);
/// The request a chat opened for a field seeds its composer with.
std::string fieldPrompt(const FieldDescriptor& field);

}  // namespace ChatSuggestions

struct ConversationSection {
    std::string title;
    std::vector<ConversationSummary> items;

    const std::string& id() const noexcept { return title; }
    bool operator==(const ConversationSection&) const = default;
};
DAXEL_HASHABLE(ConversationSection, title, items)

namespace ConversationGrouping {
/// "Pinned", "Today", "Yesterday", "Previous 7 Days" and "Older", in that order, empty ones left out.
std::vector<ConversationSection> sections(const std::vector<ConversationSummary>& summaries, Date now,
                                          const Calendar& calendar);
}  // namespace ConversationGrouping

namespace ChatModelLabel {
/// "claude-sonnet-5-5" reads "Sonnet 5.5"; identifiers of other families stay as they are.
std::string display(std::string_view modelID);
}  // namespace ChatModelLabel

/// Dates are written in the calendar's time zone; `locale` is an ICU locale identifier, empty for
/// the user's.
namespace CitationLabel {
/// The application, " · " and when it was captured.
std::string text(const Citation& citation, Date now, const Calendar& calendar, std::string_view locale = {});
/// The time alone today, the month and day this year, else the month, day and year.
std::string time(Date date, Date now, const Calendar& calendar, std::string_view locale = {});
/// "Source 2, Mail, captured Dec 17, 2026, 10:31 AM".
std::string accessibility(const Citation& citation, int number, std::string_view locale = {},
                          std::string_view timeZone = {});
}  // namespace CitationLabel

namespace ToolStepPresentation {
/// A symbol name of the platform's symbol set for a tool.
std::string symbol(std::string_view toolName);
/// The steps' lines, repeats dropped, joined with " · ", past two as " · N more".
std::string summary(const std::vector<ChatToolStep>& steps);
}  // namespace ToolStepPresentation

/// What a chat tells the user beside its transcript.
struct ChatNotice {
    std::string message;
    bool isProblem = false;
    std::optional<SettingsTab> settingsTab;  ///< where the cause can be changed

    /// The notice of an answer that fell back to memories.
    static ChatNotice degraded(const RecallDegradation& degradation);

    bool operator==(const ChatNotice&) const = default;
};
DAXEL_HASHABLE(ChatNotice, message, isProblem, settingsTab)

}  // namespace daxel::ui
