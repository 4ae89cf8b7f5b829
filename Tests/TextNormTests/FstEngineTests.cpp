// Loading grammars and running texts through them: fixture grammars compiled by OpenFst's tools,
// and transducers built here for the choices of the cheapest path.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FstFixtures.hpp"
#include "fst/OpenFst.hpp"

namespace {

using textnorm::testing::fst_fixture;
using textnorm::testing::fst_fixture_bytes;
namespace engine = textnorm::fst::engine;

TEST(FstEngine, AppliesFixtureGrammars) {
    struct Case {
        const char* grammar;
        const char* text;
        std::optional<std::string> output;
    };
    const Case cases[] = {
        // "ab" writes x (3), y (1, final weight 5) or z (2): the final weight counts.
        {"weighted", "ab", "z"},
        {"weighted", "a", std::nullopt},
        {"weighted", "abc", std::nullopt},
        {"weighted", "", std::nullopt},
        {"epsilon-output", "a", std::nullopt},        // a path that writes nothing gives nothing
        {"ill-formed", "a", "\xEF\xBF\xBD" "A"},      // E2 82 41: one U+FFFD for the cut sequence
        {"negative-loop", "a", std::nullopt},         // the remembered sources form a cycle
        {"empty-input", "", "o"},                     // the empty text is one start and final state
        {"empty-input", "o", std::nullopt},
        {"reject", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto grammar = fst_fixture(c.grammar);
        EXPECT_EQ(engine::apply(*grammar, c.text), c.output) << c.grammar << " on \"" << c.text << "\"";
    }
}

/// A transducer from a list of arcs (source, target, input and output label, weight) and final
/// states, with state 0 the start.
struct Graph {
    struct Arc {
        int from, to, in, out;
        float weight;
    };
    std::vector<Arc> arcs;
    std::vector<std::pair<int, float>> finals;

    ::fst::StdVectorFst build() const {
        ::fst::StdVectorFst fst;
        int states = 1;
        for (const Arc& a : arcs) states = std::max({states, a.from + 1, a.to + 1});
        for (int i = 0; i < states; ++i) fst.AddState();
        fst.SetStart(0);
        for (const Arc& a : arcs) fst.AddArc(a.from, ::fst::StdArc(a.in, a.out, a.weight, a.to));
        for (const auto& [state, weight] : finals) fst.SetFinal(state, weight);
        return fst;
    }
};

TEST(FstEngine, CheapestPathTiesAndWalksOnBuiltGraphs) {
    struct Case {
        const char* name;
        Graph graph;
        std::optional<std::string> output;
    };
    const Case cases[] = {
        // State 2 is stored first and so processed before state 1; the finals tie, and the
        // lower index wins.
        {"equal finals keep the lower state", {{{0, 2, 1, 'b', 0}, {0, 1, 1, 'a', 0}}, {{1, 0}, {2, 0}}}, "a"},
        {"a cheaper final wins over a lower index", {{{0, 1, 1, 'a', 1}, {0, 2, 1, 'b', 0}}, {{1, 0}, {2, 0}}}, "b"},
        // Two equal ways into state 3: the first relaxed, in processing order, stays.
        {"equal relaxations keep the first processed",
         {{{0, 1, 1, 'a', 0}, {0, 2, 1, 'b', 0}, {1, 3, 1, 'x', 0}, {2, 3, 1, 'y', 0}}, {{3, 0}}},
         "ax"},
        {"processing order follows the stored arcs",
         {{{0, 2, 1, 'b', 0}, {0, 1, 1, 'a', 0}, {1, 3, 1, 'x', 0}, {2, 3, 1, 'y', 0}}, {{3, 0}}},
         "by"},
        {"labels keep their low eight bits", {{{0, 1, 1, 0x141, 0}, {1, 2, 1, 0, 0}}, {{2, 0}}}, "A"},
        {"a final start writes nothing", {{{0, 1, 1, 'a', 0}}, {{0, 0}}}, std::nullopt},
        {"no final state", {{{0, 1, 1, 'a', 0}}, {}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::best_output(c.graph.build()), c.output) << c.name;

    ::fst::StdVectorFst empty;
    EXPECT_EQ(engine::best_output(empty), std::nullopt) << "no states";
}

TEST(FstEngineDeathTest, ABrokenBundledGrammarEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string whole = fst_fixture_bytes("weighted");
    ASSERT_GT(whole.size(), 20u);
    const std::string truncated = whole.substr(0, whole.size() / 2);
    EXPECT_DEATH(textnorm::fst::load_gz(truncated), "bundled grammar is valid gzip: .+");
    EXPECT_DEATH(textnorm::fst::load_gz("not gzip at all"), "bundled grammar is valid gzip: .+");
    EXPECT_DEATH(textnorm::fst::load_gz(fst_fixture_bytes("weighted-const")),
                 "bundled grammar is valid OpenFST binary: .*\"const\"");
    EXPECT_DEATH(textnorm::fst::load_gz(fst_fixture_bytes("weighted-log")),
                 "bundled grammar is valid OpenFST binary: .*\"log\"");
}

}  // namespace
