// The grammar driver, the reader of tagged text and the repair of punctuation spacing.

#include "fst/Driver.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <optional>

#include "DaxelCore/Support/Text.hpp"

namespace textnorm::fst {

namespace {

bool key_character(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

bool ascii_letter32(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::string utf8_of(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) daxel::Text::appendCodePoint(out, c);
    return out;
}

/// Every run of U+0020 spaces made one space.
std::string collapse_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

std::string_view spaces_trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
        out.append(text.substr(at, found - at));
        out.append(to);
    }
    out.append(text.substr(at));
    return out;
}

void perms_of(const std::vector<std::size_t>& indices, std::vector<std::vector<std::size_t>>& out) {
    if (indices.size() < 2) {
        out.push_back(indices);
        return;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        std::vector<std::size_t> rest;
        rest.reserve(indices.size() - 1);
        for (std::size_t j = 0; j < indices.size(); ++j)
            if (j != i) rest.push_back(indices[j]);
        std::vector<std::vector<std::size_t>> tails;
        perms_of(rest, tails);
        for (auto& tail : tails) {
            tail.insert(tail.begin(), indices[i]);
            out.push_back(std::move(tail));
        }
    }
}

bool ascii_lower_letter(char c) { return c >= 'a' && c <= 'z'; }
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// Whether a piece may end after the white space run that starts at `at`: the run holds a line
/// break, or it follows a sentence's end (".", "!" or "?" after a word of two or more small
/// letters) and comes before a capital. No token of the grammars crosses such a place.
bool cut_here(std::string_view text, std::size_t at) {
    std::size_t end = at;
    bool lineBreak = false;
    for (; end < text.size() && ascii_space(text[end]); ++end) lineBreak = lineBreak || text[end] == '\n';
    if (lineBreak) return true;
    if (at < 3 || end >= text.size() || !(text[end] >= 'A' && text[end] <= 'Z')) return false;
    const char mark = text[at - 1];
    if (mark != '.' && mark != '!' && mark != '?') return false;
    std::size_t letters = 0;
    for (std::size_t i = at - 1; i > 0 && ascii_lower_letter(text[i - 1]); --i) ++letters;
    const std::size_t wordStart = at - 1 - letters;
    return letters >= 2 && (wordStart == 0 || ascii_space(text[wordStart - 1]));
}

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Whether the character that ends at `end` (or, `before` false, begins at `end`) is a digit,
/// ASCII or full-width, or any other ASCII character: the characters a number, a unit or a
/// sign of a class is written with.
bool number_character(std::string_view text, std::size_t end, bool before) {
    std::size_t begin = end;
    if (before) {
        if (end == 0) return false;
        begin = end - 1;
        while (begin > 0 && continuation_byte(text[begin])) --begin;
    } else if (end >= text.size()) {
        return false;
    }
    if (static_cast<unsigned char>(text[begin]) < 0x80) return true;
    const std::string_view character = text.substr(begin, 3);
    return character.size() == 3 && character[0] == '\xEF' && character[1] == '\xBC' &&
           static_cast<unsigned char>(character[2]) >= 0x90 && static_cast<unsigned char>(character[2]) <= 0x99;
}

/// Whether `at` is inside a run of ASCII digits (the full-width ones are folded before the text
/// is cut) with fewer digits on one side of it than a number has words for (17): cut there,
/// that side would be read as a number, not digit by digit as the whole run is.
bool leaves_short_digits(std::string_view text, std::size_t at) {
    constexpr std::size_t kRun = 17;
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    std::size_t before = 0;
    while (before < kRun && at > before && digit(at - before - 1)) ++before;
    std::size_t after = 0;
    while (after < kRun && at + after < text.size() && digit(at + after)) ++after;
    return before > 0 && after > 0 && (before < kRun || after < kRun);
}

/// Whether a text written without spaces (Japanese, Chinese) may be cut at `at`, where no
/// white space is: after an ideographic full stop, exclamation or question mark; or, in a
/// piece already `forced` long, between two characters of text well away from any number
/// (no digit or ASCII character among the three before and the one after), so that a name
/// is cut in two and nothing else; or, `forced` twice over, at any character's start (a run
/// of digits or letters a megabyte long is read a piece at a time).
bool cut_unspaced(std::string_view text, std::size_t at, std::size_t length, std::size_t forced) {
    if (continuation_byte(text[at])) return false;
    const std::string_view last = text.substr(at - 3, 3);
    if (last == "\u3002" || last == "\uFF01" || last == "\uFF1F") return true;
    // Inside a run of digits only where it goes on for more digits than a number has words for
    // on both sides: each side is then read digit by digit, as the whole run is.
    if (length >= 2 * forced) return !leaves_short_digits(text, at);
    if (length < forced || number_character(text, at, false)) return false;
    std::size_t end = at;
    for (int i = 0; i < 3; ++i) {
        if (number_character(text, end, true)) return false;
        --end;
        while (end > 0 && continuation_byte(text[end])) --end;
    }
    return true;
}

/// The text in pieces of at least `kPieceBytes` (the last may be shorter), each ending after
/// a white space run where `cut_here` allows it, or, `unspaced`, where `cut_unspaced` does; a
/// text without such a place is one piece.
std::vector<std::string_view> pieces(std::string_view text, bool unspaced) {
    constexpr std::size_t kPieceBytes = 4096;
    constexpr std::size_t kForcedBytes = 4 * kPieceBytes;
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = kPieceBytes; at < text.size(); ++at) {
        if (at - start < kPieceBytes) continue;
        if (!ascii_space(text[at]) || ascii_space(text[at - 1]) || !cut_here(text, at)) {
            if (unspaced && !ascii_space(text[at]) && cut_unspaced(text, at, at - start, kForcedBytes)) {
                out.push_back(text.substr(start, at - start));
                start = at;
            }
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && ascii_space(text[end])) ++end;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    if (start < text.size() || out.empty()) out.push_back(text.substr(start));
    return out;
}

/// The grammar's output for each piece of the text, joined by a space, with where in the text
/// each of its closing braces was written; none when it rejects a piece. A long text is read
/// piece by piece, so that what is held at once stays bounded.
std::optional<engine::Output> apply_in_pieces(const Grammar& grammar, std::string_view text, bool unspaced) {
    engine::Output out;
    for (const std::string_view piece : pieces(text, unspaced)) {
        std::optional<engine::Output> part = engine::run(grammar, piece);
        if (!part) return std::nullopt;
        if (!out.text.empty()) out.text += ' ';
        out.text += part->text;
        const auto offset = static_cast<std::size_t>(piece.data() - text.data());
        for (const std::size_t read : part->closings) out.closings.push_back(offset + read);
    }
    return out;
}

/// A text with its full-width digits (U+FF10 to U+FF19) made ASCII digits, and for each of its
/// offsets (and its end) the offset in the text it was made from.
struct Folded {
    std::string text;
    std::vector<std::size_t> origin;
};

/// The Japanese and Chinese grammars read a full-width digit as the ASCII digit and write the
/// ASCII digit: read folded, a run of them costs what a run of ASCII digits costs, instead of
/// three bytes each with every other full-width character's arcs to follow. None when the text
/// holds no full-width digit.
std::optional<Folded> folded_digits(std::string_view text) {
    const auto wide = [&](std::size_t at) {
        return at + 2 < text.size() && text[at] == '\xEF' && text[at + 1] == '\xBC' &&
               static_cast<unsigned char>(text[at + 2]) >= 0x90 && static_cast<unsigned char>(text[at + 2]) <= 0x99;
    };
    std::size_t at = 0;
    while (at < text.size() && !wide(at)) ++at;
    if (at == text.size()) return std::nullopt;
    Folded out;
    out.text.reserve(text.size());
    out.origin.reserve(text.size() + 1);
    for (at = 0; at < text.size();) {
        out.origin.push_back(at);
        if (wide(at)) {
            out.text += static_cast<char>('0' + (static_cast<unsigned char>(text[at + 2]) - 0x90));
            at += 3;
        } else {
            out.text += text[at++];
        }
    }
    out.origin.push_back(text.size());
    return out;
}

/// The quoted values of a token's fields, in order, a space between two.
void append_values(const std::vector<Field>& fields, std::string& out) {
    for (const Field& field : fields) {
        if (const auto* value = std::get_if<std::string>(&field.val)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
            out += *value;
        } else if (const auto* list = std::get_if<std::vector<Field>>(&field.val)) {
            append_values(*list, out);
        }
    }
}

/// The value of a token that is one word kept as written (`tokens { name: "…" }`), if it is one.
const std::string* name_value(const Field& token) {
    const auto* fields = std::get_if<std::vector<Field>>(&token.val);
    if (fields == nullptr || fields->size() != 1 || fields->front().key != "name") return nullptr;
    return std::get_if<std::string>(&fields->front().val);
}

/// The length of the run of ASCII white space the text begins with: what the grammars skip
/// between tokens (other white space is a word's, or a class's).
std::size_t leading_ascii_space(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && ascii_space(text[at])) ++at;
    return at;
}

/// The length of the run of white space the text begins with.
std::size_t leading_white_space(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (!daxel::Text::isWhiteSpace(daxel::Text::decodeCodePoint(text, next))) break;
        at = next;
    }
    return at;
}

/// The input's own white space, held while the joined text is mended: each run of it stands
/// in the text as one control character that the input does not hold (the mark), so that
/// the collapsing of spaces, the trimming and the repair of punctuation spacing leave it
/// alone, and every run comes back byte for byte at the end. An input holding every
/// candidate character has its runs written as single spaces, as the spacing repair makes
/// them.
class KeptSpace {
public:
    explicit KeptSpace(std::string_view input) {
        for (char c = '\x01'; c < '\x20'; ++c) {
            if ((c >= '\t' && c <= '\r') || input.find(c) != std::string_view::npos) continue;
            mark_ = c;
            return;
        }
    }

    char32_t mark() const { return static_cast<unsigned char>(mark_); }

    /// Appends one run of the input's white space.
    void keep(std::string_view run, std::string& out) {
        if (mark_ == 0) {
            out += ' ';
            return;
        }
        runs_.push_back(run);
        out += mark_;
    }

    /// Appends a text of the input as it stands, its white space kept.
    void keep_text(std::string_view text, std::string& out) {
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t white = leading_white_space(text.substr(at));
            if (white > 0) {
                keep(text.substr(at, white), out);
                at += white;
                continue;
            }
            std::size_t next = at;
            daxel::Text::decodeCodePoint(text, next);
            out.append(text.substr(at, next - at));
            at = next;
        }
    }

    /// The text with its marks made the runs they stand for again.
    std::string restored(std::string_view text) const {
        if (mark_ == 0) return std::string(text);
        const auto marks = static_cast<std::size_t>(std::count(text.begin(), text.end(), mark_));
        std::string spoken;
        spoken.reserve(text.size());
        std::size_t run = 0;
        for (const char c : text) {
            if (c != mark_) {
                spoken += c;
            } else if (marks == runs_.size()) {
                spoken.append(runs_[run++]);
            } else {
                spoken += ' ';  // a grammar lost or made a mark: its place is a space
            }
        }
        return spoken;
    }

private:
    char mark_ = 0;
    std::vector<std::string_view> runs_;
};

std::string repaired_punctuation(std::string_view input, std::string_view text, char32_t kept);

/// The runs of white space of a text, each as where it begins and ends.
std::vector<std::pair<std::size_t, std::size_t>> white_runs(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t white = leading_white_space(text.substr(at));
        if (white > 0) {
            runs.emplace_back(at, at + white);
            at += white;
            continue;
        }
        std::size_t next = at;
        daxel::Text::decodeCodePoint(text, next);
        at = next;
    }
    return runs;
}

/// The words of a text split at single spaces.
std::vector<std::string_view> spaced_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0;;) {
        const std::size_t space = text.find(' ', at);
        words.push_back(text.substr(at, space == std::string_view::npos ? space : space - at));
        if (space == std::string_view::npos) return words;
        at = space + 1;
    }
}

/// Appends a token's spoken form (words split by single spaces) with the input's own white
/// space where it shows which run of the written text each space stands for: every space when
/// the spoken form has as many words as the written text ("1 o  2 personas" una o  dos
/// personas); else the spaces beside the words the reading keeps as written, found in order
/// ("5\tde marzo" cinco\tde marzo, "am  5. März" am  fünften März).
void keep_edge_space(std::string_view written, std::string_view spoken, KeptSpace& kept, std::string& out) {
    const auto runs = white_runs(written);
    const std::vector<std::string_view> words = spaced_words(spoken);
    if (runs.empty() || words.size() < 2) {
        out += spoken;
        return;
    }
    // The written words, between the runs.
    std::vector<std::string_view> writtenWords;
    std::size_t from = 0;
    for (const auto& [begin, end] : runs) {
        writtenWords.push_back(written.substr(from, begin - from));
        from = end;
    }
    writtenWords.push_back(written.substr(from));
    // For each space of the reading (the one after its word), the run it stands for.
    std::vector<std::optional<std::size_t>> runOf(words.size() - 1);
    if (words.size() == writtenWords.size()) {
        for (std::size_t i = 0; i < runs.size(); ++i) runOf[i] = i;
    } else {
        std::vector<std::optional<std::size_t>> at(writtenWords.size());
        for (std::size_t i = 0, next = 0; i < writtenWords.size(); ++i) {
            for (std::size_t j = next; j < words.size(); ++j) {
                if (words[j] != writtenWords[i]) continue;
                at[i] = j;
                next = j + 1;
                break;
            }
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::optional<std::size_t> space;
            if (at[i + 1] && *at[i + 1] > 0) space = *at[i + 1] - 1;   // the space before a kept word
            else if (at[i] && *at[i] + 1 < words.size()) space = *at[i];  // the space after one
            if (space && !runOf[*space]) runOf[*space] = i;
        }
    }
    for (std::size_t j = 0; j < words.size(); ++j) {
        if (j > 0) {
            if (const auto& run = runOf[j - 1]) {
                kept.keep(written.substr(runs[*run].first, runs[*run].second - runs[*run].first), out);
            } else {
                out += ' ';
            }
        }
        out += words[j];
    }
}

}  // namespace

// MARK: - Tagged text

TagParser::TagParser(std::string_view tagged) : text_(daxel::Text::codePoints(tagged)) {}

void TagParser::skip_white_space() {
    while (position_ < text_.size() && daxel::Text::isWhiteSpace(text_[position_])) ++position_;
}

std::string TagParser::quoted_value() {
    const std::size_t begin = position_;
    while (position_ < text_.size()) {
        if (text_[position_] == U'"' && (position_ + 1 == text_.size() || text_[position_ + 1] == U' ')) {
            const std::size_t end = position_++;
            return utf8_of(std::u32string_view(text_).substr(begin, end - begin));
        }
        ++position_;
    }
    return utf8_of(std::u32string_view(text_).substr(begin));
}

std::vector<Field> TagParser::fields() { return fields(0, SIZE_MAX); }

std::vector<Field> TagParser::fields(std::vector<std::size_t>& closings) {
    closings.clear();
    std::vector<Field> list;
    std::size_t counted = 0;
    std::size_t braces = 0;
    for (;;) {
        std::vector<Field> one = fields(0, 1);
        if (one.empty()) return list;
        for (; counted < position_; ++counted) braces += text_[counted] == U'}' ? 1 : 0;
        closings.push_back(braces);
        list.push_back(std::move(one.front()));
    }
}

std::vector<Field> TagParser::fields(std::size_t depth, std::size_t most) {
    std::vector<Field> list;
    for (;;) {
        if (list.size() == most) return list;
        skip_white_space();
        if (position_ == text_.size() || text_[position_] == U'}') return list;
        const std::size_t keyStart = position_;
        while (position_ < text_.size() && key_character(text_[position_])) ++position_;
        if (position_ == keyStart) return list;
        std::string key = utf8_of(std::u32string_view(text_).substr(keyStart, position_ - keyStart));
        skip_white_space();

        if (key == "preserve_order") {
            if (position_ < text_.size() && text_[position_] == U':') ++position_;
            skip_white_space();
            while (position_ < text_.size() && ascii_letter32(text_[position_])) ++position_;
            list.push_back({std::move(key), OrderMarker{}});
            continue;
        }
        if (position_ < text_.size() && text_[position_] == U':') {
            ++position_;
            skip_white_space();
            std::string value;
            if (position_ < text_.size()) {
                if (text_[position_] == U'"') ++position_;
                value = quoted_value();
            }
            list.push_back({std::move(key), std::move(value)});
            continue;
        }
        if (position_ < text_.size() && text_[position_] == U'{') ++position_;
        if (depth + 1 >= kMaxDepth) {
            // Too deep for any grammar's tokens: what remains is not read.
            position_ = text_.size();
            return list;
        }
        std::vector<Field> nested = fields(depth + 1, SIZE_MAX);
        skip_white_space();
        if (position_ < text_.size() && text_[position_] == U'}') ++position_;
        list.push_back({std::move(key), std::move(nested)});
    }
}

// MARK: - Field orders and candidates

namespace driver {

std::vector<std::vector<std::size_t>> perms(const std::vector<Field>& fields) {
    std::vector<std::size_t> indices(fields.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    std::vector<std::vector<std::size_t>> out;
    perms_of(indices, out);
    return out;
}

std::vector<std::string> permute(const std::vector<Field>& fields) {
    bool marked = false;
    for (const Field& field : fields) marked = marked || std::holds_alternative<OrderMarker>(field.val);
    std::vector<std::vector<std::size_t>> orders;
    if (marked || fields.size() < 2) {
        orders.emplace_back(fields.size());
        std::iota(orders.back().begin(), orders.back().end(), std::size_t{0});
    } else {
        orders = perms(fields);
    }
    // A nested list's candidates are the same in every order of the outer list.
    std::vector<std::optional<std::vector<std::string>>> nested(fields.size());

    std::vector<std::string> result;
    for (const auto& order : orders) {
        std::vector<std::string> texts{std::string()};
        for (const std::size_t index : order) {
            const Field& field = fields[index];
            if (const auto* value = std::get_if<std::string>(&field.val)) {
                for (std::string& t : texts) t += field.key + ": \"" + *value + "\" ";
            } else if (const auto* list = std::get_if<std::vector<Field>>(&field.val)) {
                if (!nested[index]) nested[index] = permute(*list);
                std::vector<std::string> combined;
                combined.reserve(texts.size() * nested[index]->size());
                for (const std::string& t : texts)
                    for (const std::string& s : *nested[index]) combined.push_back(t + " " + field.key + " { " + s + " } ");
                texts = std::move(combined);
            } else {
                for (std::string& t : texts) t += "preserve_order: true ";
            }
        }
        for (std::string& t : texts) result.push_back(std::move(t));
    }
    return result;
}

namespace {

/// The first reading the verbalize grammar gives of a token's candidate texts.
std::optional<std::string> spoken(const Grammar& verbalize, const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (std::optional<std::string> out = engine::apply(verbalize, candidate)) return out;
    }
    return std::nullopt;
}

/// Where a token's text ends in the input: where its last closing brace (the `closing`-th of
/// the tagged text) was written, or `read` (where the token before it ended) when that is not
/// known.
std::size_t token_end(const engine::Output& tagged, std::size_t closing, std::size_t read, std::size_t size) {
    const bool placed = closing > 0 && closing <= tagged.closings.size() && tagged.closings[closing - 1] >= read &&
                        tagged.closings[closing - 1] <= size;
    return placed ? tagged.closings[closing - 1] : read;
}

}  // namespace

std::optional<std::string> spoken_token_at(const Grammar& classify, const Grammar& verbalize, std::string_view text,
                                           std::size_t begin, std::size_t end) {
    const std::optional<engine::Output> tagged = engine::run(classify, text);
    if (!tagged) return std::nullopt;
    std::vector<std::size_t> braces;
    const std::vector<Field> tokens = TagParser(tagged->text).fields(braces);
    std::size_t read = 0;
    for (std::size_t i = 0; i < tokens.size() && read <= begin; ++i) {
        const std::size_t tokenEnd = token_end(*tagged, braces[i], read, text.size());
        const std::size_t tokenBegin = read + leading_ascii_space(text.substr(read, tokenEnd - read));
        if (tokenBegin == begin && tokenEnd == end) {
            std::optional<std::string> out = spoken(verbalize, permute({tokens[i]}));
            if (!out) return std::nullopt;
            return std::string(spaces_trimmed(collapse_spaces(*out)));
        }
        read = tokenEnd;
    }
    return std::nullopt;
}

std::string normalize(const Grammar& classify, const Grammar& verbalize, const Grammar* post,
                      std::string_view input, std::string_view separator) {
    const bool unspaced = separator.empty();
    const std::optional<Folded> folded = unspaced ? folded_digits(input) : std::nullopt;
    std::optional<engine::Output> tagged = apply_in_pieces(classify, folded ? folded->text : input, unspaced);
    if (!tagged) return std::string(input);
    if (folded) {
        for (std::size_t& closing : tagged->closings) closing = folded->origin[std::min(closing, folded->text.size())];
    }

    std::vector<std::size_t> braces;
    const std::vector<Field> tokens = TagParser(tagged->text).fields(braces);
    // A text says the same word or number many times: each distinct token is verbalized once.
    std::unordered_map<std::string, std::optional<std::string>> spokenOf;
    KeptSpace kept(input);
    std::string joined;
    std::size_t read = 0;  // where the previous token's text ended
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::vector<std::string> candidates = permute({tokens[i]});
        auto [known, fresh] = spokenOf.try_emplace(candidates.front());
        if (fresh) known->second = spoken(verbalize, candidates);
        // The token's text runs from the end of the one before to its own closing brace, after
        // the white space between the two; a word kept as written may begin with white space
        // of its own (Japanese and Chinese words hold it).
        const std::size_t end = token_end(*tagged, braces[i], read, input.size());
        const std::string_view span = input.substr(read, end - read);
        const std::string* name = name_value(tokens[i]);
        const bool asWritten = known->second && name != nullptr && *known->second == *name && !name->empty() &&
                               span.size() >= name->size() && span.substr(span.size() - name->size()) == *name &&
                               leading_ascii_space(span) >= span.size() - name->size();
        // A class token's text begins with white space only where the grammar dropped it between
        // two tokens of one class ("20 €\u00A02 Bücher"): that white space is the gap too.
        const std::size_t between = name == nullptr ? leading_white_space(span) : leading_ascii_space(span);
        const std::string_view gap = span.substr(0, asWritten ? span.size() - name->size() : between);
        if (!gap.empty()) {
            // One space between two tokens is what the joining writes anyway.
            if (i > 0 && gap == " ") {
                joined += ' ';
            } else {
                kept.keep(gap, joined);
            }
        } else if (i > 0) {
            joined += separator;
        }
        if (asWritten) {
            kept.keep_text(*name, joined);
        } else if (known->second) {
            // Readings write a space before each word; where the token's text begins or ends
            // with a word it keeps as written, the input's own white space beside that word
            // comes back ("3\tgatos" tres\tgatos, "am  5. März" am  fünften März).
            keep_edge_space(daxel::Text::trimmingWhiteSpace(span), collapse_spaces(spaces_trimmed(*known->second)),
                            kept, joined);
        } else {
            // A token the verbalize grammar cannot read keeps its written text (its fields'
            // values where the grammar did not close it after its last byte).
            const std::string_view written = daxel::Text::trimmingWhiteSpace(span);
            if (!written.empty()) {
                kept.keep_text(written, joined);
            } else {
                std::string values;
                append_values({tokens[i]}, values);
                joined += spaces_trimmed(values);
            }
        }
        read = end;
    }
    // The white space after the last token.
    const std::string_view rest = input.substr(std::min(read, input.size()));
    if (!rest.empty() && leading_white_space(rest) == rest.size()) kept.keep(rest, joined);

    std::string text(daxel::Text::trimmingWhiteSpace(collapse_spaces(joined)));
    if (post != nullptr) {
        if (auto out = apply_in_pieces(*post, text, unspaced)) text = std::move(out->text);
    }
    for (const char* const mark : {" .", " ,", " !", " ?", " ;", " :"}) {
        text = replace_all(text, mark, mark + 1);
    }
    return kept.restored(collapse_spaces(repaired_punctuation(input, text, kept.mark())));
}

}  // namespace driver

// MARK: - Punctuation spacing

std::string post_process_punct(std::string_view input, std::string_view text) {
    return repaired_punctuation(input, text, 0);
}

namespace {

/// The repair of `post_process_punct`, where each `kept` character of the text (none when 0)
/// stands for the input's white space at its place and is left as it is.
std::string repaired_punctuation(std::string_view input, std::string_view text, char32_t kept) {
    std::string source(input);
    if (source.find("``") != std::string::npos && text.find("``") == std::string_view::npos) {
        source = replace_all(source, "``", "\"");
    }
    const std::u32string in = daxel::Text::codePoints(source);
    std::vector<std::string> out;
    for (const char32_t c : daxel::Text::codePoints(text)) out.push_back(utf8_of(std::u32string_view(&c, 1)));

    const auto isSpaceItem = [](const std::string& item) { return item == " "; };
    const std::string keptItem = kept != 0 ? utf8_of(std::u32string_view(&kept, 1)) : std::string();
    const auto isKept = [&](const std::string& item) { return kept != 0 && item == keptItem; };
    const std::size_t lastIn = in.empty() ? 0 : in.size() - 1;
    const std::size_t lastOut = out.empty() ? 0 : out.size() - 1;

    for (char32_t mark = 0x21; mark <= 0x7E; ++mark) {
        const bool punctuation = mark <= 0x2F || (mark >= 0x3A && mark <= 0x40) || (mark >= 0x5B && mark <= 0x60) ||
                                 mark >= 0x7B;
        if (!punctuation || in.find(mark) == std::u32string::npos) continue;
        const std::string markItem(1, static_cast<char>(mark));
        std::size_t inCount = 0;
        for (const char32_t c : in) inCount += c == mark ? 1 : 0;
        std::size_t outCount = 0;
        for (const std::string& item : out) outCount += item == markItem ? 1 : 0;
        const bool equal = inCount == outCount;

        std::size_t p = 0;
        std::size_t o = 0;
        for (;;) {
            const std::size_t nextP = in.find(mark, p);
            if (nextP == std::u32string::npos) break;
            while (o < out.size() && out[o] != markItem) ++o;
            if (o == out.size()) break;
            p = nextP;
            const std::string before = p > 0 ? utf8_of(std::u32string_view(in).substr(p - 1, 1)) : std::string();
            const std::string after = p < lastIn ? utf8_of(std::u32string_view(in).substr(p + 1, 1)) : std::string();
            const auto agrees = [&](const std::string& item, const std::string& character, std::size_t at) {
                return item == character || (isKept(item) && daxel::Text::isWhiteSpace(in[at]));
            };
            const bool plausible = (p > 0 && o > 0 && agrees(out[o - 1], before, p - 1)) ||
                                   (p < lastIn && o < lastOut && agrees(out[o + 1], after, p + 1));
            if (!equal && !plausible) {
                ++p;
                continue;
            }
            // The grammars write every break between words as one space: where the input has a
            // line break, a tab or another run of white space there, that run comes back.
            const auto inputSpace = [&](std::size_t at, bool forward) {
                std::size_t from = at;
                std::size_t to = at;
                if (forward) {
                    while (to < in.size() && daxel::Text::isWhiteSpace(in[to])) ++to;
                } else {
                    ++to;
                    while (from > 0 && daxel::Text::isWhiteSpace(in[from - 1])) --from;
                    if (!daxel::Text::isWhiteSpace(in[at])) from = to;
                }
                return utf8_of(std::u32string_view(in).substr(from, to - from));
            };
            if (p > 0 && o > 0 && !isKept(out[o - 1])) {
                if (isSpaceItem(out[o - 1]) && in[p - 1] != U' ') {
                    out[o - 1] = inputSpace(p - 1, false);
                } else if (!isSpaceItem(out[o - 1]) && in[p - 1] == U' ') {
                    out[o - 1] += ' ';
                }
            }
            if (p < lastIn && o < lastOut && !isKept(out[o + 1])) {
                if (isSpaceItem(out[o + 1]) && in[p + 1] != U' ') {
                    out[o + 1] = inputSpace(p + 1, true);
                } else if (!isSpaceItem(out[o + 1]) && in[p + 1] == U' ') {
                    out[o] += ' ';
                }
            }
            ++o;
            ++p;
        }
    }
    std::string joined;
    for (const std::string& item : out) joined += item;
    return joined;
}

}  // namespace

}  // namespace textnorm::fst
