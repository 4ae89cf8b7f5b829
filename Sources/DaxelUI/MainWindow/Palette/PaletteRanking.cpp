#include "DaxelUI/MainWindow/Palette/PaletteRanking.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>

namespace daxel::ui {

std::string_view MainWindowSymbols::nodeKind(NodeKind kind) {
    switch (kind) {
        case NodeKind::person: return "person";
        case NodeKind::organization: return "building.2";
        case NodeKind::project: return "folder";
        case NodeKind::conversation: return "bubble.left.and.bubble.right";
        case NodeKind::event: return "calendar";
        case NodeKind::decision: return "checkmark.seal";
        case NodeKind::commitment: return "flag";
        case NodeKind::preference: return "heart";
        case NodeKind::topic: return "number";
        case NodeKind::document: return "doc.text";
        case NodeKind::website: return "globe";
        case NodeKind::styleProfile: break;
    }
    return "text.quote";
}

namespace PaletteRanking {

namespace {

std::string normalized(std::string_view text) {
    return std::string(Text::trimmingWhiteSpace(Text::foldingDiacritics(Text::caseFolded(text))));
}

/// True when one of the text's words begins with the prefix; the words are the pieces left
/// when the text is cut at every character that is neither a letter nor a number.
bool hasWordWithPrefix(std::string_view text, std::string_view prefix) {
    std::size_t offset = 0;
    std::size_t wordStart = std::string_view::npos;
    auto wordMatches = [&](std::size_t end) {
        return wordStart != std::string_view::npos && text.substr(wordStart, end - wordStart).starts_with(prefix);
    };
    while (offset < text.size()) {
        const std::size_t start = offset;
        const char32_t c = Text::decodeCodePoint(text, offset);
        if (Text::isLetter(c) || Text::isNumber(c)) {
            if (wordStart == std::string_view::npos) wordStart = start;
        } else {
            if (wordMatches(start)) return true;
            wordStart = std::string_view::npos;
        }
    }
    return wordMatches(text.size());
}

int lengthPenalty(std::string_view text, std::size_t cap) {
    return static_cast<int>(std::min(Text::graphemeCount(text), cap));
}

}  // namespace

bool isSubsequence(std::string_view needle, std::string_view haystack) {
    std::vector<std::string> wanted;
    for (auto g : Text::graphemes(needle)) {
        std::size_t o = 0;
        if (Text::isWhiteSpace(Text::decodeCodePoint(g, o))) continue;
        wanted.push_back(Text::normalized(g, Text::NormalizationForm::nfc));
    }
    std::size_t next = 0;
    for (auto g : Text::graphemes(haystack)) {
        if (next == wanted.size()) break;
        if (Text::normalized(g, Text::NormalizationForm::nfc) == wanted[next]) ++next;
    }
    return next == wanted.size();
}

std::optional<int> score(std::string_view text, std::string_view query) {
    const std::string q = normalized(query);
    if (q.empty()) return 0;
    const std::string t = normalized(text);
    if (t == q) return 1000;
    if (t.starts_with(q)) return 800 - lengthPenalty(t, 200);
    if (hasWordWithPrefix(t, q)) return 600 - lengthPenalty(t, 200);
    if (t.find(q) != std::string::npos) return 400 - lengthPenalty(t, 200);
    if (isSubsequence(q, t)) return 100 - lengthPenalty(t, 99);
    return std::nullopt;
}

std::vector<PaletteItem> rank(const std::vector<PaletteItem>& items, std::string_view query) {
    struct Scored {
        int score;
        std::size_t position;
    };
    std::vector<Scored> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::optional<int> best = score(items[i].title, query);
        if (items[i].subtitle)
            if (auto s = score(*items[i].subtitle, query)) best = std::max(best.value_or(*s / 2), *s / 2);
        if (best) kept.push_back({*best, i});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<PaletteItem> out;
    out.reserve(kept.size());
    for (const auto& k : kept) out.push_back(items[k.position]);
    return out;
}

}  // namespace PaletteRanking

}  // namespace daxel::ui
