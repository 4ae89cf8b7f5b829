#pragma once
// The grammars' transducers as OpenFst holds them, for the loader, the engine and their tests
// and benchmarks; nothing else of the library includes OpenFst. Inside `textnorm::fst` the
// library's own namespace shadows OpenFst's, hence `::fst::` throughout.

#include <fst/vector-fst.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fst/Grammar.hpp"

namespace textnorm::fst {

/// Where one state's arcs are, in the order the transducer holds them.
struct ArcRange {
    const ::fst::StdArc* begin;
    const ::fst::StdArc* end;
};

struct Grammar {
    explicit Grammar(::fst::StdVectorFst fst);
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    ::fst::StdVectorFst transducer;  // never changed once the grammar is made
    /// Each state's arcs, by state: the engine reads them for every state it reaches at every
    /// byte of a text, here without a call into the transducer per state.
    std::vector<ArcRange> arcs;
};

/// OpenFst ends the process on an error unless told otherwise; after this (idempotent) call a
/// failing operation marks its result with kError instead.
void make_openfst_errors_recoverable();

namespace engine {

/// The linear acceptor of the text's bytes: states 0 to n, byte i on the arc from i to i + 1.
::fst::StdVectorFst acceptor(std::string_view text);

/// The text of the cheapest path of a composed, trimmed, epsilon-free transducer: states in
/// depth-first finishing order reversed, distances relaxed in that order, the cheapest final
/// state (the lowest index among equals), and the output labels walked back from it. None when
/// there is no start, no reachable final state, a cycle in the walk back, or no output.
std::optional<std::string> best_output(const ::fst::StdVectorFst& composed);

}  // namespace engine

}  // namespace textnorm::fst
