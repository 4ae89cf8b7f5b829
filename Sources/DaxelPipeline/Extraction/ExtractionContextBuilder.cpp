#include "DaxelPipeline/Extraction/ExtractionContextBuilder.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Support/Trimming.hpp"

namespace daxel {

namespace {

const std::unordered_set<std::string>& ignoredWords() {
    static const std::unordered_set<std::string> words = {
        "the",     "a",        "an",        "i",        "we",       "you",      "it",     "this",   "that",
        "and",     "or",       "but",       "if",       "so",       "monday",   "tuesday", "wednesday", "thursday",
        "friday",  "saturday", "sunday",    "today",    "tomorrow", "yesterday", "ok",    "okay",   "yes",
        "no",      "hi",       "hello",     "thanks",   "re",       "fwd",      "new",    "inbox",  "for",
        "in",      "on",       "at",        "to",       "of",       "with",     "from",   "by",     "as",
        "is",      "are",      "was",       "my",       "our",      "your",     "their",  "he",     "she",
        "they",    "what",     "when",      "where",    "why",      "how",      "please", "update"};
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

/// Summed weights and first sightings of the candidate names, by exact text.
class CandidateTable {
public:
    void offer(std::string_view candidate, int64_t weight) {
        const std::string_view trimmed = pipeline::trimmingScalars(
            candidate, [](char32_t c) { return Text::isWhiteSpace(c) || Text::isPunctuation(c); });
        const std::size_t length = Text::graphemeCount(trimmed);
        if (length < 2 || length > 80 || ignoredWords().contains(Text::lowercased(trimmed))) return;
        std::string name(trimmed);
        auto [it, fresh] = entries_.try_emplace(name, Entry{0, entries_.size()});
        it->second.weight += weight;
        if (fresh) order_.push_back(std::move(name));
    }

    std::vector<std::string> ranked(int64_t limit) const {
        std::vector<std::string> names = order_;
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            const Entry &x = entries_.at(a), &y = entries_.at(b);
            return x.weight != y.weight ? x.weight > y.weight : x.firstSeen < y.firstSeen;
        });
        if (limit < 0) limit = 0;
        if (names.size() > static_cast<std::size_t>(limit)) names.resize(static_cast<std::size_t>(limit));
        return names;
    }

private:
    struct Entry {
        int64_t weight;
        std::size_t firstSeen;
    };
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> order_;
};

bool isWrappingCharacter(char32_t c) {
    switch (c) {
        case U'"': case U'\'': case U'\u201C': case U'\u201D': case U'\u2018': case U'\u2019':
        case U'(': case U')': case U'[': case U']': case U'{': case U'}': case U'<': case U'>':
            return true;
        default:
            return false;
    }
}

}  // namespace

ExtractionContext ExtractionContextBuilder::build(const std::vector<SourceRecord>& batch,
                                                  const AppSettings& settings) const {
    ExtractionContext context;
    std::unordered_set<std::string> gathered;
    std::vector<Node> nodes;
    for (const auto& name : candidateNames(batch, maxCandidateNames)) {
        if (static_cast<int64_t>(nodes.size()) >= maxKnownNodes) break;
        for (auto& node : store->findNodes(name, std::nullopt))
            if (gathered.insert(node.id.rawValue).second) nodes.push_back(std::move(node));
    }
    MemoryQuery query;
    query.statuses = {MemoryStatus::retracted};
    query.limit = retractedStatementLimit;
    query.offset = 0;
    for (const auto& memory : store->memories(query)) context.retractedStatements.push_back(memory.statement);
    const std::size_t keep = static_cast<std::size_t>(std::max<int64_t>(maxKnownNodes, 0));
    if (nodes.size() > keep) nodes.resize(keep);
    context.knownNodes = std::move(nodes);
    context.userDisplayName = settings.userDisplayName;
    return context;
}

std::vector<std::string> ExtractionContextBuilder::candidateNames(const std::vector<SourceRecord>& records,
                                                                  int64_t limit) {
    CandidateTable table;
    for (const auto& record : records) {
        for (const auto& segment : titleSegments(record.windowTitle.value_or(""))) table.offer(segment, 2);
        for (const auto& phrase : capitalizedPhrases(record.text)) {
            table.offer(phrase, 1);
            const auto words = pipeline::piecesBetweenSpaces(phrase);
            if (words.size() >= 2) table.offer(words.front(), 1);
        }
    }
    return table.ranked(limit);
}

std::vector<std::string> ExtractionContextBuilder::titleSegments(std::string_view title) {
    static constexpr std::string_view separators[] = {"-", "\u2013", "\u2014", "|", "\u00B7", ":"};
    std::vector<std::string> segments;
    std::size_t start = 0;
    auto cut = [&](std::size_t end) {
        const std::string_view piece = Text::trimmingSpacesAndTabs(title.substr(start, end - start));
        if (!piece.empty() && pipeline::piecesBetweenSpaces(piece).size() < 6) segments.emplace_back(piece);
    };
    for (std::size_t at = 0; at < title.size();) {
        std::size_t width = 0;
        for (auto separator : separators)
            if (title.substr(at, separator.size()) == separator) width = separator.size();
        if (width == 0) {
            ++at;
            continue;
        }
        cut(at);
        at += width;
        start = at;
    }
    cut(title.size());
    return segments;
}

std::vector<std::string> ExtractionContextBuilder::capitalizedPhrases(std::string_view text) {
    std::vector<std::string> phrases;
    std::vector<std::string> run;
    auto close = [&] {
        if (!run.empty()) phrases.push_back(joined(run));
        run.clear();
    };
    for (const std::string_view word : Text::splitOnWhiteSpace(text)) {
        const std::string_view last = Text::graphemes(word).back();
        const bool endsPhrase = last.size() == 1 && std::string_view(".,;:!?").find(last[0]) != std::string_view::npos;
        const std::string_view cleaned = pipeline::trimmingScalars(
            pipeline::trimmingScalars(word, isWrappingCharacter), [](char32_t c) { return Text::isPunctuation(c); });
        bool capitalised = false;
        if (!cleaned.empty()) {
            std::size_t at = 0;
            capitalised = Text::isUppercase(Text::decodeCodePoint(cleaned, at)) && Text::graphemeCount(cleaned) >= 2;
        }
        if (capitalised && run.size() <= 3)
            run.emplace_back(cleaned);
        else
            close();
        if (endsPhrase) close();
    }
    close();
    return phrases;
}

}  // namespace daxel
