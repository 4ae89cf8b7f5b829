#include "CaptureTestSupport.hpp"

#include "DaxelCapture/Reading/AccessibleTextCollector.hpp"

#include <gtest/gtest.h>

namespace daxel::walktest {
namespace {

using capturetest::Desk;

/// A desktop holding one tree whose root node is "root".
std::string treeFixture(const std::string& rootJSON) {
    return R"({"apps": [{"pid": 1, "bundleID": "vud.example.app", "name": "App", "tree": )" + rootJSON + "}]}";
}

CollectedText walk(const std::string& rootJSON, int64_t maxCharacters = 1000, bool editable = true,
                   std::optional<WebContentGate> gate = std::nullopt, TreeWalkLimits limits = TreeWalkLimits::standard) {
    Desk desk(treeFixture(rootJSON));
    AccessibleTextCollector collector{limits, maxCharacters, editable, std::move(gate), &desk.desktop->clock()};
    return collector.collect(desk.element("root"));
}

std::string node(const std::string& role, const std::string& extra = "", const std::string& children = "") {
    std::string out = R"({"role": ")" + role + "\"";
    if (!extra.empty()) out += ", " + extra;
    if (!children.empty()) out += R"(, "children": [)" + children + "]";
    return out + "}";
}

std::string text(const std::string& value) { return node("AXStaticText", R"("value": ")" + value + "\""); }

std::string root(const std::string& children, const std::string& role = "AXGroup") {
    return R"({"id": "root", "role": ")" + role + R"(", "children": [)" + children + "]}";
}

TEST(TextWalk, GathersPiecesInReadingOrder) {
    const struct {
        const char* what;
        std::string tree;
        std::string text;
        int64_t nodes;
    } cases[] = {
        {"a root without children", root(""), "", 1},
        {"adjacent repeats once, separated repeats twice, blanks ignored",
         root(text("one") + "," + text("one") + "," + text("  \\n ") + "," + text("two") + "," + text("one")),
         "one\ntwo\none", 6},
        {"a static text's children and a titled heading's children are not read",
         root(node("AXStaticText", R"("value": "label")", text("hidden")) + "," +
              node("AXHeading", R"("title": "Title")", text("hidden too")) + "," +
              node("AXHeading", "", text("under an untitled heading"))),
         "label\nTitle\nunder an untitled heading", 5},
        {"a static text without value gives its title", root(node("AXStaticText", R"("title": "  titled  ")")), "titled", 2},
        {"links: through children, else title, else description",
         root(node("AXLink", R"("title": "ignored")", text("child text")) + "," + node("AXLink", R"("title": "Go")") +
              "," + node("AXLink", R"("attributes": {"AXDescription": {"string": "Described"}})")),
         "child text\nGo\nDescribed", 5},
        {"controls, menus and images are pruned with their subtrees",
         root(node("AXButton", R"("title": "OK")", text("inside")) + "," + node("AXMenuBar", "", text("File")) + "," +
              node("AXImage", R"("title": "pic")") + "," + text("kept")),
         "kept", 5},
        {"password fields and anything under a password role description",
         root(node("AXTextField", R"("subrole": "x", "value": "secret", "attributes": {"AXSubrole": {"string": "AXSecureTextField"}})") +
              "," + node("AXGroup", R"("attributes": {"AXRoleDescription": {"string": "Password area"}})", text("pin")) +
              "," + text("public")),
         "public", 4},
        {"an address bar's value is never gathered",
         root(node("AXTextField", R"("value": "https://a.example/", "attributes": {"AXIdentifier": {"string": "urlbar-input"}})") +
              "," + node("AXTextArea", R"("value": "notes")")),
         "notes", 3},
    };
    for (const auto& c : cases) {
        const auto result = walk(c.tree);
        EXPECT_EQ(result.text, c.text) << c.what;
        EXPECT_EQ(result.truncation, std::nullopt) << c.what;
        EXPECT_EQ(result.nodesVisited, c.nodes) << c.what;
    }
    EXPECT_EQ(walk(root(node("AXTextArea", R"("value": "notes")") + "," + text("t")), 1000, false).text, "t");
}

TEST(TextWalk, CharacterBudget) {
    auto none = walk(root(text("hello")), 0);
    EXPECT_EQ(none.truncation, TreeWalkTruncation::characterLimit);
    EXPECT_EQ(none.nodesVisited, 0);

    auto cut = walk(root(text("hello") + "," + text("world!") + "," + text("never")), 10);
    EXPECT_EQ(cut.text, "hello\nworl");
    EXPECT_EQ(cut.truncation, TreeWalkTruncation::characterLimit);
    EXPECT_EQ(cut.nodesVisited, 3);  // the fourth element popped ends the walk

    // Characters are user-perceived characters: a family emoji is one.
    auto graphemes = walk(root(text("\U0001F468\u200D\U0001F469\u200D\U0001F467abc")), 2);
    EXPECT_EQ(graphemes.text, "\U0001F468\u200D\U0001F469\u200D\U0001F467a");
}

TEST(TextWalk, DepthLimitPrunesAndGoesOn) {
    TreeWalkLimits limits = TreeWalkLimits::standard;
    limits.maxDepth = 2;
    // depth 1: group; depth 2: a static text (read) and a group (not expanded), then a sibling.
    const auto tree = root(node("AXGroup", "", text("deep text") + "," + node("AXGroup", "", text("too deep")) + "," +
                                                   node("AXLink", R"("title": "deep link")")) +
                           "," + text("sibling"));
    auto result = walk(tree, 1000, true, std::nullopt, limits);
    EXPECT_EQ(result.text, "deep text\nsibling");
    EXPECT_EQ(result.truncation, TreeWalkTruncation::depthLimit);
}

TEST(TextWalk, NodeLimitAndVisibleRows) {
    // At most 500 children are asked of one element: ten groups of 450.
    std::string many;
    for (int g = 0; g < 10; ++g) {
        std::string leaves;
        for (int i = 0; i < 450; ++i) leaves += (i ? "," : "") + node("AXGroup");
        many += (g ? "," : "") + node("AXGroup", "", leaves);
    }
    auto limited = walk(root(many));
    EXPECT_EQ(limited.truncation, TreeWalkTruncation::nodeLimit);
    EXPECT_EQ(limited.nodesVisited, 4000);

    std::string rows, visible;
    for (int i = 0; i < 2000; ++i) {
        rows += (i ? "," : "") + std::string(R"({"id": "row)") + std::to_string(i) + R"(", "role": "AXRow", "children": [)" +
                text("row " + std::to_string(i)) + "]}";
        if (i >= 100 && i < 140) visible += std::string(visible.empty() ? "" : ",") + "\"row" + std::to_string(i) + "\"";
    }
    auto table = walk(root(R"({"role": "AXTable", "visibleChildren": [)" + visible + R"(], "children": [)" + rows + "]}"));
    EXPECT_EQ(table.text.substr(0, 7), "row 100");
    EXPECT_EQ(std::count(table.text.begin(), table.text.end(), '\n'), 39);
}

TEST(TextWalk, TimeBudgetOnSlowElements) {
    std::string slow;
    for (int i = 0; i < 100; ++i) slow += (i ? "," : "") + node("AXStaticText", R"("value": "t)" + std::to_string(i) + R"(", "cost": 0.01)");
    auto result = walk(root(slow));
    EXPECT_EQ(result.truncation, TreeWalkTruncation::timeBudget);
    EXPECT_EQ(result.nodesVisited % 32, 0);
}

TEST(TextWalk, EmbeddedPagesAreVettedAndGiveTheAddress) {
    CaptureSettings settings;
    settings.excludedHosts = {"blocked.example"};
    const WebContentGate gate{CaptureExclusionPolicy{}, settings, "Window"};
    auto page = [](const std::string& url, const std::string& children = "") {
        return node("AXWebArea", R"("attributes": {"AXURL": {"url": ")" + url + R"("}})", children);
    };
    std::string lots;
    for (int i = 0; i < 200; ++i) lots += (i ? "," : "") + text("gathered text number " + std::to_string(i));

    const struct {
        const char* what;
        std::string tree;
        WebContentGate gate;
        std::optional<DropReason> exclusion;
        std::optional<std::string> webURL;
    } cases[] = {
        {"a sensitive host after much text", root(lots + "," + page("https://Login.MyBanking.example.com/x")), gate,
         DropReason::sensitiveHost("login.mybanking.example.com"), std::nullopt},
        {"a host the user excluded", root(page("https://news.blocked.example/")), gate,
         DropReason::userExcludedHost("news.blocked.example"), std::nullopt},
        {"the first capturable page wins", root(page("about:blank") + "," + page("https://one.example/", text("a")) + "," +
                                                page("https://two.example/")),
         gate, std::nullopt, "https://one.example/"},
        {"an address bar names the page", root(node("AXTextField",
                                                    R"("value": "docs.example/p", "attributes": {"AXDescription": {"string": "Address and search bar"}})")),
         gate, std::nullopt, "https://docs.example/p"},
        {"a private window title with a page", root(page("https://one.example/")),
         WebContentGate{CaptureExclusionPolicy{}, settings, "Feed - Private Browsing"}, DropReason::privateBrowsing(), std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = walk(c.tree, 100000, true, c.gate);
        EXPECT_EQ(result.exclusion, c.exclusion) << c.what;
        EXPECT_EQ(result.webURL, c.webURL) << c.what;
        if (c.exclusion) {
            EXPECT_EQ(result.text, "") << c.what;
            EXPECT_EQ(result.truncation, std::nullopt) << c.what;
        }
    }
    // Without a page the private title is never consulted.
    auto plain = walk(root(text("x")), 100, true, WebContentGate{CaptureExclusionPolicy{}, settings, "Feed - Private Browsing"});
    EXPECT_EQ(plain.exclusion, std::nullopt);
    EXPECT_EQ(plain.text, "x");
}

}  // namespace
}  // namespace daxel::walktest
