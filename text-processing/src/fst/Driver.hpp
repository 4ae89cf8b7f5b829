#pragma once
// The grammar driver: the classify grammar tags the text's tokens, each token goes to the
// verbalize grammar in every admissible order of its fields, the spoken tokens are joined, an
// optional post-processing grammar runs, and the spacing around punctuation is repaired to
// match the input. (C++17 as well: the grammar benchmarks read it beside OpenFst.)

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fst/Grammar.hpp"

namespace textnorm::fst {

/// The `preserve_order` field: it carries no value, and fixes the order of its list.
struct OrderMarker {
    friend bool operator==(OrderMarker, OrderMarker) { return true; }
};

struct Field;

/// A field's value: a quoted text, a nested list of fields, or the order marker.
using Val = std::variant<std::string, std::vector<Field>, OrderMarker>;

struct Field {
    std::string key;  // a run of ASCII letters, digits and "_"; "preserve_order" for the marker
    Val val;
    friend bool operator==(const Field& a, const Field& b) { return a.key == b.key && a.val == b.val; }
};

/// Reads the tagged text a classify grammar writes.
class TagParser {
public:
    explicit TagParser(std::string_view tagged);

    /// The fields from the current position up to a closing brace (left unread) or the end.
    /// Lists nest at most `kMaxDepth` deep: no grammar nests deeper than a few levels, and a
    /// deeper list (a text full of "a{") ends the reading there instead of the stack.
    std::vector<Field> fields();
    /// The same, with, for each field read, how many "}" the text holds up to its end.
    std::vector<Field> fields(std::vector<std::size_t>& closings);

    static constexpr std::size_t kMaxDepth = 32;

private:
    std::vector<Field> fields(std::size_t depth, std::size_t most);
    void skip_white_space();
    std::string quoted_value();

    std::u32string text_;
    std::size_t position_ = 0;
};

namespace driver {

/// Every order of the fields, as indices into the list: n! orders, the given order first, then
/// each field in turn in front of every order of the others.
std::vector<std::vector<std::size_t>> perms(const std::vector<Field>& fields);

/// The texts the verbalize grammar is offered for a list of fields: every order of the list
/// (only the given one when it holds the order marker), nested lists expanded the same way.
std::vector<std::string> permute(const std::vector<Field>& fields);

/// The spoken form of the text by the grammars, separated by `separator` (" ", or nothing for
/// Japanese and Chinese). The input byte for byte when the classify grammar rejects it.
std::string normalize(const Grammar& classify, const Grammar& verbalize, const Grammar* post,
                      std::string_view input, std::string_view separator);

/// The spoken form, by the grammars, of the one token that reads exactly the bytes from
/// `begin` to `end` of the text (white space around it not counted); none when no token reads
/// just those bytes or the verbalize grammar cannot say it. What a number is said as depends
/// on the words beside it: this gives another reader the grammars' reading of a number among
/// its neighbours.
std::optional<std::string> spoken_token_at(const Grammar& classify, const Grammar& verbalize, std::string_view text,
                                           std::size_t begin, std::size_t end);

}  // namespace driver

/// The normalised text with the spacing around each ASCII punctuation mark made to match the
/// input's, where the mark's neighbours show which input mark it is.
std::string post_process_punct(std::string_view input, std::string_view text);

}  // namespace textnorm::fst
