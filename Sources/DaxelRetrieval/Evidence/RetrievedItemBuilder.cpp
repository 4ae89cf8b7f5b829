#include "DaxelRetrieval/Evidence/RetrievedItemBuilder.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Evidence/ExcerptSelector.hpp"

namespace daxel::RetrievedItemBuilder {

namespace {

std::string capitalizedRawValue(std::string raw) {
    if (raw.empty()) return raw;
    const std::string_view first = Text::graphemePrefix(raw, 1);
    return Text::uppercased(first) + raw.substr(first.size());
}

}  // namespace

std::string kindLabel(MemoryKind kind) { return capitalizedRawValue(std::string(enumText(kind))); }

std::string kindLabel(NodeKind kind) {
    if (kind == NodeKind::styleProfile) return "Style profile";
    return capitalizedRawValue(std::string(enumText(kind)));
}

std::string title(const Candidate& candidate) {
    if (const SourceRecord* s = candidate.source()) {
        if (s->windowTitle && !s->windowTitle->empty()) return *s->windowTitle;
        return s->app.name;
    }
    if (const Memory* m = candidate.memory()) {
        std::string label = kindLabel(m->kind);
        if (candidate.subjects.empty()) return label;
        label += " \u00B7 " + candidate.subjects[0].name;
        if (candidate.subjects.size() > 1) label += ", " + candidate.subjects[1].name;
        return label;
    }
    return candidate.node()->name;
}

std::string snippet(const Candidate& candidate, const std::vector<std::string>& terms, int64_t maxCharacters) {
    if (const SourceRecord* s = candidate.source()) {
        if (candidate.ftsSnippet && !candidate.ftsSnippet->empty()) return *candidate.ftsSnippet;
        return ExcerptSelector::excerpt(s->text, terms, maxCharacters);
    }
    if (const Memory* m = candidate.memory()) return m->statement;
    const Node& n = *candidate.node();
    if (n.summary && !n.summary->empty()) return ExcerptSelector::excerpt(*n.summary, terms, maxCharacters);
    std::string text = kindLabel(n.kind) + ": " + n.name;
    if (!n.aliases.empty()) {
        text += " (also: ";
        for (std::size_t i = 0; i < n.aliases.size(); ++i) text += (i > 0 ? ", " : "") + n.aliases[i];
        text += ")";
    }
    return text;
}

}  // namespace daxel::RetrievedItemBuilder
