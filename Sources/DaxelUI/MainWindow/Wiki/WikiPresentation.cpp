#include "DaxelUI/MainWindow/Wiki/WikiPresentation.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>

namespace daxel::ui {

std::string_view KindBadge::label(NodeKind kind) {
    switch (kind) {
        case NodeKind::person: return "PERSON";
        case NodeKind::organization: return "ORG";
        case NodeKind::project: return "PROJECT";
        case NodeKind::conversation: return "CHAT";
        case NodeKind::event: return "EVENT";
        case NodeKind::decision: return "DECISION";
        case NodeKind::commitment: return "PROMISE";
        case NodeKind::preference: return "PREFERENCE";
        case NodeKind::topic: return "TOPIC";
        case NodeKind::document:
        case NodeKind::website: return "TOOL";
        case NodeKind::styleProfile: break;
    }
    return "STYLE";
}

namespace WikiPresentation {

std::string tabLabel(WikiTab tab, const std::map<WikiTab, int64_t>& counts) {
    std::string label(title(tab));
    if (auto it = counts.find(tab); it != counts.end()) label += " " + std::to_string(it->second);
    return label;
}

std::string emptyText(const std::string& query) {
    if (query.empty()) return "No pages yet. Pages appear as Daxel learns about the people, projects and tools in your work.";
    return "Nothing matches \u201C" + query + "\u201D.";
}

namespace {
std::string joinedWithCommas(const std::vector<std::string>& parts, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < parts.size() && i < limit; ++i) out += (i ? ", " : "") + parts[i];
    return out;
}
}  // namespace

std::optional<std::string> aliasLine(const Node& node) {
    if (node.aliases.empty()) return std::nullopt;
    return "Also: " + joinedWithCommas(node.aliases, 3);
}

std::optional<std::string> otherNames(const Node& node) {
    if (node.aliases.empty()) return std::nullopt;
    return "Also known as " + joinedWithCommas(node.aliases, node.aliases.size());
}

std::string readableKey(std::string_view key) {
    std::string spaced(key);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    std::string out;
    std::size_t start = 0;
    while (start <= spaced.size()) {
        const auto space = spaced.find(' ', start);
        const std::string_view word =
            std::string_view(spaced).substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (!word.empty()) {
            const auto first = Text::graphemePrefix(word, 1);
            out += Text::uppercased(first) + Text::lowercased(word.substr(first.size()));
        }
        if (space == std::string::npos) break;
        out += ' ';
        start = space + 1;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> sortedAttributes(const Node& node) {
    // std::map of std::string already orders by bytes, which for UTF-8 is code-point order.
    return {node.attributes.begin(), node.attributes.end()};
}

std::string_view memorySymbol(MemoryKind kind) {
    switch (kind) {
        case MemoryKind::fact: return "text.alignleft";
        case MemoryKind::event: return "calendar";
        case MemoryKind::decision: return "checkmark.seal";
        case MemoryKind::commitment: return "flag";
        case MemoryKind::preference: return "heart";
        case MemoryKind::observation: return "eye";
        case MemoryKind::summary: break;
    }
    return "text.append";
}

}  // namespace WikiPresentation

}  // namespace daxel::ui
