#include "DaxelUI/Chat/Model/ChatPresentation.hpp"

#include <algorithm>
#include <map>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui {

namespace {

constexpr std::string_view separator = " \u00B7 ";

std::optional<std::string> shortTitle(const std::optional<std::string>& windowTitle) {
    if (!windowTitle) return std::nullopt;
    auto title = Text::trimmingWhiteSpace(*windowTitle);
    if (title.empty()) return std::nullopt;
    if (Text::graphemeCount(title) <= 40) return std::string(title);
    return std::string(Text::graphemePrefix(title, 39)) + "\u2026";
}

/// The application most captures come from (the alphabetically first of equals); none for
/// fewer than two captures.
std::optional<std::string> mostFrequentApplication(const std::vector<const SourceRecord*>& captures) {
    if (captures.size() < 2) return std::nullopt;
    std::map<std::string, std::size_t> counts;
    for (const auto* c : captures) ++counts[c->app.name];
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;  // the map's order settles ties alphabetically
    return best->first;
}

const Node* latest(const std::vector<Node>& nodes) {
    const Node* best = nullptr;
    for (const auto& n : nodes)
        if (best == nullptr || n.updatedAt > best->updatedAt) best = &n;
    return best;
}

bool isAllNumeric(std::string_view text) {
    if (text.empty()) return false;
    for (auto cp : Text::codePoints(text))
        if (!Text::isNumeric(cp)) return false;
    return true;
}

}  // namespace

// MARK: - Example questions

std::vector<std::string> ChatSuggestions::examples(const std::vector<SourceRecord>& recent,
                                                   const std::vector<Node>& people, const std::vector<Node>& projects,
                                                   const std::vector<Memory>& commitments, Date now,
                                                   const Calendar& calendar,
                                                   const std::optional<std::string>& ownBundleID) {
    std::vector<const SourceRecord*> captures;
    for (const auto& record : recent)
        if (!(ownBundleID && record.app.bundleID && *record.app.bundleID == *ownBundleID)) captures.push_back(&record);
    std::stable_sort(captures.begin(), captures.end(),
                     [](const SourceRecord* a, const SourceRecord* b) { return a->lastSeenAt > b->lastSeenAt; });

    std::vector<std::string> questions;
    if (const auto* person = latest(people)) questions.push_back("What\u2019s the latest with " + person->name + "?");
    if (const auto* project = latest(projects)) questions.push_back("Where does " + project->name + " stand?");
    if (!commitments.empty()) questions.emplace_back("What have I committed to recently?");

    const Date startOfToday = calendar.startOfDay(now);
    std::vector<const SourceRecord*> today;
    for (const auto* c : captures)
        if (c->lastSeenAt >= startOfToday) today.push_back(c);
    if (auto app = mostFrequentApplication(today)) {
        questions.push_back("Summarize what I did in " + *app + " today");
    } else if (!captures.empty()) {
        if (auto title = shortTitle(captures.front()->windowTitle))
            questions.push_back("What was I doing in \u201C" + *title + "\u201D?");
    }

    const Date startOfYesterday = calendar.addingDays(-1, startOfToday).value_or(startOfToday);
    if (std::any_of(captures.begin(), captures.end(), [&](const SourceRecord* c) {
            return c->lastSeenAt >= startOfYesterday && c->lastSeenAt < startOfToday;
        }))
        questions.emplace_back("What did I work on yesterday?");

    std::vector<std::string> unique;
    for (auto& q : questions) {
        if (unique.size() == maximum) break;
        if (std::find(unique.begin(), unique.end(), q) == unique.end()) unique.push_back(std::move(q));
    }
    return unique;
}

std::vector<std::string> ChatSuggestions::fieldExamples(const FieldDescriptor& field) {
    std::vector<std::string> questions{"What should go in \u201C" + field.bestDescription() + "\u201D?"};
    if (field.isMultiline || field.inputType == FieldInputType::message)
        questions.emplace_back("Draft this in my usual style");
    if (field.url) {
        if (auto url = URLComponents::parse(*field.url)) {
            if (auto host = url->host(); host && !host->empty()) {
                std::string_view name = *host;
                if (name.rfind("www.", 0) == 0) name.remove_prefix(4);
                questions.push_back("What do I know about " + std::string(name) + "?");
            }
        }
    }
    return questions;
}

std::string ChatSuggestions::fieldPrompt(const FieldDescriptor& field) {
    std::string prompt = "Help me fill \u201C" + field.bestDescription() + "\u201D";
    if (!field.app.name.empty()) prompt += " in " + field.app.name;
    return prompt + ".";
}

// MARK: - History sections

std::vector<ConversationSection> ConversationGrouping::sections(const std::vector<ConversationSummary>& summaries,
                                                                Date now, const Calendar& calendar) {
    const Date today = calendar.startOfDay(now);
    const Date yesterday = calendar.addingDays(-1, today).value_or(today);
    const Date week = calendar.addingDays(-7, today).value_or(today);
    std::vector<ConversationSection> groups{{"Pinned", {}}, {"Today", {}}, {"Yesterday", {}}, {"Previous 7 Days", {}},
                                            {"Older", {}}};
    for (const auto& summary : summaries) {
        const auto& c = summary.conversation;
        std::size_t group = c.isPinned               ? 0
                            : c.updatedAt >= today     ? 1
                            : c.updatedAt >= yesterday ? 2
                            : c.updatedAt >= week      ? 3
                                                       : 4;
        groups[group].items.push_back(summary);
    }
    std::erase_if(groups, [](const ConversationSection& s) { return s.items.empty(); });
    return groups;
}

// MARK: - Model label

std::string ChatModelLabel::display(std::string_view modelID) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= modelID.size()) {
        auto end = modelID.find('-', start);
        if (end == std::string_view::npos) end = modelID.size();
        if (end > start) pieces.push_back(modelID.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() < 2 || pieces[0] != "claude") return std::string(modelID);
    auto first = Text::graphemePrefix(pieces[1], 1);
    std::string label = Text::uppercased(first) + std::string(pieces[1].substr(first.size()));
    std::string version;
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        if (Text::graphemeCount(pieces[i]) > 2 || !isAllNumeric(pieces[i])) break;
        if (!version.empty()) version += ".";
        version += pieces[i];
    }
    return version.empty() ? label : label + " " + version;
}

// MARK: - Citation label

std::string CitationLabel::time(Date date, Date now, const Calendar& calendar, std::string_view locale) {
    const auto& zone = calendar.timeZone().identifier;
    if (calendar.startOfDay(date) == calendar.startOfDay(now)) return DisplayText::time(date, locale, zone);
    auto day = calendar.calendarDay(date), today = calendar.calendarDay(now);
    bool sameYear = day && today && day->year == today->year;
    return DisplayText::abbreviatedMonthDay(date, !sameYear, locale, zone);
}

std::string CitationLabel::text(const Citation& citation, Date now, const Calendar& calendar, std::string_view locale) {
    return citation.appName + std::string(separator) + time(citation.capturedAt, now, calendar, locale);
}

std::string CitationLabel::accessibility(const Citation& citation, int number, std::string_view locale,
                                         std::string_view timeZone) {
    return "Source " + std::to_string(number) + ", " + citation.appName + ", captured " +
           DisplayText::timestamp(citation.capturedAt, locale, timeZone);
}

// MARK: - Tool steps

std::string ToolStepPresentation::symbol(std::string_view toolName) {
    static const std::pair<std::string_view, std::string_view> symbols[] = {
        {AgentToolName::searchMemory, "magnifyingglass"}, {AgentToolName::getEntity, "person.crop.circle"},
        {AgentToolName::recentActivity, "clock"},         {AgentToolName::getSource, "doc.text"},
        {AgentToolName::timeline, "calendar"},            {AgentToolName::currentContext, "macwindow"},
        {AgentToolName::proposeDraft, "square.and.pencil"},
    };
    for (const auto& [name, symbol] : symbols)
        if (name == toolName) return std::string(symbol);
    return "circle.dashed";
}

std::string ToolStepPresentation::summary(const std::vector<ChatToolStep>& steps) {
    std::vector<std::string> labels;
    for (const auto& step : steps) {
        auto line = step.line();
        if (std::find(labels.begin(), labels.end(), line) == labels.end()) labels.push_back(std::move(line));
    }
    std::string out;
    const std::size_t shown = labels.size() < 3 ? labels.size() : 2;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += separator;
        out += labels[i];
    }
    if (labels.size() >= 3) out += std::string(separator) + std::to_string(labels.size() - 2) + " more";
    return out;
}

// MARK: - Notice

ChatNotice ChatNotice::degraded(const RecallDegradation& degradation) {
    constexpr std::string_view chooseModel = "Choose one in Settings \u203A Models.";
    constexpr std::string_view chooseLocalModel =
        "Turn it on in Privacy & Data, or choose a model on this computer in Settings \u203A Models.";
    auto words = DisplayText::recallDegradation(degradation);
    constexpr std::string_view fallback = "Showing the closest matching captures.";
    constexpr std::string_view instead = "Showing matching memories instead.";
    for (auto at = words.text.find(fallback); at != std::string::npos; at = words.text.find(fallback, at + instead.size()))
        words.text.replace(at, fallback.size(), instead);
    // Without a model to answer, the notice says where one is chosen.
    std::string_view where;
    if (std::holds_alternative<RecallDegradation::NoProvider>(degradation.value)) where = chooseModel;
    else if (std::holds_alternative<RecallDegradation::CloudProcessingOff>(degradation.value)) where = chooseLocalModel;
    if (!where.empty())
        if (const auto at = words.text.find(instead); at != std::string::npos) words.text.insert(at, std::string(where) + " ");
    return ChatNotice{std::move(words.text), words.isProblem, words.settingsTab};
}

}  // namespace daxel::ui
