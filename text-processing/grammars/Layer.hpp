#pragma once
// The grammar-building layer of textnorm-make-grammars: weighted rules over the bytes of UTF-8
// text, built with OpenFst's C++ API. A `Rule` is one transducer (tropical weights, byte labels
// 1 to 255, label 0 the empty string). Rules combine like regular expressions:
//
//     a + b          a then b (concatenation)
//     a | b          a or b (union; the cheaper path wins when both read the same text)
//     a.star()       zero or more a;  a.plus(): one or more;  a.ques(): zero or one
//     a.repeat(m, n) m to n times a
//     a.weight(w)    a at the extra cost w (weights add along a path; the cheapest path wins)
//     cross("1", "one"), insert(" "), remove(","), string_map(table("en/digits.tsv"))
//     compose(a, b)  the output of a read by b
//
// Language data lives in tab-separated tables under text-processing/grammars/<lang>/, read at
// build time through `table`. OpenFst's headers are C++17, so every source that includes this
// one compiles as C++17.

#include <fst/vector-fst.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::grammars {

using Fst = ::fst::StdVectorFst;

/// One weighted transducer over UTF-8 bytes. Every operation returns a new rule; none changes
/// its operands.
class Rule {
public:
    /// The rule that accepts nothing (no final state): the unit of union.
    Rule();
    explicit Rule(Fst fst);

    const Fst& fst() const { return fst_; }
    Fst take() && { return std::move(fst_); }

    Rule star() const;
    Rule plus() const;
    Rule ques() const;
    /// From `min` to `max` copies of the rule in a row (max >= min).
    Rule repeat(int min, int max) const;
    /// The rule at the extra cost `w` on every path.
    Rule weight(float w) const;
    /// The input side as an acceptor (reads what the rule reads, writes it unchanged).
    Rule input() const;
    /// The output side as an acceptor.
    Rule output() const;
    /// Reads what the rule writes and writes what it reads.
    Rule invert() const;
    /// Epsilon removal, then determinisation and minimisation of the labels and weights taken
    /// as one alphabet (always possible), and arcs sorted by input label. The relation and
    /// its weights stay the same; only the machine gets smaller.
    Rule optimize() const;
    /// The same relation with what the rule writes before it reads its first byte moved after
    /// that byte. Composition then follows only the openings the text can continue: write a
    /// classify grammar's tokens with it (`token_rules.read_first()`), or every token's
    /// opening is tried at every place a token may start. The rule must not write an
    /// unbounded text before reading (no closure of insertions).
    Rule read_first() const;

    int states() const { return fst_.NumStates(); }
    bool accepts_nothing() const;

    friend Rule operator+(const Rule& a, const Rule& b);
    friend Rule operator|(const Rule& a, const Rule& b);

private:
    Fst fst_;
};

// MARK: - Building blocks

/// Reads the text and writes it unchanged; the empty text gives the rule of the empty string.
Rule accept(std::string_view text);
/// Reads `in` and writes `out`.
Rule cross(std::string_view in, std::string_view out);
/// Reads any text of `in` (its input side) and writes any text of `out` (its output side).
Rule cross(const Rule& in, const Rule& out);
/// Writes the text (or any text the rule writes), reading nothing.
Rule insert(std::string_view text);
Rule insert(const Rule& rule);
/// Reads the text (or any text the rule reads), writing nothing.
Rule remove(std::string_view text);
Rule remove(const Rule& rule);
/// The union of all the rules (accepts nothing for an empty list).
Rule any_of(const std::vector<Rule>& rules);
/// The concatenation of all the rules in order (the empty string for an empty list).
Rule sequence(const std::vector<Rule>& rules);
/// The output of `a` read by `b`.
Rule compose(const Rule& a, const Rule& b);
/// The texts `a` reads that `b` does not, as an acceptor with `a`'s weights (what either rule
/// writes and `b`'s weights play no part).
Rule difference(const Rule& a, const Rule& b);

/// Any one of the characters of the text (UTF-8 characters, each accepted unchanged).
Rule chars(std::string_view characters);
/// One ASCII byte in the range, inclusive.
Rule byte_range(unsigned char first, unsigned char last);
/// Any one well-formed UTF-8 character except those in `except` (ASCII or not).
Rule utf8_char(std::string_view except = {});
/// One ASCII digit.
Rule digit();

// MARK: - Tables

/// One row of a table: a written form, its spoken form and the row's extra cost.
struct Row {
    std::string in;
    std::string out;
    float weight = 0.0F;
};
using Table = std::vector<Row>;

/// Where `table` finds its files: textnorm-make-grammars sets it from its command line.
void set_table_root(std::string root);

/// Reads a tab-separated table, named relative to the table root ("en/digits.tsv"). A line is
/// "in", "in<TAB>out" or "in<TAB>out<TAB>weight"; a one-column line maps its text to itself.
/// Empty lines and lines beginning with "#" are skipped. A missing file, a bad weight or a
/// line with more than three columns ends the program with a message naming the file and line.
Table table(std::string_view name);
/// Parses table text as `table` does; `origin` names it in error messages.
Table parse_table(std::string_view text, std::string_view origin);

/// Reads one row's input and writes its output, at its weight; inputs that share a prefix
/// share the path that reads it.
Rule string_map(const Table& rows);
/// The inputs of the rows as an acceptor.
Rule input_set(const Table& rows);

/// Rewrites every occurrence of a row's input in a text by its output, scanning left to
/// right and preferring the longest input at each place; every other byte is copied.
/// The rule accepts every text.
Rule rewrite_all(const Table& rows);

// MARK: - Tagged text
//
// A classify grammar writes its tokens as the driver reads them, each a top-level field
// "tokens" around one class:  tokens { cardinal { integer: "42" } } tokens { name: "cats" }
// The driver hands one token at a time to the verbalize grammar, serialised as
//  " tokens {  cardinal { integer: \"42\"  }  } "  (a text field is `key: "value" `, a nested
// list ` key { ` … ` } `); `preserve_order: true ` appears where the classify grammar wrote
// the order marker. The helpers below write (classify side) and read (verbalize side) exactly
// that.

/// Classify side: writes `key: "` + the value's output + `" `.
Rule tag(std::string_view key, const Rule& value);
/// Classify side: writes `key { ` + the body's output + `} `.
Rule tag_group(std::string_view key, const Rule& body);
/// Classify side: one token, `tokens { ` + body + `} `.
Rule tag_token(const Rule& body);
/// Classify side: the order marker, `preserve_order: true `, which keeps the driver from
/// offering the fields of its list in any other order.
Rule tag_order();

/// Verbalize side: reads `key: "` + what the value reads + `" `, writing the value's output.
Rule field(std::string_view key, const Rule& value);
/// Verbalize side: reads ` key { ` + the body + ` } `.
Rule group(std::string_view key, const Rule& body);
/// Verbalize side: one token as the driver serialises it, ` tokens { ` + body + ` } `.
Rule token(const Rule& body);
/// Verbalize side: reads the order marker, writing nothing.
Rule order();

// MARK: - Output

/// The rule ready to ship: optimised when `optimise` is set, arcs sorted by input label.
Fst finished(const Rule& rule, bool optimise = true);

}  // namespace textnorm::grammars
