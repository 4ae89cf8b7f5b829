#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/InlineMarkdown.hpp"
#include "DaxelUI/Chat/Model/LinkDetector.hpp"

#include <gtest/gtest.h>

namespace chat_markdown_tests {

using namespace daxel::ui;
using Block = ChatMarkdownBlock;


std::string cite(int n) { return "corvanelle-cite://" + std::to_string(n); }

TextAttributes plain() { return {}; }
TextAttributes linked(std::string url) {
    TextAttributes a;
    a.link = std::move(url);
    return a;
}
TextAttributes styled(bool emphasis, bool strong, bool code = false) {
    TextAttributes a;
    a.emphasis = emphasis;
    a.strong = strong;
    a.code = code;
    return a;
}

std::vector<AttributedRun> runs(std::initializer_list<std::pair<std::string, TextAttributes>> pieces) {
    std::vector<AttributedRun> out;
    for (const auto& [text, attributes] : pieces) out.push_back(AttributedRun{text, attributes});
    return out;
}


TEST(ChatMarkdown, blocks) {
    struct Case {
        const char* what;
        std::string reply;
        std::vector<Block> blocks;
    };
    const Case cases[] = {
        {"a fence with a language keeps the code lines' blanks",
         "Intro\n```json\n  {\"a\": 1}\n\n\t}\n```\nAfter",
         {Block::paragraph("Intro"), Block::code("json", "  {\"a\": 1}\n\n\t}"), Block::paragraph("After")}},
        {"a closing fence followed by text also closes", "``` \nx\n```done\ny",
         {Block::code(std::nullopt, "x"), Block::paragraph("y")}},
        {"an unclosed fence is code to the end", "p\n```py\nprint(1)\r\n", {Block::paragraph("p"), Block::code("py", "print(1)\n")}},
        {"headings", "# Title\n###### Six\n####### Seven\n#Title\n#\n#\tTab",
         {Block::heading(1, "Title"), Block::heading(6, "Six"), Block::paragraph("####### Seven\n#Title\n#\n#\tTab")}},
        {"a heading's text is trimmed", "  ##   Spaced  ", {Block::heading(2, "Spaced")}},
        {"bullets", "- a\n* b\n+ c\n\u2022 d\n-a\n**bold**\n- ",
         {Block::listItem("\u2022", "a", 0), Block::listItem("\u2022", "b", 0), Block::listItem("\u2022", "c", 0),
          Block::listItem("\u2022", "d", 0), Block::paragraph("-a\n**bold**"), Block::listItem("\u2022", "", 0)}},
        {"indents", "  - a\n\t- b\n   - c\n \t- d",
         {Block::listItem("\u2022", "a", 1), Block::listItem("\u2022", "b", 2), Block::listItem("\u2022", "c", 1),
          Block::listItem("\u2022", "d", 2)}},
        {"numbered", "1. one\n1) one\n123. x\n1234. x\n1.5 million\n\u0663. three",
         {Block::listItem("1.", "one", 0), Block::listItem("1.", "one", 0), Block::listItem("123.", "x", 0),
          Block::paragraph("1234. x\n1.5 million"), Block::listItem("\u0663.", "three", 0)}},
        {"quotes", "one\ntwo\n> quoted\n>> x\n  >   third  \nafter",
         {Block::paragraph("one\ntwo"), Block::quote("quoted\n> x\nthird"), Block::paragraph("after")}},
        {"a blank line splits paragraphs; lines are trimmed", "  a  \n\tb\n \u00A0 \nc\r\n",
         {Block::paragraph("a\nb"), Block::paragraph("c")}},
        {"a list item ends a quote and a paragraph", "> q\n- item\ntext\n# h",
         {Block::quote("q"), Block::listItem("\u2022", "item", 0), Block::paragraph("text"), Block::heading(1, "h")}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatMarkdown::blocks(c.reply), c.blocks) << c.what;
}

TEST(ChatMarkdown, citationLinks) {
    struct Case {
        std::string text;
        int64_t count;
        std::vector<AttributedRun> runs;
    };
    const Case cases[] = {
        {"See [2]", 3, runs({{"See ", plain()}, {"[2]", linked(cite(2))}})},
        {"[4] [0] `[1]`", 3, runs({{"[4] [0] ", plain()}, {"[1]", styled(false, false, true)}})},
        {"[1](https://example.com)", 3, runs({{"1", linked("https://example.com")}})},
        {"[02]", 3, runs({{"[2]", linked(cite(2))}})},
        {"[1][1]", 3, runs({{"[1]", linked(cite(1))}, {"[1]", linked(cite(1))}})},
        {"See [2]", 0, runs({{"See [2]", plain()}})},
        {"[[2]]", 3, runs({{"[", plain()}, {"[2]", linked(cite(2))}, {"]", plain()}})},
        {"[1234] [\u0661]", 9999, runs({{"[1234] [\u0661]", plain()}})},
        {"**Shipped [1]**", 1, runs({{"Shipped ", styled(false, true)}, {"[1]", [] {
                                          auto a = styled(false, true);
                                          a.link = cite(1);
                                          return a;
                                      }()}})},
        {"[see](corvanelle-cite://7)", 1, runs({{"[7]", linked(cite(7))}})},
        // Code is what the parser reads as code: a marker in a span of three backticks that
        // holds a single backtick stays as written, and no link syntax shows in it.
        {"```x`[1]``` [2]", 3, runs({{"x`[1]", styled(false, false, true)}, {" ", plain()}, {"[2]", linked(cite(2))}})},
        {"\\[1] and [2]", 3, runs({{"[1] and ", plain()}, {"[2]", linked(cite(2))}})},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatMarkdown::inlineText(c.text, c.count).runs(), c.runs) << c.text;
}

TEST(ChatMarkdown, bareAddresses) {
    struct Case {
        std::string text;
        std::vector<AttributedRun> runs;
    };
    const Case cases[] = {
        {"Go to www.example.com.", runs({{"Go to ", plain()}, {"www.example.com", linked("http://www.example.com")}, {".", plain()}})},
        {"(see https://a.org/x_(y))!", runs({{"(see ", plain()}, {"https://a.org/x_(y)", linked("https://a.org/x_(y)")}, {")!", plain()}})},
        {"[docs](https://a.org) and https://b.org",
         runs({{"docs", linked("https://a.org")}, {" and ", plain()}, {"https://b.org", linked("https://b.org")}})},
        {"[https://a.org](https://b.org)", runs({{"https://a.org", linked("https://b.org")}})},
        {"*https://a.org*", runs({{"https://a.org", [] {
                                       auto a = styled(true, false);
                                       a.link = "https://a.org";
                                       return a;
                                   }()}})},
        {"no address: a://", runs({{"no address: a://", plain()}})},
        {"corvanelle-cite://3 is no citation", runs({{"corvanelle-cite://3 is no citation", plain()}})},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatMarkdown::inlineText(c.text, 0).runs(), c.runs) << c.text;
}

TEST(ChatMarkdown, citationNumber) {
    const std::pair<std::string, std::optional<int64_t>> cases[] = {
        {"corvanelle-cite://12", 12},
        {"corvanelle-cite://0", 0},
        {"corvanelle-cite://-3", -3},
        {"corvanelle-cite://+4", 4},
        {"corvanelle-cite://9223372036854775807", INT64_MAX},
        {"corvanelle-cite://-9223372036854775808", INT64_MIN},
        {"corvanelle-cite://9223372036854775808", std::nullopt},
        {"corvanelle-cite://x", std::nullopt},
        {"corvanelle-cite://", std::nullopt},
        {"corvanelle-cite:12", std::nullopt},
        {"Corvanelle-Cite://12", std::nullopt},
        {"https://12", std::nullopt},
        {"corvanelle-cite://1e3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, number] : cases) EXPECT_EQ(ChatMarkdown::citationNumber(url), number) << url;
}

TEST(ChatMarkdown, copyText) {
    const std::pair<std::string, std::string> cases[] = {
        {"It shipped [1][2] today [3].", "It shipped today."},
        {"see [1](x)", "see(x)"},
        {"a [x] b", "a [x] b"},
        {"Done [2].", "Done."},
        {"Big [1234] number", "Big [1234] number"},
        {"Arabic [\u0661\u0662] and half [\u00BD] go", "Arabic and half go"},
        {"two spaces  [1]", "two spaces "},
        {"keycap [1\uFE0F\u20E3] x", "keycap x"},
        {"open [1 and [", "open [1 and ["},
        {"`code [1]`", "`code`"},
        {"", ""},
    };
    for (const auto& [reply, copied] : cases) EXPECT_EQ(ChatMarkdown::copyText(reply), copied) << reply;
}

TEST(ChatMarkdown, spokenTextReadsTheWordsWithoutMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"Write to **sam.carter@example.net** by _Friday_ [1].", "Write to sam.carter@example.net by Friday."},
        {"Run `make test` first", "Run make test first"},
        {"See [the notes](https://example.com/notes) and https://example.org", "See the notes and https://example.org"},
        {"## Next steps\n- call Ann\n- send the *budget*", "Next steps\n\u2022 call Ann\n\u2022 send the budget"},
        {"1. first\n2. second", "1. first\n2. second"},
        {"> quoted **words**", "quoted words"},
        {"```\nx = a*b\n```", "x = a*b"},
        {"The ~~old~~ new plan", "The old new plan"},
        {"", ""},
    };
    for (const auto& [reply, spoken] : cases) EXPECT_EQ(ChatMarkdown::spokenText(reply), spoken) << reply;
}

/// A model's title, as its cleaning stored it (the marks at its ends cut off), is shown in words.
TEST(ChatMarkdown, plainTitleTakesTheMarksOutOfAModelsTitle) {
    const std::pair<const char*, const char*> cases[] = {
        {"Vantor grant** next `steps", "Vantor grant next steps"},
        {"**Vantor grant** next `steps`", "Vantor grant next steps"},
        {"Budget for _Q3_ and __Q4__", "Budget for Q3 and Q4"},
        {"[Harbour](https://example.com) bridge", "Harbour bridge"},
        {"Plain title", "Plain title"},
        {"C++ vs C# in 5 * 3 steps", "C++ vs C# in 5 * 3 steps"},
        {"New chat", "New chat"},
        {"**", "**"},
    };
    for (const auto& [title, shown] : cases) EXPECT_EQ(ChatMarkdown::plainTitle(title), shown) << title;
}

TEST(ChatMarkdown, spokenLineReadsAFoldedReplyWithoutItsBlockMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"Meeting notes: - item one - item two ### Next steps 1. first step",
         "Meeting notes: \u2022 item one \u2022 item two Next steps 1. first step"},
        {"## Plan **soon** - call Ann", "Plan soon \u2022 call Ann"},
        {"- first - second", "\u2022 first \u2022 second"},
        // Without a colon or a list before it, a dash or a number is prose.
        {"Costs rose - again - by 5. Then it fell", "Costs rose - again - by 5. Then it fell"},
        {"The ~~old~~ new `plan` [1]", "The old new plan"},
        {"", ""},
    };
    for (const auto& [folded, spoken] : cases) EXPECT_EQ(ChatMarkdown::spokenLine(folded), spoken) << folded;
}

TEST(InlineMarkdown, commonMarkInlines) {
    const auto em = styled(true, false), strong = styled(false, true), both = styled(true, true), code = styled(false, false, true);
    TextAttributes struck;
    struck.strikethrough = true;
    struct Case {
        std::string text;
        std::vector<AttributedRun> runs;
    };
    const Case cases[] = {
        {"*a* _b_ **c** __d__", runs({{"a", em}, {" ", plain()}, {"b", em}, {" ", plain()}, {"c", strong}, {" ", plain()}, {"d", strong}})},
        {"***both***", runs({{"both", both}})},
        {"**bold *and* more**", runs({{"bold ", strong}, {"and", both}, {" more", strong}})},
        {"snake_case_name and 2*3*4", runs({{"snake_case_name and 2", plain()}, {"3", em}, {"4", plain()}})},
        {"a * b * c", runs({{"a * b * c", plain()}})},
        {"**unclosed", runs({{"**unclosed", plain()}})},
        {"***a**", runs({{"*", plain()}, {"a", strong}})},
        {"`a  *b*` c", runs({{"a  *b*", code}, {" c", plain()}})},
        {"`` a`b `` ", runs({{"a`b", code}, {" ", plain()}})},
        {"`unclosed *x*", runs({{"`unclosed ", plain()}, {"x", em}})},
        {"\\*not\\* \\a", runs({{"*not* \\a", plain()}})},
        {"[a *b*](u \"title\") [c]", runs({{"a ", linked("u")}, {"b", [] {
                                                    auto a = styled(true, false);
                                                    a.link = "u";
                                                    return a;
                                                }()}, {" [c]", plain()}})},
        {"[x](<a b>) [y]( z ) [w](q(r)s)", runs({{"x", linked("a b")}, {" ", plain()}, {"y", linked("z")}, {" ", plain()}, {"w", linked("q(r)s")}})},
        {"[outer [inner](i)](o)", runs({{"[outer ", plain()}, {"inner", linked("i")}, {"](o)", plain()}})},
        {"[broken](no end", runs({{"[broken](no end", plain()}})},
        {"line one\n  line two   end", runs({{"line one\n  line two   end", plain()}})},
        {"*a\nb*", runs({{"a\nb", em}})},
        // Strike-through: runs of one or two tildes of the same length; longer runs and unmatched
        // or space-facing ones stay text, and a path's tilde is no mark.
        {"~~old~~ new", runs({{"old", struck}, {" new", plain()}})},
        {"~a~ ~~b~", runs({{"a", struck}, {" ~~b~", plain()}})},
        {"**~~both~~**", runs({{"both", [] {
                                  auto a = styled(false, true);
                                  a.strikethrough = true;
                                  return a;
                              }()}})},
        {"~~~three~~~ and ~~ spaced ~~", runs({{"~~~three~~~ and ~~ spaced ~~", plain()}})},
        {"see ~/notes and ~/todo", runs({{"see ~/notes and ~/todo", plain()}})},
        {"`~~code~~` \\~~x~~", runs({{"~~code~~", code}, {" ~~x~~", plain()}})},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(InlineMarkdown::parse(c.text).runs(), c.runs) << c.text;
}

TEST(LinkDetector, trailingPunctuationAndPrefixes) {
    using M = LinkDetector::Match;
    EXPECT_EQ(LinkDetector::links("Visit https://a.org/p?q=1, then \u201Cwww.b.com\u201D or ftp://c.net."),
              (std::vector<M>{{6, 25, "https://a.org/p?q=1"}, {35, 44, "http://www.b.com"}, {51, 62, "ftp://c.net"}}));
    EXPECT_EQ(LinkDetector::links("Www.Example.com and HTTPS://X.ORG"),
              (std::vector<M>{{0, 15, "http://Www.Example.com"}, {20, 33, "HTTPS://X.ORG"}}));
    EXPECT_TRUE(LinkDetector::links("nothing here").empty());
    EXPECT_TRUE(LinkDetector::links("xwww.example.com and www.").empty());
}

}  // namespace chat_markdown_tests
