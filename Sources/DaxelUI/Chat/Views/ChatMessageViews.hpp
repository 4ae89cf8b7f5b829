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

/// The text of a reply still arriving as its view draws it: emphasis and a code span opened in
/// its last paragraph and not yet closed are closed at its end, and a run of marks the text ends
/// in, which opens nothing yet, is left out, so that no raw "**" or "`" shows for a moment and
/// the words read as they will once their closing marks arrive. Inside an open code fence the
/// text is code and stays as it is.
inline std::string withOpenMarksClosed(std::string text) {
    std::size_t fences = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        std::size_t first = at;
        while (first < lineEnd && text[first] == ' ') ++first;
        if (text.compare(first, 3, "```") == 0) ++fences;
        at = lineEnd + 1;
    }
    if (fences % 2 == 1) return text;
    const std::size_t paragraph = text.rfind("\n\n");
    const std::size_t from = paragraph == std::string::npos ? 0 : paragraph + 2;
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    auto punct = [](char c) {
        return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
    };
    struct Open {
        char mark;
        std::size_t count;
    };
    std::vector<Open> open;
    std::string closing;
    for (std::size_t i = from; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c != '*' && c != '_' && c != '`') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] == c) ++end;
        const std::size_t run = end - i;
        if (end == text.size() && (i == from || space(text[i - 1]))) {
            // Marks the text ends in after a space: what they open has not arrived.
            text.erase(i);
            while (text.size() > from && text.back() == ' ') text.pop_back();
            break;
        }
        if (c == '`') {
            const std::size_t close = text.find(std::string(run, '`'), end);
            if (close == std::string::npos) {
                closing = std::string(run, '`');
                break;
            }
            i = close + run;
            continue;
        }
        const char before = i == from ? ' ' : text[i - 1];
        const char after = end == text.size() ? ' ' : text[end];
        const bool leftFlanking = !space(after) && (!punct(after) || space(before) || punct(before));
        const bool rightFlanking = !space(before) && (!punct(before) || space(after) || punct(after));
        const bool canOpen = leftFlanking && (c == '*' || !rightFlanking);
        const bool canClose = rightFlanking && (c == '*' || !leftFlanking);
        std::size_t left = run;
        if (canClose)
            while (left > 0 && !open.empty() && open.back().mark == c) {
                const std::size_t used = std::min(left, open.back().count);
                left -= used;
                open.back().count -= used;
                if (open.back().count == 0) open.pop_back();
            }
        if (canOpen && left > 0) open.push_back({c, left});
        i = end;
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) closing += std::string(it->count, it->mark);
    return text + closing;
}

/// Of a reply still arriving, the paragraphs that are whole (up to its last blank line), which
/// is what its name to a screen reader holds meanwhile: a name set once a paragraph, not once a
/// word.
inline std::string_view settledText(std::string_view text) {
    const auto at = text.rfind("\n\n");
    return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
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
    const bool hasText = turn.hasText();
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
