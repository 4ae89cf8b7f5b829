#include "DaxelUI/Chat/Views/ChatMarkdownView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace daxel::ui {
namespace {

using Size = ChipFlowLayout::Size;
using Frame = ChipFlowLayout::Frame;

TEST(ChipFlowLayoutTest, placesLeftToRightAndWrapsOnlyPastTheWidth) {
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<Size> children;
        Size size;
        std::vector<Frame> frames;  // placed in a rectangle at (10, 20) of the proposed width (or 1000)
    };
    const std::vector<Case> cases{
        {"three chips at 100", 100.0, {{40, 20}, {40, 20}, {40, 20}}, {86, 46},
         {{10, 20, 40, 20}, {56, 20, 40, 20}, {10, 46, 40, 20}}},
        {"exactly filling the width stays on the line", 86.0, {{40, 20}, {40, 20}}, {86, 20},
         {{10, 20, 40, 20}, {56, 20, 40, 20}}},
        {"one point past wraps", 85.0, {{40, 20}, {40, 20}}, {40, 46}, {{10, 20, 40, 20}, {10, 46, 40, 20}}},
        {"a wide child is narrowed and takes a line of its own", 100.0, {{30, 10}, {250, 20}, {30, 10}}, {100, 52},
         {{10, 20, 30, 10}, {10, 36, 100, 20}, {10, 62, 30, 10}}},
        {"a wide first child", 100.0, {{250, 20}, {30, 10}}, {100, 36}, {{10, 20, 100, 20}, {10, 46, 30, 10}}},
        {"a line is as tall as its tallest child, tops aligned", 100.0, {{40, 10}, {40, 30}, {40, 10}}, {86, 46},
         {{10, 20, 40, 10}, {56, 20, 40, 30}, {10, 56, 40, 10}}},
        {"an open width keeps one line", std::nullopt, {{40, 20}, {50, 25}, {60, 10}}, {162, 25},
         {{10, 20, 40, 20}, {56, 20, 50, 25}, {112, 20, 60, 10}}},
        {"no children", 100.0, {}, {0, 0}, {}},
    };
    const ChipFlowLayout layout{6, 6};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Size size = layout.sizeThatFits(k.width, k.children);
        EXPECT_EQ(size.width, k.size.width);
        EXPECT_EQ(size.height, k.size.height);
        EXPECT_EQ(layout.place(10, 20, k.width.value_or(1000), k.children), k.frames);
    }
}

TEST(ChatLinkRouteTest, citationsGoToTheChatWebAndMailToTheSystemAndNothingElseOpens) {
    using Kind = ChatLinkRoute::Kind;
    struct Case {
        const char* url;
        ChatLinkRoute route;
    };
    const std::vector<Case> cases{
        {"corvanelle-cite://2", {Kind::citation, 2}},
        {"https://example.com/a?b=c", {Kind::open, 0}},
        {"HTTP://example.com", {Kind::open, 0}},
        {"mailto:ann@example.com", {Kind::open, 0}},
        {"file:///home/ann/.ssh/id_ed25519", {Kind::ignore, 0}},
        {"corvan-daxel://settings/privacy", {Kind::ignore, 0}},
        {"javascript:alert(1)", {Kind::ignore, 0}},
        {"smb://server/share", {Kind::ignore, 0}},
        {"/etc/passwd", {Kind::ignore, 0}},
        {"example.com", {Kind::ignore, 0}},
        {"", {Kind::ignore, 0}},
        {"ht tp://example.com", {Kind::ignore, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        EXPECT_EQ(ChatLinkRoute::of(k.url), k.route);
    }
}

TEST(ChatRichTextTest, everyRunIsEscapedAndCitationsAreSmallRaisedAccentNumbers) {
    EXPECT_EQ(ChatRichText::escaped("a & b < c > d \"e\" 'f'"), "a &amp; b &lt; c &gt; d &quot;e&quot; &#39;f&#39;");
    EXPECT_EQ(ChatRichText::hex(DaxelTheme::accent), "#85b3ff");

    const auto markup = ChatRichText::html(ChatMarkdown::inlineText("<img src=\"/etc/x.png\"> & <b>bold</b>", 0));
    EXPECT_EQ(markup.find("<img"), std::string::npos);
    EXPECT_NE(markup.find("&lt;img src=&quot;/etc/x.png&quot;&gt; &amp; &lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(markup.rfind("<span style=\"white-space: pre-wrap;\">", 0), 0u);

    const auto cited = ChatRichText::html(ChatMarkdown::inlineText("Due **Friday** [2], see https://example.com", 3));
    EXPECT_NE(cited.find("<b>Friday</b>"), std::string::npos);
    EXPECT_NE(cited.find("<a href=\"corvanelle-cite://2\" style=\"text-decoration: none; color: #85b3ff; font-size: "
                         "10pt; font-weight: 600; vertical-align: super;\">[2]</a>"),
              std::string::npos)
        << cited;
    EXPECT_NE(cited.find("<a href=\"https://example.com\" style=\"color: #85b3ff;\">https://example.com</a>"),
              std::string::npos)
        << cited;

    const auto plain = ChatRichText::html(ChatMarkdown::inlineText("Due Friday [2]", 0));
    EXPECT_EQ(plain.find("<a "), std::string::npos) << "with a count of 0 the marker stays text";
    EXPECT_NE(plain.find("[2]"), std::string::npos);
}

TEST(ChatEnvironmentTest, withoutASurfaceNothingIsCopiedOrOffered) {
    const ChatEnvironment environment;
    EXPECT_FALSE(environment.allowsInsert);
    EXPECT_FALSE(environment.isCompact);
    environment.copy("text");  // does nothing, and does not throw
}

/// `text` again from its pieces, which are views into it: each two either adjoin or stand on
/// either side of the one line break between them. Empty when they do neither.
std::string rejoined(std::string_view text, const std::vector<std::string_view>& pieces) {
    std::string out;
    const char* at = text.data();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].data() != at) {
            if (i == 0 || pieces[i].data() != at + 1 || *at != '\n') return "";
            out += '\n';
        }
        out += pieces[i];
        at = pieces[i].data() + pieces[i].size();
    }
    return at == text.data() + text.size() ? out : "";
}

/// A reply's text is laid out in pieces, one text item each, stacked: a piece ends where the
/// text breaks a line (the break then stands between the pieces), a line of words stays whole
/// up to the line limit, and only a long unbroken run is cut inside, never inside a character.
TEST(ChatTextLayoutTest, piecesEndWhereTheTextBreaksALineAndOnlyALongRunIsCutInside) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    const struct {
        const char* name;
        std::string text;
        std::size_t limit, lineLimit;
        std::vector<std::string> pieces;
    } cases[] = {
        {"short", "abc", 8, 64, {"abc"}},
        {"empty", "", 8, 64, {""}},
        {"a line of words longer than the limit stays whole", "ab cd ef gh ij", 8, 64, {"ab cd ef gh ij"}},
        {"the lines that fit, the break between the pieces", "abc\nde\nfghij", 8, 64, {"abc\nde", "fghij"}},
        {"a short line, then a long one whole", "ab\ncd ef gh ij kl", 8, 64, {"ab", "cd ef gh ij kl"}},
        {"an empty line stays", "ab\n\ncd ef gh", 8, 64, {"ab\n", "cd ef gh"}},
        {"an empty line across the limit, then a long line", "abcdefg\n\nhi jk lm", 7, 64, {"abcdefg", "\nhi jk lm"}},
        {"past the line limit: after its last space", "ab cd ef gh ij kl", 8, 10, {"ab cd ef ", "gh ij kl"}},
        {"one unbroken word: half the limit", "abcdefghijklmnopqrst", 8, 64, {"abcd", "efgh", "ijkl", "mnopqrst"}},
        {"words, then a long run: before the run", "ab cdefghijkl", 8, 64, {"ab ", "cdef", "ghijkl"}},
        {"never inside a character", "abc" + e + "defgh", 8, 64, {"abc", e + "defgh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = ChatTextLayout::pieces(c.text, c.limit, c.lineLimit);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces);
        EXPECT_EQ(rejoined(c.text, pieces), c.text);
    }
    // Texts of megabytes: one word, words on one line, short lines, and lines of every length,
    // of words or unbroken, with empty ones between; their pieces bounded and together the text.
    std::string words, lines, mixed;
    while (words.size() < (2u << 20)) words += "lorem ipsum dolor ";
    for (int i = 0; lines.size() < (1u << 20); ++i) lines += "line " + std::to_string(i) + " of the plan\n";
    std::mt19937 random(7);
    while (mixed.size() < (1u << 20)) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 12'000)(random);
        const bool spaced = std::uniform_int_distribution<int>(0, 2)(random) > 0;
        for (std::size_t at = 0; at < length; ++at)
            mixed += spaced && std::uniform_int_distribution<int>(0, 5)(random) == 0 ? ' ' : 'x';
        mixed += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "\n\n" : "\n";
    }
    for (const std::string& text : {std::string(2 << 20, 'w'), words, lines, mixed}) {
        SCOPED_TRACE(text.substr(0, 12));
        const auto pieces = ChatTextLayout::pieces(text);
        for (const auto piece : pieces) EXPECT_LE(piece.size(), ChatTextLayout::lineBytes);
        EXPECT_TRUE(rejoined(text, pieces) == text);
    }
    EXPECT_LE(ChatTextLayout::pieces(std::string(2 << 20, 'w')).front().size(), ChatTextLayout::pieceBytes);
    // Short lines come a bounded number a piece, whatever their bytes: the break after the last
    // belongs to neither piece, and a text that ends in a break keeps it in its last piece.
    const auto twoLines = ChatTextLayout::pieces("a\nb\nc\nd\ne", 64, 64, 2);
    EXPECT_EQ(std::vector<std::string>(twoLines.begin(), twoLines.end()), (std::vector<std::string>{"a\nb", "c\nd", "e"}));
    const auto ending = ChatTextLayout::pieces("a\nb\n", 64, 64, 2);
    EXPECT_EQ(std::vector<std::string>(ending.begin(), ending.end()), std::vector<std::string>{"a\nb\n"});
    std::string characters;
    while (characters.size() < (1u << 20)) characters += "x\n";
    const auto ofCharacters = ChatTextLayout::pieces(characters);
    for (const auto piece : ofCharacters)
        ASSERT_LE(std::size_t(std::count(piece.begin(), piece.end(), '\n')), ChatTextLayout::pieceLines)
            << "its lines, and the text's own last break";
    EXPECT_TRUE(rejoined(characters, ofCharacters) == characters);
    EXPECT_GT(ChatTextLayout::pieces(words).front().size(), ChatTextLayout::lineBytes - 20)
        << "a line of words is cut only at the line limit";
}

TEST(ChatTextLayoutTest, aReplyPastTheShownSizeIsCutAndTheRestCounted) {
    EXPECT_EQ(ChatTextLayout::shown("short"), (ChatTextLayout::Shown{"short", 0}));
    const std::string exact(ChatTextLayout::shownBytes, 'x');
    EXPECT_EQ(ChatTextLayout::shown(exact).hiddenBytes, 0u);
    const std::string word(2'000'000, 'x');
    const auto cut = ChatTextLayout::shown(word);
    EXPECT_EQ(cut.text.size(), ChatTextLayout::shownBytes);
    EXPECT_EQ(cut.hiddenBytes, word.size() - ChatTextLayout::shownBytes);
    EXPECT_EQ(ChatTextLayout::hiddenNote(cut.hiddenBytes),
              "The rest of this reply (2.0 MB) is too long to show here. Copy puts the whole reply on the clipboard.");
    EXPECT_EQ(ChatTextLayout::hiddenNote(1500, "draft"),
              "The rest of this draft (1.5 KB) is too long to show here. Copy puts the whole draft on the clipboard.");
    EXPECT_EQ(ChatTextLayout::hiddenNote(1500, "question"), "The rest of this question (1.5 KB) is too long to show here.");

    // What a screen reader is given (the answer's name, the announcement of a finished one).
    EXPECT_EQ(ChatTextLayout::spokenReply("**Yes** [1]."), "Yes.");
    const std::string said = ChatTextLayout::spokenReply(word);
    EXPECT_EQ(said, std::string(ChatTextLayout::shownBytes, 'x') + " " + ChatTextLayout::hiddenNote(cut.hiddenBytes));

    // What a view is handed: all of a short text, the start of a long one, never inside a character.
    EXPECT_EQ(ChatTextLayout::handed("short"), "short");
    EXPECT_EQ(ChatTextLayout::handed(word).size(), ChatTextLayout::handedBytes);
    const std::string accents = std::string(ChatTextLayout::handedBytes - 1, 'x') + "\xC3\xA9" + "tail";
    EXPECT_EQ(ChatTextLayout::handed(accents).size(), ChatTextLayout::handedBytes - 1);
    const struct {
        std::size_t bytes;
        const char* said;
    } sizes[] = {{1, "1 byte"}, {999, "999 bytes"}, {1000, "1.0 KB"}, {64512, "65 KB"}, {9'949'999, "9.9 MB"}, {12'400'000, "12 MB"}};
    for (const auto& s : sizes) EXPECT_EQ(ChatTextLayout::sizeText(s.bytes), s.said) << s.bytes;
}

TEST(ChatTextLayoutTest, theAnnouncedAnswerCountsItsSourcesWithoutDoublingItsMark) {
    const struct {
        const char* reply;
        std::size_t sources;
        const char* said;
    } cases[] = {
        {"They appear in your **notes**.", 1, "Daxel said: They appear in your notes. 1 source."},
        {"Is it due [1]?", 2, "Daxel said: Is it due? 2 sources."},
        {"Hi there", 1, "Daxel said: Hi there, 1 source"},
        {"Ann and Ben", 3, "Daxel said: Ann and Ben, 3 sources"},
        {"Done.", 0, "Daxel said: Done."},
        {"", 1, "Daxel replied, 1 source"},
        {"", 0, "Daxel replied"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatTextLayout::spokenAnswer(c.reply, c.sources), c.said) << c.reply;
}

}  // namespace
}  // namespace daxel::ui
