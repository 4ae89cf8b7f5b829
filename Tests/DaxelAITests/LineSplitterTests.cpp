#include "DaxelAI/Transport/LineSplitter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

using Lines = std::vector<std::string>;

/// Feeds the pieces one by one, as a body arrives, and collects every line.
Lines split(const std::vector<std::string>& pieces) {
    LineSplitter splitter;
    Lines out;
    for (const auto& piece : pieces)
        for (auto& line : splitter.consume(piece)) out.push_back(line);
    for (auto& line : splitter.finish()) out.push_back(line);
    return out;
}

TEST(LineSplitter, BreaksOnlyAtLineFeedCarriageReturnAndTheirPair) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"CRLF lines and a blank line", {"one\r\ntwo\r\n\r\nthree\n"}, {"one", "two", "three"}},
        {"lone carriage return", {"a\rb"}, {"a", "b"}},
        {"last line without a break", {"a\nb"}, {"a", "b"}},
        {"break at the very start", {"\n\r\nx"}, {"x"}},
        {"CRLF split across two pieces", {"a\r", "\nb\n"}, {"a", "b"}},
        {"line split across pieces", {"da", "ta: {\"x\"", ":1}\n"}, {"data: {\"x\":1}"}},
        {"vertical tab and form feed stay", {"a\vb\fc\n"}, {"a\vb\fc"}},
        {"NEL, LINE and PARAGRAPH SEPARATOR stay",
         {"data: {\"t\":\"x\xC2\x85y\xE2\x80\xA8z\xE2\x80\xA9w\"}\n"},
         {"data: {\"t\":\"x\xC2\x85y\xE2\x80\xA8z\xE2\x80\xA9w\"}"}},
        {"U+2028 split between pieces stays one line", {"a\xE2\x80", "\xA8" "b\n"}, {"a\xE2\x80\xA8" "b"}},
        {"ill-formed UTF-8 becomes U+FFFD", {"a\xFF" "b\n"}, {"a\xEF\xBF\xBD" "b"}},
        {"empty body", {}, {}},
        {"only breaks", {"\r\n\r\n\n\r"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.pieces), c.expected) << c.name;
}

TEST(LineSplitter, DeliversEachLineAsSoonAsItsBreakArrives) {
    LineSplitter splitter;
    EXPECT_EQ(splitter.consume("first\npart"), Lines{"first"});
    EXPECT_EQ(splitter.consume("ial\r"), Lines{"partial"});
    EXPECT_EQ(splitter.consume("\n"), Lines{});
    EXPECT_EQ(splitter.finish(), Lines{});
}

}  // namespace
}  // namespace daxel
