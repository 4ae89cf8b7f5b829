#include "DaxelCore/Privacy/ClaimSupport.hpp"

#include <algorithm>
#include <unordered_set>

#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::ClaimSupport {

namespace {

// MARK: Characters

/// The characters of an ASCII text without CR LF in it: one per byte.
struct ASCIICharacters {
    std::string_view text;
    std::size_t size() const noexcept { return text.size(); }
    std::string_view operator[](std::size_t i) const noexcept { return text.substr(i, 1); }
};

/// Calls `use` with the characters of the text, indexable by position: bytes for ASCII text,
/// extended grapheme clusters otherwise.
template <class Use>
decltype(auto) withCharacters(std::string_view text, Use&& use) {
    if (isASCIIText(text) && text.find("\r\n") == std::string_view::npos) return use(ASCIICharacters{text});
    const std::vector<std::string_view> graphemes = Text::graphemes(text);
    return use(graphemes);
}

template <class Characters>
bool allOf(const Characters& chars, bool (*predicate)(std::string_view)) {
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (!predicate(chars[i])) return false;
    return true;
}

char32_t firstCodePoint(std::string_view character) {
    std::size_t offset = 0;
    return Text::decodeCodePoint(character, offset);
}

/// A character is numeric, or a letter, by the properties of its first code point.
bool isNumeric(std::string_view character) {
    const char32_t c = firstCodePoint(character);
    return c < 0x80 ? (c >= '0' && c <= '9') : Text::isNumeric(c);
}
bool isLetter(std::string_view character) {
    const char32_t c = firstCodePoint(character);
    return c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : Text::isAlphabetic(c);
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += separator;
        out += pieces[i];
    }
    return out;
}

// MARK: Tokens

struct Token {
    std::string text;
    std::size_t length = 0;  ///< in characters
    bool allNumeric = false;
    bool ascii = true;

    explicit Token(std::string word) : text(std::move(word)), ascii(isASCIIText(text)) {
        withCharacters(text, [&](const auto& chars) {
            length = chars.size();
            allNumeric = allOf(chars, isNumeric);
        });
    }
};

bool commonPrefixHasAtLeast(const Token& a, const Token& b, std::size_t count) {
    if (a.ascii && b.ascii) return a.text.compare(0, count, b.text, 0, count) == 0;
    const auto ca = Text::graphemes(a.text), cb = Text::graphemes(b.text);
    return std::equal(ca.begin(), ca.begin() + static_cast<std::ptrdiff_t>(count), cb.begin());
}

/// Equal, or (neither all-numeric, the shorter of at least 3 characters) sharing the first
/// min(shorter, 5) characters.
bool prefixMatches(const Token& t, const Token& c) {
    const std::size_t n = std::min(t.length, c.length);
    if (n < 3 || t.allNumeric || c.allNumeric) return false;
    if (t.text[0] != c.text[0]) return false;
    return commonPrefixHasAtLeast(t, c, std::min<std::size_t>(n, 5));
}

class TokenSet {
public:
    explicit TokenSet(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
        for (const Token& t : tokens_) exact_.insert(t.text);
    }
    bool matches(const Token& t) const {
        if (exact_.count(t.text)) return true;
        if (t.length < 3 || t.allNumeric) return false;
        return std::any_of(tokens_.begin(), tokens_.end(), [&](const Token& c) { return prefixMatches(t, c); });
    }

private:
    std::vector<Token> tokens_;
    std::unordered_set<std::string> exact_;
};

std::vector<Token> contentTokenList(std::string_view text) {
    std::vector<Token> out;
    std::unordered_set<std::string> seen;
    const auto& stops = stopwords();
    for (std::string& word : words(text)) {
        Token token(std::move(word));
        if (token.length == 1 && !token.allNumeric) continue;
        if (stops.count(token.text)) continue;
        if (!seen.insert(token.text).second) continue;
        out.push_back(std::move(token));
    }
    return out;
}

// MARK: Prepared evidence

/// The quotes and windows of one check, tokenised once for all the claims tested against them.
class Evidence {
public:
    Evidence(const std::vector<std::string>& quotes, const std::vector<std::string>& windows)
        : hasWindows_(!windows.empty()),
          quotes_(contentTokenList(joined(quotes, "\n"))),
          windows_(contentTokenList(joined(windows, "\n"))) {
        for (NumberToken& number : numberForms(joined(windows, "\n")))
            numberForms_.insert(std::make_move_iterator(number.forms.begin()), std::make_move_iterator(number.forms.end()));
    }

    bool supports(std::string_view claim, double containment) const {
        const std::vector<Token> tokens = contentTokenList(claim);
        if (tokens.empty() || !hasWindows_) return false;
        if (std::none_of(tokens.begin(), tokens.end(), [&](const Token& t) { return quotes_.matches(t); }))
            return false;
        const auto covered = std::count_if(tokens.begin(), tokens.end(), [&](const Token& t) { return windows_.matches(t); });
        if (static_cast<double>(covered) / static_cast<double>(tokens.size()) < containment) return false;
        for (const NumberToken& number : numberForms(claim)) {
            if (number.isYear) continue;
            if (std::none_of(number.forms.begin(), number.forms.end(),
                             [&](const std::string& form) { return numberForms_.count(form) > 0; }))
                return false;
        }
        return true;
    }

private:
    bool hasWindows_;
    TokenSet quotes_;
    TokenSet windows_;
    std::unordered_set<std::string> numberForms_;
};

FoldedSources::Folded foldRecord(const SourceRecord& record) {
    FoldedSources::Folded folded{FoldedText::ofRecord(record.windowTitle, record.text), std::nullopt};
    if (record.windowTitle && !record.windowTitle->empty()) folded.title = FoldedText::folding(*record.windowTitle);
    return folded;
}

template <class Lookup>
std::vector<std::string> windowsFrom(const std::vector<EvidenceRef>& refs, std::size_t radius, Lookup&& lookup) {
    std::vector<std::string> out;
    std::unordered_set<TypedID<SourceRecord>> titled;
    for (const EvidenceRef& ref : refs) {
        if (!ref.excerpt) continue;
        const FoldedSources::Folded* record = lookup(ref.sourceRecordID);
        if (!record) continue;
        const FoldedText needle = FoldedText::folding(*ref.excerpt);
        if (needle.empty()) continue;
        const auto found = record->haystack.find(needle);
        if (!found) continue;
        const std::size_t start = record->haystack.movedBack(found->start, radius);
        const std::size_t end = record->haystack.movedForward(found->end, radius);
        out.push_back(record->haystack.text().substr(start, end - start));
        if (record->title && titled.insert(ref.sourceRecordID).second) out.push_back(record->title->text());
    }
    return out;
}

}  // namespace

// MARK: - Constants

const std::set<NodeKind>& descriptiveKinds() {
    static const std::set<NodeKind> kinds{NodeKind::event, NodeKind::decision, NodeKind::commitment,
                                          NodeKind::preference, NodeKind::topic};
    return kinds;
}

const std::set<std::string, std::less<>>& stopwords() {
    static const std::set<std::string, std::less<>> words{
        "a",     "an",    "and",   "are",    "as",    "at",   "be",    "been",  "being", "by",    "for",
        "from",  "has",   "have",  "had",    "he",    "her",  "his",   "i",     "in",    "is",    "it",
        "its",   "of",    "on",    "or",     "our",   "she",  "that",  "the",   "their", "them",  "they",
        "this",  "to",    "was",   "we",     "were",  "will", "with",  "would", "you",   "your",  "shall",
        "should", "can",  "could", "do",     "does",  "did",  "so",    "than",  "then",  "there", "these",
        "those", "us",    "me",    "my",     "about", "into", "over",  "also",  "just",  "use",   "uses",
        "used",  "using", "which", "who",    "whom",  "what", "when",  "where", "may",   "might", "must",
        "per",   "via",   "some",  "any",    "all",   "user"};
    return words;
}

// MARK: - Windows

FoldedSources::FoldedSources(const SourceRecordMap& sources) {
    folded_.reserve(sources.size());
    for (const auto& [id, record] : sources) folded_.emplace(id, foldRecord(record));
}

const FoldedSources::Folded* FoldedSources::find(const TypedID<SourceRecord>& id) const {
    auto it = folded_.find(id);
    return it == folded_.end() ? nullptr : &it->second;
}

std::vector<std::string> windows(const std::vector<EvidenceRef>& refs, const SourceRecordMap& sources,
                                 std::size_t radius) {
    // Each referenced record is folded once per call, however many references cite it.
    std::unordered_map<TypedID<SourceRecord>, FoldedSources::Folded> folded;
    return windowsFrom(refs, radius, [&](const TypedID<SourceRecord>& id) -> const FoldedSources::Folded* {
        if (auto it = folded.find(id); it != folded.end()) return &it->second;
        auto record = sources.find(id);
        if (record == sources.end()) return nullptr;
        return &folded.emplace(id, foldRecord(record->second)).first->second;
    });
}

std::vector<std::string> windows(const std::vector<EvidenceRef>& refs, const FoldedSources& sources,
                                 std::size_t radius) {
    return windowsFrom(refs, radius, [&](const TypedID<SourceRecord>& id) { return sources.find(id); });
}

// MARK: - Claims and names

bool supports(std::string_view claim, const std::vector<std::string>& quotes, const std::vector<std::string>& windows,
              double containment) {
    if (windows.empty()) return false;
    return Evidence(quotes, windows).supports(claim, containment);
}

bool mentions(const std::vector<std::string>& names, const std::vector<std::string>& texts) {
    // Whole words only: both sides are words joined and framed by single spaces.
    const auto framed = [](const std::vector<std::string>& words) {
        std::string out(1, ' ');
        out += joined(words, " ");
        out += ' ';
        return out;
    };
    const std::string haystack = framed(words(joined(texts, "\n")));
    for (const std::string& name : names) {
        const std::vector<std::string> nameWords = words(name);
        if (!nameWords.empty() && haystack.find(framed(nameWords)) != std::string::npos) return true;
    }
    return false;
}

bool names(const std::vector<std::string>& names, std::optional<NodeKind> kind, const std::vector<std::string>& quotes,
           const std::vector<std::string>& windows) {
    if (mentions(names, windows)) return true;
    if (!kind || !descriptiveKinds().count(*kind) || windows.empty()) return false;
    const Evidence evidence(quotes, windows);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return evidence.supports(name, 1.0); });
}

// MARK: - Words and numbers

std::vector<std::string> words(std::string_view text) {
    const std::string folded = Text::foldingDiacritics(EvidenceGrounding::fold(text));
    std::vector<std::string> out;
    withCharacters(folded, [&](const auto& chars) {
        std::string current;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (isLetter(chars[i]) || isNumeric(chars[i])) {
                current += chars[i];
            } else if (!current.empty()) {
                out.push_back(std::move(current));
                current.clear();
            }
        }
        if (!current.empty()) out.push_back(std::move(current));
    });
    return out;
}

std::vector<std::string> contentTokens(std::string_view text) {
    std::vector<std::string> out;
    for (Token& token : contentTokenList(text)) out.push_back(std::move(token.text));
    return out;
}

std::string removingThousandsSeparators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    withCharacters(text, [&](const auto& chars) {
        const auto numericAt = [&](std::size_t i) { return i < chars.size() && isNumeric(chars[i]); };
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const bool separator = chars[i] == "," || chars[i] == ".";
            if (separator && i > 0 && numericAt(i - 1) && numericAt(i + 1) && numericAt(i + 2) && numericAt(i + 3) &&
                !numericAt(i + 4))
                continue;
            out += chars[i];
        }
    });
    return out;
}

std::vector<NumberToken> numberForms(std::string_view text) {
    std::vector<NumberToken> out;
    for (const std::string& word : words(removingThousandsSeparators(text))) {
        withCharacters(word, [&](const auto& chars) {
            NumberToken token;
            for (std::size_t i = 0; i < chars.size();) {
                if (!isNumeric(chars[i])) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < chars.size() && isNumeric(chars[end])) ++end;
                std::size_t firstKept = i;
                while (firstKept < end && chars[firstKept] == "0") ++firstKept;
                std::string number = firstKept == end ? "0" : "";
                for (std::size_t k = firstKept; k < end; ++k) number += chars[k];
                std::string letters;
                for (std::size_t k = end; k < chars.size() && isLetter(chars[k]); ++k) letters += chars[k];
                if (letters == "k") token.forms.insert(number + "000");
                else if (letters == "m" || letters == "mm") token.forms.insert(number + "000000");
                else if (letters == "b" || letters == "bn") token.forms.insert(number + "000000000");
                token.forms.insert(std::move(number));
                i = end;
            }
            if (token.forms.empty()) return;  // no numeric character
            token.forms.insert(word);
            token.isYear = chars.size() == 4 && allOf(chars, isNumeric) && (word.starts_with("19") || word.starts_with("20"));
            out.push_back(std::move(token));
        });
    }
    return out;
}

}  // namespace daxel::ClaimSupport
