#pragma once
// The fast first phase of redaction: one multi-pattern scan (Hyperscan) that tells, for every
// rule, where in a text its matches can start. A rule with no such place is skipped; every
// other rule runs through its ICU expression, which stays the matcher of record, tried only at
// those places (with the whole text still in view for look-around and boundaries).
//
// The places come from each rule's anchor (see RedactionAnchor): the scan reports every end of
// a prefix piece (for a rule whose lead it looks for too, of a piece right after one), and a
// match can only start in the lead that runs back from one. A text too full of pieces to
// follow them is scanned for the whole expressions instead, and every rule that may match it
// searches the whole text (an expression whose matches run over a line break into the next
// line is looked for up to that line break only). The gate must never miss a place where a match starts. Each prefix is compiled after a rewrite that only
// widens it where the two engines differ: `\s`, `\d`, `\w` and classes accept any character
// beyond ASCII. The scan runs over a projection of the text with one byte per character, in
// which every character beyond ASCII becomes the byte 0x80. Characters beyond ASCII that fold
// to ASCII letters ("ß", the long s, the Kelvin sign, ligatures) make every case-insensitive
// rule search the whole text.
//
// In a text too full of pieces, a rule whose matches hold one of a set of words (the password
// labels of every language) is tried only where the words may stand: a third scan, made when
// first asked, looks for the first word of each, folded, over the projection (a character beyond
// ASCII standing for any). A character that folds to more than one makes the words' lengths
// unknown, and such a rule searches as before.
//
// In such a text, a rule whose pieces all open with a few written characters is still followed
// piece by piece while its pieces are few: the pieces of every such rule are looked for in one
// pass, each rule's up to its most, and it is tried only where they say. Such a rule is not in
// the scan of the whole expressions (its pieces rule out what its expression would), nor is a
// rule that finds its places from the text's marks and reads what follows its label with a walk
// of its own (its words or its walk rule out as much): in such a text both may match wherever
// their own places say. The whole expressions of the rules that have a matcher of their own
// and hold nothing written to look for first (shapes of digits) are scanned in a pass of their
// own: scanned with the others, they made that one pass dearer than the two apart.
//
// The redactor replaces as it goes, so the scan follows its replacements: what lies away from
// them is moved along, and only the text near each marker is scanned again. In a text too full
// of pieces, a rule the whole expressions ruled out can match after a replacement only through
// a marker: it is asked again with its whole expression alone, over the text around the markers
// that a match holding one could cover (a match holds only characters its expression can hold,
// so it cannot run past one it cannot).
//
// A rule may name notes: words its own walk looks for only where the scan found them (the
// commands of a command line, say). A text with few pieces tells them by the pieces of the rule
// that are theirs; a text too full of pieces, by their own expressions in the scan of the whole
// expressions. So the walk never searches a text for them that holds none.
//
// Compiling the scan takes a noticeable moment; given a cache folder, the gate keeps what it
// compiled there and later gates of the same rules read it back instead.

#include "DaxelCore/Redaction/RedactionCatalog.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daxel {

struct RedactionAnchor;

class RedactionGate {
    struct Database;

public:
    /// Compiles the gate for the rules, in their order. Never fails: a rule whose expression the
    /// gate cannot take always runs, and a gate that cannot be built at all lets every rule run.
    explicit RedactionGate(const std::vector<RedactionRule>& rules,
                           const std::optional<std::filesystem::path>& cacheFolder = std::nullopt);
    ~RedactionGate();

    /// Whether the scan was compiled here or read back from the cache folder.
    enum class Origin { compiled, cached };
    Origin origin() const { return origin_; }
    RedactionGate(const RedactionGate&) = delete;
    RedactionGate& operator=(const RedactionGate&) = delete;

    /// What the scan of one text found, kept up to date while the text changes.
    class Scan {
    public:
        /// Whether the rule may match the current text: false only where the gate proved it
        /// cannot.
        bool mayMatch(std::size_t rule) const;
        /// The places (UTF-16 positions) where the rule's matches can start in the current text,
        /// sorted; none when they can start anywhere (so always for a rule that walks its own
        /// labels in a text too full of pieces to follow them).
        std::optional<std::vector<RegexStartRange>> startRanges(std::size_t rule) const;
        /// Which of the rule's notes (see `RedactionNote`) the text may hold, one bit each in
        /// their order: a bit is clear only where the scan found none of the note's words.
        /// Replacing writes no note's word, so the answer of the first scan stands.
        std::uint32_t notes(std::size_t rule) const;
        /// Into `ends`, where the rule's prefix pieces end in the current text with a blank (a
        /// space or a tab) right after them, and after that another blank or an "i" or a "w" of
        /// either case, where "is" or "was" may follow (the place after each piece, in UTF-16
        /// units, ascending, each once): a rule's walk that reads them passes over what lies between.
        /// False where the scan did not follow the rule's pieces through the text (`startRanges`
        /// then gives none from them either).
        bool pieceEndsBeforeBlank(std::size_t rule, std::vector<std::size_t>& ends) const;
        /// True when the current text holds only ASCII characters; false when it may hold others.
        bool holdsOnlyASCII() const { return onlyASCII_; }
        /// Whether replacing keeps the places of every rule up to date, the earlier ones too: in
        /// a text too full of pieces to follow them (whose rules are judged over the whole text
        /// in one scan anyway), and after a scan that failed.
        bool followsEveryRule() const { return dense_ || failed_; }
        /// Whether, in a text too full of pieces, the scan follows the rule's own few pieces
        /// across replacements, so that `startRanges` gives it its own places as in a text with
        /// few pieces.
        bool confines(std::size_t rule) const;
        /// The current text became `text` by replacing each of `replaced` (sorted ranges of the
        /// text before, not overlapping) with `marker`. Brings the places of the rules from
        /// `firstRule` on up to date; those of earlier rules are dropped, unless the scan
        /// follows every rule.
        void replace(std::u16string_view text, const std::vector<TextRange>& replaced, std::u16string_view marker,
                     std::size_t firstRule);

    private:
        friend class RedactionGate;
        /// Where a prefix piece ends (a character position) and which of the gate's patterns found it.
        struct Hit {
            std::uint32_t end;
            std::uint32_t pattern;
            friend auto operator<=>(const Hit&, const Hit&) = default;
        };

        explicit Scan(const Database& database) : database_(&database) {}
        std::size_t unitOf(std::size_t character) const;
        std::size_t characterOf(std::size_t unit) const;
        /// Whether the character beyond ASCII at a place of the projection ends a line (the next
        /// line, line and paragraph separators).
        bool breaksLineBeyondASCII(std::size_t character) const;
        enum class Outcome { done, tooMany, failed };
        /// Scans [from, to) of the projection for the pieces of the rules from `firstRule` on that
        /// end after `endsAfter`. With `reported` (the count of pieces found so far), gives up once
        /// they are too many to follow.
        Outcome scanPieces(std::size_t from, std::size_t to, std::size_t firstRule, std::vector<std::vector<Hit>>& ends,
                           std::size_t* reported = nullptr, std::size_t endsAfter = 0) const;
        /// A stretch [from, to) of the projection to scan again; the pieces that end before `kept`
        /// are held already.
        struct Window {
            std::size_t from, to, kept;
        };
        /// Scans the windows (sorted, not overlapping) for the pieces of the rules from
        /// `firstRule` on, and puts those found after the ones each rule holds. `after` stands
        /// after the last window in the scan; nothing is found in it.
        Outcome scanWindows(std::span<const Window> windows, std::size_t firstRule, bool followedOnly, std::string_view after = {});
        /// The same for windows that each hold one marker and nothing else.
        Outcome scanMarkers(const std::vector<Window>& windows, std::size_t firstRule, bool followedOnly);
        /// Moves the pieces of the rules from `firstRule` on along the replacements described
        /// in the workspace, and finds again those near their markers: of every rule, or of
        /// the followed ones only.
        Outcome movePieces(std::u16string_view marker, std::size_t firstRule, bool followedOnly);
        /// In a text too full of pieces, finds the pieces of the rules it can follow, and
        /// follows each of them whose pieces are few.
        void findFollowed();
        /// Stops following the rules before `firstRule`: they are judged as in any text too
        /// full of pieces from now on.
        void unfollowBefore(std::size_t firstRule);
        /// The ranges of characters (sorted, merged) as the places where the anchor's rule may
        /// start; none where they are the whole text.
        std::optional<std::vector<RegexStartRange>> confined(const RedactionAnchor& anchor,
                                                             const std::vector<std::pair<std::size_t, std::size_t>>& characters) const;
        /// Asks the whole expressions of the rules from `firstRule` on whether they may match.
        void scanWhole(std::size_t firstRule) const;
        /// Asks the rule's whole expression alone whether it may match now, where the markers
        /// placed since it last said it could not may have given it a match.
        void scanAlone(std::size_t rule) const;

        const Database* database_;
        /// Scanning failed once: from then on every rule runs on the whole text.
        mutable bool failed_ = false;
        /// The text holds a character beyond ASCII that folds to ASCII letters.
        bool hazard_ = false;
        /// The text holds a character that folds to more than one.
        bool expands_ = false;
        /// The text was scanned and held only ASCII (markers keep it so).
        bool onlyASCII_ = false;
        /// The text is too full of pieces to follow them: each rule that may match, as its whole
        /// expression tells (`wholeMay_`), is searched through the whole text.
        bool dense_ = false;
        mutable std::vector<bool> wholeMay_;
        /// The notes of every rule found so far, one bit each in the gate's order of them.
        mutable std::uint32_t notes_ = 0;
        /// In such a text, per rule: its pieces (`ends_`) are followed as in a text with few
        /// pieces, and it may match only where they stand.
        std::vector<bool> follows_;
        std::vector<std::uint32_t> followed_;
        /// How far the pieces of the followed rules reach (per ASCII byte, `movePieces` asks
        /// the rules still followed when it needs it).
        std::size_t followReach_ = 0;
        /// What the replacements since the last scan of every whole expression changed: the
        /// stretches (characters of the current text, sorted, apart) that hold their markers,
        /// each with the count of replacements when it last grew. A rule the whole expressions
        /// said could not match can match only in a stretch newer than when it was last asked
        /// (`asked_`, per rule, in the same count): the rest of the text is as it was then.
        /// A stretch that is one marker and nothing else says which (`markers_`).
        struct Touched {
            std::size_t from, to;
            std::uint32_t replacement;
            std::uint32_t marker;
        };
        mutable std::vector<Touched> touched_;
        /// The markers the stretches are, each once, unless a stretch is no one marker
        /// (`touchedUnmarked_`).
        mutable std::vector<std::uint32_t> touchedMarkers_;
        mutable bool touchedUnmarked_ = false;
        std::uint32_t replacements_ = 0;
        mutable std::vector<std::uint32_t> asked_;
        /// The markers placed, and per marker and rule what a match holding its characters
        /// needs (`MarkerReach`), found when first asked.
        std::vector<std::string> markers_;
        enum class MarkerReach : unsigned char { unknown, nothing, inside, beyond };
        mutable std::vector<std::vector<MarkerReach>> markerReach_;
        /// What a match of the rule that holds characters of the marker needs.
        MarkerReach reachOf(std::size_t rule, std::uint32_t marker) const;
        /// The current text, and one byte per character (code point) of it.
        std::u16string_view text_;
        std::string projection_;
        /// Where the surrogate pairs stand: as UTF-16 positions and as character positions.
        std::vector<std::size_t> pairUnits_;
        std::vector<std::size_t> pairCharacters_;
        /// Per rule, where its prefix pieces end, ascending.
        std::vector<std::vector<Hit>> ends_;
        /// What a replacement works in, made at the first and kept for the next.
        struct Workspace;
        struct WorkspaceDeleter {
            void operator()(Workspace* workspace) const;
        };
        std::unique_ptr<Workspace, WorkspaceDeleter> workspace_;
    };

    /// Scans a text.
    Scan scan(std::u16string_view text) const;

    /// For every rule, whether it may match the text: false only where the gate proved it
    /// cannot. A scan that fails answers true for every rule.
    std::vector<bool> mayMatch(std::u16string_view text) const;

    /// The rules (by index) that always run because the gate could not take their expression.
    const std::vector<std::size_t>& alwaysRun() const;

    /// The expression the gate compiles for an ICU pattern, or none when it cannot take it.
    /// Counted repeats longer than `longestRepeat` lose their upper bound.
    static std::optional<std::string> gatePattern(std::string_view icuPattern, std::size_t longestRepeat = 16);

private:
    /// The gate for the rules: read back from the cache folder when `fromCache` and it holds
    /// this scan, else compiled (and then kept there). None when the cache's file does not fit.
    static std::unique_ptr<Database> assemble(const std::vector<RedactionRule>& rules,
                                              const std::optional<std::filesystem::path>& cacheFolder, bool fromCache,
                                              Origin& origin);

    std::unique_ptr<Database> database_;
    Origin origin_ = Origin::compiled;
};

}  // namespace daxel
