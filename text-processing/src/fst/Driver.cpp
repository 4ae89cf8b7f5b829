// The grammar driver, the reader of tagged text and the repair of punctuation spacing.

#include "fst/Driver.hpp"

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
    while (end < text.size() && ascii_space(text[end])) lineBreak = lineBreak || text[end++] == '\n';
    if (lineBreak) return true;
    if (at < 3 || end >= text.size() || !(text[end] >= 'A' && text[end] <= 'Z')) return false;
    const char mark = text[at - 1];
    if (mark != '.' && mark != '!' && mark != '?') return false;
    std::size_t letters = 0;
    for (std::size_t i = at - 1; i > 0 && ascii_lower_letter(text[i - 1]); --i) ++letters;
    const std::size_t wordStart = at - 1 - letters;
    return letters >= 2 && (wordStart == 0 || ascii_space(text[wordStart - 1]));
}

/// The text in pieces of at least `kPieceBytes` (the last may be shorter), each ending after
/// a white space run where `cut_here` allows it; a text without such a place is one piece.
std::vector<std::string_view> pieces(std::string_view text) {
    constexpr std::size_t kPieceBytes = 4096;
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = kPieceBytes; at < text.size(); ++at) {
        if (!ascii_space(text[at]) || ascii_space(text[at - 1]) || at - start < kPieceBytes || !cut_here(text, at))
            continue;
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
std::optional<engine::Output> apply_in_pieces(const Grammar& grammar, std::string_view text) {
    engine::Output out;
    for (const std::string_view piece : pieces(text)) {
        std::optional<engine::Output> part = engine::run(grammar, piece);
        if (!part) return std::nullopt;
        if (!out.text.empty()) out.text += ' ';
        out.text += part->text;
        const auto offset = static_cast<std::size_t>(piece.data() - text.data());
        for (const std::size_t read : part->closings) out.closings.push_back(offset + read);
    }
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

std::string normalize(const Grammar& classify, const Grammar& verbalize, const Grammar* post,
                      std::string_view input, std::string_view separator) {
    const std::optional<engine::Output> tagged = apply_in_pieces(classify, input);
    if (!tagged) return std::string(input);

    std::vector<std::size_t> braces;
    const std::vector<Field> tokens = TagParser(tagged->text).fields(braces);
    // A text says the same word or number many times: each distinct token is verbalized once.
    std::unordered_map<std::string, std::optional<std::string>> spokenOf;
    std::string joined;
    std::size_t read = 0;  // where the previous token's text ended
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::vector<std::string> candidates = permute({tokens[i]});
        auto [known, fresh] = spokenOf.try_emplace(candidates.front());
        if (fresh) {
            for (const std::string& candidate : candidates) {
                if ((known->second = engine::apply(verbalize, candidate))) break;
            }
        }
        // The token's text runs from the end of the one before to its own closing brace.
        const std::size_t closing = braces[i];
        const bool placed = closing > 0 && closing <= tagged->closings.size() &&
                            tagged->closings[closing - 1] >= read && tagged->closings[closing - 1] <= input.size();
        const std::size_t end = placed ? tagged->closings[closing - 1] : read;
        if (i > 0) joined += separator;
        if (known->second) {
            joined += *known->second;
        } else {
            // A token the verbalize grammar cannot read keeps its written text (its fields'
            // values where the grammar did not close it after its last byte).
            const std::string_view written = daxel::Text::trimmingWhiteSpace(input.substr(read, end - read));
            if (!written.empty()) {
                joined += written;
            } else {
                std::string values;
                append_values({tokens[i]}, values);
                joined += values;
            }
        }
        read = end;
    }

    std::string text(daxel::Text::trimmingWhiteSpace(collapse_spaces(joined)));
    if (post != nullptr) {
        if (auto out = apply_in_pieces(*post, text)) text = std::move(out->text);
    }
    for (const char* const mark : {" .", " ,", " !", " ?", " ;", " :"}) {
        text = replace_all(text, mark, mark + 1);
    }
    return collapse_spaces(post_process_punct(input, text));
}

}  // namespace driver

// MARK: - Punctuation spacing

std::string post_process_punct(std::string_view input, std::string_view text) {
    std::string source(input);
    if (source.find("``") != std::string::npos && text.find("``") == std::string_view::npos) {
        source = replace_all(source, "``", "\"");
    }
    const std::u32string in = daxel::Text::codePoints(source);
    std::vector<std::string> out;
    for (const char32_t c : daxel::Text::codePoints(text)) out.push_back(utf8_of(std::u32string_view(&c, 1)));

    const auto isSpaceItem = [](const std::string& item) { return item == " "; };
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
            const bool plausible = (p > 0 && o > 0 && out[o - 1] == before) ||
                                   (p < lastIn && o < lastOut && out[o + 1] == after);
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
            if (p > 0 && o > 0) {
                if (isSpaceItem(out[o - 1]) && in[p - 1] != U' ') {
                    out[o - 1] = inputSpace(p - 1, false);
                } else if (!isSpaceItem(out[o - 1]) && in[p - 1] == U' ') {
                    out[o - 1] += ' ';
                }
            }
            if (p < lastIn && o < lastOut) {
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

}  // namespace textnorm::fst
