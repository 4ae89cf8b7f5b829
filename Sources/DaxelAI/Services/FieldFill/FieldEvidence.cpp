#include "DaxelAI/Services/FieldFill/FieldEvidence.hpp"

#include <algorithm>
#include <set>

#include "DaxelAI/Services/FieldFill/FieldGrounder.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

std::string withoutHighlights(std::string_view snippet) {
    return FieldText::replacingAll(FieldText::replacingAll(snippet, "\u00AB", ""), "\u00BB", "");
}

std::string joinedLines(const std::vector<std::string>& lines) { return PromptFormatting::joined(lines, "\n"); }

/// The key under which two candidates of the kind are the same value.
std::string candidateKey(FieldFactKind kind, const std::string& value) {
    switch (kind) {
        case FieldFactKind::email: return Text::lowercased(value);
        case FieldFactKind::phone: {
            const std::string d = FieldGrounder::digits(value);
            const std::size_t count = FieldText::length(d);
            if (count <= 10) return d;
            return std::string(PromptFormatting::lastCharacters(d, 10));
        }
        case FieldFactKind::url: return FieldGrounder::urlKey(value);
        default: return FieldText::folded(value);
    }
}

bool namesSubject(const Node& node, const std::vector<std::vector<std::string>>& subjectWords) {
    auto matches = [&](const std::string& name) {
        const auto nameWords = FieldGrounder::words(name);
        if (nameWords.empty()) return false;
        return std::find(subjectWords.begin(), subjectWords.end(), nameWords) != subjectWords.end();
    };
    if (matches(node.name)) return true;
    return std::any_of(node.aliases.begin(), node.aliases.end(), matches);
}

}  // namespace

std::string EntityFact::groundingText() const {
    std::vector<std::string> lines{node.name};
    for (const auto& alias : node.aliases) lines.push_back(alias);
    for (const auto& [key, value] : node.attributes) lines.push_back(key + ": " + value);
    return joinedLines(lines);
}

std::string EntityFact::render(int64_t number) const {
    std::string head = "[";
    head += std::to_string(number);
    head += "] entity \u00B7 ";
    head += enumText(node.kind);
    head += " \u00B7 ";
    head += FieldText::oneLine(node.name);

    std::vector<std::string> body;
    if (!node.aliases.empty()) {
        std::vector<std::string> aliases;
        for (const auto& alias : node.aliases) aliases.push_back(FieldText::oneLine(alias));
        body.push_back("also known as: " + PromptFormatting::joined(aliases, ", "));
    }
    for (const auto& [key, value] : node.attributes)
        body.push_back(FieldText::oneLine(key) + ": " + FieldText::oneLine(value));
    std::string escaped = PromptFormatting::escapeBlock(joinedLines(body), "evidence");
    if (escaped.empty()) escaped = "(no recorded attributes)";
    return head + "\n<evidence>\n" + escaped + "\n</evidence>";
}

int64_t FieldEvidence::count() const { return static_cast<int64_t>(catalog.items.size() + entities.size()); }

std::string FieldEvidence::text(int64_t n) const {
    const auto items = static_cast<int64_t>(catalog.items.size());
    if (n >= 1 && n <= items) {
        const RetrievedItem& item = catalog.items[static_cast<std::size_t>(n - 1)];
        std::vector<std::string> lines{item.title, withoutHighlights(item.snippet)};
        if (const auto* source = std::get_if<SearchTarget::Source>(&item.target.value)) {
            if (auto found = catalog.sources.find(source->id); found != catalog.sources.end()) {
                lines.push_back(found->second.windowTitle.value_or(""));
                lines.push_back(found->second.text);
            }
        }
        for (const auto& ref : item.evidence)
            if (ref.excerpt) lines.push_back(*ref.excerpt);
        return joinedLines(lines);
    }
    if (n > items && n <= count()) return entities[static_cast<std::size_t>(n - items - 1)].groundingText();
    return "";
}

std::vector<std::pair<std::optional<int64_t>, std::string>> FieldEvidence::allTexts() const {
    std::vector<std::pair<std::optional<int64_t>, std::string>> out;
    for (int64_t n = 1; n <= count(); ++n) out.emplace_back(n, text(n));
    if (userDisplayName && !userDisplayName->empty()) out.emplace_back(std::nullopt, *userDisplayName);
    return out;
}

std::optional<Citation> FieldEvidence::citation(int64_t n) const {
    const auto items = static_cast<int64_t>(catalog.items.size());
    if (n >= 1 && n <= items) return catalog.citation(catalog.items[static_cast<std::size_t>(n - 1)]);
    if (n > items && n <= count()) return entities[static_cast<std::size_t>(n - items - 1)].citation;
    return std::nullopt;
}

std::optional<TypedID<Memory>> FieldEvidence::memoryID(int64_t n) const {
    if (n < 1 || n > static_cast<int64_t>(catalog.items.size())) return std::nullopt;
    const auto& target = catalog.items[static_cast<std::size_t>(n - 1)].target;
    if (const auto* memory = std::get_if<SearchTarget::MemoryTarget>(&target.value)) return memory->id;
    return std::nullopt;
}

std::vector<TypedID<SourceRecord>> FieldEvidence::sourceIDs() const {
    std::vector<TypedID<SourceRecord>> out;
    std::set<TypedID<SourceRecord>> seen;
    auto add = [&](const TypedID<SourceRecord>& id) {
        if (seen.insert(id).second) out.push_back(id);
    };
    for (const auto& id : catalog.sourceIDs()) add(id);
    for (const auto& fact : entities)
        if (fact.citation) add(fact.citation->sourceRecordID);
    return out;
}

std::string FieldEvidence::render(std::size_t maxCharactersPerItem, std::string_view focus) const {
    std::vector<std::string> parts;
    if (!catalog.items.empty()) parts.push_back(catalog.render(maxCharactersPerItem, focus));
    const auto items = static_cast<int64_t>(catalog.items.size());
    for (std::size_t k = 0; k < entities.size(); ++k)
        parts.push_back(entities[k].render(items + static_cast<int64_t>(k) + 1));
    return PromptFormatting::joined(parts, "\n\n");
}

bool FieldEvidence::hasCandidate(FieldFactKind kind, const FieldQueryPlan& plan) const {
    const auto texts = allTexts();
    switch (kind) {
        case FieldFactKind::organization:
            if (std::any_of(entities.begin(), entities.end(),
                            [](const EntityFact& f) { return f.node.kind == NodeKind::organization; }))
                return true;
            return std::any_of(texts.begin(), texts.end(),
                               [](const auto& entry) { return FieldGrounder::mentionsOrganization(entry.second); });
        case FieldFactKind::personName: {
            if (plan.aboutUser && userDisplayName && !userDisplayName->empty()) return true;
            if (std::any_of(entities.begin(), entities.end(),
                            [](const EntityFact& f) { return f.node.kind == NodeKind::person; }))
                return true;
            std::vector<std::string> all;
            for (const auto& entry : texts) all.push_back(entry.second);
            const std::string corpus = FieldGrounder::spaced(FieldGrounder::words(PromptFormatting::joined(all, "\n")));
            return std::any_of(plan.mentionedEntities.begin(), plan.mentionedEntities.end(), [&](const auto& name) {
                return FieldGrounder::containsWords(FieldGrounder::words(name), corpus);
            });
        }
        default:
            return std::any_of(texts.begin(), texts.end(),
                               [&](const auto& entry) { return !FieldGrounder::candidates(kind, entry.second).empty(); });
    }
}

std::vector<LocalCandidate> FieldEvidence::localCandidates(FieldFactKind kind,
                                                           const std::vector<std::string>& subjects) const {
    if (kind != FieldFactKind::email && kind != FieldFactKind::phone && kind != FieldFactKind::url &&
        kind != FieldFactKind::postalCode)
        return {};
    if (subjects.empty()) return {};
    std::vector<std::vector<std::string>> subjectWords;
    for (const auto& subject : subjects) subjectWords.push_back(FieldGrounder::words(subject));

    std::vector<LocalCandidate> found;
    const auto items = static_cast<int64_t>(catalog.items.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Node& node = entities[i].node;
        if (!namesSubject(node, subjectWords)) continue;
        for (const auto& [key, value] : node.attributes)
            for (auto& candidate : FieldGrounder::candidates(kind, value))
                found.push_back({std::move(candidate), items + static_cast<int64_t>(i) + 1});
    }
    for (std::size_t i = 0; i < catalog.items.size(); ++i) {
        const RetrievedItem& item = catalog.items[i];
        if (item.target.kind() != SearchTargetKind::memory) continue;
        const std::string snippet = withoutHighlights(item.snippet);
        const std::string text = FieldGrounder::spaced(FieldGrounder::words(snippet + "\n" + item.title));
        const bool about = std::any_of(subjectWords.begin(), subjectWords.end(),
                                       [&](const auto& w) { return FieldGrounder::containsWords(w, text); });
        if (!about) continue;
        for (auto& candidate : FieldGrounder::candidates(kind, snippet))
            found.push_back({std::move(candidate), static_cast<int64_t>(i) + 1});
    }
    std::vector<LocalCandidate> out;
    std::set<std::string> seen;
    for (auto& candidate : found)
        if (seen.insert(candidateKey(kind, candidate.value)).second) out.push_back(std::move(candidate));
    return out;
}

}  // namespace daxel
