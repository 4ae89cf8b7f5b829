#pragma once
// The rules behind the transcript's views, in plain C++ so they are decided and tested outside
// QML: what a reply segment shows, the state line and the action row of a turn, the usage
// tooltip, the follow-up chips and the edit pencil, the tool-step list, the notice line with the
// matches listed under an answer that fell back, and the draft card's buttons.

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/ChatPresentation.hpp"
#include "DaxelUI/Chat/Model/ChatTranscript.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

namespace ChatTurnRules {

/// The text a reply segment shows: the citation markers removed, and a marker still arriving at
/// the end (an opening bracket with nothing but digits after it) dropped with the spaces before it.
inline std::string visibleText(std::string_view text) {
    std::string t = ChatMarkdown::copyText(text);
    const auto open = t.rfind('[');
    if (open == std::string::npos) return t;
    const bool digitsOnly =
        std::all_of(t.begin() + static_cast<std::ptrdiff_t>(open) + 1, t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) return t;
    t.erase(open);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

/// The model label's tooltip: "1,234 tokens in, 56 out" in the locale's integer style; empty
/// without usage.
inline std::string usageHelp(const std::optional<LLMUsage>& usage, std::string_view locale = {}) {
    if (!usage) return {};
    return DisplayText::integer(usage->inputTokens, locale) + " tokens in, " +
           DisplayText::integer(usage->outputTokens, locale) + " out";
}

/// The line under an answer that says how it ended.
struct StateLine {
    enum class Kind { none, stopped, retry };
    Kind kind = Kind::none;
    std::string text;
    std::string symbol;
    bool offersRetry = false;
    bool operator==(const StateLine&) const = default;
};

inline StateLine stateLine(const ChatTurn& turn, bool isLast, bool canRegenerate) {
    const bool retry = isLast && canRegenerate;
    if (turn.state.is<ChatTurn::State::Cancelled>()) return {StateLine::Kind::stopped, "Stopped.", {}, false};
    if (turn.state.is<ChatTurn::State::Interrupted>())
        return {StateLine::Kind::retry, "This reply was interrupted.", "exclamationmark.circle", retry};
    if (const auto* failed = std::get_if<ChatTurn::State::Failed>(&turn.state.value))
        if (!turn.degradation) return {StateLine::Kind::retry, failed->message, "exclamationmark.triangle", retry};
    return {};
}

/// The small actions under an answer. Its visibility (always for the last turn, else while the
/// pointer is over the turn) is the view's.
struct ActionRow {
    bool present = false;
    bool copy = false;
    bool regenerate = false;
    std::optional<std::string> modelLabel;
    std::string usageHelp;
    bool operator==(const ActionRow&) const = default;
};

inline ActionRow actionRow(const ChatTurn& turn, bool isLast, bool canRegenerate, std::string_view locale = {}) {
    const bool hasText = !turn.text().empty();
    if (turn.state.is<ChatTurn::State::Streaming>() || (!hasText && !isLast)) return {};
    ActionRow row;
    row.present = true;
    row.copy = hasText;
    row.regenerate = isLast && canRegenerate;
    if (turn.modelID) row.modelLabel = ChatModelLabel::display(*turn.modelID);
    row.usageHelp = usageHelp(turn.usage, locale);
    return row;
}

/// The follow-up questions offered under a turn: only under the last complete answer while idle.
inline std::vector<std::string> followUps(const ChatTurn& turn, bool isLast, bool isStreaming) {
    if (!isLast || isStreaming || !turn.state.is<ChatTurn::State::Complete>()) return {};
    return turn.followUps;
}

/// The pencil on a user bubble: while hovered, on the transcript's last user turn (or the last
/// turn), while editing is allowed.
inline bool showsEditButton(bool hovering, bool isLast, bool isLastUserTurn, bool canEditLast) {
    return hovering && (isLast || isLastUserTurn) && canEditLast;
}

/// The notice under an answer that fell back, or none.
inline std::optional<ChatNotice> notice(const ChatTurn& turn) {
    if (!turn.degradation) return std::nullopt;
    return ChatNotice::degraded(*turn.degradation);
}

/// One memory the fallback found, as its row under the notice shows it; opening it shows the
/// memory in Memory, or the capture in Activity when the match is a capture.
struct FallbackMatch {
    std::string excerpt;
    std::string appName;
    std::string time;
    std::optional<TypedID<Memory>> memoryID;
    TypedID<SourceRecord> sourceRecordID;
    bool operator==(const FallbackMatch&) const = default;
};

inline constexpr const char* noFallbackMatches = "Nothing in your memory matches.";
inline constexpr std::size_t fallbackExcerptCharacters = 160;

/// A citation's passage on one line: the match marks gone, runs of white space one space, cut
/// to 160 characters with "…".
inline std::string fallbackExcerpt(std::string_view excerpt) {
    std::string flat;
    bool space = false;
    for (std::size_t i = 0; i < excerpt.size();) {
        if (excerpt.substr(i).starts_with("\u00AB") || excerpt.substr(i).starts_with("\u00BB")) {
            i += 2;
            continue;
        }
        const char c = excerpt[i++];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = !flat.empty();
            continue;
        }
        if (space) flat += ' ';
        space = false;
        flat += c;
    }
    const std::string cut(Text::graphemePrefix(flat, fallbackExcerptCharacters));
    return cut.size() < flat.size() ? cut + "\u2026" : cut;
}

/// The matches listed under an answer that fell back (the turn's citations, in order); none for a
/// turn that did not fall back or is still streaming. An empty list says so with
/// `noFallbackMatches`.
inline std::optional<std::vector<FallbackMatch>> fallbackMatches(const ChatTurn& turn, std::string_view locale = {},
                                                                 std::string_view timeZone = {}) {
    if (!turn.degradation || turn.isLive()) return std::nullopt;
    std::vector<FallbackMatch> out;
    for (const auto& c : turn.citations)
        out.push_back({fallbackExcerpt(c.excerpt), c.appName, DisplayText::timestamp(c.capturedAt, locale, timeZone),
                       c.memoryID, c.sourceRecordID});
    return out;
}

/// The text a reply that fell back is stored with: its notice, then the matches listed under it
/// (each "excerpt — app, time" on a line of its own) or `noFallbackMatches`, as the chat shows them.
inline std::string fallbackReplyText(const RecallDegradation& degradation, const std::vector<Citation>& citations,
                                     std::string_view locale = {}, std::string_view timeZone = {}) {
    std::string text = ChatNotice::degraded(degradation).message + "\n";
    if (citations.empty()) text += std::string("\n") + noFallbackMatches;
    for (const auto& c : citations)
        text += "\n" + fallbackExcerpt(c.excerpt) + " \u2014 " + c.appName + ", " +
                DisplayText::timestamp(c.capturedAt, locale, timeZone);
    return text;
}

}  // namespace ChatTurnRules

namespace ToolStepsRules {

inline bool anyRunning(const std::vector<ChatToolStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const ChatToolStep& s) { return s.isRunning(); });
}

/// The symbol of the summary line: the first step's tool, or that of no tool.
inline std::string summarySymbol(const std::vector<ChatToolStep>& steps) {
    return ToolStepPresentation::symbol(steps.empty() ? std::string_view{} : std::string_view(steps.front().call.name));
}

/// Every row shows while a step runs or the list was opened; else the summary line alone. The
/// "Hide steps" button shows only under an opened list of finished steps.
struct Shape {
    bool rows = false;
    bool hideButton = false;
    bool operator==(const Shape&) const = default;
};
inline Shape shape(const std::vector<ChatToolStep>& steps, bool expanded) {
    const bool running = anyRunning(steps);
    return Shape{running || expanded, !running && expanded};
}

}  // namespace ToolStepsRules

namespace NoticeRules {

/// The notice line's settings link: "Open Privacy Settings"; none without a tab.
inline std::optional<std::string> settingsLink(const ChatNotice& notice) {
    if (!notice.settingsTab) return std::nullopt;
    return "Open " + std::string(SettingsTabs::title(*notice.settingsTab)) + " Settings";
}

inline std::string symbol(const ChatNotice& notice) {
    return notice.isProblem ? "exclamationmark.triangle" : "text.magnifyingglass";
}

}  // namespace NoticeRules

namespace DraftCardRules {

/// Revert shows while the text differs from the proposal at all.
inline bool showsRevert(std::string_view text, const DraftProposal& draft) { return text != draft.text; }

/// Insert waits while an insertion runs and needs text beyond white space and line breaks.
inline bool insertEnabled(bool inserting, std::string_view text) {
    return !inserting && !Text::trimmingWhiteSpace(text).empty();
}

inline std::string insertHelp(const std::optional<FieldDescriptor>& fieldContext, const DraftProposal& draft) {
    if (fieldContext && draft.fieldID)
        return "Insert into \u201C" + fieldContext->bestDescription() + "\u201D in " + fieldContext->app.name;
    return "Insert where your cursor is in the app you were using";
}

/// The editor's height: its content between 54 and 160 points.
inline double editorHeight(double contentHeight) { return std::clamp(contentHeight, 54.0, 160.0); }

}  // namespace DraftCardRules

}  // namespace daxel::ui
