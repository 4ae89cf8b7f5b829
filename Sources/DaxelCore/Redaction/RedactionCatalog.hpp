#pragma once
// The ordered rules by which the credential redactor finds secrets and personal numbers: 51
// rules over 21 kinds. Each rule recognises one shape of secret, names it by its kind, says which
// part of a match is replaced and may ask a validator to confirm a candidate first. The order is
// binding: vendor and format rules run before the generic keyword rules, personal numbers after
// them, then the passwords of a table's column, and every rule sees the markers that earlier
// rules left.

#include "DaxelCore/Support/Regex.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daxel {

using RedactionValidator = bool (*)(std::string_view candidate);
/// The secrets a narrower found: their UTF-16 starts and lengths in the text, from left to right,
/// not overlapping, and where the stretch it looked at ends (later matches that start before it
/// are passed over; where it found none, those that lie wholly before it).
struct RedactionParts {
    std::size_t end = 0;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    /// The candidate is part of another kind of secret, which a later rule replaces: it is
    /// neither replaced nor given to the validator.
    bool refused = false;
    /// Nothing was found inside, and the candidate as a whole is not of the rule's shape: it is
    /// not given to the validator either.
    bool notWhole = false;
    /// Where the rule reads the text again once the parts are replaced: a label glued to the
    /// value that the rule may read with a value of its own, whose value is then taken in the
    /// same pass (a chain of such labels is read to its end).
    std::size_t readAgainAt = std::string_view::npos;
};
/// Finds the secrets in and around the candidate [from, to) of the text.
using RedactionNarrower = RedactionParts (*)(std::u16string_view text, std::size_t from, std::size_t to);
/// For a match that starts at `matchStart` glued to what stands before it, and whose candidate
/// starts at `from`: the stretches before the match, left to right, that are secrets with the
/// candidate (the end of an earlier value that the match's own words hold no boundary of).
using RedactionGluedBefore = std::vector<std::pair<std::size_t, std::size_t>> (*)(std::u16string_view text, std::size_t matchStart, std::size_t from);
/// The matches of a rule's expression in a text of ASCII characters only, from left to right as
/// its search finds them, found without running the expression: each as the range it replaces,
/// the whole match or the one group the rule lists (a rule that reaches past markers has none).
using ASCIIMatcher = std::vector<TextRange> (*)(std::u16string_view text);

/// The matches of a rule's expression in any text, found without running it, as an ASCIIMatcher
/// finds them in ASCII; none where the text holds what the matcher leaves to the expression.
using TextMatcher = std::optional<std::vector<TextRange>> (*)(std::u16string_view text);
/// The matches of a rule's expression that its search over the ranges finds (each start in a
/// range, searched only up to the range's reach where it has one; from left to right, none
/// overlapping the one before), found without running it, each as the range it replaces; none
/// where the text holds what the matcher leaves to the expression.
using RangedTextMatcher = std::optional<std::vector<TextRange>> (*)(std::u16string_view text, const std::vector<RegexStartRange>& ranges);

/// Text that every match of a rule has near it, for a rule whose matches have no selective
/// beginning of their own: each match starts at most `before` characters before the start of a
/// match of `pattern`, and at most `after` characters after its end.
struct RedactionContext {
    std::string pattern;
    std::size_t before = 0;
    std::size_t after = 0;
};

/// Words that every match of a rule holds, as its case-insensitive expression matches them: any
/// white space between a word's words, either apostrophe where it has one.
struct RedactionLabels {
    std::vector<std::string> words;
    /// Where a match starts: where its word begins, or (`atLineStart`) at the start of the line
    /// the word begins on, with nothing but blanks and ASCII letters and digits between them.
    bool atLineStart = false;
};

/// Where the last characters of a text stand that the label rules need after a label, each
/// as the position right after it (0: the text holds none): a mark (a colon, equals sign, symbol
/// or digit, which a password's value needs somewhere after its label), a digit (a PIN's), a
/// colon, and a line end (which a label line ends with). Each is found when first asked, by a
/// walk back from the text's end, and the label rules of one text share them.
class LabelMarks {
public:
    /// The text must outlive the marks and stay unchanged.
    explicit LabelMarks(std::u16string_view text) : text_(text) {}

    std::size_t pastMark() const;
    std::size_t pastDigit() const;
    std::size_t pastColon() const;
    std::size_t pastLineEnd() const;

    /// Whether the password rules may take a bare value that begins at a place (it is no hint,
    /// describing word nor marker), and whether reading it met a character that leaves the
    /// answer to the expression. The key rule puts down what it judged, from left to right; the
    /// sentence rule, reading the same text, looks there before judging the value itself.
    struct ValueVerdict {
        std::size_t at = 0;
        bool may = false;
        bool unsure = false;
    };
    void putValueVerdict(const ValueVerdict& verdict) const;
    /// The verdict put down for a value at `at`, or null.
    const ValueVerdict* valueVerdictAt(std::size_t at) const;
    /// After a replacement in the text of `marks` (where any were read), which made it `changed`:
    /// the marks of `changed` in their place. The verdicts on values whose line ends before the
    /// first of the `replaced` ranges stand, since reading a value never goes past its line's
    /// feed; every mark is found again.
    static void carryOver(std::optional<LabelMarks>& marks, std::u16string_view changed, const std::vector<TextRange>& replaced);
    /// The markers ("[REDACTED:" kind "]") that the last replacing wrote into the text, in
    /// order of place (none where the marks are not carried over from one).
    const std::vector<TextRange>& writtenMarkers() const;
    /// Whether the marks were carried over from a replacing (which wrote markers).
    bool followsReplacing() const { return !replaced_.empty(); }
    /// The first of them that ends after `at`, or null.
    const TextRange* writtenMarkerEndingAfter(std::size_t at) const;
    /// A stretch of the text that such markers settle for the label rules: a marker, from the
    /// start of the label before it where the marker is that label's value ("Password: "), and
    /// the stretches of the markers after it with nothing but ASCII white space between.
    struct Settled {
        std::size_t from = 0;
        std::size_t to = 0;
    };
    /// The first stretch that ends after `at` (npos for both: none), found from where the last
    /// look stopped.
    const Settled& settledAfter(std::size_t at) const;
    /// The stretch the last look found (both 0: none looked for yet).
    const Settled& lastSettled() const { return settled_; }

    /// The notes of the rule whose walk reads the marks (see `RedactionNote`) which the text may
    /// hold, one bit each in the order of the rule's notes, as the gate's scan told them; every
    /// bit where nothing told them. For the password key rule, the commands that take a password
    /// on their command line.
    void holdNotes(std::uint32_t notes) {
        if (notes != notes_) commandPlaces_.reset();
        notes_ = notes;
    }
    std::uint32_t heldNotes() const { return notes_; }
    /// Where the commands of the password key rule's notes that the text may hold open,
    /// ascending, found in the text when first asked (none looked for where it holds none).
    const std::vector<std::size_t>& commandPlaces() const;

    /// Where the prefix pieces of the rule whose walk reads the marks end in the text with a
    /// blank (a space or a tab) right after them and "is" or "was" perhaps after the blanks
    /// (the place after each, ascending; see `RedactionGate::Scan::pieceEndsBeforeBlank`), as
    /// the gate's scan found them: written into the vector by the reader the redactor holds here,
    /// which answers false where the scan cannot tell (it did not follow the rule's pieces
    /// through the text). None held: nothing tells them.
    using PieceEnds = std::function<bool(std::vector<std::size_t>& ends)>;
    void holdPieceEnds(PieceEnds ends) { pieceEnds_ = std::move(ends); }
    bool pieceEndsBeforeBlank(std::vector<std::size_t>& ends) const { return pieceEnds_ && pieceEnds_(ends); }

private:
    /// Where the run of plain text that ends the text begins (letters, blanks and the like):
    /// none of the marks stands in it.
    std::size_t plain() const;
    /// The markers written in `changed`, a text of `sizeBefore` units before one for each of the
    /// `replaced` ranges was written.
    static std::vector<TextRange> writtenAfter(std::size_t sizeBefore, std::u16string_view changed,
                                               const std::vector<TextRange>& replaced);

    std::u16string_view text_;
    mutable std::optional<std::size_t> plain_, mark_, digit_, colon_, lineEnd_;
    /// In order of place; `read_` is where the last look found or would have put its place.
    mutable std::vector<ValueVerdict> verdicts_;
    mutable std::size_t read_ = 0;
    /// The ranges the last replacing replaced, in the text before it, of `sizeBefore_` units;
    /// the markers it wrote, found when first asked.
    std::vector<TextRange> replaced_;
    std::size_t sizeBefore_ = 0;
    mutable std::optional<std::vector<TextRange>> written_;
    mutable std::size_t readWritten_ = 0;
    mutable Settled settled_;
    std::uint32_t notes_ = ~std::uint32_t{0};
    mutable std::optional<std::vector<std::size_t>> commandPlaces_;
    PieceEnds pieceEnds_;
};
/// Where a match may start, as RegexStarts offers it, for a rule that reads where the text's
/// last marks stand.
using MarkedStarts = void (*)(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                              const std::function<bool(std::size_t)>& tryAt);

/// Words of a rule's matches that its own walk looks for only where the gate's scan found them:
/// the scan tells, once for a text, which notes of the rule the text may hold (see
/// `RedactionGate::Scan::notes`). `pattern` is what the scan of the whole expressions looks for
/// (Hyperscan's syntax, case as written); `pieces`, the prefix pieces of the rule's own anchor
/// (as the anchor writes them) whose ends tell the same in a text with few pieces (none: there
/// the note may always stand).
struct RedactionNote {
    std::string pattern;
    std::vector<std::string> pieces;
};

/// One compiled rule. Copies share the compiled expression, which any thread may use.
struct RedactionRule {
    /// Lower case with underscores; the marker is "[REDACTED:" kind "]".
    std::string kind;
    Regex regex;
    /// Capture groups whose range is replaced, in order of preference; empty: the whole match.
    std::vector<std::int64_t> groups;
    /// Confirms the text of the chosen range before it is replaced; null: always replaced.
    RedactionValidator validate = nullptr;
    /// Where a match may start, for an expression that would otherwise retry from every
    /// position of a long run; null: every position. The matches found are the same.
    RegexStarts starts = nullptr;
    /// What every match has near it, where the expression's own beginning says too little
    /// about where matches start; none: the beginning says enough.
    std::optional<RedactionContext> context = std::nullopt;
    /// The secrets in and around a candidate, asked before the validator: where it finds some,
    /// they are replaced instead of the candidate; where it finds none (or is null), the
    /// validator decides on the whole candidate.
    RedactionNarrower narrow = nullptr;
    /// A match may reach past an earlier match's marker to a value of its own (a second user
    /// option on one command line): after replacing, the rule runs again where its matches
    /// stood.
    bool reachesPastMarkers = false;
    /// Finds the expression's matches where the text holds only ASCII characters (a rule whose
    /// matches are many and plain); null: the expression always searches.
    ASCIIMatcher asciiMatches = nullptr;
    /// The words its matches hold; none: no such words. In a text too full of pieces to follow,
    /// a rule whose words may stand anywhere on a line is left to its own walk of them.
    std::optional<RedactionLabels> labels = std::nullopt;
    /// The expression's rest after a plain lead and where it begins, read off the lead (see
    /// RegexRest); none: the whole expression judges every start.
    std::optional<Regex> rest = std::nullopt;
    decltype(RegexRest::begins) restBegins = nullptr;
    decltype(RegexRest::judge) restJudge = nullptr;
    /// Where the text may be cut for a match that starts at a place, and where a match that
    /// reaches the cut ends (see RegexRest); null: the whole text always decides.
    decltype(RegexRest::cut) cut = nullptr;
    decltype(RegexRest::carried) carried = nullptr;
    /// What searches the text cut short; none: the expression.
    std::optional<Regex> cutExpression = std::nullopt;
    /// The same places as `starts` offers, given the marks of the text, which the rules of one
    /// text share; where set, `starts` finds the marks itself.
    MarkedStarts markedStarts = nullptr;
    /// Finds the expression's matches in any text where the redactor takes the fast road; null:
    /// the expression searches (or `asciiMatches`, where the text is ASCII).
    TextMatcher textMatches = nullptr;
    /// Finds the matches its expression's search over start ranges finds, where the redactor
    /// takes the fast road and confines the rule to places; null: the expression searches there.
    RangedTextMatcher textMatchesIn = nullptr;
    /// Asked where a match starts right after a unit that is no white space or control, or after
    /// a sign and one blank, and its candidate is replaced: what is replaced before the match with
    /// it (see `RedactionGluedBefore`); null: nothing.
    RedactionGluedBefore gluedBefore = nullptr;
    /// At most 32 notes (see `RedactionNote`); none: the gate tells nothing of the kind.
    std::vector<RedactionNote> notes = {};
    /// The rest's alternatives apart, where it is one group of them (see
    /// `RegexRest::restAlternatives`); none: the rest's own expression.
    std::vector<Regex> restAlternatives = {};
    /// What the gate's scan of whole expressions looks for in place of the expression, written as
    /// the expressions are: one that matches wherever the expression does and is cheaper to scan
    /// for (a long way on that its rule's walk reads ends where it opens); empty: the expression.
    std::string gateExpression = {};
    /// No match of the expression holds a character of a marker: where the gate's scan of a text
    /// too full of pieces ruled the rule out, the markers written since leave it ruled out (a
    /// match beside a marker stood in the text before it, and the scan reads no context).
    bool holdsNoMarker = false;
};

namespace RedactionCatalog {

inline constexpr std::size_t ruleCount = 51;

/// The bounds on one match of a catalogue expression. A match that runs into them makes the
/// redaction fail instead of passing text through unredacted.
inline constexpr RegexLimits matchLimits{.timeLimit = 1000, .stackLimit = 16 * 1024 * 1024};

/// Whether a case-insensitive expression may match the character (beyond ASCII) as an ASCII
/// letter: its case folding is all ASCII letters ("ß", ligatures), or it is of the same case as
/// one (the long s, the Kelvin sign).
bool foldsToASCIILetters(char32_t c);

/// Whether the password rules read a hint in the bare value at `v` (a quantity, a date, a truth
/// value, words to the sentence's end or a length range): by the shortcut they take, or by every
/// shape in turn (`shortcut` false); both answers are the same.
bool passwordHintAt(std::u16string_view text, std::size_t v, bool shortcut = true);

/// The pattern of the address-parameter rule, built from the sensitive parameter names, longest
/// name first.
const std::string& urlParameter();

/// The rules in catalogue order, made once on first use and shared. Each expression is compiled
/// by the first search that needs it (see `compileExpressions`); that search throws
/// RegexError(invalidPattern) where it does not compile, and so does every later one.
const std::vector<RedactionRule>& rules();

/// Compiles every expression of the rules now, on a few threads; throws the RegexError of one that
/// does not compile. Searches that need an expression while it is compiled wait for it.
void compileExpressions();

}  // namespace RedactionCatalog

}  // namespace daxel
