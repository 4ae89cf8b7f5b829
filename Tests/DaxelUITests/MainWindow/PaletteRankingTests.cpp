// The palette's scorer and ranker.
#include "DaxelUI/MainWindow/Palette/PaletteRanking.hpp"

#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
using daxel::test::ids;

namespace {

PaletteItem row(std::string id, std::string title, std::optional<std::string> subtitle = std::nullopt) {
    return {std::move(id), PaletteItem::Kind::section, std::move(title), std::move(subtitle), "s", std::nullopt,
            PaletteAction::command(PaletteCommand::setupGuide)};
}


}  // namespace

TEST(PaletteRanking, scoresEachTierLessTheLengthOfTheText) {
    struct Case {
        std::string text, query;
        std::optional<int> score;
    } cases[] = {
        {"Agent Chat", "agent chat", 1000},
        {"  Agent Chat  ", "AGENT CHAT", 1000},
        {"Café", "cafe", 1000},
        {"CAFÉ", "café", 1000},
        {"Dashboard", "dash", 791},
        {"Agent Chat", "chat", 590},
        {"Privacy & Data", "data", 586},
        {"text.quote", "quote", 590},
        {"Privacy & Data", "acy", 386},
        {"Settings", "sttngs", 92},
        {"Settings", "s t", 92},
        {"Settings", "xyz", std::nullopt},
        {"", "a", std::nullopt},
        {"Settings", "   ", 0},
        {"", "", 0},
        {std::string("go") + std::string(298, 'x'), "go", 600},
        {std::string("go") + std::string(198, 'x'), "go", 600},
        {std::string(150, 'x') + "abc", "xac", 1},
        // Characters, not bytes: "Évènement" is 9 characters.
        {"Évènement", "even", 791},
        // A space-separated query is never a word prefix, only contained.
        {"Open Chat in Window", "chat in", 381},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaletteRanking::score(c.text, c.query), c.score) << "'" << c.text << "' / '" << c.query << "'";
}

TEST(PaletteRanking, subsequencesDropInnerSpacesOfTheNeedleOnly) {
    EXPECT_TRUE(PaletteRanking::isSubsequence("s t", "settings"));
    EXPECT_TRUE(PaletteRanking::isSubsequence("", "x"));
    EXPECT_FALSE(PaletteRanking::isSubsequence("ts", "st"));
    // Canonically equivalent forms are the same character.
    EXPECT_TRUE(PaletteRanking::isSubsequence("e\xCC\x81", "caf\xC3\xA9"));
}

TEST(PaletteRanking, rankOrdersBestFirstHalvesSubtitlesAndKeepsTiesInInputOrder) {
    std::vector<PaletteItem> items = {
        row("settings.general", "General", "Settings"), row("settings.models", "Models", "Settings"),
        row("section.settings", "Settings"),           row("section.wiki", "Wiki"),
        row("settings.about", "About", "Settings"),
    };
    EXPECT_EQ(ids(PaletteRanking::rank(items, "settings")),
              (std::vector<std::string>{"section.settings", "settings.general", "settings.models", "settings.about"}));
    // A subtitle match of 791 halves to 395 (integer division), below a title's 590.
    std::vector<PaletteItem> halves = {row("a", "Unrelated", "Dashboard"), row("b", "Agent Chat")};
    auto ranked = PaletteRanking::rank(halves, "dash");
    EXPECT_EQ(ids(ranked), std::vector<std::string>{"a"});
    EXPECT_EQ(PaletteRanking::score(*halves[0].subtitle, "dash").value() / 2, 395);
    EXPECT_EQ(ids(PaletteRanking::rank({row("x", "Zed", "Zed"), row("y", "Chat"), row("z", "Zed")}, "zed")),
              (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(ids(PaletteRanking::rank(items, "  ")), ids(items));
}

TEST(PaletteRanking, nodeKindSymbols) {
    EXPECT_EQ(MainWindowSymbols::nodeKind(NodeKind::organization), "building.2");
    EXPECT_EQ(MainWindowSymbols::nodeKind(NodeKind::styleProfile), "text.quote");
    EXPECT_EQ(MainWindowSymbols::nodeKind(NodeKind::person), "person");
}
