#include "DaxelStore/Search/RowSnippet.hpp"

#include <cstring>

#include "DaxelStore/Search/FullTextTokenizer.hpp"

namespace daxel::RowSnippet {

std::optional<std::vector<Phrase>> phrases(std::string_view match, FullTextTokenizer& tokenizer) {
    std::vector<Phrase> out;
    std::optional<bool> any;  // joined by " OR " rather than by spaces
    for (size_t at = 0;;) {
        if (at >= match.size() || match[at] != '"') return std::nullopt;
        std::string text;
        for (++at;; ++at) {
            if (at >= match.size()) return std::nullopt;
            if (match[at] != '"') {
                text += match[at];
            } else if (at + 1 < match.size() && match[at + 1] == '"') {
                text += '"';
                ++at;
            } else {
                break;
            }
        }
        ++at;
        auto tokens = tokenizer.tokens(text, true);
        if (tokens.size() != 1) return std::nullopt;
        out.push_back(Phrase{std::move(tokens[0]), at < match.size() && match[at] == '*'});
        if (out.back().prefix) ++at;
        if (at == match.size()) return out;
        const bool orJoint = match.substr(at).starts_with(" OR ");
        if ((!orJoint && match[at] != ' ') || (any && *any != orJoint)) return std::nullopt;
        any = orJoint;
        at += orJoint ? 4 : 1;
    }
}

namespace {

struct Span {
    int start;
    int end;
};

/// A phrase found at a token of a column; in the order of columns, then tokens, then phrases.
struct Instance {
    size_t phrase;
    size_t column;
    int offset;
};

/// The instances of one column, those at the same token taken as one.
class ColumnInstances {
public:
    ColumnInstances(const std::vector<Instance>& instances, size_t column) : instances_(instances), column_(column) {
        next();
    }
    int start = -1;
    int end = -1;
    void next() {
        start = end = -1;
        for (; at_ < instances_.size(); ++at_) {
            const Instance& i = instances_[at_];
            if (i.column != column_) continue;
            if (start < 0) {
                start = end = i.offset;
            } else if (i.offset <= end) {
                // every phrase is one token long: an instance that overlaps ends where it starts
                end = std::max(end, i.offset);
            } else {
                break;
            }
        }
    }

private:
    const std::vector<Instance>& instances_;
    size_t column_;
    size_t at_ = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::string> make(const std::vector<std::optional<std::string>>& columns,
                                const std::vector<Phrase>& phrases, const Form& form, FullTextTokenizer& tokenizer) {
    std::vector<std::vector<Span>> spans(columns.size());
    std::vector<Instance> instances;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c]) continue;
        tokenizer.tokenizeSpans(*columns[c], [&](std::string_view token, int start, int end) {
            const int offset = static_cast<int>(spans[c].size());
            spans[c].push_back(Span{start, end});
            for (size_t p = 0; p < phrases.size(); ++p) {
                const Phrase& phrase = phrases[p];
                if (phrase.prefix ? token.starts_with(phrase.token) : token == phrase.token)
                    instances.push_back(Instance{p, c, offset});
            }
        });
    }

    // The score of the window of `form.tokens` tokens from `first` in `column`: a thousand for
    // each phrase it holds, one for each repeat. With `adjusted`, the window is moved to centre
    // the matches it holds, within the column.
    std::vector<unsigned char> seen(phrases.size());
    const auto score = [&](size_t column, int first, int size, int* adjusted) {
        std::fill(seen.begin(), seen.end(), 0);
        const int64_t end = static_cast<int64_t>(first) + form.tokens;
        int total = 0, firstFound = -1, last = 0;
        for (const Instance& i : instances) {
            if (i.column != column || i.offset < first || i.offset >= end) continue;
            total += seen[i.phrase] ? 1 : 1000;
            seen[i.phrase] = 1;
            if (firstFound < 0) firstFound = i.offset;
            last = i.offset + 1;
        }
        if (adjusted) {
            int64_t at = firstFound - (form.tokens - (last - firstFound)) / 2;
            if (at + form.tokens > size) at = size - form.tokens;
            if (at < 0) at = 0;
            *adjusted = static_cast<int>(at);
        }
        return total;
    };

    size_t bestColumn = form.column >= 0 ? static_cast<size_t>(form.column) : 0;
    int bestStart = 0, bestScore = 0, columnSize = 0;
    bool sized = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (form.column >= 0 && static_cast<size_t>(form.column) != c) continue;
        // The tokens that begin a sentence: the first, and each after a full stop or colon and a
        // blank.
        std::vector<int> sentences;
        const std::string_view text = columns[c] ? std::string_view(*columns[c]) : std::string_view();
        for (size_t t = 0; t < spans[c].size(); ++t) {
            if (t == 0) {
                sentences.push_back(0);
                continue;
            }
            int i = spans[c][t].start - 1;
            char ch = 0;
            for (; i >= 0; --i) {
                ch = text[static_cast<size_t>(i)];
                if (!isBlank(ch)) break;
            }
            if (i != spans[c][t].start - 1 && (ch == '.' || ch == ':')) sentences.push_back(static_cast<int>(t));
        }
        const int size = static_cast<int>(spans[c].size());
        for (const Instance& instance : instances) {
            if (instance.column != c) continue;
            const int at = instance.offset;
            int adjusted = 0;
            const int s = score(c, at, size, &adjusted);
            if (s > bestScore) {
                bestScore = s;
                bestColumn = c;
                bestStart = adjusted;
                columnSize = size;
                sized = true;
            }
            if (!sentences.empty() && size > form.tokens) {
                size_t j = 0;
                while (j + 1 < sentences.size() && sentences[j + 1] <= at) ++j;
                if (sentences[j] < at) {
                    const int fromSentence = score(c, sentences[j], size, nullptr) + (sentences[j] == 0 ? 120 : 100);
                    if (fromSentence > bestScore) {
                        bestScore = fromSentence;
                        bestColumn = c;
                        bestStart = sentences[j];
                        columnSize = size;
                        sized = true;
                    }
                }
            }
        }
    }
    if (bestColumn >= columns.size() || !columns[bestColumn]) return std::nullopt;
    const std::string& text = *columns[bestColumn];
    if (!sized || columnSize == 0) columnSize = static_cast<int>(spans[bestColumn].size());

    std::string out;
    ColumnInstances found(instances, bestColumn);
    const int rangeStart = bestStart, rangeEnd = bestStart + form.tokens - 1;
    if (bestStart > 0) out += form.ellipsis;
    while (found.start >= 0 && found.start < bestStart) found.next();
    size_t written = 0;  // bytes of `text` written or passed over
    const auto upTo = [&](int offset) {
        const auto until = static_cast<size_t>(offset);
        if (until > written) out.append(text, written, until - written);
        written = std::max(written, until);
    };
    for (int position = 0; position < static_cast<int>(spans[bestColumn].size()); ++position) {
        const Span& span = spans[bestColumn][static_cast<size_t>(position)];
        if (rangeEnd > 0) {
            if (position < rangeStart || position > rangeEnd) continue;
            if (rangeStart && position == rangeStart) written = static_cast<size_t>(span.start);
        }
        if (position == found.start) {
            upTo(span.start);
            out += form.open;
        }
        if (position == found.end) {
            if (rangeEnd && found.start < rangeStart) out += form.open;
            upTo(span.end);
            out += form.close;
            found.next();
        }
        if (rangeEnd > 0 && position == rangeEnd) {
            upTo(span.end);
            if (position >= found.start && position < found.end) out += form.close;
        }
    }
    if (rangeEnd >= columnSize - 1) upTo(static_cast<int>(text.size()));
    else out += form.ellipsis;
    return out;
}

}  // namespace daxel::RowSnippet
